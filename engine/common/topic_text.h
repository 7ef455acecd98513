// The text rules that turn a topic as callers write it into the form the broker stores and
// matches: the engine's historical lower-casing (full Unicode mappings of the default,
// non-Turkic locale, including the final form of capital sigma and the two-character lower
// case of dotted capital I) and its trimming (every character up to and including the blank
// is stripped at both ends). Texts are UTF-8; bytes that are not well-formed UTF-8 are kept
// as they are. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvane::common {

// `text` lower-cased by the engine's rule.
std::string javaLowerCase(std::string_view text);

// `text` without its leading and trailing characters U+0000 to U+0020.
std::string_view javaTrim(std::string_view text);

}  // namespace corvane::common
