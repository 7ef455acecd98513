/*
 * Formats doubles as grouped locale text, reads locale text back into a Number, and narrows
 * doubles to 64-bit integers. numericValueOfText trims and upper-cases its input before
 * parseNumber scans it into plain digits and a power of ten. From those, exactInteger yields an
 * integer where the value is whole and fits; other values go through from_chars as a double.
 * formatGrouped writes grouping separators but parseNumber does not accept them, so formatted text
 * does not always read back.
 */
#include "engine/dataflow/detail/locale_number.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/dataflow/detail/names.h"

namespace corvane::dataflow::detail {
namespace {

constexpr std::string_view kInfinity = "\u221E";
constexpr std::string_view kNegativeInfinity = "-\u221E";

// Bytes outside a-z pass through, so the UTF-8 infinity sign survives while a lower-case exponent
// mark becomes the "E" that parseNumber expects.
std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The exact integer that digits * 10^exponent stands for, when it is one and fits.
std::optional<int64_t> exactInteger(std::string_view digits, int64_t exponent, bool negative) {
  // Trailing zeros only scale the value; dropping them keeps integral values integral.
  while (!digits.empty() && digits.back() == '0') {
    digits.remove_suffix(1);
    ++exponent;
  }
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  // Only zeros were given, so the value is 0 whatever the exponent. parseNumber keeps negative
  // zero away from here, as an integer cannot hold its sign.
  if (digits.empty()) return 0;
  // A negative exponent left here means a real fraction: "2.50" arrives as 250 and -2 and becomes
  // 25 and -1. The largest 64-bit values have 19 digits, so longer ones cannot fit; this also
  // bounds the zero loop below.
  if (exponent < 0 || static_cast<int64_t>(digits.size()) + exponent > 19) return std::nullopt;
  // Accumulate toward the negative side, which holds one more value than the positive.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  auto push = [&](int digit) {
    // Tests before multiplying, since signed overflow is undefined. With value at
    // -922337203685477580, digit 8 passes and gives exactly the minimum, while digit 9 raises the
    // limit to -922337203685477579 and is refused.
    if (value < (kMin + digit) / 10) return false;
    value = value * 10 - digit;
    return true;
  };
  for (char c : digits) {
    if (!push(c - '0')) return std::nullopt;
  }
  for (int64_t i = 0; i < exponent; ++i) {
    if (!push(0)) return std::nullopt;
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so 9223372036854775808 without a sign becomes a
  // double instead.
  if (value == kMin) return std::nullopt;
  return -value;
}

}  // namespace

int64_t truncateToLong(double value) {
  if (std::isnan(value)) return 0;
  // The limits are 2^63 and its negative, which a double holds exactly, unlike the largest
  // int64_t. Values past them must be caught first because casting an out-of-range double is
  // undefined.
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

bool isIntegral(double value) { return static_cast<double>(truncateToLong(value)) == value; }

std::string formatGrouped(double value, const Locale& locale) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return std::string(value < 0 ? kNegativeInfinity : kInfinity);
  // Fixed notation rounds the exact binary value half-even, as the number format does.
  char buffer[400];
  // 400 characters are enough: the largest double has 309 integer digits, and sign, point and
  // three decimals add five more.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

  std::string out;
  if (negative) out += '-';
  for (size_t i = 0; i < integer.size(); ++i) {
    // A separator goes in wherever the count of digits still to come is a multiple of three:
    // 1234567 gets one before the 2 and one before the 5.
    if (i > 0 && (integer.size() - i) % 3 == 0) out += locale.groupingSeparator;
    out += integer[i];
  }
  if (!fraction.empty()) {
    out += locale.decimalSeparator;
    out += fraction;
  }
  return out;
}

std::optional<Number> parseNumber(std::string_view text, const Locale& locale) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text == kInfinity) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  std::string digits;
  int64_t exponent = 0;
  size_t i = 0;
  bool sawDigit = false;
  bool sawPoint = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (isDigit(c)) {
      digits += c;
      sawDigit = true;
      // The separator is left out of the digits and accounted for here, so "12.5" becomes 125 with
      // exponent -1.
      if (sawPoint) --exponent;
    } else if (c == locale.decimalSeparator && !sawPoint) {
      sawPoint = true;
    } else {
      break;
    }
  }
  if (!sawDigit) return std::nullopt;
  if (i < text.size() && text[i] == 'E') {
    size_t j = i + 1;
    bool negativeExponent = j < text.size() && text[j] == '-';
    if (negativeExponent) ++j;
    if (j == text.size() || !isDigit(text[j])) return std::nullopt;
    int64_t written = 0;
    for (; j < text.size() && isDigit(text[j]); ++j) {
      // Far beyond any double's range; clamping keeps the arithmetic defined.
      written = std::min<int64_t>(written * 10 + (text[j] - '0'), 1'000'000);
    }
    exponent += negativeExponent ? -written : written;
    i = j;
  }
  // Leftover characters reject the whole text, so "12abc" or a second decimal separator is no
  // number.
  if (i != text.size()) return std::nullopt;

  bool zero = digits.find_first_not_of('0') == std::string::npos;
  // Negative zero skips the integer path and stays a double, which can keep its sign.
  if (!(negative && zero)) {
    if (auto exact = exactInteger(digits, exponent, negative)) return *exact;
  }
  // Rebuilds the number without a decimal separator, as from_chars accepts only a point and a
  // locale may use a comma.
  std::string canonical = negative ? "-" : "";
  canonical += digits;
  canonical += 'e';
  canonical += std::to_string(exponent);
  double value = 0;
  auto result = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on range errors: overflow is infinite, underflow zero.
    bool overflow = exponent > 0;
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

Number numericValueOfText(const std::string& text, const Locale* locale) {
  const Locale& format = locale != nullptr ? *locale : *Locale::getDefault();
  if (auto number = parseNumber(upperAscii(trim(text)), format)) return *number;
  // The error quotes the text as given, before trimming, and names a locale only if the caller
  // passed one, not the default used for reading.
  throw numberError(text, locale);
}

NumberFormatError numberError(const std::string& text, const Locale* locale) {
  std::string message = "Invalid number \"";
  message += text;
  message += "\" ";
  if (locale != nullptr) {
    message += "for locale ";
    message += locale->displayName;
  }
  return NumberFormatError(message);
}

double toDouble(const Number& number) {
  if (const int64_t* integer = std::get_if<int64_t>(&number)) return static_cast<double>(*integer);
  return std::get<double>(number);
}

int64_t toLong(const Number& number) {
  if (const int64_t* integer = std::get_if<int64_t>(&number)) return *integer;
  return truncateToLong(std::get<double>(number));
}

}  // namespace corvane::dataflow::detail
