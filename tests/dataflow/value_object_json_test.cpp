// The JSON form of value objects and the escaping rule.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <cstdio>
#include <limits>
#include <regex>

#include "engine/dataflow/value_object.h"

namespace corvane::dataflow {
namespace {

// Replaces the creation time with a fixed one so that the JSON can be compared as a whole. The
// concrete type is kept, which lets the cases go on calling their setters.
template <typename T>
std::shared_ptr<T> stamped(std::shared_ptr<T> value) {
  value->setTimeMillis(1700000000123);
  return value;
}

// The value is made by a function, so it is built while its test runs and not when the cases are
// registered. The name becomes the last part of the test's name.
struct JsonCase {
  const char* name;
  std::function<ValueObjectPtr()> make;
  const char* json;
};

class JsonForm : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonForm, WritesTheMembersInOrder) {
  std::string json = GetParam().make()->toJSON();
  // Compared as text, because a parsed comparison would ignore the order of the members.
  EXPECT_EQ(json, GetParam().json);
  // A second opinion from an independent parser, so that a mistake in the expected text itself
  // cannot pass as valid JSON.
  EXPECT_TRUE(nlohmann::json::accept(json)) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JsonForm,
    testing::Values(
        JsonCase{"long", [] { return stamped(std::make_shared<LongValueObject>(int64_t{-5})); },
                 R"({"value":-5,"timestamp":1700000000123,"valueType":74,"alwaysSend":false,)"
                 R"("quality":0,"locale":"en"})"},
        JsonCase{"boolean", [] { return stamped(LongValueObject::ofBoolean(true)); },
                 R"({"value":1,"timestamp":1700000000123,"valueType":90,"alwaysSend":false,)"
                 R"("quality":0,"locale":"en"})"},
        JsonCase{"double", [] { return stamped(std::make_shared<DoubleValueObject>(1234.5)); },
                 R"({"value":1234.5,"timestamp":1700000000123,"valueType":68,"alwaysSend":false,)"
                 R"("quality":0,"locale":"en"})"},
        JsonCase{"float", [] { return stamped(DoubleValueObject::ofFloat(0.1f)); },
                 R"({"value":0.1,"timestamp":1700000000123,"valueType":70,"alwaysSend":false,)"
                 R"("quality":0,"locale":"en"})"},
        JsonCase{"largeDouble", [] { return stamped(std::make_shared<DoubleValueObject>(1e7)); },
                 R"({"value":1.0E7,"timestamp":1700000000123,"valueType":68,"alwaysSend":false,)"
                 R"("quality":0,"locale":"en"})"},
        JsonCase{"notANumber",
                 [] { return stamped(std::make_shared<DoubleValueObject>(std::nan(""))); },
                 R"({"value":"NaN","timestamp":1700000000123,"valueType":68,"alwaysSend":false,)"
                 R"("quality":0,"locale":"en"})"},
        JsonCase{"string",
                 [] { return stamped(std::make_shared<StringValueObject>("say \"hi\"\n\x01")); },
                 R"({"value":"say \"hi\"\n\u0001","timestamp":1700000000123,"valueType":115,)"
                 R"("alwaysSend":false,"quality":0,"locale":"en"})"},
        JsonCase{"stringWithoutLocale",
                 [] { return stamped(std::make_shared<StringValueObject>("x", nullptr)); },
                 R"({"value":"x","timestamp":1700000000123,"valueType":115,"alwaysSend":false,)"
                 R"("quality":0})"},
        JsonCase{"binary",
                 [] {
                   // The two bytes 0x4D 0x61 regroup into the six-bit values 19, 22 and 4, which
                   // Base64 writes as T, W and E; one equals sign pads the group to four
                   // characters.
                   return stamped(std::make_shared<BinaryValueObject>(std::vector<uint8_t>{'M', 'a'}));
                 },
                 R"({"value":"TWE=","timestamp":1700000000123,"valueType":98,"alwaysSend":false,)"
                 R"("quality":0,"locale":"en"})"},
        JsonCase{"array",
                 [] {
                   // The element is written as a full object with its own timestamp, so it needs
                   // stamping as well as the array. Made by ofInt it has type 73, where a
                   // LongValueObject built directly has 74.
                   auto element = stamped(LongValueObject::ofInt(3));
                   return stamped(std::make_shared<ArrayValueObject>(ValueObjectList{element}));
                 },
                 R"({"value":[{"value":3,"timestamp":1700000000123,"valueType":73,)"
                 R"("alwaysSend":false,"quality":0,"locale":"en"}],"timestamp":1700000000123,)"
                 R"("valueType":97,"alwaysSend":false,"quality":0,"locale":"en"})"},
        JsonCase{"everyOptionalMember",
                 [] {
                   auto value = stamped(std::make_shared<StringValueObject>("v"));
                   // The colour is written as a signed 32-bit number with full alpha on top:
                   // 0xFFFF0000 is -65536.
                   value->setColor(Color{255, 0, 0});
                   value->setAlwaysSend(true);
                   value->setQuality(2002);
                   value->setProperty("JSON", "true");
                   value->setProperty("count", 3);
                   // Properties are written sorted by name and not in the order they are set:
                   // ratio comes last in the JSON, and JSON stands before count because capitals
                   // sort before small letters.
                   value->setProperty("ratio", 0.5);
                   // A boolean property is written as the text "true" in quotes, while numbers
                   // stay bare.
                   value->setProperty("flag", true);
                   // A nested map becomes a nested object, and its texts are escaped like any
                   // other: the tab comes out as \t.
                   value->setProperty("nested", PropertyMap{{"k", 1}, {"t", "a\tb"}});
                   return value;
                 },
                 R"({"value":"v","timestamp":1700000000123,"valueType":115,"color":-65536,)"
                 R"("alwaysSend":true,"quality":2002,"properties":{"JSON":"true","count":3,)"
                 R"("flag":"true","nested":{"k":1,"t":"a\tb"},"ratio":0.5},"locale":"en"})"}),
    [](const testing::TestParamInfo<JsonCase>& info) { return info.param.name; });

