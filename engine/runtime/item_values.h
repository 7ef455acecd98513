// Conversions between SECS-II items and the engine's value objects, as message beans publish
// item fields and take values written to them: an item as a value object, bytes as the text the
// beans publish, and a value object as an item of a field's fixed format. Stateless; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/dataflow/value_object_interface.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::runtime {

// Integer formats: the first element as a 64-bit integer; floating formats a double; text a
// text; binary with one byte its unsigned value, with more bytes a binary value; boolean 1 or 0;
// a list an array of its converted elements; anything else the item's text form.
dataflow::ValueObjectPtr convertSecsFormat(const secs::SecsFormat& item);

// The unsigned decimal values joined by ", ", with a line feed after the separator in front of
// every tenth element ("1, 2, ..., 10, \n11").
std::string bytesText(std::span<const std::uint8_t> bytes);

// The value as an item of `format`. Integers are range-checked against the format (a value that
// does not fit is an update failure, not a wrapped number); a list is read from its JSON text.
// Throws dataflow::ORVOUpdateFailedException.
secs::SecsFormatPtr itemFromValue(secs::FormatCode format, const dataflow::ValueObjectInterface& value);

}  // namespace corvane::runtime
