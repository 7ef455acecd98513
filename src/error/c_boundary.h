// How every exported C function meets the C++ inside: no exception crosses the boundary, a NULL
// argument is reported and answered without being touched, and internal failures are written to
// standard error. Header-only templates; any thread.
#pragma once

#include <exception>
#include <string>

#include "src/error/error.h"

namespace corvane::front {

// Reports a NULL argument of an exported function on standard error.
void reportNullArgument(const char* function, const char* argument) noexcept;

// Reports an internal failure as "Internal error: " + detail; the other kinds speak through
// their result code alone.
void reportFailure(const Failure& failure) noexcept;

// Runs the body of a TResult function: its result, or the code of the failure it threw.
template <typename Body>
TResult guardResult(Body&& body) noexcept {
  try {
    return body();
  } catch (const Failure& failure) {
    reportFailure(failure);
    return toResult(failure.resultCode());
  } catch (const std::exception& error) {
    reportInternalError(error.what());
  } catch (...) {
    reportInternalError("unexpected failure");
  }
  return toResult(ResultCode::Internal);
}

// Runs the body of a function that returns a plain value: its result, or `neutral` after the
// failure it threw was reported.
template <typename T, typename Body>
T guardValue(T neutral, Body&& body) noexcept {
  try {
    return body();
  } catch (const Failure& failure) {
    reportFailure(failure);
  } catch (const std::exception& error) {
    reportInternalError(error.what());
  } catch (...) {
    reportInternalError("unexpected failure");
  }
  return neutral;
}

}  // namespace corvane::front
