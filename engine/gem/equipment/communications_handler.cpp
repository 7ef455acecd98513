#include "engine/gem/equipment/communications_handler.h"

#include <algorithm>

#include <log4cxx/logger.h>

#include "engine/gem/equipment/detail/messages.h"
#include "engine/gem/equipment/gem_equipment.h"
#include "engine/secs/secs_exception.h"

namespace corvane::gem::equipment {
namespace {

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance =
      log4cxx::Logger::getLogger("corvane.gem.equipment.CommunicationsHandler");
  return instance;
}

bool establishing(CommunicationState state) {
  return state == CommunicationState::NOT_COMMUNICATING ||
         state == CommunicationState::EQUIPMENT_INITIATED_CONNECT ||
         state == CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA ||
         state == CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY;
}

// Set on the establish-communications thread: its own last state change must not restart it.
thread_local bool onEstablishThread = false;

bool is(const secs::SecsMsg& message, int stream, int function) {
  return message.getStream() == stream && message.getFunction() == function;
}

// COMMACK of an S1F14: <L COMMACK <L MDLN SOFTREV>>; -1 when the body is not of that shape.
int commack(const secs::SecsMsgPtr& reply) {
  try {
    const auto& body = detail::asList(detail::bodyOf(reply));
    if (body.size() < 1) return -1;
    return detail::codeOf(body.elementAt(0));
  } catch (const detail::BadStructure&) {
    return -1;
  }
}

}  // namespace

class CommunicationsHandler::EstablishReply final : public secs::MessageResponseInterface {
 public:
  explicit EstablishReply(std::weak_ptr<CommunicationsHandler> handler) : handler_(std::move(handler)) {}
  bool responseReceived(secs::TransactionStatus status, const secs::SecsMsgPtr&,
                        const secs::SecsMsgPtr& reply) override {
    if (const auto handler = handler_.lock()) handler->onEstablishReply(status, reply);
    return true;
  }

 private:
  std::weak_ptr<CommunicationsHandler> handler_;
};

CommunicationsHandler::CommunicationsHandler(std::weak_ptr<GemEquipment> owner) : owner_(std::move(owner)) {
  table_.onAnyMessage([this](const secs::SecsMsgPtr& message) { return processMessage(message); });
}

CommunicationsHandler::~CommunicationsHandler() { stop(); }

CommunicationState CommunicationsHandler::getCurrentState() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

bool CommunicationsHandler::changeState(CommunicationState state) {
  CommunicationState old;
  std::vector<StateChangeNotifierPtr<CommunicationState>> notifiers;
  {
    const std::lock_guard lock(mutex_);
    old = state_;
    if (old == state) return true;
    notifiers = notifiers_;
  }
  if (const auto refusal = refusalOf(notifiers, old, state)) {
    if (state == CommunicationState::NOT_COMMUNICATING) {
      LOG4CXX_DEBUG(logger(), "Transition to NOT_COMMUNICATING on port close rejected.");
    } else {
      LOG4CXX_INFO(logger(), "Communications state change to " << to_string(state) << " refused: " << *refusal);
    }
    return false;
  }
  {
    const std::lock_guard lock(mutex_);
    old = state_;
    state_ = state;
    ++wakeups_;
  }
  wake_.notify_all();
  const auto owner = owner_.lock();
  if (owner && !detail::writeStateVariable(owner->model(), "CommunicationsState", static_cast<std::int64_t>(state))) {
    LOG4CXX_WARN(logger(), "State Change occured, but the Communications State was not updated "
                               << "\"CommunicationsState is not registered\"");
  }
  LOG4CXX_INFO(logger(), "Changing communications state to: " << to_string(state));
  if (owner) owner->notifyCommunication(old, state);
  if (state == CommunicationState::NOT_COMMUNICATING && !onEstablishThread) startThreadIfDue();
  return true;
}

void CommunicationsHandler::setEnabled(bool enabled) {
  if (enabled) {
    if (getCurrentState() == CommunicationState::DISABLED) changeState(CommunicationState::NOT_COMMUNICATING);
    return;
  }
  changeState(CommunicationState::DISABLED);
}

std::string CommunicationsHandler::outgoingError(const secs::SecsMsg& message) const {
  const auto state = getCurrentState();
  if (state == CommunicationState::COMMUNICATING) return {};
  if (state == CommunicationState::DISABLED) {
    secs::postSecsEvent(this, "CommunicationsHandler", secs::SecsEvent::DISABLED_MESSAGE_BLOCKED,
                        "Message blocked when DISABLED", detail::keyOf(message));
    return "ERROR: Attempted to send a message when DISABLED";
  }
  if (is(message, 1, 13) || is(message, 1, 14) || message.getStream() == 9 || message.getFunction() == 0) return {};
  secs::postSecsEvent(this, "CommunicationsHandler", secs::SecsEvent::NOT_COMMUNICATION_MESSAGE_BLOCKED,
                      "Message blocked when NOT_COMMUNICATING", detail::keyOf(message));
  return "ERROR: Attempted to send a message other then S1F13/S1F14 or S9Fx when NOT_COMMUNICATING";
}

