/*
 * Parses SML words into typed numbers and writes floats and bytes as text. The parsers strip the
 * sign themselves, hand the remaining characters to from_chars and require the whole word to be
 * used up; failures come back as a NumberProblem instead of an exception. NaNs travel as raw bit
 * patterns, which parseNaNPattern reads and hexBits writes.
 */
#include "engine/secs/sml/sml_number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/secs/sml/sml_names.h"

namespace corvane::secs::sml::detail {
namespace {

// The unsigned integer of the same width as the float, as bit_cast requires.
template <std::floating_point Value>
using Bits = std::conditional_t<sizeof(Value) == 4, std::uint32_t, std::uint64_t>;

// An optional sign; the rest of the word is returned in `rest`.
bool takeSign(std::string_view word, std::string_view& rest) {
  // Only '-' gives true, but '+' is removed as well. Callers that allow no sign therefore compare
  // the lengths of rest and word.
  rest = word;
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    rest.remove_prefix(1);
    return word.front() == '-';
  }
  return false;
}

bool startsWithName(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && sameName(word.substr(0, prefix.size()), prefix);
}

template <class Value>
NumberParse<Value> problem(NumberProblem kind) {
  return {Value{}, kind};
}

// "NaN(0x...)": the bit pattern of a NaN of the value's width.
template <std::floating_point Value>
NumberParse<Value> parseNaNPattern(std::string_view inner) {
  // At least one digit must follow the "0x".
  if (inner.size() < 3 || inner[0] != '0' || (inner[1] != 'x' && inner[1] != 'X')) {
    return problem<Value>(NumberProblem::NotANumber);
  }
  Bits<Value> bits = 0;
  const char* end = inner.data() + inner.size();
  // from_chars does not accept a "0x" prefix in base 16, so reading starts after it.
  const auto [at, error] = std::from_chars(inner.data() + 2, end, bits, 16);
  if (at != end || error == std::errc::invalid_argument) {
    return problem<Value>(NumberProblem::NotANumber);
  }
  // More bits than the float has, such as nine significant digits for an F4, is reported as a bad
  // pattern and not as a value out of range.
  if (error == std::errc::result_out_of_range) {
    return problem<Value>(NumberProblem::NotANaNPattern);
  }
  const auto value = std::bit_cast<Value>(bits);
  // Infinity shares the exponent bits of a NaN but has an empty fraction, so 0x7F800000 is refused
  // for a float while 0x7F800001 passes.
  if (!std::isnan(value)) {
    return problem<Value>(NumberProblem::NotANaNPattern);
  }
  return {value, NumberProblem::None};
}

template <std::floating_point Value>
std::string hexBits(Value value) {
  constexpr int kDigits = 2 * sizeof(Value);
  const auto bits = std::bit_cast<Bits<Value>>(value);
  std::string text(kDigits, '0');
  for (int i = 0; i < kDigits; ++i) {
    // Digits are filled in from the right, lowest four bits first, so leading zeros remain and the
    // text has 8 or 16 digits.
    text[kDigits - 1 - i] = "0123456789ABCDEF"[(bits >> (4 * i)) & 0xF];
  }
  return text;
}

}  // namespace

template <std::integral Value>
NumberParse<Value> parseInteger(std::string_view word) {
  std::string_view digits;
  const bool negative = takeSign(word, digits);
  int base = 10;
  // A bare "0x" is too short for this branch and fails below as a decimal, because reading stops
  // at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    // Hexadecimal stands for the value itself, never for a sign bit: it takes no sign.
    if (digits.size() != word.size()) {
      return problem<Value>(NumberProblem::NotANumber);
    }
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  const char* end = digits.data() + digits.size();
  const auto [at, error] = std::from_chars(digits.data(), end, magnitude, base);
  // This test comes before the range test: an overlong number followed by other characters is not
  // a number, while digits alone that exceed 64 bits are out of range. A second sign fails here
  // too, since from_chars takes no minus for an unsigned type.
  if (digits.empty() || at != end || error == std::errc::invalid_argument) {
    return problem<Value>(NumberProblem::NotANumber);
  }
  if (error == std::errc::result_out_of_range) {
    return problem<Value>(NumberProblem::OutOfRange);
  }
  using Limits = std::numeric_limits<Value>;
  if (negative) {
    std::uint64_t largest = 0;  // unsigned kinds take "-0" and nothing else
    if constexpr (std::is_signed_v<Value>) {
      // The negative side reaches one further than the positive: for I1 the largest magnitude is
      // 128, so -128 passes and -129 does not.
      largest = static_cast<std::uint64_t>(Limits::max()) + 1;
    }
    if (magnitude > largest) {
      return problem<Value>(NumberProblem::OutOfRange);
    }
    // The subtraction wraps in unsigned arithmetic, which also works for the smallest value: 0 -
    // 128 narrowed to eight bits is -128, with no signed overflow on the way.
    return {static_cast<Value>(0 - magnitude), NumberProblem::None};
  }
  // Hexadecimal is held to the same limit, so 0xFF is out of range for I1.
  if (magnitude > static_cast<std::uint64_t>(Limits::max())) {
    return problem<Value>(NumberProblem::OutOfRange);
  }
  return {static_cast<Value>(magnitude), NumberProblem::None};
}

