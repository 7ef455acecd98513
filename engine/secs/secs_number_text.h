// Number texts of the item layer: the value texts of floating-point items, their log form and
// the reading of numbers from item texts. Locale-independent ("." always); stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::secs::detail {

// At most three fraction digits, rounded half-even on the exact binary value, without trailing
// zeros or grouping: 1.5 -> "1.5", 2/3 -> "0.667", 7 -> "7".
std::string threeDecimalText(double value);

// The C conversion "%#.*G": `precision` significant digits, trailing zeros and the point kept,
// upper-case exponent of at least two digits: (1.5, 6) -> "1.50000", (1e-7, 3) -> "1.00E-07".
std::string precisionGText(double value, int precision);

// A decimal integer with an optional sign and nothing else, within [min, max].
[[nodiscard]] std::optional<std::int64_t> parseDecimalInteger(std::string_view text, std::int64_t min,
                                                std::int64_t max);
// An unsigned decimal integer with an optional "+" and nothing else.
[[nodiscard]] std::optional<std::uint64_t> parseDecimalUnsigned(std::string_view text);

// A decimal floating-point number, surrounding blanks allowed, optionally "NaN" or "Infinity"
// with a sign, optionally ending in one of f, F, d, D.
[[nodiscard]] std::optional<double> parseDecimalNumber(std::string_view text);

}  // namespace corvane::secs::detail
