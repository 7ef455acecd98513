// UTF-8 checks shared by the C front end and the engine. Texts cross the library's boundaries
// as bytes; these helpers decide whether they are well-formed UTF-8 and repair them when the
// caller must go on with a text (invalid sequences become U+FFFD). Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvane::common {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, <= U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes with every maximal invalid subsequence replaced by U+FFFD.
std::string toLossyUtf8(std::string_view bytes);

}  // namespace corvane::common
