/*
 * Walks the bytes once and copies or escapes each piece, so that the result holds no raw control
 * byte or bare quote. In Utf8 mode a whole multi-byte character is tried first; whatever does not
 * qualify falls back to escaping a single byte.
 */
#include "engine/secs/sml/sml_text_escape.h"

#include "engine/common/utf8.h"
#include "engine/secs/sml/sml_number_text.h"

namespace corvane::secs::sml::detail {
namespace {

// The byte count a UTF-8 lead byte announces; 0 for a byte that cannot lead a multi-byte character.
std::size_t multiByteLength(unsigned char lead) {
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// U+0080..U+009F: controls, invisible when printed.
bool isC1Control(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
         static_cast<unsigned char>(character[1]) < 0xA0;
}

void appendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
    return;
  }
  // byteText() writes "0x07"; dropping its first two characters leaves the digits for "\x07".
  out += "\\x";
  out += byteText(byte).substr(2);
}

}  // namespace

std::string quotedText(std::string_view bytes, TextBytes kind) {
  std::string out = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (kind == TextBytes::Utf8) {
      const std::size_t length = multiByteLength(byte);
      // The length check keeps a character cut off at the end from passing. A lone 0xC3 is escaped
      // by itself and the next byte is examined afresh.
      if (length != 0 && at + length <= bytes.size() && common::isValidUtf8(bytes.substr(at, length)) &&
          !isC1Control(bytes.substr(at, length))) {
        out += bytes.substr(at, length);
        at += length;
        continue;
      }
    }
    appendEscaped(out, byte);
    ++at;
  }
  return out + "\"";
}

}  // namespace corvane::secs::sml::detail
