// The JSON form of SECS data: the writers byte for byte, their output staying JSON whatever
// the texts hold, the readers' shapes and failures, and round trips of every item kind.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_data_structure.h"
#include "engine/secs/secs_format.h"
#include "tests/secs/item_test_support.h"

namespace corvane::secs {
namespace {

using nlohmann::json;
using testing::Bytes;

// Shorthand for the U4 items that serve as plain list elements throughout these tests.
SecsFormatPtr u4(std::uint32_t value) { return std::make_shared<SecsFormat54>(value); }

// Blanks and key order are part of the expected text. Items of one type share a single "type" on
// the list and appear as bare strings. Differing types make each element an object with its own
// type. Elements made by SecsDataStructure::fromItem() become objects without a type, even when
// all are alike. A binary item of one byte is written as the string "7", and one of several bytes
// as an array of numbers.
TEST(JsonWriters, ItemsAndListsByteForByte) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {JSONEncodeDecode::secsFormatToJSON(SecsFormat10(Bytes{1, 255})), R"( { "value": [ 1,255 ] , "type":10 })"},
      {JSONEncodeDecode::secsFormatToJSON(SecsFormat10(Bytes{7})), R"( { "value":"7", "type":10 })"},
      {JSONEncodeDecode::secsFormatToJSON(SecsFormat34(12)), R"( { "value":"12", "type":34 })"},
      {JSONEncodeDecode::secsFormatToJSON(*SecsDataStructure::fromItem("CEID", std::make_shared<SecsFormat51>(5))),
       R"( { "value":"5" })"},
      {JSONEncodeDecode::secsFormat00ToJSON(SecsFormat00()), R"({ "values": []  })"},
      {JSONEncodeDecode::secsFormat00ToJSON(SecsFormat00(std::vector<SecsFormatPtr>{u4(1), u4(2), u4(3)})),
       R"( { "values": [ "1","2","3" ] , "type":54 })"},
      {JSONEncodeDecode::secsFormat00ToJSON(SecsFormat00(std::vector<SecsFormatPtr>{
           std::make_shared<SecsFormat34>(7), std::make_shared<SecsFormat20>("ab")})),
       R"( { "values": [  { "value":"7", "type":34 }, { "value":"ab", "type":20 } ]  })"},
      {JSONEncodeDecode::secsFormat00ToJSON(SecsFormat00(std::vector<SecsFormatPtr>{
           SecsDataStructure::fromItem("SVID", u4(1)), SecsDataStructure::fromItem("SVID", u4(2))})),
       R"( { "values": [  { "value":"1" }, { "value":"2" } ]  })"},
      {JSONEncodeDecode::secsFormat00ToJSON(SecsFormat00(std::vector<SecsFormatPtr>{
           u4(1), std::make_shared<SecsFormat00>()})),
       R"( { "values": [  { "value":"1", "type":54 },{ "values": []  } ]  })"},
      {JSONEncodeDecode::secsFormatToJSON(SecsFormat54(std::vector<std::uint32_t>{1, 2, 3})),
       R"( { "value":"1 2 3", "type":54 })"},
  };
  for (const auto& [written, expected] : rows) {
    EXPECT_EQ(written, expected);
  }
  // The type is the class number as text. For a data structure there is none, which is why the
  // rows with "CEID" and "SVID" show no "type".
  EXPECT_EQ(JSONEncodeDecode::secsFormatType(SecsFormat00()), "0");
  EXPECT_EQ(JSONEncodeDecode::secsFormatType(SecsFormat31()), "31");
  EXPECT_EQ(JSONEncodeDecode::secsFormatType(*SecsDataStructure::fromItem("CEID", u4(1))), std::nullopt);
}

