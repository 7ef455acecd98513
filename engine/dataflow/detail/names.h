// Name rules shared by the framework: names are matched without regard to case (ASCII) and keyed
// trimmed and lower-cased. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "engine/common/ascii_case.h"

namespace corvane::dataflow::detail {

std::string lowerCase(std::string_view text);
// Without the characters up to the blank at both ends (control characters count as blanks).
std::string_view trim(std::string_view text);
// The lower-cased, trimmed key of a name.
inline std::string nameKey(std::string_view name) { return lowerCase(trim(name)); }
using common::equalsIgnoreCase;

}  // namespace corvane::dataflow::detail
