/*
 * Decodes UTF-8 one sequence at a time from the front of a view, and builds the whole-text check
 * and the repair on that step. Both loops cut off the length the decoder reports, which is at
 * least 1 even for a bad byte, so they always come to an end. The encoder works the other way and
 * checks nothing: a surrogate passed to it is encoded as it stands.
 */
#include "engine/common/utf8.h"

#include <cstdint>

namespace corvane::common {
Utf8Sequence decodeUtf8Sequence(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  size_t need;
  char32_t code;
  // These bounds apply to the next byte and are narrowed for the second byte only. After E0 it
  // must be at least A0, since E0 80 80 would be an overlong form; after ED at most 9F, which
  // shuts out the surrogates.
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    code = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {b0, 1, false};
  }
  for (size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return {code, i, false};
    const auto b = static_cast<uint8_t>(s[i]);
    // The offending byte is not counted, so decoding resumes on it: E2 41 yields length 1, and the
    // 41 survives as "A".
    if (b < lo || b > hi) return {code, i, false};
    code = (code << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  return {code, need, true};
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    // Plain ASCII, nearly every topic and text, needs no decoding.
    if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    const Utf8Sequence sequence = decodeUtf8Sequence(bytes);
    if (!sequence.valid) return false;
    bytes.remove_prefix(sequence.length);
  }
  return true;
}

std::string toLossyUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Sequence sequence = decodeUtf8Sequence(bytes);
    if (sequence.valid) {
      out.append(bytes.substr(0, sequence.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    bytes.remove_prefix(sequence.length);
  }
  return out;
}

}  // namespace corvane::common
