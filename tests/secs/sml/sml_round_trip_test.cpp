// Writing and reading SML are exact inverses: every item kind is written as its expected text,
// that text reads back to an item with the same wire form (and the same text again), and items
// read from golden wire bytes survive the trip through SML byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/secs/secs_data_structure.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/sml/sml_reader.h"
#include "engine/secs/sml/sml_writer.h"

namespace corvane::secs::sml {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns a function that builds the item when it is called, so the table holds recipes and each
// test gets an item of its own. Item is named by the caller and the argument types are deduced; a
// bare braced list cannot be deduced, which is why the rows spell out std::vector<...>{...}.
template <class Item, class... Args>
std::function<SecsFormatPtr()> make(Args... args) {
  // The capture copies the arguments, which have to outlive this call because the item is built
  // much later.
  return [=] { return std::make_shared<Item>(args...); };
}

// For kinds whose empty form is asked for by format code: FormatCode::I4 gives an item that is
// written as <I4>, with no value.
std::function<SecsFormatPtr()> zeroLength(FormatCode code) {
  return [=] { return createZeroLengthItem(code); };
}

// An item as the item reader makes it from data bytes (format byte and length already read).
template <class Item>
std::function<SecsFormatPtr()> loaded(Bytes data) {
  // Needed for items the value constructors are not used for here, such as an I4 with only two
  // data bytes. The bytes 0xFF 0xFE are written as <I4 [2 bytes] 65534>: 0xFFFE taken unsigned,
  // with the byte length stated so that the reader can restore two bytes instead of four.
  return [=] {
    auto item = std::make_shared<Item>();
    item->setDataFromByteArray(data, 0, data.size());
    return item;
  };
}

// Takes recipes instead of finished items and is a recipe itself, so lists nest by passing one
// call to another. Every call builds the whole tree anew, and no elements are shared between two
// results.
std::function<SecsFormatPtr()> list(std::vector<std::function<SecsFormatPtr()>> elements) {
  return [=] {
    auto result = std::make_shared<SecsFormat00>();
    for (const auto& element : elements) {
      result->add(element());
    }
    return result;
  };
}

// Reinterprets the bits instead of converting the number, the way to get a NaN with a chosen sign
// and payload.
double f8Bits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}
// The same for four-byte floats; 0x7FC00001 is a NaN that differs from the default quiet one only
// in its lowest bit.
float f4Bits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

struct RoundTrip {
  std::string name;
  // Called once in the test body, so an exception while building the item fails that row instead
  // of the making of the table.
  std::function<SecsFormatPtr()> item;
  std::string sml;
  bool comparable = true;  // false where the item holds a NaN, which equals nothing
};

