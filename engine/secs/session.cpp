/*
 * Runs the message transactions with one peer. sendMessage lets the system handlers verify a
 * message, asks the peer first when an inquiry is needed, and writes it; a message that wants a
 * reply waits in open_. Incoming messages go through reprocessMessage to dispatch, which matches
 * them to open transactions, offers them to the handlers and answers primaries nobody took. A
 * timer thread ends transactions whose reply is late. Reply, time-out and closing can race for one
 * transaction: the first to end it wins, and the others must respect the result of end or finish.
 */
#include "engine/secs/session.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <log4cxx/logger.h>

#include "engine/common/scope_exit.h"
#include "engine/secs/logged_text.h"
#include "engine/secs/message_catalogue.h"
#include "engine/secs/message_settings.h"
#include "engine/secs/multi_block_inquiry.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format_binary.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_settings.h"
#include "engine/secs/transaction_settings.h"

namespace corvane::secs {

namespace {

std::mutex defaultMutex;
// Weak, so being the default does not keep a session alive; guarded by defaultMutex.
std::weak_ptr<Session> defaultSessionRef;

constexpr std::size_t kHeaderSize = SecsSession::kDefaultHeaderSize;

// Extra time a waiter allows beyond T3 before giving up on its own: the timer ends the
// transaction first in every normal case.
constexpr auto kWaitMargin = std::chrono::seconds(5);

// S1F3 is answered by S1F4 or by the abort S1F0. The test for an even function keeps a primary
// from passing as an answer.
bool answers(const SecsMsg& primary, const SecsMsg& reply) {
  return reply.getStream() == primary.getStream() && reply.getFunction() % 2 == 0 &&
         (reply.getFunction() == primary.getFunction() + 1 || reply.getFunction() == 0);
}

// The system bytes of the header an S9 report quotes (MHEAD, binary of 10 bytes), if any.
std::optional<std::uint32_t> quotedSystemBytes(const SecsMsg& report) {
  const auto& raw = report.unconvertedMsg();
  constexpr std::size_t kItemStart = kHeaderSize;
  // The report needs at least 22 bytes: its own header in 0 to 9, the item's format and length
  // bytes in 10 and 11, the quoted header in 12 to 21.
  if (raw.size() < kItemStart + 2 + kHeaderSize) return std::nullopt;
  if (raw[kItemStart] != 0x21 || raw[kItemStart + 1] != kHeaderSize) return std::nullopt;
  const auto* header = raw.data() + kItemStart + 2;
  // Bytes 6 to 9 of the quoted header are bytes 18 to 21 of the report.
  return (std::uint32_t{header[6]} << 24) | (std::uint32_t{header[7]} << 16) |
         (std::uint32_t{header[8]} << 8) | std::uint32_t{header[9]};
}

// S9F9 is left out because it quotes a message the peer itself sent, whose system bytes could
// match one of ours by chance.
bool quotesHeader(int function) {
  return function == 1 || function == 3 || function == 5 || function == 7 || function == 11;
}

// An empty list passes, so a command without parameters still counts. A null item is no list and
// fails.
bool isListOfPairs(const SecsFormatPtr& item) {
  const auto* list = dynamic_cast<const SecsFormat00*>(item.get());
  if (!list) return false;
  for (const auto& element : list->elements()) {
    const auto* pair = dynamic_cast<const SecsFormat00*>(element.get());
    if (!pair || pair->size() != 2) return false;
  }
  return true;
}

// Whether the body reads as items and, for a message of the catalogue, fits its structure (or a
// fallback); one that does not is answered as illegal data rather than as an unknown function.
bool readable(SecsMsg& message) {
  try {
    message.getData();
    return true;
  } catch (const SecsException&) {
    return false;
  }
}

// An S2F41 (members 2, parameters second) or S2F49 (members 4, parameters fourth) that the
// unhandled-primary rule answers with HCACK 1 instead of S9F5.
bool isCommandWithParameters(SecsMsg& message, std::size_t members, std::size_t parameters) {
  // Looks at the body as read, not converted, so a command that does not fit its catalogue
  // structure is still recognised. Throws when the body cannot be read; answerUnhandledPrimary
  // catches that.
  const auto body = message.getDataFormats();
  const auto* list = dynamic_cast<const SecsFormat00*>(body.get());
  if (!list || list->size() != members) return false;
  if (dynamic_cast<const SecsFormat00*>(list->elementAt(0).get())) return false;
  // The position is counted from one: parameters 2 means element 1.
  return isListOfPairs(list->elementAt(parameters - 1));
}

// Sends the large message once the peer granted its inquiry; any other outcome reports the
// refusal and ends the large message's transaction, so nobody waits for it.
class MultiBlockGrant final : public MessageResponseInterface {
 public:
  // The session is held weakly, so an unanswered inquiry does not keep it alive; the large
  // transaction is owned until the outcome is known.
  MultiBlockGrant(std::weak_ptr<Session> session, TransactionPtr large)
      : session_(std::move(session)), large_(std::move(large)) {}

