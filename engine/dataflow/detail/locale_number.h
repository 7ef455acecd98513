// Number texts of a value object's locale, written and read by hand so that the process locale
// never matters. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dataflow/locale.h"
#include "engine/dataflow/value_object_interface.h"

namespace corvane::dataflow::detail {

// The engine's narrowing of a double to a 64-bit integer: toward zero, saturating, 0 for NaN.
int64_t truncateToLong(double value);

// True when the value survives the trip to a 64-bit integer and back unchanged.
bool isIntegral(double value);

// The locale's standard number form: grouping separators every three integer digits and at most
// three fraction digits (half-even on the exact binary value, trailing zeros dropped). NaN is
// "NaN" and the infinities "∞" and "-∞".
std::string formatGrouped(double value, const Locale& locale);

// Reads the whole text as the locale's number format without grouping: an optional "-", digits
// with at most one decimal separator, an optional "E" exponent with an optional "-"; or "∞".
// Integral results that fit are exact integers (except -0, a double). Nothing when the text is
// not such a number.
[[nodiscard]] std::optional<Number> parseNumber(std::string_view text, const Locale& locale);

// The numeric value of a string kind: the trimmed, upper-cased text read by parseNumber with the
// locale (the default locale when there is none). Throws numberError otherwise.
Number numericValueOfText(const std::string& text, const Locale* locale);

// "Invalid number \"{text}\" for locale {display name}", or "Invalid number \"{text}\" "
// without a locale.
NumberFormatError numberError(const std::string& text, const Locale* locale);

double toDouble(const Number& number);
int64_t toLong(const Number& number);

}  // namespace corvane::dataflow::detail
