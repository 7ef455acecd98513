// The quoted texts of SML as the writer produces them: printable ASCII as it is, "\"" and "\\"
// for quote and backslash, "\n", "\r", "\t" for those controls and "\xHH" for every other byte,
// so that the output is one line of plain text and reads back to the same bytes. Stateless; any
// thread.
#pragma once

#include <string>
#include <string_view>

namespace corvane::secs::sml::detail {

enum class TextBytes {
  Ascii,  // an A item's bytes: anything outside printable ASCII is escaped
  Utf8,   // a J item's text: well-formed multi-byte characters are kept as they are
};

// The bytes between double quotes, escaped.
std::string quotedText(std::string_view bytes, TextBytes kind);

}  // namespace corvane::secs::sml::detail
