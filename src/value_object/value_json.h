// The JSON form of value records, which the front end publishes for Array values: compact (no
// blanks), keys in a fixed order, {"value":{"Long":5},"timestamp":1000,"quality":"Good"}.
// Doubles are written in their shortest round-trip form; NaN and infinities, which JSON cannot
// hold, as null. Pure functions; any thread.
#pragma once

#include <span>
#include <string>

#include "src/value_object/value_object.h"

namespace corvane::front {

// {"value":<value>,"timestamp":<integer>,"quality":"Good"|"Bad"}, where <value> is an object
// with one key, the kind's name, holding the payload.
std::string toJson(const ValueObject& valueObject);

// The JSON array of the value objects' forms, in order: what an Array value publishes.
std::string toJsonArray(std::span<const ValueObject> valueObjects);

}  // namespace corvane::front
