/*
 * Gives each failure kind a fixed text and sorts any exception into a kind. An exception that
 * carries ErrorKinded answers for itself; the others are placed by a chain of casts along the
 * standard hierarchy, where the first match wins. No state is kept between calls.
 */
#include "engine/common/error_kind.h"

#include <stdexcept>
#include <system_error>

namespace corvane::common {

std::string_view to_string(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::SECS: return "SECS";
    case ErrorKind::COMMUNICATIONS_FAILURE: return "COMMUNICATIONS_FAILURE";
    case ErrorKind::HSMS_DESELECT: return "HSMS_DESELECT";
    case ErrorKind::HSMS_REJECT: return "HSMS_REJECT";
    case ErrorKind::SML_SYNTAX: return "SML_SYNTAX";
    case ErrorKind::JSON_UPDATE_FAILED: return "JSON_UPDATE_FAILED";
    case ErrorKind::JSON_NESTING: return "JSON_NESTING";
    case ErrorKind::GEM_MODEL_JSON: return "GEM_MODEL_JSON";
    case ErrorKind::BAD_PARAMETER: return "BAD_PARAMETER";
    case ErrorKind::UPDATE_FAILED: return "UPDATE_FAILED";
    case ErrorKind::NUMBER_FORMAT: return "NUMBER_FORMAT";
    case ErrorKind::TOPIC_WRITE_REFUSED: return "TOPIC_WRITE_REFUSED";
    case ErrorKind::INVALID_TOOL_NAME: return "INVALID_TOOL_NAME";
    case ErrorKind::RUNTIME_CREATION: return "RUNTIME_CREATION";
    case ErrorKind::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
    case ErrorKind::OUT_OF_RANGE: return "OUT_OF_RANGE";
    case ErrorKind::LOGIC: return "LOGIC";
    case ErrorKind::SYSTEM: return "SYSTEM";
    case ErrorKind::RUNTIME: return "RUNTIME";
    case ErrorKind::OTHER: return "OTHER";
  }
  // Reached only by a value cast from outside the enumerators; without a default case a compiler
  // can warn when a new kind has no text.
  return "OTHER";
}

ErrorKind errorKind(const std::exception& error) noexcept {
  // A sideways cast, as ErrorKinded does not derive from std::exception. It must come first: an
  // engine type based on std::runtime_error would otherwise end as RUNTIME.
  if (const auto* kinded = dynamic_cast<const ErrorKinded*>(&error)) return kinded->kind();
  // Most derived first: system_error is a runtime_error, out_of_range a logic_error.
  if (dynamic_cast<const std::system_error*>(&error)) return ErrorKind::SYSTEM;
  if (dynamic_cast<const std::runtime_error*>(&error)) return ErrorKind::RUNTIME;
  if (dynamic_cast<const std::invalid_argument*>(&error) || dynamic_cast<const std::domain_error*>(&error)) {
    return ErrorKind::INVALID_ARGUMENT;
  }
  if (dynamic_cast<const std::out_of_range*>(&error) || dynamic_cast<const std::length_error*>(&error)) {
    return ErrorKind::OUT_OF_RANGE;
  }
  // Tested after its derived types above, which would otherwise all become LOGIC.
  if (dynamic_cast<const std::logic_error*>(&error)) return ErrorKind::LOGIC;
  return ErrorKind::OTHER;
}

}  // namespace corvane::common
