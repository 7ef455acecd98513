/*
 * Builds indented JSON by appending to one string as the caller names keys, writes values and
 * opens or closes containers. A stack with one flag per open container tells whether a comma is
 * due, and its depth gives the indentation. Each key, value and opening bracket passes through
 * beforeValue, which does the separating; the caller must balance the begin and end calls.
 */
#include "engine/gem/detail/pretty_json_writer.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/common/json_text.h"
#include "engine/common/number_text.h"
#include "engine/common/utf8.h"

namespace corvane::gem::detail {
namespace {

struct Escape {
  std::string_view text;
  std::size_t length;  // bytes of the character it stands for
};

// The escapes beyond the plain JSON ones, each for a character that is harmless in JSON but
// not when the text is pasted into HTML or script.
std::optional<Escape> htmlSafeEscape(std::string_view rest) {
  // Reads the first byte, so `rest` must not be empty; the loop in appendString sees to that.
  switch (rest.front()) {
    case '<': return Escape{"\\u003c", 1};
    case '>': return Escape{"\\u003e", 1};
    case '&': return Escape{"\\u0026", 1};
    case '=': return Escape{"\\u003d", 1};
    case '\'': return Escape{"\\u0027", 1};
    default: break;
  }
  if (rest.starts_with("\xE2\x80\xA8")) return Escape{"\\u2028", 3};
  if (rest.starts_with("\xE2\x80\xA9")) return Escape{"\\u2029", 3};
  return std::nullopt;
}

}  // namespace

void PrettyJsonWriter::name(std::string_view key) {
  beforeValue();
  appendString(key);
  out_ += ": ";
  afterName_ = true;
}

void PrettyJsonWriter::value(std::int64_t number) {
  beforeValue();
  out_ += std::to_string(number);
}

void PrettyJsonWriter::value(bool flag) {
  beforeValue();
  out_ += flag ? "true" : "false";
}

void PrettyJsonWriter::value(double number) {
  // Checked before anything is appended, so a throw leaves the text and the pending key as they
  // were.
  if (!std::isfinite(number)) {
    throw std::invalid_argument("JSON forbids NaN and infinities: " + common::javaDoubleText(number));
  }
  beforeValue();
  out_ += common::javaDoubleText(number);
}

void PrettyJsonWriter::value(std::string_view text) {
  beforeValue();
  appendString(text);
}

void PrettyJsonWriter::open(char bracket) {
  // Must come before the push: the bracket is an element of the enclosing container, not of the
  // one it opens.
  beforeValue();
  out_ += bracket;
  hasElements_.push_back(false);
}

void PrettyJsonWriter::close(char bracket) {
  const bool hadElements = hasElements_.back();
  // Popped before the newline, so the closing bracket lines up with the line that opened the
  // container. An empty container gets no newline and stays "[]" or "{}".
  hasElements_.pop_back();
  if (hadElements) newline();
  out_ += bracket;
}

void PrettyJsonWriter::beforeValue() {
  // The key has already been separated and indented, so its value, or the bracket that opens it,
  // stays on the same line.
  if (afterName_) {
    afterName_ = false;
    return;
  }
  if (hasElements_.empty()) return;
  // For [1,2] the flag is false at 1, so no comma is written, and true at 2, so one is.
  if (hasElements_.back()) out_ += ',';
  hasElements_.back() = true;
  newline();
}

void PrettyJsonWriter::newline() {
  out_ += '\n';
  out_.append(2 * hasElements_.size(), ' ');
}

void PrettyJsonWriter::appendString(std::string_view text) {
  // Declared out here because `text` may view it until the end of the method.
  std::string repaired;
  if (!common::isValidUtf8(text)) {
    repaired = common::toLossyUtf8(text);
    text = repaired;
  }
  out_ += '"';
  std::size_t plainStart = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<Escape> escape = htmlSafeEscape(text.substr(i));
    if (!escape) {
      ++i;
      continue;
    }
    common::appendEscapedJSON(out_, text.substr(plainStart, i - plainStart));
    out_ += escape->text;
    i += escape->length;
    plainStart = i;
  }
  common::appendEscapedJSON(out_, text.substr(plainStart));
  out_ += '"';
}

}  // namespace corvane::gem::detail
