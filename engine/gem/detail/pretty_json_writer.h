// A streaming writer of indented JSON in the model document's layout: every pair and element on
// a line of its own, two blanks per level, ": " after a key, "[]" and "{}" for empty containers,
// no newline at the end. Strings are escaped so that the text is safe inside HTML and script
// (<, >, &, =, ' and U+2028, U+2029 as \u escapes). One writer builds one text on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::gem::detail {

class PrettyJsonWriter {
 public:
  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  // The key of the next value in the current object.
  void name(std::string_view key);

  void value(std::int64_t number);
  void value(bool flag);
  // The engine's double text ("1000.0", "1.0E-4"); throws std::invalid_argument for a value
  // that is not finite, which JSON cannot hold.
  void value(double number);
  // Text that is not well-formed UTF-8 is written with U+FFFD in place of the bad bytes.
  void value(std::string_view text);

  std::string take() { return std::move(out_); }

 private:
  void open(char bracket);
  void close(char bracket);
  // Separates and indents a new element, unless it is the value of a key just written.
  void beforeValue();
  void newline();
  void appendString(std::string_view text);

  std::string out_;
  std::vector<bool> hasElements_;  // one entry per open container
  bool afterName_ = false;
};

}  // namespace corvane::gem::detail