  bool responseReceived(TransactionStatus status, const SecsMsgPtr&,
                        const SecsMsgPtr& reply) override {
    const auto session = session_.lock();
    // A time-out, an abort, a refusal and a vanished session all take the path below.
    if (session && status == TransactionStatus::NO_ERROR && granted(reply)) {
      try {
        session->sendGranted(large_);
      } catch (const std::exception& error) {
        LOG4CXX_ERROR(session->textLog(), "Granted multi-block message not sent: " << error.what());
      }
      return true;
    }
    postSecsEvent(session.get(), session ? session->text() : "", SecsEvent::MULTI_BLOCK_REJECT,
                  "Multi-block Error", reply, 1);
    // Releases whoever waits for the large message, which was never written.
    large_->finish(TransactionStatus::CANNOT_SEND, nullptr);
    return true;
  }

 private:
  // Only a single item with value 0 grants. No reply, no body, a list, any other value or an
  // unreadable body counts as a refusal.
  static bool granted(const SecsMsgPtr& reply) {
    try {
      const auto grant = reply ? reply->getDataFormats() : nullptr;
      return grant && !dynamic_cast<const SecsFormat00*>(grant.get()) && grant->getLongValue() == 0;
    } catch (const std::exception&) {
      return false;
    }
  }

  std::weak_ptr<Session> session_;
  TransactionPtr large_;
};

}  // namespace

Session::Session(std::uint16_t deviceId, const char* logCategory)
    : deviceId_(deviceId),
      log_(log4cxx::Logger::getLogger(logCategory)),
      primaryExecutor_("Primary Thread ", 1),
      responseExecutor_("Response Thread ", 5) {}

// Covers a session dropped without endSession. Threads are stopped while the members they use
// still exist.
Session::~Session() {
  stopTimer();
  stopExecutors();
}

void Session::stopExecutors() {
  primaryExecutor_.stop();
  responseExecutor_.stop();
}

// Null when no default was set or when that session is gone.
std::shared_ptr<Session> Session::defaultSession() {
  const std::lock_guard lock(defaultMutex);
  return defaultSessionRef.lock();
}

// Needs a shared_ptr owner; called from a constructor it would store an empty reference.
void Session::setDefault() {
  const std::lock_guard lock(defaultMutex);
  defaultSessionRef = weak_from_this();
}

void Session::setLogger(LoggerPtr logger) {
  const std::lock_guard lock(loggerMutex_);
  logger_ = std::move(logger);
}

// The session's own logger wins over the connection's. The lock is released before
// connectionLogger is called, so that call never runs under loggerMutex_.
LoggerPtr Session::logger() const {
  LoggerPtr own;
  {
    const std::lock_guard lock(loggerMutex_);
    own = logger_;
  }
  return own ? own : connectionLogger();
}

// Starts supervision when the session becomes usable and stops it when it no longer is. Repeating
// true leaves the running timer alone.
void Session::setValid(bool on) {
  valid_ = on;
  if (!on) {
    stopTimer();
    return;
  }
  const std::lock_guard lock(timerMutex_);
  if (timer_.running()) return;
  timer_.start("Message Timeout Timer for " + text(),
               [weak = weak_from_this()](std::stop_token token) {
                 while (StoppableThread::sleepFor(token, TransactionSettings::instance().timeoutTick())) {
                   const auto self = weak.lock();
                   if (!self) return;
                   self->checkTimeouts();
                 }
               });
}

void Session::stopTimer() {
  // Not under timerMutex_: the timer thread itself ends the session when a T6 time-out breaks the
  // connection, while another thread closing the connection may be joining it here.
  timer_.stop();
}

// Null and already registered handlers are ignored. The position in the list matters, since
// offerToHandlers goes by it.
void Session::addMessageHandler(const MessageHandlerPtr& handler) {
  if (!handler) return;
  const std::lock_guard lock(handlersMutex_);
  if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end()) {
    handlers_.push_back(handler);
  }
}