// A variable without an item is written as an empty string but keeps its type, which comes from
// the JsonVariable and not from the item. A list is placed as a nested object, not as a quoted
// string. Without a timestamp the key is left out altogether, and in an event only the event
// carries one, not its reports.
TEST(JsonWriters, ReportsEventsTracesAndAlarmsByteForByte) {
  const JsonVariable temperature{"Temp", std::make_shared<SecsFormat40>(21.5), 40};
  const JsonVariable unset{"Count", nullptr, 54};
  const JsonVariable nested{"Ids", std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{u4(4)}), 0};
  EXPECT_EQ(JSONEncodeDecode::valuesToJSON({temperature, unset, nested}),
            R"({"Temp":"21.5", "type":40 },{"Count":"", "type":54 },{"Ids": { "values": [ "4" ] , "type":54 }, "type":0 })");

  const JsonReport report{"R1", "100", {temperature}};
  EXPECT_EQ(JSONEncodeDecode::reportToJSON(report, "2024-01-02 03:04:05.006"),
            R"( { "R1": [ {"Temp":"21.5", "type":40 } ], "rptid":100, "timestamp":"2024-01-02 03:04:05.006"})");
  EXPECT_EQ(JSONEncodeDecode::reportToJSON(report, std::nullopt),
            R"( { "R1": [ {"Temp":"21.5", "type":40 } ], "rptid":100})");

  const JsonEvent event{"Started", "7", {report, JsonReport{"R2", "101", {}}}};
  EXPECT_EQ(JSONEncodeDecode::eventMessageToJSON(event, "t"),
            R"( { "Started": [  { "R1": [ {"Temp":"21.5", "type":40 } ], "rptid":100}, { "R2": [  ], "rptid":101} ], "ceid":7, "timestamp":"t"})");
  EXPECT_EQ(JSONEncodeDecode::traceToJSON(JsonTrace{"T", "3", {unset}}, std::nullopt),
            R"( { "T": [ {"Count":"", "type":54 } ], "trid":3})");

  // The top bit of the alarm code decides the action and is removed from "alcd": 0x85 gives 5 with
  // "set", and 0x05 gives 5 with "clear".
  EXPECT_EQ(JSONEncodeDecode::alarmToJSON(JsonAlarm{"9", "Door open", 0x85}, "t"),
            R"( { "alid":9, "altx":"Door open", "alcd":5, "action":"set", "timestamp":"t" })");
  EXPECT_EQ(JSONEncodeDecode::alarmToJSON(JsonAlarm{"9", "Door open", 0x05}, std::nullopt),
            R"( { "alid":9, "altx":"Door open", "alcd":5, "action":"clear" })");
}

// Each text is used in every place a caller can fill, including names that become keys and ids.
// The ids matter most, because numeric ones are written without quotes: "ABC" placed there
// unchanged would not be JSON. The length 8 given with the text around the zero byte keeps the
// string from ending at that byte.
TEST(JsonWriters, OutputIsJsonWhateverTheTextsHold) {
  const std::vector<std::string> nasty = {
      "quote\"d", "back\\slash", std::string("nul\0byte", 8), "line\nfeed\ttab\x01\x1f", "\xC3\xA9\xE6\x97\xA5",
      "bad \xFF\xFE utf8", "}{\"", "ABC"};
  for (const std::string& text : nasty) {
    const JsonVariable variable{text, std::make_shared<SecsFormat20>(text), 20};
    const std::vector<std::string> written = {
        JSONEncodeDecode::secsFormatToJSON(SecsFormat20(text)),
        JSONEncodeDecode::secsFormat00ToJSON(SecsFormat00(std::make_shared<SecsFormat20>(text))),
        JSONEncodeDecode::reportToJSON(JsonReport{text, text, {variable}}, text),
        JSONEncodeDecode::eventMessageToJSON(JsonEvent{text, text, {JsonReport{text, "1", {variable}}}}, text),
        JSONEncodeDecode::traceToJSON(JsonTrace{text, text, {variable}}, text),
        JSONEncodeDecode::alarmToJSON(JsonAlarm{text, text, 0x81}, text),
    };
    for (const std::string& output : written) {
      EXPECT_TRUE(json::accept(output)) << output;
    }
    // Valid UTF-8 comes back unchanged.
    if (text.find('\xFF') == std::string::npos) {
      EXPECT_EQ(json::parse(written[0])["value"], text);
      EXPECT_TRUE(json::parse(written[2]).contains(text));
    }
  }
}

