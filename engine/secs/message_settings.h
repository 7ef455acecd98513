// The process-wide settings and hooks of the message layer: whether unknown messages become
// generic ones, whether error answers may be sent, whether time-outs are answered, the handler
// of unrecoverable errors and the outgoing verifiers per stream and function. Set at start-up
// or by configuration, read by every thread; flags are atomic, the hooks are locked.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/secs/message_interfaces.h"

namespace corvane::secs {

class MessageSettings {
 public:
  static MessageSettings& instance();

  // A received message without a catalogue entry becomes a generic message.
  bool allowGenericSecsMessage() const noexcept { return allowGenericSecsMessage_; }
  void setAllowGenericSecsMessage(bool on) noexcept { allowGenericSecsMessage_ = on; }
  // The session layer may answer unhandled primaries with error messages.
  bool sendErrors() const noexcept { return sendErrors_; }
  void setSendErrors(bool on) noexcept { sendErrors_ = on; }
  // No S9F9 is sent when a reply times out.
  bool ignoreAllTimeouts() const noexcept { return ignoreAllTimeouts_; }
  void setIgnoreAllTimeouts(bool on) noexcept { ignoreAllTimeouts_ = on; }

  // At most one handler; null removes it.
  void setUnrecoverableErrorHandler(std::shared_ptr<UnrecoverableErrorInterface> handler);
  std::shared_ptr<UnrecoverableErrorInterface> unrecoverableErrorHandler() const;

  // A verifier that sees every outgoing message of one stream and function; null removes it.
  void registerMessageSpecificOutgoingVerifier(int stream, int function,
                                               std::shared_ptr<SystemHandlerInterface> verifier);
  std::shared_ptr<SystemHandlerInterface> outgoingVerifier(int stream, int function) const;

  // Back to the values at start, without handler or verifiers.
  void reset();

 private:
  MessageSettings() = default;

  // The key of a stream and function: stream shifted left 16 bits OR function.
  static std::uint32_t key(int stream, int function) {
    return (static_cast<std::uint32_t>(stream) << 16) | static_cast<std::uint32_t>(function);
  }

  std::atomic<bool> allowGenericSecsMessage_ = true;
  std::atomic<bool> sendErrors_ = true;
  std::atomic<bool> ignoreAllTimeouts_ = false;
  mutable std::mutex mutex_;
  std::shared_ptr<UnrecoverableErrorInterface> unrecoverableErrorHandler_;
  std::map<std::uint32_t, std::shared_ptr<SystemHandlerInterface>> outgoingVerifiers_;
};

}  // namespace corvane::secs
