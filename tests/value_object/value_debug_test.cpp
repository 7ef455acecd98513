/*
 * Pins down the exact text that debugForm writes for a record. Each table row holds a record and
 * its full expected text, and a single parameterized test compares the two, so a further kind or
 * edge case needs only another row.
 */
#include "src/value_object/value_debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane::front {
namespace {

struct DebugCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  ValueObject valueObject;
  const char* text;
};

class ValueDebugTest : public testing::TestWithParam<DebugCase> {};

TEST_P(ValueDebugTest, WritesTheDebugForm) { EXPECT_EQ(debugForm(GetParam().valueObject), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueDebugTest,
    testing::Values(
        DebugCase{"Long", ValueObject(std::int64_t{5}, 1000),
                  "ValueObject { value: Long(5), timestamp: 1000, quality: Good }"},
        DebugCase{
            "String", ValueObject(std::string("say \"hi\"\\\n\x01\x7f"), -1, kQualityBad),
            R"(ValueObject { value: String("say \"hi\"\\\n\u{1}\u{7f}"), timestamp: -1, quality: Bad })"},
        DebugCase{"StringWithNul", ValueObject(std::string("a\0b", 3)),
                  R"(ValueObject { value: String("a\0b"), timestamp: 0, quality: Good })"},
        DebugCase{"IntegralDouble", ValueObject(5.0),
                  "ValueObject { value: Double(5.0), timestamp: 0, quality: Good }"},
        DebugCase{"SmallDouble", ValueObject(1.5e-7),
                  "ValueObject { value: Double(1.5e-7), timestamp: 0, quality: Good }"},
        DebugCase{"NaN", ValueObject(std::nan("")),
                  "ValueObject { value: Double(NaN), timestamp: 0, quality: Good }"},
        DebugCase{"NegativeInfinity", ValueObject(-std::numeric_limits<double>::infinity()),
                  "ValueObject { value: Double(-inf), timestamp: 0, quality: Good }"},
        DebugCase{"Boolean", ValueObject(true),
                  "ValueObject { value: Boolean(true), timestamp: 0, quality: Good }"},
        DebugCase{"Binary", ValueObject(Value::Binary{1, 2, 255}),
                  "ValueObject { value: Binary([1, 2, 255]), timestamp: 0, quality: Good }"},
        DebugCase{"EmptyBinary", ValueObject(Value::Binary{}),
                  "ValueObject { value: Binary([]), timestamp: 0, quality: Good }"},
        DebugCase{
            "Array",
            ValueObject(
                Value::Array{ValueObject(std::int64_t{5}, 1000), ValueObject(std::string("x"), 2, 2200)}, 3),
            "ValueObject { value: Array([ValueObject { value: Long(5), timestamp: 1000, quality: Good }, "
            "ValueObject { value: String(\"x\"), timestamp: 2, quality: Bad }]), timestamp: 3, quality: Good "
            "}"}),
    [](const testing::TestParamInfo<DebugCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::front
