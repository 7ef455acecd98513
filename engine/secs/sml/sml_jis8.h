// JIS-8 (JIS X 0201) text in SML: between the quotes of a "<J ...>" item a text holds ASCII, the
// half-width katakana U+FF61 to U+FF9F (the bytes 0xA1 to 0xDF), the yen sign and the overline
// (0x5C and 0x7E, which ASCII's backslash and tilde also give), and bytes escaped as "\xHH".
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::secs::sml::detail {

// The JIS-8 bytes of a quoted text as the scanner read it (escapes resolved), or the first
// character that has none.
struct Jis8Bytes {
  std::string bytes;
  std::optional<std::string> unmapped;
};
Jis8Bytes jis8FromText(std::string_view text);

// The bytes as a quoted SML text: katakana as their UTF-8 characters, the rest as an <A> text's.
std::string quotedJis8(std::string_view bytes);

}  // namespace corvane::secs::sml::detail
