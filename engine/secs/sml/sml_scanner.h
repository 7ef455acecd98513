// The character level of the SML reader: a cursor over the text that knows its line and column,
// skips blanks, line breaks and comments ("//" to the end of the line, "/* ... */"), and reads
// names, value words and quoted texts. Failures become SmlError at the cursor. The text belongs
// to the caller and must outlive the scanner; one scanner serves one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::secs::sml::detail {

struct TextPosition {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
};

class SmlScanner {
 public:
  explicit SmlScanner(std::string_view text) : text_(text) {}

  // Skips blanks, line breaks and comments; an unclosed "/*" fails.
  void skipSpace();
  bool atEnd() const noexcept { return position_.offset >= text_.size(); }
  // The next character; '\0' at the end.
  char peek() const noexcept { return atEnd() ? '\0' : text_[position_.offset]; }
  // Consumes `c` when it is next.
  bool take(char c);
  const TextPosition& position() const noexcept { return position_; }

  // Letters and digits ("BOOLEAN", "U4", "S1F13", "W"); empty when none is next.
  std::string_view name();
  // A value: letters, digits and + - . ( ) ("-5", "0x1F", "1.5e-3", "NaN(0x7FF4000000000000)").
  std::string_view word();
  // A quoted text at the cursor, its escapes resolved; the cursor must be at its quote, '"' or
  // '\'', and the same quote closes it.
  std::string quotedText();

  // What is next, for error texts: "'x'" or "the end of the text".
  std::string describeNext() const;

  [[noreturn]] void fail(const std::string& description) const { fail(position_, description); }
  [[noreturn]] void fail(const TextPosition& at, const std::string& description) const;

 private:
  void advance() noexcept;
  void skipComment();
  char escapedCharacter();

  std::string_view text_;
  TextPosition position_;
};

}  // namespace corvane::secs::sml::detail