void Session::removeMessageHandler(const MessageHandler* handler) {
  const std::lock_guard lock(handlersMutex_);
  std::erase_if(handlers_, [handler](const auto& h) { return h.get() == handler; });
}

void Session::setMessageHandlers(std::vector<MessageHandlerPtr> handlers) {
  const std::lock_guard lock(handlersMutex_);
  handlers_.clear();
  for (auto& handler : handlers) {
    // Nulls and repeats are dropped; the first occurrence keeps its place.
    if (handler && std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end()) {
      handlers_.push_back(std::move(handler));
    }
  }
}

// Returns a copy, so callers run handlers without the lock, and a handler may add or remove
// handlers meanwhile.
std::vector<MessageHandlerPtr> Session::getMessageHandlers() const {
  const std::lock_guard lock(handlersMutex_);
  return handlers_;
}

// ---- sending ----

bool Session::verifyOutgoing(const SecsMsgPtr& message) {
  // Every system handler must accept; the first refusal ends the search. Ordinary handlers are not
  // asked.
  for (const auto& handler : getMessageHandlers()) {
    auto* verifier = handler->systemHandler();
    if (!verifier) continue;
    const bool accepted = verifier->verifyMessage(message);
    LOG4CXX_DEBUG(textLog(), handler->name() << (accepted ? " accepts message for sending"
                                                         : " rejects message for sending"));
    if (!accepted) {
      LOG4CXX_INFO(textLog(), "Silently Rejecting message " << loggedText(message->toString())
                                                             << " system handler reject.");
      return false;
    }
  }
  return true;
}

// Returns null when a system handler rejects the message. Otherwise the caller gets the
// transaction, which may still be waiting for the peer to grant an inquiry.
TransactionPtr Session::sendMessage(const SecsMsgPtr& message,
                                    std::shared_ptr<MessageResponseInterface> listener) {
  auto transaction = std::make_shared<Transaction>(message);
  transaction->addResponseHandler(std::move(listener));
  message->setSession(shared_from_this());
  {
    // Covers the steps before the message itself is written: if verifying or sending the inquiry
    // throws, the listener still learns that nothing was sent. sendInternal finishes its own
    // transaction, so the last send lies outside.
    const common::ScopeFailure unsent([&] { transaction->finish(TransactionStatus::CANNOT_SEND, nullptr); });
    if (!verifyOutgoing(message)) return nullptr;
    if (needsInquiry(*message)) {
      if (auto inquiry = multiBlockInquiryFor(*message)) {
        auto inquiryTransaction = std::make_shared<Transaction>(inquiry);
        inquiryTransaction->addResponseHandler(
            std::make_shared<MultiBlockGrant>(weak_from_this(), transaction));
        // Only the inquiry goes out now. The large message follows from MultiBlockGrant, after
        // this method has returned.
        sendInternal(inquiryTransaction);
        return transaction;
      }
    }
  }
  sendInternal(transaction);
  return transaction;
}

void Session::sendInternal(const TransactionPtr& transaction) {
  const auto& message = transaction->message();
  try {
    // A message object sent a second time starts with its full number of retries.
    message->setRetryAttempts(0);
    LOG4CXX_INFO(textLog(), (getIsHost() ? "Host sending message S" : "Equipment sending message S")
                               << message->getStream() << "F" << message->getFunction());
    if (auto verifier = MessageSettings::instance().outgoingVerifier(message->getStream(),
                                                                     message->getFunction())) {
      // Asked, its answer ignored: only its failure stops the send.
      (void)verifier->verifyMessage(message);
    }
    // Only a message with the W bit passes its transaction on; without one there is no reply to
    // wait for and nothing to supervise.
    writeDataMessage(message, message->getReplyBit() ? transaction : nullptr);
  } catch (const std::exception& error) {
    postSecsEvent(this, text(), SecsEvent::MESSAGE_SEND_ERROR, "Send Error", message);
    // The transaction may have been entered before the failure; left in open_, it would be found
    // again by the time-out check.
    open_.remove(*transaction);
    transaction->finish(TransactionStatus::CANNOT_SEND, nullptr);
    throw;
  }
  // Without a reply to come, a completed write is the successful end.
  if (!message->getReplyBit()) transaction->finish(TransactionStatus::NO_ERROR, nullptr);
}

