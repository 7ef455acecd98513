// The layout shared by script and reply files: SML messages, with directive lines such as
// "--expect S1F14 <B 0x00>" or "--on S1F3" between them. A directive is a line whose first
// non-blank characters are "--"; everything else is SML. The splitter cuts a file's text into
// directives and the SML chunks between them, each knowing the line it starts on, so that
// every error names the line and column in the file. Plain values over text the caller owns;
// any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/secs/sml/sml_message.h"

namespace corvane::console {

struct Directive {
  std::string_view keyword;   // "expect", without the dashes
  std::string_view argument;  // the rest of the line
  std::size_t line = 0;
  std::size_t argumentColumn = 0;
};

struct SmlChunk {
  std::string_view text;  // whole lines
  std::size_t firstLine = 0;
};

struct TextPart {
  std::optional<Directive> directive;  // set for a directive line
  SmlChunk chunk;                      // otherwise
};

// Blanks within a line.
constexpr bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r'; }

// Columns count characters, not bytes, as the SML reader counts them.
std::size_t characterCount(std::string_view text);

// The parts of `text` in order; chunks holding nothing but blank lines are left out.
std::vector<TextPart> splitDirectives(std::string_view text);

// Every message of a chunk, in order. Throws SmlError placed in the file.
std::vector<secs::sml::SmlMessage> readMessages(const SmlChunk& chunk);

}  // namespace corvane::console
