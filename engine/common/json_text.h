// The one JSON string escaper of the hand-built JSON writers (whose every byte is fixed, so
// they do not use a JSON library). Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvane::common {

// Appends `text` with quote, backslash and the control characters escaped (\b \f \n \r \t by
// name, the others as \u00XX), without surrounding quotes. Other bytes pass unchanged.
void appendEscapedJSON(std::string& out, std::string_view text);

}  // namespace corvane::common
