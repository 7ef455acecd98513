// The names of SML: the format names ("L", "B", "BOOLEAN", "A", "J", "W", "I1" ... "F8") with the
// item format each stands for, and the rule that every name and keyword of SML is matched without
// regard to case. "J" is JIS-8 (format 21), as engineers' logs write it; format 22, text in a
// SECS-II character set, is "W", for wide characters. One constant table; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs::sml::detail {

// The name the writer uses for a format.
std::string_view formatTag(FormatCode code) noexcept;

// The format of a name, matched without regard to case; absent for anything else.
[[nodiscard]] std::optional<FormatCode> formatFromTag(std::string_view tag) noexcept;

// Every name, for error texts: "L, B, BOOLEAN, A, J, W, I1, I2, I4, I8, U1, U2, U4, U8, F4, F8".
std::string_view formatTagList() noexcept;

// True when the two names are equal apart from the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b) noexcept;

}  // namespace corvane::secs::sml::detail
