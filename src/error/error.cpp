/*
 * Turns a failure kind into its name, its message and its C result code, and writes diagnostic
 * lines to standard error. A Failure builds its message once, on construction, while name and code
 * are looked up when asked for. The report functions all end in writeErrorLine and let no
 * exception out, because the guards at the C boundary call them from their catch handlers. A new
 * kind needs a case in each of the three switches.
 */
#include "src/error/error.h"

#include <cstdio>

namespace corvane::front {
namespace {

const char* kindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NullObjectError: return "NullObjectError";
    case ErrorKind::JVMCreationFailed: return "JVMCreationFailed";
    case ErrorKind::JNIEnvError: return "JNIEnvError";
    case ErrorKind::NoSuchTopic: return "NoSuchTopic";
    case ErrorKind::NullController: return "NullController";
    case ErrorKind::InternalError: return "InternalError";
    case ErrorKind::BadControllerClass: return "BadControllerClass";
  }
  return "InternalError";
}

std::string kindText(ErrorKind kind, const std::string& detail) {
  switch (kind) {
    case ErrorKind::NullObjectError: return "A Java object that was to be used was a null value";
    case ErrorKind::JVMCreationFailed: return "An error occurred creating the JVM";
    case ErrorKind::JNIEnvError: return "An error occurred trying to acquire a JNIEnv";
    case ErrorKind::NoSuchTopic: return "A referenced topic does not exist and cannot be used";
    case ErrorKind::NullController:
      return "The controller is null/not found. Most likely the wrapper has not been started.";
    case ErrorKind::InternalError: return "An error occurred internally in the wrapper: " + detail;
    case ErrorKind::BadControllerClass:
      return "The EquipmentController class could not be found with the specified name: " + detail;
  }
  return detail;
}

}  // namespace

// The message is built from the members, since the parameter has been moved from by then. This
// needs kind_ and detail_ to be declared before text_ in the class.
Failure::Failure(ErrorKind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), text_(kindText(kind_, detail_)) {}

std::string Failure::debugForm() const {
  std::string out = kindName(kind_);
  // Only these two kinds show their detail; the others are the bare name.
  if (kind_ != ErrorKind::InternalError && kind_ != ErrorKind::BadControllerClass) return out;
  out += "(\"";
  for (char c : detail_) {
    // Quotes and backslashes are escaped, so the detail a"b gives InternalError("a\"b").
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += "\")";
  return out;
}

ResultCode Failure::resultCode() const noexcept {
  switch (kind_) {
    case ErrorKind::NullObjectError: return ResultCode::NullObject;
    case ErrorKind::JVMCreationFailed: return ResultCode::JvmCreationFailed;
    case ErrorKind::JNIEnvError: return ResultCode::JniEnv;
    case ErrorKind::NoSuchTopic: return ResultCode::NoSuchTopic;
    case ErrorKind::NullController: return ResultCode::NullController;
    case ErrorKind::InternalError: return ResultCode::Internal;
    case ErrorKind::BadControllerClass: return ResultCode::BadControllerClass;
  }
  return ResultCode::Internal;
}

void writeErrorLine(const std::string& line) noexcept {
  // Called from catch handlers at the C boundary: it must not throw, even when out of memory.
  try {
    // Text and newline go out in one write, which helps to keep lines from several threads whole.
    const std::string withNewline = line + "\n";
    std::fwrite(withNewline.data(), 1, withNewline.size(), stderr);
  } catch (...) {
    // This path allocates nothing, so it still works when building the string above failed.
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

TResult reportRefusal(const char* function, const std::string& reason) noexcept {
  try {
    writeErrorLine(std::string(function) + ": " + reason);
  } catch (...) {
    // Joining the texts may run out of memory; the reason alone is then written.
    writeErrorLine(reason);
  }
  return toResult(ResultCode::Refused);
}

void reportInternalError(const std::string& detail) noexcept {
  try {
    writeErrorLine("Internal error: " + detail);
  } catch (...) {
    writeErrorLine(detail);
  }
}

}  // namespace corvane::front

namespace corvane::front {

void reportNullArgument(const char* function, const char* argument) noexcept {
  try {
    writeErrorLine(std::string(function) + ": " + argument + " is NULL");
  } catch (...) {
    writeErrorLine(argument);
  }
}

void reportFailure(const Failure& failure) noexcept {
  // Other kinds leave no line here, so a caller that wants one must write it.
  if (failure.kind() == ErrorKind::InternalError) reportInternalError(failure.detail());
}

}  // namespace corvane::front
