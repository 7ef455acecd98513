// What a reply-table key or a script expectation says about a message: its stream and function
// (optional for an expectation) and an optional item that the body must equal or hold somewhere
// inside its lists. Written on one line as "S1F3", "S1F3 <L [1] <U4 1>>" or just "<B 0x00>"; a
// "W" after the header is allowed and ignored. Items are compared by their SML text, so a
// pattern matches exactly what the console prints. Plain value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/secs/secs_format_interface.h"

namespace corvane::console {

struct StreamFunction {
  int stream = 0;
  int function = 0;
  friend bool operator==(const StreamFunction&, const StreamFunction&) = default;
};

// "S1F13".
std::string to_string(const StreamFunction& header);

struct MessagePattern {
  std::optional<StreamFunction> header;
  secs::SecsFormatPtr item;  // null: any body
  std::string text;          // as written, for reports
  std::size_t column = 0;    // where the text starts on its line

  // True when the message's stream and function fit and its body equals or holds `item`.
  bool matches(int stream, int function, const secs::SecsFormatPtr& body) const;
};

// True when `body` is `item` or holds it in one of its lists, at any depth.
bool holdsItem(const secs::SecsFormatPtr& body, const secs::SecsFormat& item);

// Reads a pattern written on line `line` from `column` (both from 1). Throws SmlError naming
// the position in the file when the text is no pattern or lacks a header that `headerRequired`
// asks for.
MessagePattern parsePattern(std::string_view text, std::size_t line, std::size_t column, bool headerRequired);

}  // namespace corvane::console
