/*
 * Queues outgoing events while host requests are open and lets them go one by one. Incoming
 * requests enter open_, and outgoing answers mark or remove them there. The thread moves the head
 * of held_ into inFlight_ and sends it through the owner; Forward reports the end, which empties
 * the slot and wakes the thread for the next. mutex_ guards this state, but sending and finishing
 * transactions happen outside it, because both run listeners.
 */
#include "engine/gem/equipment/event_spooler.h"

#include <algorithm>

#include <log4cxx/logger.h>

#include "engine/gem/equipment/gem_equipment.h"

namespace corvane::gem::equipment {
namespace {

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("corvane.gem.equipment.EventSpooler");
  return instance;
}

// An answer handed to the session is on the wire within moments; this margin keeps the events
// behind answers that nobody reports as written (those of the program's own handlers).
constexpr auto kAnswerWriteMargin = std::chrono::milliseconds(5);

bool is(const secs::SecsMsg& message, int stream, int function) {
  return message.getStream() == stream && message.getFunction() == function;
}

}  // namespace

// Ends the held event's own transaction with the outcome of the message that went out, once.
class EventSpooler::Forward final : public secs::MessageResponseInterface {
 public:
  Forward(std::weak_ptr<EventSpooler> spooler, secs::TransactionPtr transaction)
      : spooler_(std::move(spooler)), transaction_(std::move(transaction)) {}

  bool responseReceived(secs::TransactionStatus status, const secs::SecsMsgPtr&,
                        const secs::SecsMsgPtr& response) override {
    // The first outcome wins. A failed send may be reported here by the link and again by
    // sendHeld, and a second pass could clear inFlight_ when it already holds the next event.
    if (done_.exchange(true)) return true;
    transaction_->finish(status, response);
    if (const auto spooler = spooler_.lock()) spooler->ended();
    return true;
  }

 private:
  std::weak_ptr<EventSpooler> spooler_;
  secs::TransactionPtr transaction_;
  std::atomic<bool> done_ = false;
};

std::shared_ptr<EventSpooler> EventSpooler::start(std::weak_ptr<GemEquipment> owner,
                                                  const EquipmentSettings& settings) {
  std::shared_ptr<EventSpooler> spooler(new EventSpooler(std::move(owner), settings));
  // While run() works, self keeps the spooler alive, so dropping the other references does not end
  // the thread; the owner has to call stop().
  spooler->thread_.start("Despool Timeout Thread", [weak = spooler->weak_from_this()](std::stop_token token) {
    if (const auto self = weak.lock()) self->run(token);
  });
  return spooler;
}

// The check period is raised to at least 1 ms: with 0 the thread's wait would time out at once,
// over and over.
EventSpooler::EventSpooler(std::weak_ptr<GemEquipment> owner, const EquipmentSettings& settings)
    : owner_(std::move(owner)),
      despoolDelay_(settings.despoolDelay),
      timeoutCheckPeriod_(std::max(settings.despoolTimeoutCheckPeriod, std::chrono::milliseconds(1))) {
  table_.onAnyMessage([this](const secs::SecsMsgPtr& message) { return requestArrived(message); });
}

EventSpooler::~EventSpooler() { stop(); }

bool EventSpooler::isEventMessage(const secs::SecsMsg& message) {
  return is(message, 6, 11) || is(message, 6, 13) || is(message, 16, 7) || is(message, 16, 9);
}

// The caller holds mutex_. The inFlight_ test is what keeps events to one at a time.
bool EventSpooler::releasable() const { return open_.empty() && !inFlight_ && !held_.empty(); }

// The transaction made here is the one the caller keeps. The later send has its own, whose outcome
// Forward carries over to this one. After stop() nothing is held any more and null is returned.
secs::TransactionPtr EventSpooler::hold(const secs::SecsMsgPtr& message,
                                        std::shared_ptr<secs::MessageResponseInterface> listener,
                                        ControlState made) {
  const std::lock_guard lock(mutex_);
  // Behind events still waiting or on their way, a new one waits too: they leave in order.
  if (stopped_ || (open_.empty() && held_.empty() && !inFlight_)) return nullptr;
  auto transaction = std::make_shared<secs::Transaction>(message);
  transaction->addResponseHandler(std::move(listener));
  held_.push_back(Held{message, transaction, made});
  return transaction;
}

