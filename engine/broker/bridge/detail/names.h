// Name tests the bridge applies to component, port and topic names: ASCII case-blind equality
// and suffixes, as the data-flow framework matches names. Stateless; any thread.
#pragma once

#include <string_view>

namespace corvane::bridge::detail {

bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);

}  // namespace corvane::bridge::detail
