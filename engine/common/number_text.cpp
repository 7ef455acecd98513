/*
 * Turns floating-point values into text from their shortest round-trip digits. shortestDecimal
 * lets std::to_chars choose the digits and splits them into sign, digits and exponent; the callers
 * then pick plain or exponent notation by magnitude. The Java-style functions and
 * shortestDoubleText use different limits and write the exponent form differently.
 */
#include "engine/common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace corvane::common {
namespace {

// Shortest round-trip digits and decimal exponent of a finite, non-zero value:
// value = 0.d1d2d3... x 10^exponent with `digits` = "d1d2d3...".
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Instantiated per type because the digits depend on it: 0.1f gives "1", while the same value
// widened to double would need many more digits.
template <typename Float>
Decimal shortestDecimal(Float value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  Decimal d;
  if (text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  const int exp10 = std::atoi(std::string(text.substr(e + 1)).c_str());
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // The exponent counts from before the first digit: 1234.5 is written as "1.2345e+03", which
  // gives digits "12345" and exponent 4.
  d.exponent = exp10 + 1;
  return d;
}

// Plain notation with at least one fraction digit.
std::string plainText(const Decimal& d) {
  std::string out = d.negative ? "-" : "";
  // Digits "5" with exponent -1 give "0.05", "12" with 4 gives "1200.0", and "12345" with 4 gives
  // "1234.5".
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.exponent), '0');
    out += d.digits;
  } else if (d.exponent >= n) {
    out += d.digits;
    out.append(static_cast<size_t>(d.exponent - n), '0');
    out += ".0";
  } else {
    out += d.digits.substr(0, static_cast<size_t>(d.exponent));
    out += '.';
    out += d.digits.substr(static_cast<size_t>(d.exponent));
  }
  return out;
}

template <typename Float>
std::string javaText(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Zero must not reach shortestDecimal, and since -0.0 equals 0, only signbit can tell the two
  // apart.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const Decimal d = shortestDecimal(value);
  const Float magnitude = std::fabs(value);
  if (magnitude >= Float(1e-3) && magnitude < Float(1e7)) return plainText(d);
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  out += '.';
  // A single digit still gets a fraction: 1e7 becomes "1.0E7", while 9999999 stays plain as
  // "9999999.0".
  out += d.digits.size() > 1 ? d.digits.substr(1) : "0";
  out += 'E';
  out += std::to_string(d.exponent - 1);
  return out;
}

}  // namespace

std::string javaDoubleText(double value) { return javaText(value); }

std::string javaFloatText(float value) { return javaText(value); }

std::string shortestDoubleText(double value) {
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const Decimal d = shortestDecimal(value);
  const double magnitude = std::fabs(value);
  // Here 1e7 is still plain, "10000000.0", and 1e16 becomes "1e16", with neither a fraction nor a
  // plus sign added.
  if (magnitude >= 1e-4 && magnitude < 1e16) return plainText(d);
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += 'e';
  out += std::to_string(d.exponent - 1);
  return out;
}

}  // namespace corvane::common
