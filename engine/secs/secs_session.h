// The seam between messages and the transport: what a message needs from the session it
// belongs to. The HSMS and SECS-I sessions implement it; messages only refer to a session
// (std::weak_ptr) and never own it. Implementations must allow calls from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvane::secs {

class SecsMsg;

class SecsSession {
 public:
  static constexpr std::size_t kDefaultHeaderSize = 10;

  virtual ~SecsSession() = default;

  // The device id that messages created for this session carry.
  virtual std::uint16_t deviceId() const = 0;
  // Bytes in front of the body in a message's raw bytes.
  virtual std::size_t headerSize() const { return kDefaultHeaderSize; }
  // Sends a message without waiting for a reply (the error answers of the message layer).
  virtual void send(const std::shared_ptr<SecsMsg>& message) = 0;
};

}  // namespace corvane::secs
