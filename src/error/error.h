// Result codes and failure kinds of the C interface. A `Failure` is what the front end's
// internal calls throw; the C functions catch it at the boundary, report it, and turn it into
// their result code. Values; any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "corvane/corvane.h"

namespace corvane::front {

// The result codes a TResult function returns.
enum class ResultCode : TResult {
  Success = 0,
  NullObject = 1,
  JvmCreationFailed = 2,
  JniEnv = 3,
  NoSuchTopic = 4,
  NullController = 5,
  CreationFailed = 6,
  BadControllerClass = 7,
  Internal = 8,
  // The application's own input was refused (a malformed model, a value a setting does not
  // take): nothing changed, and the reason went to standard error.
  Refused = 9,
};

constexpr TResult toResult(ResultCode code) { return static_cast<TResult>(code); }

// The failure kinds, in their documented order.
enum class ErrorKind {
  NullObjectError,
  JVMCreationFailed,
  JNIEnvError,
  NoSuchTopic,
  NullController,
  InternalError,
  BadControllerClass,
};

// One failure: its kind and, for InternalError and BadControllerClass, its detail text.
class Failure : public std::exception {
 public:
  explicit Failure(ErrorKind kind, std::string detail = {});

  static Failure internal(std::string detail) { return Failure(ErrorKind::InternalError, std::move(detail)); }

  ErrorKind kind() const noexcept { return kind_; }
  const std::string& detail() const noexcept { return detail_; }

  // The human text, for example "An error occurred internally in the wrapper: " + detail.
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

  // The form the front end's messages print: the kind's name, with the detail in parentheses
  // and double quotes for the two kinds that carry one, e.g. InternalError("bad \"x\"").
  std::string debugForm() const;

  // The result code a TResult function returns for this failure.
  ResultCode resultCode() const noexcept;

 private:
  ErrorKind kind_;
  std::string detail_;
  std::string text_;
};

// Writes "Internal error: " + detail and a line feed to standard error.
void reportInternalError(const std::string& detail) noexcept;

// Writes "{function}: " + reason to standard error and answers ResultCode::Refused.
TResult reportRefusal(const char* function, const std::string& reason) noexcept;

// Writes one line (the text and a line feed) to standard error in a single write, so lines of
// concurrent threads never interleave.
void writeErrorLine(const std::string& line) noexcept;

}  // namespace corvane::front
