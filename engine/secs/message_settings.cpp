/*
 * Names the transaction outcomes and keeps the one settings object of the message layer. The hooks
 * are stored under a mutex and handed out as shared pointers, so the lock is not held while a
 * caller uses a hook.
 */
#include "engine/secs/message_settings.h"

namespace corvane::secs {

std::string_view to_string(TransactionStatus status) {
  switch (status) {
    case TransactionStatus::NO_ERROR: return "NO_ERROR";
    case TransactionStatus::TIMEOUT_ERROR: return "TIMEOUT_ERROR";
    case TransactionStatus::S9_ERROR: return "S9_ERROR";
    case TransactionStatus::F0_ERROR: return "F0_ERROR";
    case TransactionStatus::CANNOT_SEND: return "CANNOT_SEND";
    case TransactionStatus::SPOOLED: return "SPOOLED";
    case TransactionStatus::UNSOLICITED: return "UNSOLICITED";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. Without a default
  // label, compilers can warn when a new status has no case.
  return "UNKNOWN";
}

MessageSettings& MessageSettings::instance() {
  static MessageSettings settings;
  return settings;
}

void MessageSettings::setUnrecoverableErrorHandler(
    std::shared_ptr<UnrecoverableErrorInterface> handler) {
  std::lock_guard lock(mutex_);
  unrecoverableErrorHandler_ = std::move(handler);
}

std::shared_ptr<UnrecoverableErrorInterface> MessageSettings::unrecoverableErrorHandler() const {
  std::lock_guard lock(mutex_);
  // The returned copy keeps the handler alive for the caller even when another thread replaces it
  // meanwhile.
  return unrecoverableErrorHandler_;
}

void MessageSettings::registerMessageSpecificOutgoingVerifier(
    int stream, int function, std::shared_ptr<SystemHandlerInterface> verifier) {
  std::lock_guard lock(mutex_);
  if (verifier) {
    // A second registration for the same pair replaces the first. Stream 6, function 11 has the
    // key 6 * 65536 + 11 = 393227.
    outgoingVerifiers_[key(stream, function)] = std::move(verifier);
  } else {
    outgoingVerifiers_.erase(key(stream, function));
  }
}

std::shared_ptr<SystemHandlerInterface> MessageSettings::outgoingVerifier(int stream,
                                                                          int function) const {
  std::lock_guard lock(mutex_);
  const auto it = outgoingVerifiers_.find(key(stream, function));
  return it == outgoingVerifiers_.end() ? nullptr : it->second;
}

void MessageSettings::reset() {
  allowGenericSecsMessage_ = true;
  sendErrors_ = true;
  ignoreAllTimeouts_ = false;
  // The flags above are atomic and need no lock; the hooks below do.
  std::lock_guard lock(mutex_);
  unrecoverableErrorHandler_.reset();
  outgoingVerifiers_.clear();
}

}  // namespace corvane::secs
