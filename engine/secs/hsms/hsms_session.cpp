/*
 * Runs one session's part of an HSMS connection: it frames and sends data messages, issues the
 * select, deselect and separate requests, ends control transactions that outlast T6 and turns
 * received bytes into messages. The connection is held weakly, so methods that need it first take
 * a shared pointer and handle null. selected_ ties the paths together: writeDataMessage refuses to
 * send without it, selectSession returns it once its request has ended, and separateSession clears
 * it.
 */
#include "engine/secs/hsms/hsms_session.h"

#include <exception>

#include <log4cxx/logger.h>

#include "engine/secs/hsms/hsms_connection.h"
#include "engine/secs/hsms/hsms_exceptions.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/system_bytes.h"
#include "engine/secs/transaction_settings.h"

namespace corvane::secs::hsms {

namespace {

constexpr const char* kLogCategory = "HSMSSessionManager";

}  // namespace

HsmsSession::HsmsSession(std::uint16_t deviceId, std::uint16_t sessionId)
    : Session(deviceId, kLogCategory), sessionId_(sessionId) {}

HsmsSession::~HsmsSession() = default;

std::string HsmsSession::text() const {
  return "HSMSSessionManager device " + std::to_string(deviceId_) + " session " +
         std::to_string(sessionId_);
}

LoggerPtr HsmsSession::connectionLogger() const {
  const auto connection = getConnectionManager();
  return connection ? connection->logger() : nullptr;
}

bool HsmsSession::getIsHost() const {
  const auto connection = getConnectionManager();
  return connection && connection->isActiveEntity();
}

bool HsmsSession::isOpen() const {
  const auto connection = getConnectionManager();
  return isValid() && connection && connection->isOpen();
}

bool HsmsSession::needsInquiry(SecsMsg& /*message*/) {
  return TransactionSettings::instance().multiBlockMode() == MultiBlockMode::ALWAYS;
}

std::function<void()> HsmsSession::replyReader() const {
  const auto connection = getConnectionManager();
  // An empty function tells the waiter just to wait, as the read thread will bring the reply. On
  // the read thread itself the waiter has to poll, or the reply would stay unread. The weak
  // capture keeps the callback from prolonging the connection's life.
  if (!connection || !connection->onReadThread()) return {};
  std::weak_ptr<HsmsConnection> weak = connection;
  return [weak] {
    if (const auto c = weak.lock()) c->pollForMessage();
  };
}

std::chrono::milliseconds HsmsSession::controlTimeout() const {
  const auto connection = getConnectionManager();
  return connection ? connection->timers().t6 : kDefaultT3;
}

// ---- sending ----

namespace {
std::string unselectedText(int deselectReason) {
  return "Attempt to send message on unselected session - " + deselectReasonText(deselectReason, false);
}
}  // namespace

std::string HsmsSession::refusal() const {
  // Looks at the reason, not at selected_: a session never selected and with reason 0 gets an
  // empty string here, yet writeDataMessage still refuses it.
  return deselectReason_ == 0 ? std::string() : unselectedText(deselectReason_);
}

void HsmsSession::writeDataMessage(const SecsMsgPtr& message, const TransactionPtr& transaction) {
  // Held to the end, so concurrent senders' messages are logged, marked and handed to the
  // connection in one order.
  const std::lock_guard lock(sendMutex_);
  const auto connection = getConnectionManager();
  if (!selected_) {
    const auto reason = unselectedText(deselectReason_);
    LOG4CXX_WARN(textLog(), reason);
    throw SecsException(reason);
  }
  if (!connection || !connection->isOpen()) {
    throw SecsException("Unknown HSMS Session Manager Error - Cannot Send the Message");
  }
  if (const auto wire = logger()) wire->sent(message);
  const auto body = message->getFormattedBytes();
  const auto frame = encodeDataMessage(message->getDeviceId(), isSingleSessionId(),
                                       message->getReplyBit(), message->getStream(),
                                       message->getFunction(), message->getSystemBytes(), body);
  if (message->unconvertedMsg().empty()) {
    // Keeps the header alone, without length or body: with HSMS's 4-byte length and 10-byte
    // header, frame bytes 4 to 13.
    message->setUnconvertedMsg({frame.begin() + kLengthSize, frame.begin() + kLengthSize + kHeaderSize});
  }
  // Marked before the bytes leave, because the reply can reach the read thread before sendMessage
  // returns.
  markWritten(*message, transaction);
  connection->sendMessage(frame);
}

// ---- control procedures ----

bool HsmsSession::selectSession() {
  const auto connection = getConnectionManager();
  if (!connection) return false;
  // Session id 0xFFFF means single-session mode, so the connection is switched before Select.req
  // goes out. The event is posted only if the connection then reports that mode.
  if (isSingleSessionId()) {
    LOG4CXX_INFO(textLog(), "CHANGING_TO_SS --- Single Session Connection");
    connection->makeSingleSession();
    if (connection->isSingleSession()) {
      postSecsEvent(this, text(), SecsEvent::CHANGING_TO_SS, "Converting to Single Session",
                    std::string("Single Session Connection"));
    }
  }
  const auto request = connection->sendControlRequest(*this, SType::SELECT_REQ);
  // The extra 100 seconds make this a backstop: with T6 at 5 s the wait is bounded at 105 s, while
  // controlTimedOut can finish the request much sooner.
  const auto deadline = Transaction::Clock::now() + connection->timers().t6 + std::chrono::seconds(100);
  // Whether the select ended in time or not, selected_ is the answer.
  (void)request->waitUntilEnded(deadline, replyReader());
  return selected_;
}

void HsmsSession::deSelectSession() {
  if (const auto connection = getConnectionManager()) {
    // Does not wait for the response, and selected_ is left as it is.
    connection->sendControlRequest(*this, SType::DESELECT_REQ);
  }
}

void HsmsSession::separateSession() {
  const auto connection = getConnectionManager();
  // Cleared before anything is sent, so new data messages are refused even if there is no
  // connection or the send throws. Separate.req has no response, hence no transaction.
  selected_ = false;
  if (!connection) return;
  connection->sendControl(SType::SEPARATE_REQ, 0, getUniqueSystemBytes(), sessionId_,
                          isSingleSessionId());
}

void HsmsSession::breakConnection() {
  try {
    separateSession();
  } catch (const std::exception& error) {
    // A failed send is only logged, since the connection is closed next anyway.
    LOG4CXX_DEBUG(textLog(), "Separate.req not sent: " << error.what());
  }
  if (const auto connection = getConnectionManager()) connection->closeConnection();
  setValid(false);
}

void HsmsSession::announceEnd() {
  const auto connection = getConnectionManager();
  if (!selected_ || !connection) return;
  if (connection->isSingleSession()) {
    // Counts the keys under which the connection returns this very session. Found under device 5
    // and 0xFFFF, it counts 2 and nothing is sent; found under 5 alone, it counts 1 and separates.
    std::size_t registrations = 0;
    for (const auto& key : {deviceId_.load(), std::uint16_t{0xFFFF}, std::uint16_t{0x7FFF}}) {
      if (connection->getSessionManager(key).get() == this) ++registrations;
    }
    if (registrations <= 1) separateSession();
  } else {
    connection->sendControlRequest(*this, SType::DESELECT_REQ);
  }
}

// ---- time-outs ----

void HsmsSession::checkControlTimeout(const TransactionPtr& transaction, Transaction::Clock::time_point now) {
  const auto connection = getConnectionManager();
  // On a polled connection the response may have arrived but not been read, so it is polled for
  // before the request is judged late.
  if (connection && connection->requiresPoll() && !connection->onReadThread()) {
    connection->pollForMessage();
    if (transaction->isComplete()) return;
  }
  const auto t6 = connection ? connection->timers().t6 : std::chrono::milliseconds(5000);
  const auto sent = transaction->sentAt();
  // A request with no send time is timed out at once.
  if (!sent || TransactionSettings::instance().hasTimedOut(now - *sent, t6)) controlTimedOut(transaction);
}

void HsmsSession::controlTimedOut(const TransactionPtr& transaction) {
  // Removal claims the transaction: if it is no longer waiting, its end was handled elsewhere and
  // no time-out is reported.
  if (!getWaitingMessages().remove(*transaction)) return;
  postSecsEvent(this, text(), SecsEvent::T6_TIMEOUT_ERROR, "Response timed out",
                "Message Failed: " + transaction->text());
  // A general-session request ends too, reported once: a waiter must not wait for ever.
  transaction->finish(TransactionStatus::TIMEOUT_ERROR, nullptr);
  const auto connection = getConnectionManager();
  // In single-session mode a missed T6 ends the whole connection; otherwise only this request
  // fails.
  if (connection && connection->isSingleSession()) breakConnection();
}

// ---- receiving ----

void HsmsSession::receive(std::vector<std::uint8_t> raw) {
  // Decoded first, because raw is moved into the message two lines on.
  const auto header = HsmsHeader::decode(raw);
  const auto self = shared();
  auto message = SecsMsg::createMsg(header.stream(), header.function(), std::move(raw), self);
  message->setSession(self);
  message->setSystemBytes(header.systemBytes);
  message->setTimeStamp(SecsMsg::Clock::now());
  message->setDeviceId(header.sessionId);
  message->setReplyBit(header.wBit());
  received(message);
}

}  // namespace corvane::secs::hsms
