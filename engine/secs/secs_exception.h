// The error of the SECS layers: a failure to encode, decode or build an item or a message. It
// carries the failure text and, for the failures that have one, a number. Plain value; any thread.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/common/error_kind.h"

namespace corvane::secs {

class SecsException : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::SECS; }
  explicit SecsException(const std::string& message) : std::runtime_error(message) {}
  SecsException(const std::string& message, int number)
      : std::runtime_error(message), number_(number) {}

  const std::optional<int>& number() const noexcept { return number_; }

 private:
  std::optional<int> number_;
};

}  // namespace corvane::secs