void Session::markWritten(SecsMsg& message, const TransactionPtr& transaction) {
  message.setTimeStamp(SecsMsg::Clock::now());
  if (!transaction) return;
  // Must precede the entry in open_: checkTimeouts treats a transaction without a send time as
  // timed out.
  transaction->markSent();
  open_.add(transaction);
}

// For error reports and automatic answers: nothing is entered in open_, and neither verifiers nor
// listeners are involved.
void Session::sendWithoutTransaction(const SecsMsgPtr& message) {
  message->setSession(shared_from_this());
  writeDataMessage(message, nullptr);
}

SecsMsgPtr Session::sendMessageAndWait(const SecsMsgPtr& message) {
  const auto transaction = sendMessage(message);
  if (!transaction || !message->getReplyBit()) return nullptr;
  // The transaction's status says how it ended, time-out included.
  (void)waitForReply(transaction);
  // An abort (function 0) is handed to the caller as the response; after a time-out, an S9 report
  // or a failed send the result is null.
  return transaction->status() == TransactionStatus::NO_ERROR ||
                 transaction->status() == TransactionStatus::F0_ERROR
             ? transaction->response()
             : nullptr;
}

bool Session::waitForReply(const TransactionPtr& transaction) {
  const auto limit = transaction->isControl() ? controlTimeout() : std::chrono::milliseconds(t3_);
  // With a T3 of 45 s and a resolution of 1 s, the waiter gives up by itself after 51 s at the
  // latest.
  const auto deadline = Transaction::Clock::now() + limit +
                        TransactionSettings::instance().timeoutResolution() + kWaitMargin;
  // A handler on the receiving thread: nobody else reads the reply, so the reader reads it here.
  return transaction->waitUntilEnded(deadline, replyReader());
}

void Session::endSession(bool notifyPeer) {
  // Only the first call does the work, so closing from several threads is harmless.
  if (ended_.exchange(true)) return;
  valid_ = false;
  stopTimer();
  // Ends the waits before the executors are stopped: a handler running there may itself be waiting
  // for a reply.
  endOpenTransactions(true);
  {
    const std::lock_guard lock(defaultMutex);
    // Another session may have become the default meanwhile; that one must stay.
    if (defaultSessionRef.lock().get() == this) defaultSessionRef.reset();
  }
  stopExecutors();
  if (!notifyPeer) return;
  try {
    // The session has ended whether or not the peer can be told, so a failure is only logged.
    announceEnd();
  } catch (const std::exception& error) {
    LOG4CXX_DEBUG(textLog(), "End of session not announced: " << error.what());
  }
}

// ---- time-outs ----

void Session::checkTimeouts() {
  const auto now = Transaction::Clock::now();
  const auto& settings = TransactionSettings::instance();
  // Works on a copy, because ending a transaction removes it from open_. The try inside the loop
  // keeps one failure from leaving the rest unsupervised.
  for (const auto& transaction : open_.snapshot()) {
    try {
      const auto sent = transaction->sentAt();
      if (transaction->isControl()) {
        checkControlTimeout(transaction, now);
      } else if (!sent || settings.hasTimedOut(now - *sent, t3_)) {
        responseTimedout(transaction, true);
      }
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(textLog(), "Time-out supervision failed: " << error.what());
    }
  }
}