bool CommunicationsHandler::verifyMessage(const secs::SecsMsgPtr& message) {
  const auto error = outgoingError(*message);
  if (error.empty()) return true;
  LOG4CXX_WARN(logger(), error << ": " << message->className());
  return false;
}

bool CommunicationsHandler::processMessage(const secs::SecsMsgPtr& message) {
  const auto owner = owner_.lock();
  if (!owner) return false;
  if (message->getFunction() % 2 == 1) owner->notifyHostRequest(message);
  const auto state = getCurrentState();
  if (state == CommunicationState::DISABLED) return true;
  if (is(*message, 1, 13)) {
    handleHostS1F13(message);
    return true;
  }
  if (state == CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA && is(*message, 1, 14)) {
    if (commack(message) == 0) changeState(CommunicationState::COMMUNICATING);
    return true;
  }
  return state != CommunicationState::HOST_INITIATED_CONNECT && state != CommunicationState::COMMUNICATING;
}

void CommunicationsHandler::handleHostS1F13(const secs::SecsMsgPtr& message) {
  const auto owner = owner_.lock();
  if (!owner) return;
  const std::lock_guard serial(establishMutex_);
  auto mdln = owner->model().value("MDLN");
  auto softrev = owner->model().value("SOFTREV");
  if (!mdln || !softrev) {
    LOG4CXX_ERROR(logger(), (!mdln ? "\"MDLN\" is not registered and is required"
                                   : "\"SOFTREV\" is not registered and is required"));
    return;
  }
  const auto previous = getCurrentState();
  if (previous != CommunicationState::COMMUNICATING) changeState(CommunicationState::HOST_INITIATED_CONNECT);
  auto answer = detail::replyTo(message, 14, detail::list({detail::binary(0), detail::list({mdln, softrev})}));
  if (detail::sendAnswer(answer)) {
    if (const auto link = owner->link()) {
      if (const auto session = link->session()) link->adopt(session);
    }
    changeState(CommunicationState::COMMUNICATING);
  } else {
    changeState(previous);
  }
}

void CommunicationsHandler::addStateChangeNotifier(StateChangeNotifierPtr<CommunicationState> notifier) {
  if (!notifier) return;
  const std::lock_guard lock(mutex_);
  notifiers_.push_back(std::move(notifier));
}

void CommunicationsHandler::removeStateChangeNotifier(const StateChangeNotifier<CommunicationState>* notifier) {
  const std::lock_guard lock(mutex_);
  std::erase_if(notifiers_, [notifier](const auto& n) { return n.get() == notifier; });
}

void CommunicationsHandler::secsEvent(const secs::SecsEvent& event) {
  const auto owner = owner_.lock();
  if (!owner) return;
  const auto link = owner->link();
  if (!link || !link->concerns(event)) return;
  if (announcesSession(event.id)) {
    wakeThread();
    return;
  }
  if (event.id != secs::SecsEvent::PORT_ERROR && event.id != secs::SecsEvent::CONNECTION_DROPPED) return;
  const auto state = getCurrentState();
  if (state == CommunicationState::DISABLED || state == CommunicationState::NOT_COMMUNICATING) return;
  changeState(CommunicationState::NOT_COMMUNICATING);
}

void CommunicationsHandler::establishCommunicationsDelayChanged(std::int64_t seconds) {
  {
    const std::lock_guard lock(mutex_);
    delaySeconds_ = seconds;
  }
  if (seconds > 0) {
    startThreadIfDue();
  } else {
    stop();
  }
}

void CommunicationsHandler::wakeThread() {
  {
    const std::lock_guard lock(mutex_);
    ++wakeups_;
  }
  wake_.notify_all();
}

void CommunicationsHandler::startThreadIfDue() {
  const auto owner = owner_.lock();
  if (!owner) return;
  const auto delay = detail::integerValue(owner->model(), "EstablishCommunicationsTimeout", 0);
  {
    const std::lock_guard lock(mutex_);
    delaySeconds_ = delay;
    if (delay <= 0 || state_ != CommunicationState::NOT_COMMUNICATING) return;
    if (threadActive_) {
      ++wakeups_;
      wake_.notify_all();
      return;
    }
    threadActive_ = true;
  }
  const std::lock_guard serial(threadMutex_);
  thread_.start("Establish Communications Thread", [weak = weak_from_this()](std::stop_token token) {
    onEstablishThread = true;
    if (const auto self = weak.lock()) self->establishCommunications(token);
  });
}

