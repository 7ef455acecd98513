// Number texts of the item layer: value texts of floats, their log form and number parsing,
// none of which may depend on the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "engine/secs/secs_number_text.h"

namespace corvane::secs::detail {
namespace {

// Checks the two float formatters and the number parsers by comparing exact strings and values, so
// a changed digit count, exponent form or accepted syntax fails. The formatters are driven by
// tables of input and expected text, while the parsers return an optional that is empty for
// refused text. The last test repeats a few calls under another process locale and then restores
// the first one.
TEST(ThreeDecimalText, RoundsHalfEvenAndDropsTrailingZeros) {
  // The ties are exact in binary: 0.0625 is 62.5 thousandths and goes to the even 62, while 0.1875
  // is 187.5 and goes to 188.
  const std::vector<std::pair<double, std::string>> rows = {
      {1.5, "1.5"},      {2.0 / 3.0, "0.667"}, {7.0, "7"},         {0.0625, "0.062"},
      {0.1875, "0.188"}, {-2.5, "-2.5"},       {1e7, "10000000"},  {1e-4, "0"},
      {123456.7891, "123456.789"}, {std::nan(""), "NaN"}, {-HUGE_VAL, "-Infinity"},
  };
  for (const auto& [value, text] : rows) {
    EXPECT_EQ(threeDecimalText(value), text) << value;
  }
}

TEST(PrecisionGText, MatchesTheAlternateGConversion) {
  // Trailing zeros stay, unlike in the three-decimal form. 999999.5 rounds to 1000000 at six
  // digits, which needs exponent 6, so it switches to exponent form.
  const std::vector<std::tuple<double, int, std::string>> rows = {
      {1.5, 6, "1.50000"},       {0.0, 6, "0.00000"},     {123456789.0, 6, "1.23457E+08"},
      {1e-7, 3, "1.00E-07"},     {99999.95, 6, "99999.9"}, {999999.5, 6, "1.00000E+06"},
      {0.0001, 6, "0.000100000"}, {5.0, 1, "5."},          {-21.5, 4, "-21.50"},
  };
  for (const auto& [value, precision, text] : rows) {
    EXPECT_EQ(precisionGText(value, precision), text) << value << " " << precision;
  }
}

TEST(NumberParsing, FollowsTheIntegerAndDecimalRules) {
  EXPECT_EQ(parseDecimalInteger("+12", -100, 100), 12);
  EXPECT_EQ(parseDecimalInteger("-100", -100, 100), -100);
  EXPECT_FALSE(parseDecimalInteger("101", -100, 100));
  EXPECT_FALSE(parseDecimalInteger(" 1", -100, 100));
  EXPECT_FALSE(parseDecimalInteger("1.0", -100, 100));
  EXPECT_FALSE(parseDecimalInteger("+-1", -100, 100));
  EXPECT_FALSE(parseDecimalInteger("", -100, 100));
  // This is 2^64 - 1; one more must be refused rather than wrap to 0.
  EXPECT_EQ(parseDecimalUnsigned("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(parseDecimalUnsigned("18446744073709551616"));

  EXPECT_EQ(parseDecimalNumber(" 2.5e1 "), 25.0);
  EXPECT_EQ(parseDecimalNumber("-.5"), -0.5);
  EXPECT_EQ(parseDecimalNumber("3f"), 3.0);
  // Overflow gives infinity and underflow gives zero, not an empty result; the comparison below
  // cannot tell -0.0 from 0.0.
  EXPECT_EQ(parseDecimalNumber("1e400"), HUGE_VAL);
  EXPECT_EQ(parseDecimalNumber("-1e-400"), 0.0);
  EXPECT_TRUE(std::isnan(*parseDecimalNumber("NaN")));
  EXPECT_EQ(parseDecimalNumber("-Infinity"), -HUGE_VAL);
  EXPECT_FALSE(parseDecimalNumber("inf"));
  EXPECT_FALSE(parseDecimalNumber("1,5"));
  EXPECT_FALSE(parseDecimalNumber("abc"));
  EXPECT_FALSE(parseDecimalNumber(""));
}

TEST(NumberTexts, IgnoreTheProcessLocale) {
  // A locale with a decimal comma, when the system has one; the texts must not change.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no de_DE.UTF-8 locale installed";
  }
  EXPECT_EQ(threeDecimalText(1.5), "1.5");
  EXPECT_EQ(precisionGText(1.5, 3), "1.50");
  EXPECT_EQ(parseDecimalNumber("1.5"), 1.5);
  // The locale belongs to the whole process; the checks above are EXPECTs, so a failed one still
  // reaches this line.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace corvane::secs::detail
