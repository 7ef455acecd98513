// The stable kinds of the engine's failures. A message text says what happened to a person; the
// kind says what sort of failure it is to code that must tell them apart (a caller, a log filter,
// a test) and never changes with the wording. Every exception type of the engine names its kind
// through ErrorKinded beside its standard base; errorKind() answers the kind of any exception,
// including the standard ones the engine throws for misuse. Stateless; any thread.
#pragma once

#include <exception>
#include <string_view>

namespace corvane::common {

enum class ErrorKind {
  // The engine's own exception types.
  SECS,                    // encoding, decoding or building a SECS item or message
  COMMUNICATIONS_FAILURE,  // a broken HSMS link or byte stream
  HSMS_DESELECT,           // the peer deselected the session
  HSMS_REJECT,             // the peer rejected a control message
  SML_SYNTAX,              // a malformed SML text
  JSON_UPDATE_FAILED,      // a JSON value that cannot become the item or map asked for
  JSON_NESTING,            // a JSON text nested deeper than the limit
  GEM_MODEL_JSON,          // a GEM model text that is malformed or over its limits
  BAD_PARAMETER,           // misuse of a data-flow operation
  UPDATE_FAILED,           // a data-flow delivery that failed
  NUMBER_FORMAT,           // a value asked for a number it does not hold
  TOPIC_WRITE_REFUSED,     // a topic write that a setting refuses
  INVALID_TOOL_NAME,       // a tool name that is no plain file name
  RUNTIME_CREATION,        // a refused engine start
  // Standard exceptions, by their type.
  INVALID_ARGUMENT,        // std::invalid_argument and std::domain_error
  OUT_OF_RANGE,            // std::out_of_range and std::length_error
  LOGIC,                   // any other std::logic_error
  SYSTEM,                  // std::system_error: a call of the operating system failed
  RUNTIME,                 // any other std::runtime_error
  OTHER,                   // anything else
};

std::string_view to_string(ErrorKind kind) noexcept;

// The base by which an exception type of the engine names its kind.
class ErrorKinded {
 public:
  virtual ErrorKind kind() const noexcept = 0;

 protected:
  ErrorKinded() = default;
  ErrorKinded(const ErrorKinded&) = default;
  ErrorKinded& operator=(const ErrorKinded&) = default;
  ~ErrorKinded() = default;
};

// The kind of `error`: the one it names, else the one of its standard type.
ErrorKind errorKind(const std::exception& error) noexcept;

}  // namespace corvane::common
