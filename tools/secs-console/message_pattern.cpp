/*
 * Reads a one-line pattern and tests messages against it. parsePattern moves a PatternText cursor
 * over the header and the optional W, then hands what is left to the SML reader for the item.
 * Errors leave as SmlError with the column counted in the file's line, not in the argument.
 * matches compares the header's numbers first and walks the body through holdsItem only when the
 * pattern has an item.
 */
#include "tools/secs-console/message_pattern.h"

#include <cctype>
#include <vector>

#include "engine/secs/secs_format_list.h"
#include "engine/secs/sml/sml_reader.h"
#include "engine/secs/sml/sml_writer.h"
#include "tools/secs-console/directive_text.h"

namespace corvane::console {
namespace {

using secs::sml::SmlError;

// The cast matters: std::isdigit is undefined for a negative char, which a non-ASCII byte can be.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

class PatternText {
 public:
  // Keeps only a view, so the text must outlive this object. `column` is where the text's first
  // character stands in the file.
  PatternText(std::string_view text, std::size_t line, std::size_t column)
      : text_(text), line_(line), column_(column) {}

  void skipBlanks() {
    while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
  }
  // Past the end this gives '\0', so callers can look ahead without checking the length.
  char peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
  bool atEnd() const { return at_ >= text_.size(); }

  // Digits at the cursor as a number no larger than `limit`.
  int number(int limit, const char* what) {
    const std::size_t start = at_;
    // The limit is tested after each digit, so a long run of digits cannot overflow. With limit
    // 127, "128" goes 1, 12, 128 and fails at its first digit; leading zeros pass, so "001" is 1.
    long value = 0;
    while (isDigit(peek())) {
      value = value * 10 + (peek() - '0');
      if (value > limit) fail(start, std::string("expected ") + what + " from 0 to " + std::to_string(limit));
      ++at_;
    }
    if (at_ == start) fail(start, std::string("expected ") + what + " from 0 to " + std::to_string(limit));
    return static_cast<int>(value);
  }

  void take() { ++at_; }
  std::size_t offset() const { return at_; }
  std::string_view rest() const { return text_.substr(at_); }
  std::size_t columnAt(std::size_t offset) const { return column_ + characterCount(text_.substr(0, offset)); }

  [[noreturn]] void fail(std::size_t offset, const std::string& description) const {
    throw SmlError(line_, columnAt(offset), description, false);
  }

 private:
  std::string_view text_;
  std::size_t line_;
  std::size_t column_;
  std::size_t at_ = 0;
};

// The caller has already seen an 'S' or 's' with a digit after it, so the first character is taken
// unchecked.
StreamFunction readHeader(PatternText& text) {
  text.take();  // 'S'
  StreamFunction header;
  header.stream = text.number(127, "a stream number");
  if (text.peek() != 'F' && text.peek() != 'f') {
    text.fail(text.offset(), "expected 'F' and a function number after the stream");
  }
  text.take();
  header.function = text.number(255, "a function number");
  // "S1F3<U4 1>" is accepted without a blank, "S1F3x" is not.
  if (!text.atEnd() && !isBlank(text.peek()) && text.peek() != '<') {
    text.fail(text.offset(), "expected a blank or an item after the header");
  }
  return header;
}

}  // namespace

std::string to_string(const StreamFunction& header) {
  return "S" + std::to_string(header.stream) + "F" + std::to_string(header.function);
}

bool holdsItem(const secs::SecsFormatPtr& body, const secs::SecsFormat& item) {
  if (!body) return false;
  const std::string wanted = secs::sml::writeItem(item);
  // A work list instead of recursion, whatever the depth of the body.
  std::vector<secs::SecsFormatPtr> pending{body};
  while (!pending.empty()) {
    // Moved into a local before pop_back destroys the slot; the local keeps the item alive while
    // its elements are queued.
    const auto next = std::move(pending.back());
    pending.pop_back();
    if (secs::sml::writeItem(*next) == wanted) return true;
    if (const auto* list = dynamic_cast<const secs::SecsFormat00*>(next.get())) {
      for (auto& element : list->elements()) pending.push_back(std::move(element));
    }
  }
  return false;
}

// A missing header fits every message and a missing item every body, even null. A pattern with an
// item never fits a null body.
bool MessagePattern::matches(int stream, int function, const secs::SecsFormatPtr& body) const {
  if (header && (header->stream != stream || header->function != function)) return false;
  return !item || holdsItem(body, *item);
}

MessagePattern parsePattern(std::string_view line, std::size_t lineNumber, std::size_t column,
                            bool headerRequired) {
  PatternText text(line, lineNumber, column);
  MessagePattern pattern;
  text.skipBlanks();
  const std::size_t start = text.offset();
  if ((text.peek() == 'S' || text.peek() == 's') && isDigit(text.peek(1))) {
    pattern.header = readHeader(text);
    text.skipBlanks();
    // W is taken only when a blank, the end or '<' follows; otherwise it stays in the text and the
    // item reader judges it.
    if ((text.peek() == 'W' || text.peek() == 'w') &&
        (isBlank(text.peek(1)) || text.peek(1) == '\0' || text.peek(1) == '<')) {
      text.take();
      text.skipBlanks();
    }
  } else if (headerRequired) {
    text.fail(start, "expected a message header such as S1F3");
  }
  const std::size_t itemStart = text.offset();
  try {
    // parseItem places the error of a second item where it starts.
    if (!secs::sml::SmlReader(text.rest()).atEnd()) pattern.item = secs::sml::parseItem(text.rest());
  } catch (const SmlError& error) {
    // Both columns count from 1, hence the - 1: an item text starting at column 11 with an error
    // at its column 3 gives column 13.
    const std::size_t errorColumn = text.columnAt(itemStart) + error.column() - 1;
    throw SmlError(lineNumber, errorColumn, error.description(), false);
  }
  // Reached when the header is optional and nothing was written; such a pattern would otherwise
  // fit every message.
  if (!pattern.header && !pattern.item) {
    text.fail(start, "expected a message header such as S1F3 or an item");
  }
  pattern.text = std::string(line.substr(start));
  pattern.column = text.columnAt(start);
  while (!pattern.text.empty() && isBlank(pattern.text.back())) pattern.text.pop_back();
  return pattern;
}

}  // namespace corvane::console