// Compares addresses, not contents: inFlight_ owns the message, so no other message can have its
// address meanwhile.
std::optional<ControlState> EventSpooler::releasedUnder(const secs::SecsMsg& message) const {
  const std::lock_guard lock(mutex_);
  if (inFlight_ && inFlight_->message.get() == &message) return inFlight_->under;
  return std::nullopt;
}

// Records primaries (odd functions) that ask for a reply: an S1F17 with the reply bit counts, an
// S1F18 or a stream 9 message does not.
bool EventSpooler::requestArrived(const secs::SecsMsgPtr& message) {
  // Seen first, never consumed: the machines and the message server answer it.
  if (message->getFunction() % 2 == 0 || !message->getReplyBit() || message->getStream() == 9) return false;
  const auto owner = owner_.lock();
  if (!owner) return false;
  // Out of communication the machine consumes every request but S1F13 without an answer.
  const auto communication = owner->communications().getCurrentState();
  const bool answered = communication == CommunicationState::COMMUNICATING ||
                        communication == CommunicationState::HOST_INITIATED_CONNECT ||
                        (is(*message, 1, 13) && communication != CommunicationState::DISABLED);
  if (!answered) return false;
  const auto link = owner->link();
  const auto timeout = link ? link->replyTimeout() : std::chrono::milliseconds(0);
  // Without a reply time-out the request would have no deadline and could hold events back without
  // end, so it is not recorded.
  if (timeout <= std::chrono::milliseconds(0)) return false;
  const std::lock_guard lock(mutex_);
  open_.push_back(Request{message->getSystemBytes(), message->getStream(), message->getFunction(),
                          Clock::now() + timeout, std::nullopt});
  return false;
}

// At this point the answer is only being handed over, not yet written, so its request is marked
// and stays open for the margin.
bool EventSpooler::verifyMessage(const secs::SecsMsgPtr& message) {
  if (message->getFunction() % 2 == 0 && endRequest(*message, false)) wake_.notify_all();
  return true;
}

void EventSpooler::answerWritten(const secs::SecsMsg& answer) {
  if (endRequest(answer, true)) wake_.notify_all();
}

// The function is not compared, so an S1F0 ends an open S1F17 just as its S1F18 does.
bool EventSpooler::endRequest(const secs::SecsMsg& answer, bool written) {
  const std::lock_guard lock(mutex_);
  const auto found = std::find_if(open_.begin(), open_.end(), [&](const Request& request) {
    return request.systemBytes == answer.getSystemBytes() && request.stream == answer.getStream();
  });
  if (found == open_.end()) return false;
  // Needed because a marked request leaves releasable() false; without the flag the thread would
  // sleep on and miss the end of the margin.
  changed_ = true;
  if (written) {
    open_.erase(found);
  } else if (!found->answeredAt) {
    found->answeredAt = Clock::now();
  }
  return true;
}

// The caller holds mutex_. Example: one request answered at 100 ms and another with its deadline
// at 45,000 ms give 105 ms as the next time to look.
std::optional<EventSpooler::Clock::time_point> EventSpooler::closeRequests(Clock::time_point now) {
  const auto expired = std::erase_if(open_, [now](const Request& request) { return request.deadline <= now; });
  // A host request the equipment never answered no longer holds the events back.
  if (expired > 0) LOG4CXX_INFO(logger(), expired << " host request(s) unanswered within the reply time-out");
  std::erase_if(open_, [now](const Request& request) {
    return request.answeredAt && *request.answeredAt + kAnswerWriteMargin <= now;
  });
  std::optional<Clock::time_point> next;
  for (const auto& request : open_) {
    const auto due = request.answeredAt ? *request.answeredAt + kAnswerWriteMargin : request.deadline;
    if (!next || due < *next) next = due;
  }
  return next;
}

