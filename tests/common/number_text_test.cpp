/*
 * Checks how floating-point numbers are turned into text, comparing exact strings for two
 * notations: one in the style of Java and one with a lower-case exponent. Both use the shortest
 * digits that identify the value, and neither may depend on the locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "engine/common/number_text.h"

namespace corvane::common {
namespace {

TEST(JavaDoubleText, WritesTheShortestRoundTripInTheEnginesForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},         {-1.0, "-1.0"},      {0.5, "0.5"},          {1000.0, "1000.0"},
      {0.001, "0.001"},     {1e-4, "1.0E-4"},    {1e7, "1.0E7"},        {9999999.0, "9999999.0"},
      {1.234e-5, "1.234E-5"}, {0.1, "0.1"},      {123.456, "123.456"},  {0.0, "0.0"},
      {-0.0, "-0.0"},       {1.7976931348623157e308, "1.7976931348623157E308"},
      {std::nan(""), "NaN"}, {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(javaDoubleText(c.value), c.text);
}

// Widening 0.1f to double first would expose digits such as 0.10000000149011612.
TEST(JavaFloatText, UsesTheShortestSinglePrecisionDigits) {
  EXPECT_EQ(javaFloatText(0.1f), "0.1");
  EXPECT_EQ(javaFloatText(1.5e10f), "1.5E10");
  EXPECT_EQ(javaFloatText(3.0f), "3.0");
}

// Here plain notation reaches from 1e-4 to just below 1e16, and 1e-5 gets no added fraction.
TEST(ShortestDoubleText, KeepsAFractionDigitAndSwitchesToExponentsAtTheEdges) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{5.0, "5.0"},       {0.25, "0.25"},   {1e-4, "0.0001"},  {1e-5, "1e-5"},
               {1.5e-7, "1.5e-7"}, {1e15, "1000000000000000.0"}, {1e16, "1e16"}, {-2.5, "-2.5"}};
  for (const auto& c : cases) EXPECT_EQ(shortestDoubleText(c.value), c.text);
}

TEST(NumberText, NeverFollowsTheProcessLocale) {
  // A locale with a decimal comma, where one is installed; the texts must not change.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(javaDoubleText(1.5), "1.5");
  EXPECT_EQ(shortestDoubleText(1.5), "1.5");
  // The locale belongs to the whole process, so it is put back.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace corvane::common
