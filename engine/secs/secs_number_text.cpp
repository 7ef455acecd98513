/*
 * Converts doubles to text and item texts to numbers with std::to_chars and std::from_chars, so
 * the process locale has no effect. The writers settle NaN and the infinities first, then trim or
 * complete the formatted digits. The readers strip what from_chars would refuse, such as a leading
 * plus, and then require it to consume all the remaining text; a malformed text gives an empty
 * optional, not an exception. Out-of-range values are refused by the integer readers but become
 * infinity or zero in the floating-point one.
 */
#include "engine/secs/secs_number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace corvane::secs::detail {
namespace {

std::string nonFiniteText(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  return value < 0 ? "-Infinity" : "Infinity";
}

// A double of 308 integer digits plus the fraction fits comfortably.
using NumberBuffer = std::array<char, 400>;

std::string_view format(NumberBuffer& buffer, double value, std::chars_format style,
                        int precision) {
  // The returned view points into the caller's buffer and is valid only until that buffer is
  // reused or destroyed.
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style, precision);
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

// Control characters count as blanks too. Without the cast, bytes from 0x80 up would be negative
// where char is signed and would be trimmed as well.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The decimal order of a well-formed number text: positive for magnitudes of 1 and above.
long decimalOrder(std::string_view text) {
  const auto exponentAt = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, exponentAt);
  long exponent = 0;
  if (exponentAt != std::string_view::npos) {
    std::string_view digits = text.substr(exponentAt + 1);
    if (!digits.empty() && digits.front() == '+') {
      digits.remove_prefix(1);
    }
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc{}) {
      exponent = digits.starts_with('-') ? -100000 : 100000;
    }
  }
  const auto point = std::min(mantissa.find('.'), mantissa.size());
  const auto firstDigit = mantissa.find_first_of("123456789");
  if (firstDigit == std::string_view::npos) {
    // An all-zero mantissa is zero whatever its exponent, so it must not count as an overflow.
    return -1;
  }
  // "123.4" has order 3 and "0.001" has order -2; the exponent is then added, so "123.4e5" gives
  // 8.
  const long order = firstDigit < point ? static_cast<long>(point - firstDigit)
                                        : -static_cast<long>(firstDigit - point - 1);
  return order + exponent;
}

}  // namespace

std::string threeDecimalText(double value) {
  if (!std::isfinite(value)) {
    return nonFiniteText(value);
  }
  NumberBuffer buffer;
  std::string text(format(buffer, value, std::chars_format::fixed, 3));
  // Three decimals guarantee a point, which stops the loop before the integer digits: 100 goes
  // from "100.000" to "100." and then "100".
  while (text.back() == '0') {
    text.pop_back();
  }
  if (text.back() == '.') {
    text.pop_back();
  }
  return text;
}

std::string precisionGText(double value, int precision) {
  if (!std::isfinite(value)) {
    return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  }
  const int p = precision <= 0 ? 1 : precision;
  NumberBuffer buffer;
  const std::string_view scientific = format(buffer, value, std::chars_format::scientific, p - 1);
  const auto e = scientific.find('e');
  // The exponent is read after rounding, because rounding can raise it: 9.96 at two digits is
  // "1.0e+01", so the fixed form has no decimals and "10" becomes "10.".
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  std::string text;
  if (exponent >= -4 && exponent < p) {
    NumberBuffer fixedBuffer;
    text = format(fixedBuffer, value, std::chars_format::fixed, p - 1 - exponent);
    if (text.find('.') == std::string::npos) {
      text += '.';
    }
    return text;
  }
  text = scientific.substr(0, e);
  if (text.find('.') == std::string::npos) {
    text += '.';
  }
  const std::string_view exponentText = scientific.substr(e + 1);  // sign and at least 2 digits
  return text + "E" + std::string(exponentText);
}

std::optional<std::int64_t> parseDecimalInteger(std::string_view text, std::int64_t min,
                                                std::int64_t max) {
  // "+-5" keeps its plus and so fails in from_chars; stripping it would let the text pass as -5.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < min ||
      value > max) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> parseDecimalUnsigned(std::string_view text) {
  if (text.size() > 1 && text.front() == '+') {
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> parseDecimalNumber(std::string_view text) {
  text = trimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text == "NaN") {
    return std::nan("");
  }
  if (text == "Infinity") {
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  // Only one suffix letter is dropped: "1.5f" reads as 1.5, while "1.5ff" is refused because an
  // "f" is left over.
  if (!text.empty() && std::string_view("fFdD").find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  // from_chars would also take "inf" and "nan" spellings; a number starts with a digit or ".".
  if (text.empty() || (text.front() != '.' && (text.front() < '0' || text.front() > '9'))) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::general);
  // An out-of-range number still has its whole text consumed but leaves value unset, so the order
  // of the text decides below: "1e400" has order 401 and becomes infinity, "1e-400" becomes zero.
  if (end != text.data() + text.size() ||
      (error != std::errc{} && error != std::errc::result_out_of_range)) {
    return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) {
    // Java reads overflow as infinity and underflow as zero.
    value = decimalOrder(text) > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace corvane::secs::detail