// Without a "type" the elements of a list become text, and with one they all take that type,
// whether they are written as numbers or as strings.
TEST(JsonReaders, ReadListsAndItemsOfTheirTypes) {
  EXPECT_TRUE(JSONEncodeDecode::decodeSecsFormat00(R"({ "values": [], "type": 54 })")->zeroLength());
  const auto text = JSONEncodeDecode::decodeSecsFormat00(R"({ "values": ["a","b"] })");
  ASSERT_EQ(text->size(), 2u);
  EXPECT_TRUE(text->elementAt(1)->equals(SecsFormat20("b")));
  const auto numbers = JSONEncodeDecode::decodeSecsFormat00(R"({ "values": [1, 2], "type":52 })");
  ASSERT_EQ(numbers->size(), 2u);
  EXPECT_NE(dynamic_cast<const SecsFormat52*>(numbers->elementAt(1).get()), nullptr);
  EXPECT_EQ(numbers->elementAt(1)->getIntValue(), 2);
  // The list mixes an object with a bare number and has no type of its own. Its first element is
  // then read as text in spite of its own type 51.
  const auto mixed = JSONEncodeDecode::decodeSecsFormat00(R"({ "values": [ {"value":"1","type":51}, 2 ] })");
  EXPECT_EQ(mixed->elementAt(0)->formatCode(), FormatCode::Ascii);

  const auto item = [](const char* text) { return JSONEncodeDecode::decodeSecsFormat(json::parse(text)); };
  EXPECT_TRUE(item(R"({ "value":"12" })")->equals(SecsFormat20("12")));
  // Boolean texts are words or numbers: "yes" and any nonzero number such as "2" are true, while "
  // No" is false despite the blank and the capital. Other words are refused, with the word quoted
  // in the error.
  EXPECT_TRUE(item(R"({ "value":"yes", "type":11 })")->getBoolValue());
  EXPECT_TRUE(item(R"({ "value":"2", "type":11 })")->getBoolValue());
  EXPECT_FALSE(item(R"({ "value":" No", "type":11 })")->getBoolValue());
  try {
    item(R"({ "value":"maybe", "type":11 })");
    FAIL();
  } catch (const JsonUpdateFailedException& failure) {
    EXPECT_STREQ(failure.what(), "Invalid Boolean \"maybe\"");
  }
  // Fractions are cut towards zero, not rounded: 3.9 becomes 3 and -3.9 becomes -3.
  EXPECT_EQ(item(R"({ "value":"3.9", "type":34 })")->getIntValue(), 3);
  EXPECT_EQ(item(R"({ "value":"-3.9", "type":31 })")->getIntValue(), -3);
  EXPECT_FLOAT_EQ(item(R"({ "value":"0.1", "type":44 })")->getFloatValue(), 0.1f);
  // Type 21 falls back to text here, whereas the reader of wire data refuses that code.
  EXPECT_EQ(item(R"({ "value":"x", "type":21 })")->formatCode(), FormatCode::Ascii);
  // Binary text is a list separated by commas in which hexadecimal and decimal numbers may be
  // mixed, so this gives the bytes 0x10 and 0x02.
  EXPECT_EQ(item(R"({ "value":"0x10,2", "type":10 })")->getFormattedBytes(), testing::bytes({0x21, 0x02, 0x10, 0x02}));
  // For type 0 the value is a string that itself holds the JSON of a list, so it is parsed a
  // second time.
  const SecsFormatPtr nested = item(R"({ "value":"{ \"values\": [\"1\"], \"type\":51 }", "type":0 })");
  EXPECT_EQ(nested->formatCode(), FormatCode::List);
  EXPECT_EQ(nested->getLength(), 1u);
}

