// Format numbers into items: id items narrowed to their kind, the empty value of a variable's
// type, and the format numbers that properties may give.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/gem/id_formats.h"
#include "engine/secs/secs_format.h"

namespace corvane::gem {
namespace {

using secs::FormatCode;

// Ids are always integers, so formats for text, floats or unknown numbers do not fail but give U4.
// Narrowing keeps the low bits instead of reporting an id that does not fit.
TEST(IdFormats, IdItemsTakeTheKindOfTheirFormatNumberAndU4Otherwise) {
  struct Row {
    std::int32_t format;
    std::int64_t id;
    FormatCode code;
    std::string text;  // the item's string value after narrowing
  };
  // The ids are chosen to overflow their kind: 300 - 256 = 44 in I1, 70000 - 65536 = 4464 in I2,
  // 65537 - 65536 = 1 in U2 and 4294967297 - 4294967296 = 1 in U4. As U8, -1 becomes the largest
  // unsigned value.
  const std::vector<Row> rows = {
      {30, -5, FormatCode::I8, "-5"},          {31, 300, FormatCode::I1, "44"},
      {32, 70000, FormatCode::I2, "4464"},     {34, 12, FormatCode::I4, "12"},
      {50, -1, FormatCode::U8, "18446744073709551615"},
      {51, 257, FormatCode::U1, "1"},          {52, 65537, FormatCode::U2, "1"},
      {54, 4294967297, FormatCode::U4, "1"},   {0, 7, FormatCode::U4, "7"},
      {20, 7, FormatCode::U4, "7"},            {40, 7, FormatCode::U4, "7"},
      {99, 7, FormatCode::U4, "7"},
  };
  for (const Row& row : rows) {
    const secs::SecsFormatPtr item = idItem(row.format, row.id);
    EXPECT_EQ(item->formatCode(), row.code) << row.format;
    EXPECT_EQ(item->getStringValue(), row.text) << row.format;
  }
}

TEST(IdFormats, EmptyValuesAreZeroLengthItemsOfTheValueTypeAndAsciiForOtherNumbers) {
  // Unlike ids, values may be lists, text, booleans or floats, so each of these numbers keeps its
  // own kind. Numbers without a format give ASCII, among them 2, which a variable read without
  // "valueType" has.
  const std::vector<std::pair<std::int32_t, FormatCode>> rows = {
      {0, FormatCode::List},   {10, FormatCode::Binary}, {11, FormatCode::Boolean},
      {20, FormatCode::Ascii}, {22, FormatCode::TwoByteText}, {34, FormatCode::I4},
      {40, FormatCode::F8},    {44, FormatCode::F4},     {51, FormatCode::U1},
      {2, FormatCode::Ascii},  {99, FormatCode::Ascii},  {-1, FormatCode::Ascii},
  };
  for (const auto& [valueType, code] : rows) {
    const secs::SecsFormatPtr item = emptyValueItem(valueType);
    EXPECT_EQ(item->formatCode(), code) << valueType;
    EXPECT_EQ(item->getLength(), 0u) << valueType;
  }
}

TEST(IdFormats, FormatPropertiesAcceptOnlyIntegerKinds) {
  for (const char* text : {"30", "31", "32", "34", "50", "51", "52", "54", "+54"}) {
    // std::stoi also takes the leading plus sign, so "+54" is expected to give 54.
    EXPECT_EQ(parseIdFormatNumber(text), std::stoi(text)) << text;
  }
  // Two reasons are kept apart: a text that is a number but no integer kind, such as "-54", and
  // one that is no 32-bit number at all, such as "99999999999". std::stoi would accept " 54" and
  // "54.0", so the parser has to be stricter than that.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"33", "Format must be a 3x or 5x"},  {"53", "Format must be a 3x or 5x"},
      {"20", "Format must be a 3x or 5x"},  {"-54", "Format must be a 3x or 5x"},
      {"abc", "For input string: \"abc\""}, {"", "For input string: \"\""},
      {" 54", "For input string: \" 54\""}, {"54.0", "For input string: \"54.0\""},
      {"++54", "For input string: \"++54\""}, {"99999999999", "For input string: \"99999999999\""},
  };
  for (const auto& [text, reason] : failures) {
    try {
      parseIdFormatNumber(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const std::invalid_argument& failure) {
      // The message is compared whole, as std::string against its characters, not as a fragment.
      EXPECT_EQ(failure.what(), reason) << text;
    }
  }
}

// Where parseIdFormatNumber throws, this function returns nullopt, so the caller can go on without
// a format. 44 is a valid value type but no integer kind.
TEST(IdFormats, AnInvalidPropertyGivesNoFormat) {
  EXPECT_EQ(readIdFormatProperty("ceid", "52"), 52);
  EXPECT_EQ(readIdFormatProperty("ceid", "44"), std::nullopt);
  EXPECT_EQ(readIdFormatProperty("vid", "x"), std::nullopt);
}

}  // namespace
}  // namespace corvane::gem