// The expected text serves as both output and input, so it must be the writer's exact form,
// including line breaks and two blanks per list level. The row with control bytes passes the
// length 8 because the string holds a zero byte, at which the std::string constructor would
// otherwise stop. Among NaNs only the default quiet one is written as plain NaN; the others carry
// their bits, as in NaN(0x7FC00001), since the word alone would lose them.
std::vector<RoundTrip> roundTrips() {
  using L64 = std::numeric_limits<std::int64_t>;
  using D = std::numeric_limits<double>;
  using F = std::numeric_limits<float>;
  // Floats expect the shortest decimal that reads back to the same value in their own width, so
  // the float nearest to 0.1 is 0.1 and not the longer digits it would show as a double. Negative
  // zero keeps its sign as -0.
  return {
      {"EmptyList", list({}), "<L [0]>"},
      {"NestedLists", list({make<SecsFormat54>(1u), list({}), list({make<SecsFormat20>(std::string("x"))})}),
       "<L [3]\n  <U4 1>\n  <L [0]>\n  <L [1]\n    <A \"x\">\n  >\n>"},
      {"Binary", make<SecsFormat10>(Bytes{0x01, 0x02, 0x7F, 0x80, 0xFF}), "<B 0x01 0x02 0x7F 0x80 0xFF>"},
      {"BinaryOneByte", make<SecsFormat10>(std::uint8_t{0}), "<B 0x00>"},
      {"BinaryEmpty", make<SecsFormat10>(), "<B>"},
      {"BooleanSingle", make<SecsFormat11>(true), "<BOOLEAN TRUE>"},
      {"BooleanArray", make<SecsFormat11>(std::vector<bool>{true, false, true}), "<BOOLEAN TRUE FALSE TRUE>"},
      {"BooleanEmpty", zeroLength(FormatCode::Boolean), "<BOOLEAN>"},
      {"Ascii", make<SecsFormat20>(std::string("Hello, world")), "<A \"Hello, world\">"},
      {"AsciiEmpty", make<SecsFormat20>(std::string()), "<A \"\">"},
      {"AsciiQuotesAndBackslashes", make<SecsFormat20>(std::string(R"(say "hi" \ C:\dir\)")),
       R"(<A "say \"hi\" \\ C:\\dir\\">)"},
      {"AsciiControlBytes", make<SecsFormat20>(std::string("a\0b\x1B\x7F\n\r\t", 8)),
       R"(<A "a\x00b\x1B\x7F\n\r\t">)"},
      {"AsciiNonAsciiBytes", make<SecsFormat20>(std::string("\xE9t\xC3\xA9")), R"(<A "\xE9t\xC3\xA9">)"},
      {"TwoByteTextUtf8", make<SecsFormat22>(std::string("Grüße, 日本 \"q\"\n")),
       "<W \"Grüße, 日本 \\\"q\\\"\\n\">"},
      {"TwoByteTextInvalidAndC1Bytes", make<SecsFormat22>(std::string("a\xFF\xC2\x85z")),
       R"(<W "a\xFF\xC2\x85z">)"},
      {"TwoByteTextShiftJis", make<SecsFormat22>(std::string("日本"), std::uint16_t{8}), "<W 8 \"日本\">"},
      {"TwoByteTextEmpty", make<SecsFormat22>(std::string()), "<W \"\">"},
      {"JisEightKatakanaAndAscii", make<SecsFormat21>(std::string("Lot \xB1\xDF\\~")),
       "<J \"Lot ｱﾟ\\\\~\">"},
      {"JisEightBytesOutsideTheTable", make<SecsFormat21>(std::string("\xA0\xE0\x80\x01")),
       R"(<J "\xA0\xE0\x80\x01">)"},
      {"JisEightEmpty", make<SecsFormat21>(), "<J \"\">"},
      {"I1Limits", make<SecsFormat31>(std::vector<std::int8_t>{-128, 0, 127}), "<I1 -128 0 127>"},
      {"I2", make<SecsFormat32>(-5), "<I2 -5>"},
      {"I4Empty", zeroLength(FormatCode::I4), "<I4>"},
      {"I4OneElementArray", make<SecsFormat34>(std::vector<std::int32_t>{7}), "<I4 7>"},
      {"I4ShortFromTheWire", loaded<SecsFormat34>({0xFF, 0xFE}), "<I4 [2 bytes] 65534>"},
      {"I8Limits", make<SecsFormat30>(std::vector<std::int64_t>{L64::min(), L64::max()}),
       "<I8 -9223372036854775808 9223372036854775807>"},
      {"U1", make<SecsFormat51>(std::vector<std::uint8_t>{0, 255}), "<U1 0 255>"},
      {"U2", make<SecsFormat52>(65535), "<U2 65535>"},
      {"U4", make<SecsFormat54>(std::vector<std::uint32_t>{1, 2, 3}), "<U4 1 2 3>"},
      {"U4ShortFromTheWire", loaded<SecsFormat54>({0x01, 0x00, 0x00}), "<U4 [3 bytes] 65536>"},
      {"U8Limit", make<SecsFormat50>(std::numeric_limits<std::uint64_t>::max()), "<U8 18446744073709551615>"},
      {"U8Empty", zeroLength(FormatCode::U8), "<U8>"},
      {"F8", make<SecsFormat40>(1.5), "<F8 1.5>"},
      {"F8ShortestExactTexts",
       make<SecsFormat40>(std::vector<double>{0.1, 1.0 / 3.0, -0.0, D::denorm_min(), D::max(), 1e21}),
       "<F8 0.1 0.3333333333333333 -0 5e-324 1.7976931348623157e+308 1e+21>"},
      {"F8Infinities", make<SecsFormat40>(std::vector<double>{D::infinity(), -D::infinity()}),
       "<F8 Inf -Inf>"},
      {"F8NaNs",
       make<SecsFormat40>(
           std::vector<double>{D::quiet_NaN(), f8Bits(0xFFF8000000000000), f8Bits(0x7FF0000000000001)}),
       "<F8 NaN NaN(0xFFF8000000000000) NaN(0x7FF0000000000001)>", false},
      {"F4", make<SecsFormat44>(std::vector<float>{0.1F, -2.5F, F::max(), F::denorm_min()}),
       "<F4 0.1 -2.5 3.4028235e+38 1e-45>"},
      {"F4NaNAndInfinity",
       make<SecsFormat44>(std::vector<float>{F::quiet_NaN(), f4Bits(0x7FC00001), -F::infinity()}),
       "<F4 NaN NaN(0x7FC00001) -Inf>", false},
      {"F4Empty", zeroLength(FormatCode::F4), "<F4>"},
  };
}

class SmlRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SmlRoundTrip, WritesTheTextAndReadsBackTheSameItem) {
  const RoundTrip& c = GetParam();
  const SecsFormatPtr original = c.item();
  // Fatal on mismatch, because the steps below parse the expected text and stand for the written
  // one only if the two are equal.
  ASSERT_EQ(writeItem(*original), c.sml);

  const SecsFormatPtr read = parseItem(c.sml);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->formatCode(), original->formatCode());
  // Equal bytes also cover what the format code does not, such as the byte length of a shortened
  // number and the payload of a NaN.
  EXPECT_EQ(read->getFormattedBytes(), original->getFormattedBytes());
  EXPECT_EQ(writeItem(*read), c.sml);
  // A NaN is unequal even to itself, so rows that hold one rely on the byte and text comparisons
  // above.
  if (c.comparable) {
    EXPECT_TRUE(*read == *original);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryItemKind, SmlRoundTrip, ::testing::ValuesIn(roundTrips()),
                         [](const auto& info) { return info.param.name; });

// Bytes as equipment sends them: read, written as SML, read back and encoded, byte for byte.
struct WireCase {
  std::string name;
  // The complete item, header included: the format byte, the length byte, then the data.
  Bytes wire;
};

// The low two bits of a format byte give the number of length bytes, and the rest is the format
// code: 0x25 is octal 11, BOOLEAN, with one length byte. For a list the length counts elements, so
// 0x01 0x02 opens a list of two. In two-byte text the length includes the two bytes of the
// character-set code. The signalling NaN 0x7F800001 catches a conversion that would quiet it by
// setting another bit.
std::vector<WireCase> wireCases() {
  return {
      {"NestedList", {0x01, 0x02, 0x01, 0x00, 0x01, 0x01, 0x41, 0x01, 'x'}},
      {"BooleanArrayOfNonZeroBytes", {0x25, 0x03, 0x01, 0x00, 0x01}},
      {"ShortI4", {0x71, 0x02, 0xFF, 0xFE}},
      {"ShortI8", {0x61, 0x03, 0x80, 0x00, 0x01}},
      {"ZeroLengthU2", {0xA9, 0x00}},
      {"U1Array", {0xA5, 0x03, 0x00, 0x80, 0xFF}},
      {"I2Array", {0x69, 0x04, 0x80, 0x00, 0x7F, 0xFF}},
      {"F4SignallingNaN", {0x91, 0x04, 0x7F, 0x80, 0x00, 0x01}},
      {"F8NegativeZero", {0x81, 0x08, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"TwoByteTextUtf8", {0x49, 0x04, 0x00, 0x02, 0xC3, 0xA9}},
      {"TwoByteTextUcs2", {0x49, 0x06, 0x00, 0x01, 0x65, 0xE5, 0x67, 0x2C}},
      {"AsciiWithHighBytes", {0x41, 0x03, 0x00, 0xFF, '"'}},
      {"EmptyAscii", {0x41, 0x00}},
  };
}

class SmlWireRoundTrip : public ::testing::TestWithParam<WireCase> {};

TEST_P(SmlWireRoundTrip, ReceivedItemsSurviveTheTextForm) {
  const Bytes& wire = GetParam().wire;
  const SecsFormatPtr received = readItem(wire);
  ASSERT_NE(received, nullptr);
  const std::string sml = writeItem(*received);
  // Compared with the original bytes and not with the received item encoded again, so a loss in
  // the first read is noticed too. The SML is printed when the row fails.
  EXPECT_EQ(parseItem(sml)->getFormattedBytes(), wire) << sml;
}

INSTANTIATE_TEST_SUITE_P(GoldenBodies, SmlWireRoundTrip, ::testing::ValuesIn(wireCases()),
                         [](const auto& info) { return info.param.name; });

TEST(SmlTwoByteText, ARegisteredCharacterSetCodeSurvivesTheTextForm) {
  // Has to come before the first read, because code 300 must be known both when the received text
  // is turned into SML and when the SML is turned back into bytes.
  SecsFormat22::registerEncoding(300, "ISO-8859-2");
  // The code is sent high byte first: 0x01 0x2C is 256 + 44 = 300. The length 4 covers these two
  // bytes and the two text bytes.
  const Bytes wire{0x49, 0x04, 0x01, 0x2C, 0xB1, 'a'};  // code 300, "ąa" in ISO 8859-2
  const SecsFormatPtr received = readItem(wire);
  const std::string sml = writeItem(*received);
  // The code has to appear in the SML, since a <W> without one is read with the default code 2 and
  // would be encoded differently.
  EXPECT_EQ(sml, "<W 300 \"ąa\">");
  EXPECT_EQ(parseItem(sml)->getFormattedBytes(), wire);
}

TEST(SmlWriter, IndentsTheFirstLineAndEveryNestedLine) {
  const auto body = std::make_shared<SecsFormat00>(
      std::vector<SecsFormatPtr>{std::make_shared<SecsFormat51>(1), std::make_shared<SecsFormat00>()});
  // The second argument counts levels, not blanks: 2 gives four blanks before the outer list and
  // its closing bracket, and six before the elements.
  EXPECT_EQ(writeItem(*body, 2), "    <L [2]\n      <U1 1>\n      <L [0]>\n    >");
}

TEST(SmlWriter, WritesADataItemAsTheItemItHolds) {
  const auto ceid = SecsDataStructure::make("CEID", std::uint32_t{42});
  EXPECT_EQ(writeItem(*ceid), writeItem(*ceid->theData()));
  const auto body = std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{ceid});
  // The comparison is by bytes because the text holds only the item inside the data item, so what
  // is read back is a plain item.
  EXPECT_EQ(parseItem(writeItem(*body))->getFormattedBytes(), body->getFormattedBytes());
}

