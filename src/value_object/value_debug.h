// The debug form of a value object, which the front end's error lines print:
// ValueObject { value: Long(5), timestamp: 1000, quality: Good }. Pure function; any thread.
#pragma once

#include <string>

#include "src/value_object/value_object.h"

namespace corvane::front {

// The record name and its fields value, timestamp and quality. The value is the kind's name
// with its payload in parentheses: a quoted, backslash-escaped text; a decimal integer; the
// shortest round-trip double with a fraction digit ("NaN", "inf", "-inf" when not finite);
// true or false; bytes or elements between square brackets, separated by ", ".
std::string debugForm(const ValueObject& valueObject);

}  // namespace corvane::front
