// The clock texts of the TIME and STIME data items, in the host's local time: 16 characters
// yyyyMMddHHmmsscc (centiseconds) or 12 characters yyMMddHHmmss. Stateless; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::secs::detail {

using Clock = std::chrono::system_clock;

std::string timeText(Clock::time_point time, bool twelveCharacters);

// A received text back to a time: 12 characters as yyMMddHHmmss (the century nearest to now,
// at most 80 years back and 20 ahead), any other text as yyyyMMddHHmmssSSS after appending
// one "0". Absent when the text is not such a date.
[[nodiscard]] std::optional<Clock::time_point> parseTimeText(std::string_view text);

}  // namespace corvane::secs::detail
