// The SECS-II items in one include: the SecsFormat interface, the item classes SecsFormat00 ...
// SecsFormat54, the item reader and the factory of items by format code. See each header for
// ownership and threading.
#pragma once

#include "engine/secs/item_reader.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format_binary.h"
#include "engine/secs/secs_format_boolean.h"
#include "engine/secs/secs_format_interface.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_format_numeric.h"
#include "engine/secs/secs_format_text.h"

namespace corvane::secs {

// A new item of the code's class: an empty list, binary or text, false, or the number 0.
SecsFormatPtr createSecsFormat(FormatCode code);

// A zero-length item of the code's class (setLength(0) of a new item).
SecsFormatPtr createZeroLengthItem(FormatCode code);

// Reads the one item of a message body; null for an empty body. Throws SecsException.
SecsFormatPtr readItem(std::span<const std::uint8_t> body);

}  // namespace corvane::secs
