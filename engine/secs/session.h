// One session of a link, whatever the transport: a device id, its handler objects, its open
// transactions with the reply time-out T3 and their supervision thread, the sending of data
// messages (with the multi-block inquiry) and the dispatch of received ones, with the S9 and
// function-0 endings and the answers to unhandled primaries. The HSMS and SECS-I sessions derive
// from it and say only how a message goes on their wire and where the reply is read. Owned
// (std::shared_ptr) by its connection's session table and by whoever uses it. Any thread may
// send; received messages are dispatched on the transport's receiving thread, or on the
// session's executors in the multi-threaded model.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "engine/secs/dispatch_executor.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/secs_msg.h"
#include "engine/secs/secs_session.h"
#include "engine/secs/stoppable_thread.h"
#include "engine/secs/transaction.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs {

class Session : public SecsSession, public std::enable_shared_from_this<Session> {
 public:
  static constexpr std::chrono::milliseconds kDefaultT3{45'000};

  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session new messages are made for; null when none. The last one made default wins.
  static std::shared_ptr<Session> defaultSession();
  void setDefault();

  // SecsSession
  std::uint16_t deviceId() const override { return deviceId_; }
  void send(const SecsMsgPtr& message) override { sendMessage(message); }

  std::uint16_t getDeviceId() const { return deviceId_; }
  void setDeviceId(std::uint16_t id) { deviceId_ = id; }

  // Valid sessions supervise their open transactions; making one valid starts its timer.
  bool isValid() const { return valid_; }
  void setValid(bool on);
  // Valid, and its connection can still carry messages.
  virtual bool isOpen() const = 0;
  // The object that posts this session's connection events (port errors) on the bus.
  virtual const void* connectionSource() const = 0;
  // This side is the host: it opened the connection (HSMS) or sends with the R bit clear (SECS-I).
  virtual bool getIsHost() const = 0;
  // Why the peer refused this session, empty when it did not; kept after the connection is gone,
  // since the refusal is then the reason nothing can be sent.
  virtual std::string refusal() const { return {}; }

  void addMessageHandler(const MessageHandlerPtr& handler);
  void removeMessageHandler(const MessageHandler* handler);
  void setMessageHandlers(std::vector<MessageHandlerPtr> handlers);
  std::vector<MessageHandlerPtr> getMessageHandlers() const;

  std::chrono::milliseconds getReplyTimeout() const { return t3_; }
  void setReplyTimeout(std::chrono::milliseconds t3) { t3_ = t3; }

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

  // Writes a data message on the wire (the layer under the transactions), entering
  // `transaction` (when given) into the open transactions before writing. Throws SecsException.
  virtual void writeDataMessage(const SecsMsgPtr& message, const TransactionPtr& transaction) = 0;

  // Stops the timer and the executors, ends every open transaction as timed out and
  // invalidates the session; `notifyPeer` lets the transport tell the peer where it can.
  void endSession(bool notifyPeer = true);

  // Dispatches a message again (attaching this session when it has none).
  void reprocessMessage(const SecsMsgPtr& message);

  TransactionTable& getWaitingMessages() { return open_; }
  // The time-out procedure of one transaction.
  void responseTimedout(const TransactionPtr& transaction, bool canRetry);
  // Ends every open transaction by the time-out procedure, without retry.
  void endOpenTransactions(bool ignoreTimeouts);

  // The session's own wire logger, else its connection's.
  void setLogger(LoggerPtr logger);
  LoggerPtr logger() const;

  virtual std::string text() const = 0;
  // The log category of the transport's sessions.
  const log4cxx::LoggerPtr& textLog() const { return log_; }

 protected:
  Session(std::uint16_t deviceId, const char* logCategory);

  // A message built from received bytes: logged, then dispatched.
  void received(const SecsMsgPtr& message);
  // Enters the transaction and stamps the message as it goes on the wire.
  void markWritten(SecsMsg& message, const TransactionPtr& transaction);
  // The wire logger of the connection, for a session that has none of its own.
  virtual LoggerPtr connectionLogger() const = 0;
  // Whether `message` is announced by its multi-block inquiry before it is sent.
  virtual bool needsInquiry(SecsMsg& message) = 0;
  // What a caller waiting on the receiving thread (inside a handler) runs between short waits,
  // so that it reads the reply itself; empty on any other thread.
  virtual std::function<void()> replyReader() const = 0;
  // The supervision of one open control transaction; only HSMS has them.
  virtual void checkControlTimeout(const TransactionPtr& /*transaction*/, Transaction::Clock::time_point /*now*/) {}
  // How long a waiter gives a control transaction; only HSMS has them.
  virtual std::chrono::milliseconds controlTimeout() const { return t3_; }
  // Tells the peer that the session ends, where the transport has a way to.
  virtual void announceEnd() {}
  void stopTimer();
  void stopExecutors();

  std::atomic<std::uint16_t> deviceId_;

 private:
  const log4cxx::LoggerPtr log_;
  void sendInternal(const TransactionPtr& transaction);
  void dispatch(const SecsMsgPtr& message);
  [[nodiscard]] bool offerToHandlers(const SecsMsgPtr& message);
  void answerUnhandledPrimary(const SecsMsgPtr& message);
  void sendWithoutTransaction(const SecsMsgPtr& message);
  void checkTimeouts();
  [[nodiscard]] bool verifyOutgoing(const SecsMsgPtr& message);

  std::atomic<bool> valid_ = false;
  std::atomic<bool> ended_ = false;
  std::atomic<std::chrono::milliseconds> t3_ = kDefaultT3;
  mutable std::mutex loggerMutex_;
  LoggerPtr logger_;

  mutable std::mutex handlersMutex_;
  std::vector<MessageHandlerPtr> handlers_;

  TransactionTable open_;
  // Makes the check and the start of the timer one step; stopping it takes no lock.
  std::mutex timerMutex_;
  StoppableThread timer_;
  DispatchExecutor primaryExecutor_;
  DispatchExecutor responseExecutor_;
};

using SessionPtr = std::shared_ptr<Session>;

}  // namespace corvane::secs
