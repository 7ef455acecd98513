/*
 * Checks the JSON written for records, in two ways. A table and the array test compare toJson and
 * toJsonArray with exact texts, which fixes the layout. The remaining tests parse the output with
 * nlohmann::json and compare the value read back, which shows that escaping and number formatting
 * lose nothing.
 */
#include "src/value_object/value_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace corvane::front {
namespace {

struct JsonCase {
  const char* name;
  ValueObject valueObject;
  // Compared byte for byte, so the key order value, timestamp, quality and the absence of spaces
  // count too.
  const char* json;
};

class ValueJsonTest : public testing::TestWithParam<JsonCase> {};

TEST_P(ValueJsonTest, WritesTheCompactForm) { EXPECT_EQ(toJson(GetParam().valueObject), GetParam().json); }

// Serves both as a nested value and as a bare list, which holds both forms to the same element
// text.
const Value::Array kOneLong{ValueObject(std::int64_t{5}, 1000)};

INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueJsonTest,
    testing::Values(
        JsonCase{"Long", ValueObject(std::int64_t{-9223372036854775807 - 1}, -5),
                 R"({"value":{"Long":-9223372036854775808},"timestamp":-5,"quality":"Good"})"},
        JsonCase{"String", ValueObject(std::string("gr\xc3\xbc\xc3\x9f"), 1),
                 "{\"value\":{\"String\":\"gr\xc3\xbc\xc3\x9f\"},\"timestamp\":1,\"quality\":\"Good\"}"},
        JsonCase{"EscapedString", ValueObject(std::string("a\"b\\c\n\t\x01"), 0),
                 R"({"value":{"String":"a\"b\\c\n\t\u0001"},"timestamp":0,"quality":"Good"})"},
        JsonCase{"IntegralDouble", ValueObject(5.0, 0),
                 R"({"value":{"Double":5.0},"timestamp":0,"quality":"Good"})"},
        JsonCase{"ShortestDouble", ValueObject(0.1, 0),
                 R"({"value":{"Double":0.1},"timestamp":0,"quality":"Good"})"},
        JsonCase{"HugeDouble", ValueObject(1e16, 0),
                 R"({"value":{"Double":1e16},"timestamp":0,"quality":"Good"})"},
        JsonCase{"NaN", ValueObject(std::nan(""), 0),
                 R"({"value":{"Double":null},"timestamp":0,"quality":"Good"})"},
        JsonCase{"Infinity", ValueObject(-std::numeric_limits<double>::infinity(), 0),
                 R"({"value":{"Double":null},"timestamp":0,"quality":"Good"})"},
        JsonCase{"Boolean", ValueObject(false, 0),
                 R"({"value":{"Boolean":false},"timestamp":0,"quality":"Good"})"},
        JsonCase{"Binary", ValueObject(Value::Binary{0, 127, 255}, 0),
                 R"({"value":{"Binary":[0,127,255]},"timestamp":0,"quality":"Good"})"},
        JsonCase{"EmptyBinary", ValueObject(Value::Binary{}, 0),
                 R"({"value":{"Binary":[]},"timestamp":0,"quality":"Good"})"},
        JsonCase{
            "NestedArray", ValueObject(kOneLong, 2, kQualityBad),
            R"({"value":{"Array":[{"value":{"Long":5},"timestamp":1000,"quality":"Good"}]},"timestamp":2,"quality":"Bad"})"},
        // Whatever number the application stored, only 0 is good.
        JsonCase{"OtherQuality", ValueObject(true, 0, 7),
                 R"({"value":{"Boolean":true},"timestamp":0,"quality":"Bad"})"}),
    [](const testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

TEST(ValueJsonArrayTest, WritesTheElementsInOrder) {
  EXPECT_EQ(toJsonArray(kOneLong), R"([{"value":{"Long":5},"timestamp":1000,"quality":"Good"}])");
  const Value::Array two{ValueObject(std::string("x"), 1), ValueObject(true, 2, kQualityBad)};
  EXPECT_EQ(toJsonArray(two), R"([{"value":{"String":"x"},"timestamp":1,"quality":"Good"},)"
                              R"({"value":{"Boolean":true},"timestamp":2,"quality":"Bad"}])");
  // An empty list still has to give a valid JSON array, not an empty text.
  EXPECT_EQ(toJsonArray({}), "[]");
}

// Every control character must come out escaped, or a JSON reader rejects the whole text.
TEST(ValueJsonTest, EveryControlCharacterReadsBack) {
  std::string text;
  // Starts at 0, so the text includes a NUL. Appending one character at a time keeps it, where a C
  // string would end there.
  for (int c = 0; c < 0x20; ++c) text += static_cast<char>(c);
  // Adds characters at the edges of the escaping rules: DEL, the quote and backslash that need an
  // escape, the slash that does not, and a three-byte UTF-8 character.
  text += "\x7f\"\\/ \xe2\x82\xac";
  // Parsing throws on malformed JSON, which fails the test; the spelling of an escape does not
  // matter here as long as it reads back.
  const auto parsed = nlohmann::json::parse(toJson(ValueObject(text)));
  EXPECT_EQ(parsed["value"]["String"].get<std::string>(), text);
}

TEST(ValueJsonTest, DoublesReadBackExactly) {
  // These include the smallest and largest positive doubles and sums that need many digits: 0.1 +
  // 0.2 is 0.30000000000000004, and cutting it to 15 digits would read back as 0.3, a different
  // double.
  for (const double number : {0.1 + 0.2, -1.0 / 3.0, 5e-324, 1.7976931348623157e308, 123456789.125, -0.0}) {
    const auto parsed = nlohmann::json::parse(toJson(ValueObject(number)));
    EXPECT_EQ(parsed["value"]["Double"].get<double>(), number) << toJson(ValueObject(number));
  }
}

}  // namespace
}  // namespace corvane::front
