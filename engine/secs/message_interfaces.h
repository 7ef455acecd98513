// The listener and handler interfaces around messages: the outcome of a transaction, the
// system handlers that see every message first and the handler of unrecoverable errors.
// Implementations are called on the transport's threads (a session's read or timer thread) and
// must not block for long.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace corvane::secs {

class SecsMsg;
class SecsSession;

// The outcome of a transaction as response listeners and message beans see it.
enum class TransactionStatus : std::int8_t {
  NO_ERROR = 0,
  TIMEOUT_ERROR = 1,
  S9_ERROR = 2,
  F0_ERROR = 3,
  CANNOT_SEND = 4,
  SPOOLED = 5,
  UNSOLICITED = -1,  // a received primary; never produced by the transaction layer
};

std::string_view to_string(TransactionStatus status);

class MessageResponseInterface {
 public:
  virtual ~MessageResponseInterface() = default;
  // Called for every outcome of a transaction; `response` is null when none arrived.
  [[nodiscard]] virtual bool responseReceived(TransactionStatus status, const std::shared_ptr<SecsMsg>& primary,
                                const std::shared_ptr<SecsMsg>& response) = 0;
};

class SystemHandlerInterface {
 public:
  virtual ~SystemHandlerInterface() = default;
  // Outgoing: false drops the message silently. Incoming: true means consumed.
  [[nodiscard]] virtual bool verifyMessage(const std::shared_ptr<SecsMsg>& message) = 0;
};

// Each operation returns true when it took care of the situation.
class UnrecoverableErrorInterface {
 public:
  virtual ~UnrecoverableErrorInterface() = default;
  [[nodiscard]] virtual bool invalidDeviceId(SecsSession* /*connection*/, std::span<const std::uint8_t> /*raw*/) {
    return false;
  }
  [[nodiscard]] virtual bool invalidStreamOrFunction(SecsSession* /*source*/,
                                       const std::shared_ptr<SecsMsg>& /*message*/) {
    return false;
  }
  [[nodiscard]] virtual bool messageTimeout(const std::shared_ptr<SecsMsg>& /*message*/) { return false; }
  [[nodiscard]] virtual bool invalidDataFormat(SecsSession* /*source*/,
                                 const std::shared_ptr<SecsMsg>& /*message*/) {
    return false;
  }
};

}  // namespace corvane::secs
