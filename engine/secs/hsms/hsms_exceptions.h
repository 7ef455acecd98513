// The errors of the HSMS transport. A communications failure or a deselect ends the connection
// (the read thread closes it); a reject report is logged and the connection stays. Plain values;
// any thread.
#pragma once

#include <string>

#include "engine/common/error_kind.h"
#include "engine/secs/secs_exception.h"

namespace corvane::secs::hsms {

class SecsCommunicationsFailureException : public SecsException {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::COMMUNICATIONS_FAILURE; }
  explicit SecsCommunicationsFailureException(const std::string& message) : SecsException(message) {}
};

class SecsHSMSDeselectException : public SecsException {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::HSMS_DESELECT; }
  explicit SecsHSMSDeselectException(const std::string& message) : SecsException(message) {}
};

class SecsHSMSRejectException : public SecsException {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::HSMS_REJECT; }
  explicit SecsHSMSRejectException(const std::string& message) : SecsException(message) {}
};

}  // namespace corvane::secs::hsms
