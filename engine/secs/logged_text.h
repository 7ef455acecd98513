// The form in which a text of any size goes into a log line: a message's text form or a value
// published from it may be megabytes, and the log must not take a copy of each. Stateless; any
// thread.
#pragma once

#include <string>
#include <string_view>

namespace corvane::secs {

// `text` when it fits the logged-text limit; otherwise its first bytes up to the limit (never
// ending inside a UTF-8 sequence) followed by "... (" + total + " bytes)".
std::string loggedText(std::string_view text);
// The same, appended to `out`, for a line that has its start already.
void appendLoggedText(std::string& out, std::string_view text);

}  // namespace corvane::secs