TEST(SmlWriter, WritesTreesDeeperThanTheReaderAccepts) {
  // Deeper than the 64 levels the SML reader accepts by default, so the result is checked as text
  // and not parsed again.
  constexpr int kDepth = 100;
  SecsFormatPtr item = std::make_shared<SecsFormat00>();
  // Starts at 1 because the empty list made above is already the first level; the loop wraps it 99
  // times.
  for (int i = 1; i < kDepth; ++i) {
    item = std::make_shared<SecsFormat00>(item);
  }
  const std::string sml = writeItem(*item);
  // Each of the 99 outer lists takes an opening and a closing line and the innermost takes one,
  // which makes 199 lines with 198 line breaks between them.
  EXPECT_EQ(std::count(sml.begin(), sml.end(), '\n'), 2 * (kDepth - 1));
  // The innermost list lies 99 levels down, so it is indented by 198 blanks, and the bracket that
  // closes its parent by 196.
  const std::string innermost =
      "\n" + std::string(2 * (kDepth - 1), ' ') + "<L [0]>\n" + std::string(2 * (kDepth - 2), ' ') + ">\n";
  EXPECT_NE(sml.find(innermost), std::string::npos);
  EXPECT_TRUE(sml.ends_with("\n  >\n>"));
}

}  // namespace
}  // namespace corvane::secs::sml
