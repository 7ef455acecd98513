// UTF-8 checks shared by the C front end and the engine. Texts cross the library's boundaries
// as bytes; these helpers decide whether they are well-formed UTF-8 and repair them when the
// caller must go on with a text (invalid sequences become U+FFFD). Stateless; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::common {

// One sequence read from the start of a text.
struct Utf8Sequence {
  char32_t code;  // the code point; unspecified when not valid
  size_t length;  // bytes taken: the sequence, or the maximal invalid subpart (at least one)
  bool valid;
};

// Reads the sequence at the start of non-empty `bytes`. Bounds follow the Unicode table of
// well-formed byte sequences.
Utf8Sequence decodeUtf8Sequence(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t code);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, <= U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes with every maximal invalid subsequence replaced by U+FFFD.
std::string toLossyUtf8(std::string_view bytes);

}  // namespace corvane::common