template <std::floating_point Value>
NumberParse<Value> parseFloat(std::string_view word) {
  std::string_view rest;
  const bool negative = takeSign(word, rest);
  using Limits = std::numeric_limits<Value>;
  if (sameName(rest, "inf") || sameName(rest, "infinity")) {
    return {negative ? -Limits::infinity() : Limits::infinity(), NumberProblem::None};
  }
  if (startsWithName(rest, "nan")) {
    // A NaN carries its sign in its bit pattern; a sign in front would be lost.
    if (rest.size() != word.size()) {
      return problem<Value>(NumberProblem::NotANumber);
    }
    if (rest.size() == 3) {
      return {Limits::quiet_NaN(), NumberProblem::None};
    }
    if (rest.size() < 5 || rest[3] != '(' || rest.back() != ')') {
      return problem<Value>(NumberProblem::NotANumber);
    }
    // Removes "NaN(" and the final ")": from the 15 characters of "NaN(0x7FC00001)", the 10 from
    // offset 4 remain.
    return parseNaNPattern<Value>(rest.substr(4, rest.size() - 5));
  }
  // from_chars takes a '-' of its own; one sign is all a number may have.
  if (rest.empty() || rest.front() == '+' || rest.front() == '-' || startsWithName(rest, "inf")) {
    return problem<Value>(NumberProblem::NotANumber);
  }
  Value value{};
  const char* end = rest.data() + rest.size();
  const auto [at, error] = std::from_chars(rest.data(), end, value, std::chars_format::general);
  if (error == std::errc::invalid_argument || at != end) {
    return problem<Value>(NumberProblem::NotANumber);
  }
  if (error == std::errc::result_out_of_range) {
    return problem<Value>(NumberProblem::OutOfRange);
  }
  // Negating afterwards keeps the sign of zero, so "-0" gives negative zero.
  return {negative ? -value : value, NumberProblem::None};
}

template <std::floating_point Value>
std::string floatText(Value value) {
  if (std::isnan(value)) {
    const Value quiet = std::numeric_limits<Value>::quiet_NaN();
    // NaNs never compare equal, so the bits are compared. A NaN that differs from the default in
    // its sign or payload is written with its pattern.
    if (std::bit_cast<Bits<Value>>(value) == std::bit_cast<Bits<Value>>(quiet)) {
      return "NaN";
    }
    return "NaN(0x" + hexBits(value) + ")";
  }
  if (std::isinf(value)) {
    return value > 0 ? "Inf" : "-Inf";
  }
  char buffer[64];
  // to_chars without a precision gives the shortest text that reads back exactly; for a double
  // that is at most 24 characters, well within the buffer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string byteText(unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// The templates are defined in this source file, so callers elsewhere can link only against the
// types listed here. A new value type needs its own line.
template NumberParse<std::int8_t> parseInteger(std::string_view);
template NumberParse<std::int16_t> parseInteger(std::string_view);
template NumberParse<std::int32_t> parseInteger(std::string_view);
template NumberParse<std::int64_t> parseInteger(std::string_view);
template NumberParse<std::uint8_t> parseInteger(std::string_view);
template NumberParse<std::uint16_t> parseInteger(std::string_view);
template NumberParse<std::uint32_t> parseInteger(std::string_view);
template NumberParse<std::uint64_t> parseInteger(std::string_view);
template NumberParse<float> parseFloat(std::string_view);
template NumberParse<double> parseFloat(std::string_view);
template std::string floatText(float);
template std::string floatText(double);

}  // namespace corvane::secs::sml::detail