// The range is that of the item type, not of a common integer: 128 is too large for I1 (31), and
// -1 is too small for U4 (54). Text that is not wholly a number, such as "2 x", is refused instead
// of being read up to the blank.
TEST(JsonReaders, CheckTheRangeOfIntegerItemsAndKeepLargeIntegersExact) {
  const auto item = [](const std::string& value, int type) {
    return JSONEncodeDecode::decodeSecsFormat(json{{"value", value}, {"type", type}});
  };
  for (const auto& [value, type] : std::vector<std::pair<std::string, int>>{
           {"256", 51}, {"-1", 54}, {"128", 31}, {"1e20", 30}, {"70000", 32}, {"NaN", 34}, {"x", 54}, {"2 x", 54}}) {
    EXPECT_THROW(item(value, type), JsonUpdateFailedException) << value << " as " << type;
  }
  // This value is 2^53 + 1, which a double can't hold; going through one would give ...992. Large
  // integers therefore have to be parsed as integers.
  EXPECT_EQ(item("9007199254740993", 30)->getStringValue(), "9007199254740993");
  EXPECT_EQ(item("18446744073709551615", 50)->getStringValue(), "18446744073709551615");
  EXPECT_EQ(item("-9223372036854775808", 30)->getLongValue(), std::numeric_limits<std::int64_t>::min());
  // The fraction is dropped before the range is checked, so 255.9 still fits U1. In the same way
  // "-0" is fine for an unsigned type.
  EXPECT_EQ(item("255.9", 51)->getIntValue(), 255);
  EXPECT_EQ(item("-0", 54)->getIntValue(), 0);
  // Elements of a binary array have to be JSON numbers from 0 to 255; a quoted "1" is refused,
  // although a single binary value is itself written as a string.
  for (const char* bytes : {R"({ "value": [ 1,256 ], "type":10 })", R"({ "value": [ -1 ], "type":10 })",
                            R"({ "value": [ "1" ], "type":10 })"}) {
    EXPECT_THROW(JSONEncodeDecode::decodeSecsFormat(json::parse(bytes)), JsonUpdateFailedException) << bytes;
  }
}

// decodeMessage() lets the JSON library's own exceptions through when the shape is wrong, and
// throws JsonUpdateFailedException when a value doesn't suit its type. A caller has to handle
// both. decodeDVVALs() and decodeSecsFormat00() report even unparsable text as
// JsonUpdateFailedException.
TEST(JsonReaders, MessagesAndTriggerData) {
  const auto parameters = JSONEncodeDecode::decodeMessage(
      R"({ "CEID": { "value":"5", "type":54 }, "IDS": { "values": [ "1","2" ], "type":51 } })");
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_TRUE(parameters.at("CEID")->equals(SecsFormat54(5)));
  EXPECT_EQ(parameters.at("IDS")->getLength(), 2u);
  EXPECT_THROW(JSONEncodeDecode::decodeMessage("[1]"), json::exception);
  EXPECT_THROW(JSONEncodeDecode::decodeMessage(R"({ "A": { "type":54 } })"), json::exception);
  EXPECT_THROW(JSONEncodeDecode::decodeMessage(R"({ "A": { "value":5 } })"), json::exception);
  EXPECT_THROW(JSONEncodeDecode::decodeMessage(R"({ "A": { "value":"x", "type":54 } })"), JsonUpdateFailedException);

  // Both the id and the value may be a number or a string. Each ends up as text, so the number
  // 1001 gives the key "1001".
  const auto values = JSONEncodeDecode::decodeDVVALs(
      R"({ "values": [ { "dvid":1001, "dvval":"on" }, { "dvid":"Temp", "dvval":21.5 } ] })");
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"1001", "on"}, {"Temp", "21.5"}}));
  for (const char* bad : {"{", R"({ "value": [] })", R"({ "values": [ { "dvid":1 } ] })", R"({ "values": 3 })"}) {
    EXPECT_THROW(JSONEncodeDecode::decodeDVVALs(bad), JsonUpdateFailedException) << bad;
  }
  for (const char* bad : {"{", "[]", R"({ "values": 1 })", R"({ "values": [ {"value":"1","type":"x"} ] })"}) {
    EXPECT_THROW(JSONEncodeDecode::decodeSecsFormat00(bad), JsonUpdateFailedException) << bad;
  }
}

