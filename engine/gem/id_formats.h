// How the model's format numbers become SECS items: the id items the host sends, the empty value
// a variable holds before its first value arrives, and the format numbers that engine
// properties may give. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/secs/secs_format_interface.h"

namespace corvane::gem {

// An id item in the kind the format number names: I1, I2, I4, I8, U1, U2 or U8, and U4 for every
// other number. The id is narrowed to the item's width.
secs::SecsFormatPtr idItem(std::int32_t formatNumber, std::int64_t id);

// A zero-length item of the variable's value type; a number without an item class gives ASCII.
secs::SecsFormatPtr emptyValueItem(std::int32_t valueType);

// Reads a format-number property: a decimal integer, one of 30, 31, 32, 34, 50, 51, 52, 54.
// Throws std::invalid_argument with the reason ("Format must be a 3x or 5x", or the number
// parser's 'For input string: "..."').
std::int32_t parseIdFormatNumber(std::string_view text);

// parseIdFormatNumber for the property of one id kind ("ceid", "vid", "dataid", "alid", "rptid",
// "trid", "totsmp"); a failure logs "Invalid type \"{text}\" for {kind} secs format. {reason}"
// and answers nothing, so the format keeps its value.
[[nodiscard]] std::optional<std::int32_t> readIdFormatProperty(std::string_view kind, std::string_view text);

}  // namespace corvane::gem
