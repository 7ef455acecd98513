// The values of variables the model file gives none: each is made from the number of events the
// scenario has sent, so every event report carries values the host can tell apart and count
// (integers the number itself, wrapped to their width; floats the number; texts the variable's
// name and the number; booleans whether it is odd). Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/secs/secs_format_interface.h"

namespace corvane::equipment {

secs::SecsFormatPtr generatedValue(const std::string& name, std::int32_t valueType, std::uint64_t sequence);

}  // namespace corvane::equipment