void CommunicationsHandler::stop() {
  const std::lock_guard serial(threadMutex_);
  // The waits of the thread end on the stop request itself.
  thread_.stop();
}

template <class Done>
bool CommunicationsHandler::waitFor(std::stop_token token, std::chrono::milliseconds limit, Done done) {
  std::unique_lock lock(mutex_);
  const auto seen = wakeups_;
  wake_.wait_for(lock, token, limit, [&] { return done() || wakeups_ != seen; });
  return done();
}

void CommunicationsHandler::establishCommunications(std::stop_token token) {
  const auto owner = owner_.lock();
  const auto ended = [this] {
    const std::lock_guard lock(mutex_);
    threadActive_ = false;
  };
  if (!owner) return ended();
  const auto settings = owner->settings();
  if (!owner->model().variable("EstablishCommunicationsTimeout")) {
    LOG4CXX_ERROR(logger(), "\"EstablishCommunicationsTimeout\" is not registered and is required");
    return ended();
  }
  while (true) {
    CommunicationState state;
    {
      const std::lock_guard lock(mutex_);
      if (token.stop_requested() || delaySeconds_ <= 0) {
        threadActive_ = false;
        break;
      }
      state = state_;
    }
    if (!establishing(state)) {
      // Communicating (or switched off): idle until the state changes again.
      (void)waitFor(token, std::chrono::hours(1), [this, state] { return state_ != state; });
      continue;
    }
    if (state != CommunicationState::NOT_COMMUNICATING) {
      // The delay between attempts; a new session on the link starts the next one at once.
      std::int64_t delay;
      {
        const std::lock_guard lock(mutex_);
        delay = delaySeconds_;
      }
      (void)waitFor(token, settings.delayUnit * delay, [this] { return state_ == CommunicationState::COMMUNICATING; });
      if (token.stop_requested() || !establishing(getCurrentState())) continue;
    }
    if (!sendEstablishRequest()) continue;
    const auto link = owner->link();
    const auto limit = (link ? link->replyTimeout() : std::chrono::milliseconds(0)) + settings.replyWaitMargin;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!token.stop_requested() && std::chrono::steady_clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (waitFor(token, left, [this] { return state_ != CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA; })) {
        break;
      }
    }
  }
  if (token.stop_requested()) {
    const auto state = getCurrentState();
    if (state != CommunicationState::COMMUNICATING && state != CommunicationState::DISABLED) {
      changeState(CommunicationState::NOT_COMMUNICATING);
    }
  }
}

bool CommunicationsHandler::sendEstablishRequest() {
  const auto owner = owner_.lock();
  if (!owner) return false;
  const std::lock_guard serial(establishMutex_);
  if (!establishing(getCurrentState())) return false;
  auto mdln = owner->model().value("MDLN");
  auto softrev = owner->model().value("SOFTREV");
  if (!mdln || !softrev) {
    LOG4CXX_ERROR(logger(), (!mdln ? "\"MDLN\" is not registered and is required"
                                   : "\"SOFTREV\" is not registered and is required"));
    changeState(CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY);
    return false;
  }
  changeState(CommunicationState::EQUIPMENT_INITIATED_CONNECT);
  auto request = secs::SecsMsg::make(1, 13, detail::list({mdln, softrev}));
  request->setReplyBit(true);
  changeState(CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA);
  const auto link = owner->link();
  if (!link) {
    LOG4CXX_INFO(logger(), "S1F13 not sent: no link is registered");
    changeState(CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY);
    return false;
  }
  try {
    (void)link->send(request, std::make_shared<EstablishReply>(weak_from_this()));
    return true;
  } catch (const std::exception& failure) {
    // The listener heard CANNOT_SEND and moved to the delay; the next attempt follows it.
    LOG4CXX_INFO(logger(), "S1F13 not sent: " << failure.what());
    return false;
  }
}

void CommunicationsHandler::onEstablishReply(secs::TransactionStatus status, const secs::SecsMsgPtr& reply) {
  if (status != secs::TransactionStatus::NO_ERROR) {
    if (getCurrentState() == CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA) {
      changeState(CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY);
    }
    return;
  }
  if (reply && commack(reply) == 0 &&
      getCurrentState() == CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA) {
    changeState(CommunicationState::COMMUNICATING);
  }
  wakeThread();
}

}  // namespace corvane::gem::equipment
