// One HSMS session (one device id on a connection): its selection state, its handler objects,
// its open transactions with the reply time-out T3 and their supervision thread, the sending of
// data messages and the dispatch of received ones to the handlers. Owned (std::shared_ptr) by
// its connection's session table and by whoever uses it; it refers to its connection weakly.
// Any thread may send; received messages are dispatched on the read thread, or on the
// session's executors in the multi-threaded model.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/secs/dispatch_executor.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/secs_msg.h"
#include "engine/secs/secs_session.h"
#include "engine/secs/stoppable_thread.h"
#include "engine/secs/transaction.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs::hsms {

class HsmsConnection;

class HsmsSession final : public SecsSession, public std::enable_shared_from_this<HsmsSession> {
 public:
  static constexpr std::chrono::milliseconds kDefaultT3{45'000};

  HsmsSession(std::uint16_t deviceId, std::uint16_t sessionId);
  ~HsmsSession() override;

  // The session new messages are made for; null when none. The last one made default wins.
  static std::shared_ptr<HsmsSession> defaultSession();
  void setDefault();

  // SecsSession
  std::uint16_t deviceId() const override { return deviceId_; }
  void send(const SecsMsgPtr& message) override { sendMessage(message); }

  std::uint16_t getDeviceId() const { return deviceId_; }
  void setDeviceId(std::uint16_t id) { deviceId_ = id; }
  std::uint16_t getSessionId() const { return sessionId_; }
  void setSessionId(std::uint16_t id) { sessionId_ = id; }
  bool isSingleSessionId() const { return sessionId_ == 0xFFFF; }

  bool isSelected() const { return selected_; }
  void setSelected(bool on) { selected_ = on; }
  std::uint8_t selectResponse() const { return selectResponse_; }
  void setSelectResponse(std::uint8_t status) { selectResponse_ = status; }
  int deselectReason() const { return deselectReason_; }
  void setDeselectReason(int status) { deselectReason_ = status; }

  // Valid sessions supervise their open transactions; making one valid starts its timer.
  bool isValid() const { return valid_; }
  void setValid(bool on);

  void addMessageHandler(const MessageHandlerPtr& handler);
  void removeMessageHandler(const MessageHandler* handler);
  void setMessageHandlers(std::vector<MessageHandlerPtr> handlers);
  std::vector<MessageHandlerPtr> getMessageHandlers() const;

  std::chrono::milliseconds getReplyTimeout() const { return t3_; }
  void setReplyTimeout(std::chrono::milliseconds t3) { t3_ = t3; }

  void attach(const std::shared_ptr<HsmsConnection>& connection) {
    const std::lock_guard lock(linkMutex_);
    connection_ = connection;
  }
  std::shared_ptr<HsmsConnection> getConnectionManager() const {
    const std::lock_guard lock(linkMutex_);
    return connection_.lock();
  }
  // The connection's active flag: this side opened the connection and is the host.
  bool getIsHost() const;

  // Checks, possibly inquires, and sends; never waits. The returned transaction ends at once
  // for a message without W bit; null when a system handler rejected the message. Throws
  // SecsException when the message cannot be sent (its listeners then have CANNOT_SEND).
  TransactionPtr sendMessage(const SecsMsgPtr& message,
                             std::shared_ptr<MessageResponseInterface> listener = nullptr);
  // Sends and waits for the reply: null without W bit, on any ending without reply, or when a
  // system handler dropped the message.
  SecsMsgPtr sendMessageAndWait(const SecsMsgPtr& message);
  // Waits until the transaction ends (bounded by its time-out); true when it has ended.
  [[nodiscard]] bool waitForReply(const TransactionPtr& transaction);

  // Sends a message whose multi-block inquiry was granted (the verifiers are not asked again).
  void sendGranted(const TransactionPtr& transaction) { sendInternal(transaction); }

  // Writes a data message (the layer under the transactions): refuses an unselected session,
  // enters `transaction` (when given) into the open transactions before writing.
  void writeDataMessage(const SecsMsgPtr& message, const TransactionPtr& transaction);

  // Control procedures.
  [[nodiscard]] bool selectSession();
  void deSelectSession();
  void separateSession();
  void breakConnection();
  // Stops the timer and the executors, ends every open transaction as timed out and
  // invalidates the session; `notifyPeer` sends Separate.req or Deselect.req for a selected one.
  void endSession(bool notifyPeer = true);

  // A received data message (its raw bytes, header first).
  void receive(std::vector<std::uint8_t> raw);
  // Dispatches a message again (attaching this session when it has none).
  void reprocessMessage(const SecsMsgPtr& message);

  TransactionTable& getWaitingMessages() { return open_; }
  // The time-out procedure of one transaction.
  void responseTimedout(const TransactionPtr& transaction, bool canRetry);
  // Ends every open transaction by the time-out procedure, without retry.
  void endOpenTransactions(bool ignoreTimeouts);

  // The session's own wire logger, else its connection's.
  void setLogger(LoggerPtr logger) {
    const std::lock_guard lock(linkMutex_);
    logger_ = std::move(logger);
  }
  LoggerPtr logger() const;

  std::string text() const;

 private:
  void sendInternal(const TransactionPtr& transaction);
  void dispatch(const SecsMsgPtr& message);
  [[nodiscard]] bool offerToHandlers(const SecsMsgPtr& message);
  void answerUnhandledPrimary(const SecsMsgPtr& message);
  void sendWithoutTransaction(const SecsMsgPtr& message);
  void superviseTimeouts(std::stop_token token);
  void checkTimeouts();
  void controlTimedOut(const TransactionPtr& transaction);
  [[nodiscard]] bool verifyOutgoing(const SecsMsgPtr& message);
  void stopTimer();

  std::atomic<std::uint16_t> deviceId_;
  std::atomic<std::uint16_t> sessionId_;
  std::atomic<bool> selected_ = false;
  std::atomic<std::uint8_t> selectResponse_ = 0;
  std::atomic<int> deselectReason_ = 0;
  std::atomic<bool> valid_ = false;
  std::atomic<bool> ended_ = false;
  std::atomic<std::chrono::milliseconds> t3_ = kDefaultT3;
  // A plain lock rather than atomic smart pointers: libstdc++'s atomic weak_ptr is not visible
  // to ThreadSanitizer as synchronisation, and these are read rarely.
  mutable std::mutex linkMutex_;
  std::weak_ptr<HsmsConnection> connection_;
  LoggerPtr logger_;

  mutable std::mutex handlersMutex_;
  std::vector<MessageHandlerPtr> handlers_;

  std::mutex sendMutex_;
  TransactionTable open_;
  // Makes the check and the start of the timer one step; stopping it takes no lock.
  std::mutex timerMutex_;
  StoppableThread timer_;
  DispatchExecutor primaryExecutor_;
  DispatchExecutor responseExecutor_;
};

}  // namespace corvane::secs::hsms
