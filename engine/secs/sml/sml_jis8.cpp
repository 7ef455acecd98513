/*
 * Converts between quoted SML text in UTF-8 and JIS-8 bytes, one character to one byte. Reading
 * decodes one sequence at a time and stops at the first character without a byte. Writing turns
 * katakana bytes into characters and leaves the runs between them to quotedText.
 */
#include "engine/secs/sml/sml_jis8.h"

#include "engine/common/utf8.h"
#include "engine/secs/sml/sml_text_escape.h"

namespace corvane::secs::sml::detail {
namespace {

constexpr char32_t kFirstKatakana = 0xFF61;
constexpr char32_t kLastKatakana = 0xFF9F;
constexpr unsigned char kFirstKatakanaByte = 0xA1;
constexpr unsigned char kLastKatakanaByte = 0xDF;

std::optional<char> jis8Byte(char32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  if (code == 0xA5) return '\x5C';    // the yen sign
  if (code == 0x203E) return '\x7E';  // the overline
  if (code >= kFirstKatakana && code <= kLastKatakana) {
    // Both ranges run in the same order, so the offset carries over: U+FF71 is 0x10 past the
    // first, giving 0xB1.
    return static_cast<char>(kFirstKatakanaByte + (code - kFirstKatakana));
  }
  return std::nullopt;
}

}  // namespace

Jis8Bytes jis8FromText(std::string_view text) {
  Jis8Bytes result;
  for (std::size_t at = 0; at < text.size();) {
    const auto sequence = common::decodeUtf8Sequence(text.substr(at));
    if (!sequence.valid) {
      // Not UTF-8: a byte given as "\xHH", taken as it is.
      result.bytes.append(text.substr(at, sequence.length));
    } else if (const auto byte = jis8Byte(sequence.code)) {
      result.bytes += *byte;
    } else {
      // The bytes converted so far stay in the result, so a caller must test unmapped before using
      // them.
      result.unmapped = std::string(text.substr(at, sequence.length));
      return result;
    }
    at += sequence.length;
  }
  return result;
}

std::string quotedJis8(std::string_view bytes) {
  std::string out = "\"";
  std::size_t plain = 0;
  const auto flush = [&](std::size_t end) {
    const std::string quoted = quotedText(bytes.substr(plain, end - plain), TextBytes::Ascii);
    // Drops the quotes quotedText puts around each run, since the outer pair is added once.
    out += quoted.substr(1, quoted.size() - 2);
  };
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < kFirstKatakanaByte || byte > kLastKatakanaByte) continue;
    flush(at);
    common::appendUtf8(out, kFirstKatakana + (byte - kFirstKatakanaByte));
    plain = at + 1;
  }
  // Writes what follows the last katakana, or the whole text when there is none.
  flush(bytes.size());
  return out + "\"";
}

}  // namespace corvane::secs::sml::detail
