// The SML reader: SML text to items and messages, the exact inverse of the SML writer. It reads
// what the writer writes and the usual freedoms of hand-written SML: format names in any case,
// the count in brackets or after a comma optional on every item and checked when present
// ("<L [2] ...>", "<L,2 ...>", "<A [3] \"abc\">", "<U4 [2] 1 2>"), decimal or "0x" hexadecimal
// numbers checked against the range of their format, "TRUE"/"FALSE" or "T"/"F" for booleans,
// "Inf", "NaN" and "NaN(0x...)" for floats, texts in double or single quotes, several quoted
// texts in one item joined into one ("<A \"ab\" \"c\">" is "abc"), the escapes \" \' \\ \n \r
// \t \xHH in quoted texts (which must end on their line), comments
// ("//" to the end of the line, "/* ... */") and line breaks between any two tokens. A message
// is a header such as "S1F13", an optional "W", an optional body item and a full stop.
//
// Malformed text gets an SmlError naming line, column and what was expected; the reader never
// recurses, refuses lists nested deeper than the item reader's limit (64 by default) and never
// allocates from a count the text declares. The reader reads a text the caller owns and keeps
// alive; one reader serves one thread.
#pragma once

#include <optional>
#include <string_view>

#include "engine/secs/secs_format_interface.h"
#include "engine/secs/sml/sml_error.h"
#include "engine/secs/sml/sml_message.h"
#include "engine/secs/sml/sml_scanner.h"

namespace corvane::secs::sml {

class SmlReader {
 public:
  explicit SmlReader(std::string_view text) : scanner_(text) {}

  // The next item; null when nothing but blanks and comments remains. Throws SmlError.
  SecsFormatPtr readItem();
  // The next message; absent when nothing but blanks and comments remains. Throws SmlError.
  [[nodiscard]] std::optional<SmlMessage> readMessage();
  // True when nothing but blanks and comments remains. Throws SmlError for an unclosed comment.
  bool atEnd();

 private:
  friend SecsFormatPtr parseItem(std::string_view text);
  friend SmlMessage parseMessage(std::string_view text);

  // The item at the cursor, which must be one.
  SecsFormatPtr readItemHere();
  // Fails unless nothing but blanks and comments remains; `what` names what was read.
  void expectEnd(std::string_view what);

  detail::SmlScanner scanner_;
};

// The one item of `text`; throws SmlError when the text holds no item or more than one.
SecsFormatPtr parseItem(std::string_view text);
// The one message of `text`; throws SmlError when the text holds no message or more than one.
SmlMessage parseMessage(std::string_view text);

}  // namespace corvane::secs::sml
