// The number texts of SML, independent of the process locale. Integers are decimal (with an
// optional sign) or "0x" hexadecimal, each checked against the range of its value type. Floats are
// written as the shortest decimal that reads back to the same bits, with "Inf", "-Inf", "NaN"
// for the quiet NaN and "NaN(0x...)" with the whole bit pattern for any other NaN, so that every
// value round-trips exactly. Stateless; any thread.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace corvane::secs::sml::detail {

enum class NumberProblem { None, NotANumber, OutOfRange, NotANaNPattern };

template <class Value>
struct NumberParse {
  Value value{};
  NumberProblem problem = NumberProblem::None;
};

template <std::integral Value>
NumberParse<Value> parseInteger(std::string_view word);
template <std::floating_point Value>
NumberParse<Value> parseFloat(std::string_view word);

template <std::floating_point Value>
std::string floatText(Value value);

// "0xFF": the byte as "0x" and two upper-case hexadecimal digits.
std::string byteText(unsigned char byte);

}  // namespace corvane::secs::sml::detail
