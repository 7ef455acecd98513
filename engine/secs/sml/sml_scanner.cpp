/*
 * Walks a cursor through the text and cuts it into names, words and quoted texts. Movement goes
 * through advance, which keeps line and column in step with the offset. name and word return views
 * into the caller's text, while quotedText builds a new string because escapes change the bytes.
 */
#include "engine/secs/sml/sml_scanner.h"

#include "engine/secs/sml/sml_error.h"

namespace corvane::secs::sml::detail {
namespace {

bool isLetterOrDigit(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Parentheses keep "NaN(0x7FC1)" in one word, while '>', ']' and quotes end a word even without a
// blank before them.
bool isWordCharacter(char c) noexcept {
  return isLetterOrDigit(c) || c == '+' || c == '-' || c == '.' || c == '(' || c == ')';
}

bool isBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int hexDigit(char c) noexcept {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

// Reads text_ without a bound check, so the caller must know that the cursor is not at the end.
void SmlScanner::advance() noexcept {
  const char c = text_[position_.offset++];
  if (c == '\n') {
    ++position_.line;
    position_.column = 1;
  } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
    // Columns count characters: the continuation bytes of UTF-8 take none.
    ++position_.column;
  }
}

bool SmlScanner::take(char c) {
  // peek() also gives '\0' at the end, so without the atEnd test take('\0') would match there and
  // step past the text.
  if (atEnd() || peek() != c) {
    return false;
  }
  advance();
  return true;
}

void SmlScanner::skipSpace() {
  while (!atEnd()) {
    if (isBlank(peek())) {
      advance();
    } else if (peek() == '/' && position_.offset + 1 < text_.size() &&
               (text_[position_.offset + 1] == '/' || text_[position_.offset + 1] == '*')) {
      skipComment();
    } else {
      return;
    }
  }
}

void SmlScanner::skipComment() {
  advance();
  if (take('/')) {
    while (!atEnd() && peek() != '\n') {
      advance();
    }
    return;
  }
  advance();
  while (!atEnd()) {
    if (take('*') && take('/')) {
      return;
    }
    if (!atEnd() && peek() != '*') {
      advance();
    }
  }
  fail("expected '*/' to close the comment");
}

std::string_view SmlScanner::name() {
  const std::size_t start = position_.offset;
  while (!atEnd() && isLetterOrDigit(peek())) {
    advance();
  }
  return text_.substr(start, position_.offset - start);
}

std::string_view SmlScanner::word() {
  const std::size_t start = position_.offset;
  while (!atEnd() && isWordCharacter(peek())) {
    advance();
  }
  return text_.substr(start, position_.offset - start);
}

std::string SmlScanner::quotedText() {
  const char quote = peek();
  advance();  // the opening quote
  std::string text;
  while (true) {
    if (atEnd() || peek() == '\n' || peek() == '\r') {
      fail(std::string("expected '") + quote + "' to close the text");
    }
    if (take(quote)) {
      return text;
    }
    if (peek() == '\\') {
      text += escapedCharacter();
    } else {
      text += peek();
      advance();
    }
  }
}

char SmlScanner::escapedCharacter() {
  // A copy, so that a bad escape is reported at its backslash and not where the cursor stopped.
  const TextPosition start = position_;
  advance();  // the backslash
  const char c = peek();
  if (!atEnd()) {
    advance();
  }
  switch (c) {
    case '"': return '"';
    case '\'': return '\'';
    case '\\': return '\\';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'x': {
      const int high = hexDigit(peek());
      // The second digit is looked at only when it lies inside the text. "\x4A" gives 4 and 10,
      // and 4 << 4 | 10 is 74, the letter J.
      const int low =
          high < 0 || position_.offset + 1 >= text_.size() ? -1 : hexDigit(text_[position_.offset + 1]);
      if (low >= 0) {
        advance();
        advance();
        return static_cast<char>(high << 4 | low);
      }
      fail(start, "expected two hexadecimal digits after '\\x'");
    }
    default: fail(start, "unknown escape in text; expected \\\", \\\\, \\n, \\r, \\t or \\xHH");
  }
}

std::string SmlScanner::describeNext() const {
  if (atEnd()) {
    return "the end of the text";
  }
  const char c = peek();
  // A single byte of a multi-byte UTF-8 character would make the error text malformed, so such
  // bytes are described and not quoted.
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
    return "a character that is not printable ASCII";
  }
  return std::string("'") + c + "'";
}

void SmlScanner::fail(const TextPosition& at, const std::string& description) const {
  throw SmlError(at.line, at.column, description, at.offset >= text_.size());
}

}  // namespace corvane::secs::sml::detail
