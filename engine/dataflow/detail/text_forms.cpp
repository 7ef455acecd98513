/*
 * Builds hex, Base64 and JSON texts in memory, taking floating-point digits from the common number
 * formatter.
 */
#include "engine/dataflow/detail/text_forms.h"

#include <cmath>

#include "engine/common/number_text.h"

namespace corvane::dataflow::detail {

std::string hexList(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Six characters per byte cover "0x0a, "; the line feeds are extra and may make the string grow.
  out.reserve(bytes.size() * 6);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      out += ", ";
      if (i % 10 == 0) out += '\n';
    }
    out += "0x";
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string base64(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t word = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(word >> 18) & 0x3F];
    out += kAlphabet[(word >> 12) & 0x3F];
    out += kAlphabet[(word >> 6) & 0x3F];
    out += kAlphabet[word & 0x3F];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two leftover bytes fill the top of the word and zeros the rest: the single byte 0xff
    // gives indexes 63 and 48, hence "/w==".
    uint32_t word = uint32_t{bytes[i]} << 16;
    if (rest == 2) word |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(word >> 18) & 0x3F];
    out += kAlphabet[(word >> 12) & 0x3F];
    out += rest == 2 ? kAlphabet[(word >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

std::string jsonNumber(double value) {
  std::string text = common::javaDoubleText(value);
  return std::isfinite(value) ? text : "\"" + text + "\"";
}

std::string jsonNumber(float value) {
  // Uses the float formatter because widening first would expose extra digits: 0.1f is
  // 0.10000000149011612 as a double.
  std::string text = common::javaFloatText(value);
  return std::isfinite(value) ? text : "\"" + text + "\"";
}

}  // namespace corvane::dataflow::detail