// Called by the timer with canRetry true and on closing with false. Ends the transaction first,
// then reports S9F9 unless that is suppressed, and finally either resends the message or posts the
// T3 event.
void Session::responseTimedout(const TransactionPtr& transaction, bool canRetry) {
  const auto& message = transaction->message();
  if (!message) {
    if (open_.remove(*transaction) || !transaction->isComplete()) {
      transaction->finish(TransactionStatus::TIMEOUT_ERROR, nullptr);
    }
    return;
  }
  LOG4CXX_INFO(textLog(), "MSG: " << loggedText(message->toString()) << " timed out.  Retry? "
                                 << (canRetry ? "true" : "false")
                                 << " (false indicates connection closed)");
  message->setRetryAttempts(message->retryAttempts() + 1);
  open_.remove(*transaction);
  // False means a reply or another time-out ended it first; then no S9F9 is sent and no event
  // posted.
  if (!transaction->finish(TransactionStatus::TIMEOUT_ERROR, nullptr)) return;

  const auto handler = MessageSettings::instance().unrecoverableErrorHandler();
  // A handler that returns true takes charge of the time-out and suppresses S9F9, but not the
  // resend or the event below.
  const bool handled = handler && handler->messageTimeout(message);
  if (!handled && !MessageSettings::instance().ignoreAllTimeouts() && !transaction->ignoreTimeouts()) {
    try {
      sendWithoutTransaction(SecsMsg::makeS9(9, *message));
    } catch (const std::exception& error) {
      LOG4CXX_INFO(textLog(), "Send of S9F9 failed. " << error.what());
    }
  }
  // The count was raised above, so with a limit of 3 the counts 1, 2 and 3 are resent and 4 falls
  // through to the event.
  if (canRetry && SecsSettings::instance().legacyCompatibility() &&
      message->retryAttempts() <= message->maxRetryAttempts()) {
    try {
      // The old transaction has ended, so the resend needs a new one. Its listeners have been told
      // of the time-out and are not carried over.
      writeDataMessage(message, std::make_shared<Transaction>(message));
      return;
    } catch (const std::exception& error) {
      LOG4CXX_INFO(textLog(), "Resend failed: " << error.what());
    }
  }
  postSecsEvent(message.get(), message->toString(), SecsEvent::T3_TIMEOUT_ERROR,
                "Response T3 time out", message);
  transaction->clearSent();
  LOG4CXX_INFO(textLog(), "T3 - Message Failed: " << loggedText(message->toString()));
}

void Session::endOpenTransactions(bool ignoreTimeouts) {
  for (const auto& transaction : open_.snapshot()) {
    // A flag already set on the transaction is never cleared here. When set, it keeps
    // responseTimedout from sending S9F9 on a link that is closing.
    transaction->setIgnoreTimeouts(transaction->ignoreTimeouts() || ignoreTimeouts);
    try {
      responseTimedout(transaction, false);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(textLog(), "Ending a transaction failed: " << error.what());
    }
  }
}

// ---- receiving ----

void Session::received(const SecsMsgPtr& message) {
  // Logged before dispatching, so the wire log shows the message ahead of anything a handler sends
  // in answer.
  if (const auto wire = logger()) wire->received(message);
  reprocessMessage(message);
}

void Session::reprocessMessage(const SecsMsgPtr& message) {
  message->setSession(shared_from_this());
  // Single-threaded, the handlers run on the receiving thread, which reads nothing more until they
  // return or wait through replyReader.
  if (!TransactionSettings::instance().multiThreaded()) {
    dispatch(message);
    return;
  }
  // Replies have their own executor, so a handler of a primary can wait for a reply without
  // blocking the thread that delivers it.
  auto& executor = message->getFunction() % 2 == 1 ? primaryExecutor_ : responseExecutor_;
  // Refused only once the session has stopped its executors: its link is gone.
  (void)executor.submit([weak = weak_from_this(), message] {
    if (const auto self = weak.lock()) self->dispatch(message);
  });
}

