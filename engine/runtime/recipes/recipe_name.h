// The check that lets a PPID from the equipment become a file name: only a plain name passes, so
// no PPID can climb out of the recipe directory or name a device. Stateless; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::runtime::recipes {

inline constexpr std::size_t kMaxRecipeNameLength = 255;

// Why `ppid` is not a plain file name, or nothing when it is one: 1 to 255 bytes of printable
// ASCII, none of / \ : * ? " < > |, no "..", not starting with a point, not ending in a point or
// a blank, not a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an extension,
// in any case).
std::optional<std::string> whyNotARecipeName(std::string_view ppid);

}  // namespace corvane::runtime::recipes