// With 100000 open levels, a reader that called itself once per level could exhaust the stack and
// end the process, which no EXPECT_THROW can catch. The refusal has to arrive as an ordinary
// exception, both for nested objects and for bare arrays.
TEST(JsonReaders, RefuseDeepNestingWithoutRecursingOnIt) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) {
    deep += R"({"values":[)";
  }
  EXPECT_THROW(JSONEncodeDecode::decodeSecsFormat00(deep), JsonUpdateFailedException);
  std::string arrays = R"({"values":[)" + std::string(100000, '[');
  EXPECT_THROW(JSONEncodeDecode::decodeSecsFormat00(arrays), JsonUpdateFailedException);
  EXPECT_THROW(JSONEncodeDecode::decodeDVVALs(arrays), JsonUpdateFailedException);
}

// Comparing wire bytes checks type, length and values at once. Single values, arrays and
// zero-length items are listed separately because their JSON differs. In the last list an array of
// two stands beside a single value of the same type, and the two must not merge into three
// elements.
TEST(JsonRoundTrip, EveryKindReadsBackToTheSameBytes) {
  const std::vector<SecsFormatPtr> items = {
      std::make_shared<SecsFormat10>(Bytes{0, 128, 255}),
      std::make_shared<SecsFormat10>(Bytes{9}),
      createZeroLengthItem(FormatCode::Binary),
      std::make_shared<SecsFormat11>(true),
      std::make_shared<SecsFormat11>(std::vector<bool>{true, false, true}),
      createZeroLengthItem(FormatCode::Boolean),
      std::make_shared<SecsFormat20>("say \"hi\"\n"),
      std::make_shared<SecsFormat30>(std::numeric_limits<std::int64_t>::max()),
      std::make_shared<SecsFormat31>(std::vector<std::int8_t>{-128, 0, 127}),
      std::make_shared<SecsFormat32>(-300),
      std::make_shared<SecsFormat34>(std::vector<std::int32_t>{7, -7}),
      std::make_shared<SecsFormat40>(0.5),
      std::make_shared<SecsFormat44>(std::vector<float>{0.25f, -8.0f}),
      std::make_shared<SecsFormat50>(std::numeric_limits<std::uint64_t>::max()),
      std::make_shared<SecsFormat51>(std::vector<std::uint8_t>{1, 2, 3}),
      std::make_shared<SecsFormat52>(65535),
      createZeroLengthItem(FormatCode::U4),
      std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
          u4(1), std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat20>("x"),
                                                                           u4(2)})}),
      std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
          std::make_shared<SecsFormat34>(std::vector<std::int32_t>{1, 2}), std::make_shared<SecsFormat34>(3)}),
  };
  for (const SecsFormatPtr& item : items) {
    const std::string text = JSONEncodeDecode::secsFormatToJSON(*item);
    // Lists pass through the same pair of calls as single items, so decodeSecsFormat() also has to
    // accept an object that has "values" in place of "value".
    const SecsFormatPtr read = JSONEncodeDecode::decodeSecsFormat(json::parse(text));
    EXPECT_EQ(read->getFormattedBytes(), item->getFormattedBytes()) << text;
  }
}

}  // namespace
}  // namespace corvane::secs
