// Writes a list between square brackets, as both text forms of value records do. Header-only;
// any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvane::front::detail {

// Appends "[" + each item written by appendItem, separated by `separator`, + "]".
template <typename Items, typename AppendItem>
void appendBracketed(std::string& out, const Items& items, std::string_view separator,
                     AppendItem appendItem) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    first = false;
    appendItem(item);
  }
  out += ']';
}

}  // namespace corvane::front::detail
