// Turns the engine's value objects into the C interface's records, for topic reads and for the
// values delivered to callbacks. The engine object is only read; the result is a new record
// that the caller owns (and usually hands to the application). Any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/dataflow/value_object_interface.h"
#include "src/value_object/value_object.h"

namespace corvane::front {

// The record for `engine`: its kind chosen by the engine's type code (integers and booleans as
// their own kinds, doubles and floats as Double, 'a' element by element, every other code as
// its text), its timestamp, and quality Good for engine quality 0 and Bad for any other.
// Throws Failure (InternalError) naming the engine read that failed; a failing element fails
// the whole conversion.
std::unique_ptr<ValueObject> fromEngine(const dataflow::ValueObjectInterface& engine);

// An engine text as valid UTF-8: unchanged when it is, else with every invalid sequence
// replaced by U+FFFD after a warning line on standard error.
std::string textFromEngine(std::string text);

}  // namespace corvane::front