// Settles which transactions the message ends, then offers it to the handlers, then notifies the
// listeners, and last answers a primary nobody handled. A message can match a transaction and
// still go to the handlers.
void Session::dispatch(const SecsMsgPtr& message) {
  const int stream = message->getStream();
  const int function = message->getFunction();
  // Only a reply ends a transaction: a primary that happens to reuse system bytes is a primary.
  const auto matched = open_.takeIf(message->getSystemBytes(), [&](const Transaction& t) {
    return !t.isControl() && answers(*t.message(), *message);
  });
  std::vector<TransactionPtr> ended;
  if (matched) {
    // Linked before the transaction ends, so a waiter woken by end finds the reply already tied to
    // its primary.
    message->setPrimaryMessage(matched->message());
    // A time-out that ended it meanwhile has told its listeners already.
    if (matched->end(function == 0 ? TransactionStatus::F0_ERROR : TransactionStatus::NO_ERROR, message)) {
      ended.push_back(matched);
    }
  }
  if (stream == 9 && quotesHeader(function)) {
    if (const auto quoted = quotedSystemBytes(*message)) {
      // An S9 report has system bytes of its own, so the message it complains about is found
      // through the quoted header instead.
      if (auto named = open_.takeIf(*quoted, [](const Transaction& t) { return !t.isControl(); })) {
        if (named->end(TransactionStatus::S9_ERROR, message)) ended.push_back(named);
      }
    } else {
      LOG4CXX_INFO(textLog(), "S9 message without a readable header: " << loggedText(message->toString()));
    }
  }
  // An abort that matches no transaction by system bytes ends every open data transaction of its
  // stream: an unmatched S2F0 ends waiting S2 messages but leaves S1 ones.
  if (function == 0 && !matched) {
    for (const auto& open : open_.snapshot()) {
      if (open->isControl() || open->message()->getStream() != stream) continue;
      // remove fails when another thread took the transaction since the snapshot; that thread then
      // reports its end.
      if (open_.remove(*open) && open->end(TransactionStatus::F0_ERROR, message)) {
        ended.push_back(open);
      }
    }
  }
  bool handled = false;
  {
    // The ended transactions hear of it however the handlers fare.
    const common::ScopeExit notify([&ended] {
      for (const auto& transaction : ended) transaction->notifyListeners();
    });
    handled = offerToHandlers(message);
  }
  // A matched reply needs no answer even if no handler wanted it, since its transaction has
  // received it.
  if (!handled && !matched) answerUnhandledPrimary(message);
}

// System handlers come first in the order they were registered, then the others from newest to
// oldest: system handlers S and T with ordinary A and B, registered S, A, T, B, are asked S, T, B,
// A. The first to return true ends the search.
bool Session::offerToHandlers(const SecsMsgPtr& message) {
  const auto handlers = getMessageHandlers();
  for (const auto& handler : handlers) {
    if (handler->systemHandler() && message->processSelf(handler->operations())) return true;
  }
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    if (!(*it)->systemHandler() && message->processSelf((*it)->operations())) return true;
  }
  return false;
}

void Session::answerUnhandledPrimary(const SecsMsgPtr& message) {
  const int stream = message->getStream();
  const int function = message->getFunction();
  // Host or equipment, a peer that asked for a reply gets one rather than waiting out T3.
  if (!MessageSettings::instance().sendErrors()) return;
  // Replies are never answered, and neither is stream 9: answering an error report with another
  // could go back and forth without end.
  if (stream == 9 || function == 0 || function % 2 == 0) return;
  if (const auto handler = MessageSettings::instance().unrecoverableErrorHandler();
      handler && handler->invalidStreamOrFunction(this, message)) {
    return;
  }
  SecsMsgPtr answer;
  try {
    if ((stream == 2 && function == 41 && isCommandWithParameters(*message, 2, 2)) ||
        (stream == 2 && function == 49 && isCommandWithParameters(*message, 4, 4))) {
      // The answer's body is a list of two: a binary 1 and an empty list.
      auto body = std::make_shared<SecsFormat00>();
      body->add(std::make_shared<SecsFormat10>(1));
      body->add(std::make_shared<SecsFormat00>());
      // S2F41 gets S2F42 and S2F49 gets S2F50. If the catalogue lacks the reply, make throws and
      // the plain error answer is used.
      answer = SecsMsg::make(stream, function + 1, body, shared_from_this());
      answer->setReplyBit(false);
      // The peer matches the reply by system bytes, so the new ones given at construction are
      // replaced by the primary's.
      answer->setSystemBytes(message->getSystemBytes());
    }
  } catch (const SecsException&) {
    answer = nullptr;  // a body that cannot be read gets the plain error answer
  }
  // The order decides the report: a body that cannot be read or does not fit gives S9F7, and only
  // a readable one is reported as an unknown function (S9F5) or unknown stream (S9F3).
  if (!answer && !readable(*message)) answer = SecsMsg::makeS9(7, *message);
  if (!answer) answer = SecsMsg::makeS9(message_catalogue::find(stream, 0) ? 5 : 3, *message);
  sendWithoutTransaction(answer);
}

}  // namespace corvane::secs
