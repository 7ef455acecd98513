// Case-blind comparison of names as the engine matches component, port and topic names: ASCII
// letters only, every other byte compared as it is. Stateless; any thread.
#pragma once

#include <string_view>

namespace corvane::common {

bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);

}  // namespace corvane::common
