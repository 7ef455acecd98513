// The failures of the data-flow framework: misuse of an operation (a parameter error with the
// framework's own text) and a delivery that failed (an update failure carrying the connector's
// status code). Plain exception values; any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/common/error_kind.h"

namespace corvane::dataflow {

class BadParameterException : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::BAD_PARAMETER; }
  using runtime_error::runtime_error;
};

class ORVOUpdateFailedException : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::UPDATE_FAILED; }
  ORVOUpdateFailedException(const std::string& message, int32_t status)
      : runtime_error(message), status_(status) {}
  // The delivery status code of the connector that failed (see Connector).
  int32_t getStatus() const { return status_; }

 private:
  int32_t status_;
};

}  // namespace corvane::dataflow
