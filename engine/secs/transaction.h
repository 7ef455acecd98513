// One open transaction: an outgoing primary with the W bit (or a control request that expects
// a response) waiting for its answer. It ends exactly once, by the reply, an S9 report, an
// abort, a time-out, a failed send or the end of its session; that ending records the status
// and the reply, wakes every waiter and is the only one that notifies the response listeners
// (outside any lock), so a listener hears of each transaction once. Shared (std::shared_ptr) by the sender, the session's table of open
// transactions and the timer; any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/secs/message_interfaces.h"
#include "engine/secs/secs_msg.h"

namespace corvane::secs {

class Transaction {
 public:
  using Clock = std::chrono::steady_clock;

  // A data message; its system bytes key the transaction.
  explicit Transaction(SecsMsgPtr message);
  // A control request of the HSMS transport: its session type and the session id it carries.
  Transaction(std::uint32_t systemBytes, std::uint8_t controlType, std::uint16_t sessionId,
              std::string text);

  const SecsMsgPtr& message() const noexcept { return message_; }
  bool isControl() const noexcept { return !message_; }
  std::uint8_t controlType() const noexcept { return controlType_; }
  std::uint16_t controlSessionId() const noexcept { return controlSessionId_; }
  std::uint32_t systemBytes() const noexcept { return systemBytes_; }
  std::string text() const;

  void addResponseHandler(std::shared_ptr<MessageResponseInterface> listener);
  // Removes every registration of the listener.
  void removeResponseHandler(const MessageResponseInterface* listener);

  void markSent() noexcept;
  void clearSent() noexcept;
  std::optional<Clock::time_point> sentAt() const noexcept;

  bool ignoreTimeouts() const noexcept { return ignoreTimeouts_; }
  void setIgnoreTimeouts(bool on) noexcept { ignoreTimeouts_ = on; }

  // Ends the transaction, recording `status` and `response` and waking every waiter: true for
  // the call that ended it; later calls change nothing. The caller that ended it then calls
  // notifyListeners() once, outside its locks.
  [[nodiscard]] bool end(TransactionStatus status, const SecsMsgPtr& response);
  void notifyListeners();
  // end() and, when it ended the transaction, notifyListeners().
  bool finish(TransactionStatus status, const SecsMsgPtr& response);
  bool isComplete() const;
  TransactionStatus status() const;
  SecsMsgPtr response() const;

  // Waits until the transaction has ended or `deadline` passed, calling `pump` between short
  // waits when given (a caller on the read thread reads the reply itself). True when ended.
  [[nodiscard]] bool waitUntilEnded(Clock::time_point deadline, const std::function<void()>& pump = {});

 private:
  SecsMsgPtr message_;
  std::uint32_t systemBytes_ = 0;
  std::uint8_t controlType_ = 0;
  std::uint16_t controlSessionId_ = 0;
  std::string controlText_;

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool complete_ = false;
  TransactionStatus status_ = TransactionStatus::NO_ERROR;
  SecsMsgPtr response_;
  std::vector<std::shared_ptr<MessageResponseInterface>> listeners_;
  std::optional<Clock::time_point> sentAt_;
  bool ignoreTimeouts_ = false;
};

using TransactionPtr = std::shared_ptr<Transaction>;

// The open transactions of one session, keyed by system bytes. Each operation is atomic.
class TransactionTable {
 public:
  void add(const TransactionPtr& transaction);
  TransactionPtr find(std::uint32_t systemBytes) const;
  // Removes and returns the entry when `accept` agrees; one caller wins a race for it.
  TransactionPtr takeIf(std::uint32_t systemBytes, const std::function<bool(const Transaction&)>& accept);
  bool remove(const Transaction& transaction);
  std::vector<TransactionPtr> snapshot() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TransactionPtr> entries_;  // few at a time; keeps sending order
};

}  // namespace corvane::secs