// Held events are kept: with no open request they become releasable, and sendNow decides whether
// each is spooled, blocked or sent.
void EventSpooler::communicationChanged(CommunicationState to) {
  if (to == CommunicationState::COMMUNICATING) return;
  {
    const std::lock_guard lock(mutex_);
    open_.clear();
    changed_ = true;
  }
  wake_.notify_all();
}

void EventSpooler::ended() {
  {
    const std::lock_guard lock(mutex_);
    inFlight_.reset();
  }
  wake_.notify_all();
  idle_.notify_all();
}

// A stopped spooler counts as idle, so the result is true then as well.
bool EventSpooler::waitUntilIdle(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, deadline, [this] { return stopped_ || (held_.empty() && !inFlight_); });
}

void EventSpooler::run(std::stop_token token) {
  std::unique_lock lock(mutex_);
  auto wakeAt = Clock::now() + timeoutCheckPeriod_;
  while (!token.stop_requested()) {
    wake_.wait_until(lock, token, wakeAt, [this] { return changed_ || releasable(); });
    if (token.stop_requested()) break;
    changed_ = false;
    const auto now = Clock::now();
    const auto next = closeRequests(now);
    // Answered requests are looked at again once their margin ends, the rest at the period.
    wakeAt = now + timeoutCheckPeriod_;
    // With only unanswered requests the period stands: one due in 3 s at a period of 10 s is
    // dropped at the 10 s look, unless something wakes the thread earlier.
    if (next && *next < wakeAt && std::any_of(open_.begin(), open_.end(), [](const Request& r) { return r.answeredAt; })) {
      wakeAt = *next;
    }
    if (!releasable()) {
      if (held_.empty() && !inFlight_) idle_.notify_all();
      continue;
    }
    // The slot is filled before the lock is released, so hold() still queues new events behind
    // this one even when held_ is now empty.
    inFlight_ = std::move(held_.front());
    held_.pop_front();
    // A copy, because ended() may reset inFlight_ while sendHeld still uses the message.
    const Held sending = *inFlight_;
    lock.unlock();
    // When stopped during the delay, the event goes back to the head of the queue, where stop()
    // finds it and ends it with the others.
    if (despoolDelay_ > std::chrono::milliseconds(0) && !secs::StoppableThread::sleepFor(token, despoolDelay_)) {
      lock.lock();
      held_.push_front(std::move(*inFlight_));
      inFlight_.reset();
      break;
    }
    sendHeld(sending);
    lock.lock();
  }
}

void EventSpooler::sendHeld(const Held& held) {
  const auto forward = std::make_shared<Forward>(weak_from_this(), held.transaction);
  const auto owner = owner_.lock();
  if (!owner) {
    (void)forward->responseReceived(secs::TransactionStatus::CANNOT_SEND, held.message, nullptr);
    return;
  }
  const auto result = owner->sendNow(held.message, forward, held.under);
  // A refused send may not have told forward. Without this call inFlight_ would stay set and no
  // later event would leave.
  if (!result) {
    LOG4CXX_INFO(logger(), "A held " << held.message->className() << " was not sent: " << result.detail);
    (void)forward->responseReceived(secs::TransactionStatus::CANNOT_SEND, held.message, nullptr);
  }
}

// The thread ends first, so it can no longer take events from the queue. The rest are swapped out
// under the lock and finished after it. An event already handed to the link is not touched here;
// it ends through its Forward.
void EventSpooler::stop() {
  thread_.stop();
  std::deque<Held> left;
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    left.swap(held_);
    open_.clear();
  }
  for (const auto& held : left) held.transaction->finish(secs::TransactionStatus::CANNOT_SEND, nullptr);
  idle_.notify_all();
}

}  // namespace corvane::gem::equipment