TEST(JsonForm, CanAddTheFormattedValueAndADateText) {
  auto value = stamped(std::make_shared<DoubleValueObject>(1234.5));
  std::string json = value->toJSON(true, true, "");
  std::smatch match;
  // The date text depends on the machine's time zone, so the pattern only captures it, and the
  // check below compares it with NTPDate's own text.
  ASSERT_TRUE(std::regex_match(
      json, match,
      std::regex(R"re(\{"value":1234\.5,"formattedValue":"1,234\.5","timestamp":"(.*)",)re"
                 R"re("valueType":68,"alwaysSend":false,"quality":0,"locale":"en"\})re")))
      << json;
  EXPECT_EQ(match[1], NTPDate::toString(value->getDate()));
  // With a pattern given, the date follows it: the time ends in 123 milliseconds, and the quoted
  // letters are copied as they stand, which gives ".123 ms" after the seconds.
  std::string patterned = value->toJSON(false, true, "ss.SSS 'ms'");
  EXPECT_NE(patterned.find(R"("timestamp":")" + NTPDate::format(value->getDate(), "ss") +
                           ".123 ms\""),
            std::string::npos)
      << patterned;
}

TEST(EscapeJSON, EscapesTheSevenCharactersInOrder) {
  EXPECT_EQ(ValueObject::escapeJSON("\\\"\b\f\n\r\t"), R"(\\\"\b\f\n\r\t)");
  // The input holds a backslash followed by the letter n, not a line break. Only the backslash is
  // doubled, so the two stay distinguishable after escaping.
  EXPECT_EQ(ValueObject::escapeJSON("a\\nb"), R"(a\\nb)");
  // Text beyond ASCII and the slash pass through unchanged.
  EXPECT_EQ(ValueObject::escapeJSON("\u00e9/"), "\u00e9/");
  // The length is given because the text starts with a null character, at which a plain C string
  // would end. Control characters without a short form are written as four hex digits.
  EXPECT_EQ(ValueObject::escapeJSON(std::string("\0\x1f", 2)), R"(\u0000\u001f)");
}

TEST(EngineDateText, IsLocalTimeWithThreeDigitMilliseconds) {
  Date date{std::chrono::milliseconds{1700000000042}};
  std::string text = NTPDate::toString(date);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.042)"))) << text;
  EXPECT_EQ(NTPDate::format(date, "yyyy-MM-dd HH:mm:ss.SSS"), text);
  // Inside quotes a doubled quote stands for one quote, and a single S writes the milliseconds
  // without padding: 42, where SSS writes 042.
  EXPECT_EQ(NTPDate::format(date, "'it''s' S"), "it's 42");
  // Pattern letters the formatter does not know are refused and not copied through.
  EXPECT_THROW(NTPDate::format(date, "yyyy-QQ"), std::invalid_argument);
}

// The fields of a second are kept between texts; each text must still be that of its own time.
TEST(EngineDateText, FollowsEveryChangeOfSecondDayAndYear) {
  // Works out the expected text through the C library alone, without the remembered fields that
  // are under test.
  const auto expected = [](std::int64_t millis) {
    // Integer division truncates towards zero, so times before 1970 are shifted first to round
    // down: -1 gives (-1 - 999) / 1000 = -1 second, and the remainder below becomes -1 + 1000 =
    // 999 milliseconds, never a negative number.
    const std::time_t seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // The C library counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis - static_cast<std::int64_t>(seconds) * 1000));
    return std::string(text);
  };
  // In order: the same second twice, the next second, the next day, back a year, before 1970.
  for (const std::int64_t millis : {1700000000042LL, 1700000000999LL, 1700000001000LL, 1700086401000LL,
                                    1668464001000LL, 1700000000042LL, -1LL, 0LL, 4102444800123LL}) {
    EXPECT_EQ(NTPDate::toString(Date{std::chrono::milliseconds{millis}}), expected(millis)) << millis;
  }
}

}  // namespace
}  // namespace corvane::dataflow
