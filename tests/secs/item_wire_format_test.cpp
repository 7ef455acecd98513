// The wire form of items: golden byte strings per format code, malformed input with its exact
// error, length bytes, round trips, and the bounds on what the reader accepts.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/secs/secs_format.h"
#include "tests/secs/item_test_support.h"

namespace corvane::secs {
namespace {

using testing::Bytes;
using testing::bytes;
using testing::concat;
using testing::textBytes;

// One item and its exact encoding. The item is built by a function, so it comes into being inside
// the running test and not while the test list is put together.
struct GoldenCase {
  std::string name;
  std::function<SecsFormatPtr()> make;
  Bytes wire;
};

// The first wire byte is the format code shifted left by two plus the number of length bytes: U4
// is octal 54 = 44, and 44 * 4 + 1 = 0xB1. The length counts data bytes, so three U4 values give
// 0x0C, but for a list it counts elements. A two-byte text counts its two-byte character code too:
// "A\xC3\xA9" under code 1 is 2 + 4 = 6 bytes.
std::vector<GoldenCase> goldenCases() {
  return {
      {"EmptyList", [] { return std::make_shared<SecsFormat00>(); }, bytes({0x01, 0x00})},
      {"ListOfOne",
       [] { return std::make_shared<SecsFormat00>(std::make_shared<SecsFormat51>(5)); },
       bytes({0x01, 0x01, 0xA5, 0x01, 0x05})},
      {"Binary", [] { return std::make_shared<SecsFormat10>(Bytes{1, 255}); },
       bytes({0x21, 0x02, 0x01, 0xFF})},
      {"Boolean", [] { return std::make_shared<SecsFormat11>(true); }, bytes({0x25, 0x01, 0x01})},
      {"BooleanArray", [] { return std::make_shared<SecsFormat11>(std::vector<bool>{true, false}); },
       bytes({0x25, 0x02, 0x01, 0x00})},
      {"Ascii", [] { return std::make_shared<SecsFormat20>("ab"); }, bytes({0x41, 0x02, 'a', 'b'})},
      {"TwoByteUtf8", [] { return std::make_shared<SecsFormat22>("\xC3\xA9", 2); },
       bytes({0x49, 0x04, 0x00, 0x02, 0xC3, 0xA9})},
      {"TwoByteUcs2", [] { return std::make_shared<SecsFormat22>("A\xC3\xA9", 1); },
       bytes({0x49, 0x06, 0x00, 0x01, 0x00, 0x41, 0x00, 0xE9})},
      {"I8", [] { return std::make_shared<SecsFormat30>(-2); },
       bytes({0x61, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})},
      {"I1", [] { return std::make_shared<SecsFormat31>(-1); }, bytes({0x65, 0x01, 0xFF})},
      {"I2", [] { return std::make_shared<SecsFormat32>(-2); }, bytes({0x69, 0x02, 0xFF, 0xFE})},
      {"I4", [] { return std::make_shared<SecsFormat34>(12); }, bytes({0x71, 0x04, 0, 0, 0, 12})},
      {"F8", [] { return std::make_shared<SecsFormat40>(1.5); },
       bytes({0x81, 0x08, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0})},
      {"F4", [] { return std::make_shared<SecsFormat44>(1.5f); }, bytes({0x91, 0x04, 0x3F, 0xC0, 0, 0})},
      {"U8", [] { return std::make_shared<SecsFormat50>(std::numeric_limits<std::uint64_t>::max()); },
       bytes({0xA1, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"U1", [] { return std::make_shared<SecsFormat51>(200); }, bytes({0xA5, 0x01, 0xC8})},
      {"U2", [] { return std::make_shared<SecsFormat52>(65535); }, bytes({0xA9, 0x02, 0xFF, 0xFF})},
      {"U4Array", [] { return std::make_shared<SecsFormat54>(std::vector<std::uint32_t>{1, 2, 3}); },
       bytes({0xB1, 0x0C, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3})},
  };
}

class GoldenItems : public ::testing::TestWithParam<GoldenCase> {};

// Checks both directions against the fixed bytes. Encoding and reading back alone would pass if
// both shared the same mistake.
TEST_P(GoldenItems, EncodeToTheGoldenBytesAndReadBackEqual) {
  const GoldenCase& row = GetParam();
  const SecsFormatPtr item = row.make();
  EXPECT_EQ(item->getFormattedBytes(), row.wire);

  // The reader is used directly, because its cursor shows that the item took up all the bytes and
  // left nothing behind.
  ItemReader reader(row.wire);
  const SecsFormatPtr read = reader.readItem();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(reader.cursor(), row.wire.size());
  EXPECT_EQ(read->formatCode(), item->formatCode());
  EXPECT_TRUE(read->equals(*item)) << read->toString();
  EXPECT_EQ(read->getFormattedBytes(), row.wire);
}

INSTANTIATE_TEST_SUITE_P(EveryFormatCode, GoldenItems, ::testing::ValuesIn(goldenCases()),
                         [](const auto& info) { return info.param.name; });

// The error is the complete exception text, so a change of wording in the library has to be made
// here as well.
struct MalformedCase {
  std::string name;
  Bytes wire;
  std::string error;
};

// Builds depth - 1 lists of one element around an empty list, so a depth of 3 gives 01 01 01 01 01
// 00. The depth must be at least 1, as the innermost list is written in any case.
Bytes nestedLists(int depth) {
  Bytes wire;
  for (int i = 0; i < depth - 1; ++i) {
    wire.insert(wire.end(), {0x01, 0x01});
  }
  wire.insert(wire.end(), {0x01, 0x00});
  return wire;
}

// Class names in the texts carry the format code in octal: 0x31 is 12 * 4 + 1, and 12 is octal 14.
// The huge cases announce 0xFFFFFF = 16777215 bytes or elements with no data behind them and must
// fail on what is missing. A cut inside the length bytes gives the same text at the top level and
// within a list, while a list that runs out names the missing element. nestedLists(65) is one
// level over the default limit.
std::vector<MalformedCase> malformedCases() {
  return {
      {"NoLengthBytes", bytes({0x40}), "Message Size of 0 is invalid"},
      {"Jis8", bytes({0x45, 0x00}), "Could not create object SecsFormat21"},
      {"CodeWithoutClass", bytes({0x31, 0x00}), "Could not create object SecsFormat14"},
      {"I2OfThreeBytes", bytes({0x69, 0x03, 1, 2, 3}), "Could not create object SecsFormat32"},
      {"F8NotMultipleOfEight", concat(bytes({0x81, 0x0C}), Bytes(12, 0)),
       "Could not create object SecsFormat40"},
      {"ShortI4", bytes({0x71, 0x04, 0, 0}), "Could not create object SecsFormat34"},
      {"ShortAscii", bytes({0x41, 0x05, 'a'}), "Could not create object SecsFormat20"},
      {"UnknownCharset", bytes({0x49, 0x03, 0x00, 0x63, 0x41}), "Could not create object SecsFormat22"},
      {"TwoByteWithoutCode", bytes({0x49, 0x01, 0x00}), "Could not create object SecsFormat22"},
      {"HugeBinaryInFourBytes", bytes({0x23, 0xFF, 0xFF, 0xFF}), "Could not create object SecsFormat10"},
      {"HugeListInFourBytes", bytes({0x03, 0xFF, 0xFF, 0xFF}),
       "SecsFormat00: the data ends before element 1 of 16777215"},
      {"ListShortOfElements", bytes({0x01, 0x02, 0xA5, 0x01, 0x05}),
       "SecsFormat00: the data ends before element 2 of 2"},
      {"CutLengthBytes", bytes({0x42, 0x01}), "The data ends inside the length bytes of an item"},
      {"CutLengthBytesInList", bytes({0x01, 0x01, 0x43, 0x00}),
       "The data ends inside the length bytes of an item"},
      {"ListsTooDeep", nestedLists(65), "SecsFormat00: lists nested deeper than 64 levels"},
  };
}

// The leading colons matter: within this namespace, plain testing means the project's own helpers
// and ::testing means GoogleTest. WithParamInterface adds the parameter without bringing in a
// second Test base beside that of SettingsRestored.
class MalformedItems : public testing::SettingsRestored,
                       public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedItems, AreRefusedWithTheirText) {
  const MalformedCase& row = GetParam();
  try {
    readItem(row.wire);
    // FAIL() records the failure and returns from the test without throwing, so the handler below
    // sees only what readItem throws.
    FAIL() << "read without failure";
  } catch (const SecsException& failure) {
    EXPECT_EQ(std::string(failure.what()), row.error);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryHeaderFault, MalformedItems, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return info.param.name; });

// The outermost list counts as level 1: 64 levels pass by default, and a depth of 10 fails with a
// limit of 9 but passes with 10.
TEST(ItemReader, AcceptsNestingUpToTheLimitAndTheLimitIsASetting) {
  EXPECT_NE(readItem(nestedLists(64)), nullptr);
  const Bytes deep = nestedLists(10);
  ItemReaderOptions options;
  options.maxListDepth = 9;
  EXPECT_THROW(ItemReader(deep, 0, options).readItem(), SecsException);
  options.maxListDepth = 10;
  EXPECT_NE(ItemReader(deep, 0, options).readItem(), nullptr);
}

TEST(ItemReader, ReadsConsecutiveItemsAndReportsTheEnd) {
  const Bytes wire = bytes({0xA5, 0x01, 0x07, 0x41, 0x01, 'x'});
  ItemReader reader(wire);
  EXPECT_EQ(reader.readItem()->getIntValue(), 7);
  // The first item takes three bytes: format byte, length byte and one data byte.
  EXPECT_EQ(reader.cursor(), 3u);
  EXPECT_EQ(reader.readItem()->getStringValue(), "x");
  EXPECT_TRUE(reader.atEnd());
  // Reaching the end between items is not an error. It gives null, as empty input does, so callers
  // can read until they get null.
  EXPECT_EQ(reader.readItem(), nullptr);
  EXPECT_EQ(readItem(Bytes{}), nullptr);
}

// Cuts a nested body at each possible place. Every prefix leaves the outer list short of something
// it announced, so none may pass as a smaller valid message. This holds only while broken messages
// are not tolerated, so tests that switch that on have to put the setting back.
TEST(ItemReader, RefusesEveryTruncationOfABody) {
  auto report = std::make_shared<SecsFormat00>();
  report->add(std::make_shared<SecsFormat54>(1001));
  report->add(std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
      std::make_shared<SecsFormat20>("temperature"), std::make_shared<SecsFormat40>(21.5),
      std::make_shared<SecsFormat11>(std::vector<bool>{true, false, true})}));
  const Bytes body = report->getFormattedBytes();
  // Starts at 1 because an empty body reads as null instead of throwing.
  for (std::size_t size = 1; size < body.size(); ++size) {
    const Bytes prefix(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(readItem(prefix), SecsException) << size;
  }
  EXPECT_TRUE(readItem(body)->equals(*report));
}

// These tests change process-wide settings; the base class resets them afterwards, so that the
// strict tests do not run in tolerant mode.
class BrokenMessages : public testing::SettingsRestored {};

TEST_F(BrokenMessages, WhenToleratedLeaveOutWhatIsMissing) {
  // The leading blank and the capital letter are deliberate input: the property value must be
  // accepted with both.
  SecsSettings::instance().applyProperty("secsmsg.allowbrokenmessages", " Yes");
  // The list announces three elements but holds one U1, so it comes back with length 1.
  const SecsFormatPtr list = readItem(bytes({0x01, 0x03, 0xA5, 0x01, 0x05}));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getLength(), 1u);
  // With the length bytes cut there is no item to keep, so the result is null where strict mode
  // throws.
  EXPECT_EQ(readItem(bytes({0x42, 0x01})), nullptr);
  // A nested list that ends early is cut as well.
  const SecsFormatPtr nested = readItem(bytes({0x01, 0x02, 0x01, 0x02, 0xA5, 0x01, 0x05}));
  ASSERT_NE(nested, nullptr);
  // The expected tree is a list holding a list holding U1 5. Both lists announced two elements and
  // each keeps the one that was there.
  const SecsFormat00 kept(std::make_shared<SecsFormat00>(std::make_shared<SecsFormat51>(5)));
  EXPECT_TRUE(nested->equals(kept)) << nested->toString();
  // Data that ends inside an item's data is still refused.
  EXPECT_THROW(readItem(bytes({0x71, 0x04, 0, 0})), SecsException);
}

// The property drives two settings together, tolerance of broken messages and legacy
// compatibility. Even "1" leaves both off.
TEST_F(BrokenMessages, ThePropertySwitchesOnlyOnYesOrTrue) {
  for (const char* off : {"false", "no", "", "1"}) {
    SecsSettings::instance().applyProperty("secsmsg.allowbrokenmessages", off);
    EXPECT_FALSE(SecsSettings::instance().allowBrokenMessages()) << off;
    EXPECT_FALSE(SecsSettings::instance().legacyCompatibility()) << off;
  }
  SecsSettings::instance().applyProperty("secsmsg.allowbrokenmessages", "  TRUE");
  EXPECT_TRUE(SecsSettings::instance().allowBrokenMessages());
  EXPECT_TRUE(SecsSettings::instance().legacyCompatibility());
}

// Octal 61 is 49, and 49 * 4 + 1 = 0xC5, where the normal I1 code 31 gives 0x65. The setting
// affects both writing and reading, and with it off the same bytes are refused.
TEST_F(BrokenMessages, LegacyModeWritesAndReadsI1UnderCode61) {
  SecsSettings::instance().setLegacyCompatibility(true);
  EXPECT_EQ(SecsFormat31(-1).getFormattedBytes(), bytes({0xC5, 0x01, 0xFF}));
  const SecsFormatPtr read = readItem(bytes({0xC5, 0x01, 0xFF}));
  // The class is checked and not just the value, since the item must be an ordinary I1 in spite of
  // its different code on the wire.
  ASSERT_NE(dynamic_cast<SecsFormat31*>(read.get()), nullptr);
  EXPECT_EQ(read->getIntValue(), -1);
  SecsSettings::instance().setLegacyCompatibility(false);
  EXPECT_THROW(readItem(bytes({0xC5, 0x01, 0xFF})), SecsException);
}

// The smallest sufficient count is used. 256 elements no longer fit in one length byte and give 02
// 01 00; 65536 data bytes no longer fit in two and give 23 01 00 00. The list counts its 256
// elements, not the bytes they take up.
TEST(LengthBytes, AreChosenByTheLength) {
  SecsFormat00 list;
  for (int i = 0; i < 256; ++i) {
    list.add(std::make_shared<SecsFormat00>());
  }
  const Bytes listWire = list.getFormattedBytes();
  EXPECT_EQ(Bytes(listWire.begin(), listWire.begin() + 3), bytes({0x02, 0x01, 0x00}));

  const Bytes binaryWire = SecsFormat10(Bytes(65536, 7)).getFormattedBytes();
  EXPECT_EQ(Bytes(binaryWire.begin(), binaryWire.begin() + 4), bytes({0x23, 0x01, 0x00, 0x00}));
  EXPECT_EQ(binaryWire.size(), 4u + 65536u);
}

// A forced count may be larger than needed, so "hello" gets the length 00 00 05. One that is too
// small is found only when the item is encoded, as the setter checks just the range 1 to 3.
TEST(LengthBytes, ForcedCountsAreKeptOrRefused) {
  SecsFormat20 five("hello");
  five.setNumberOfLengthBytes(3);
  EXPECT_EQ(five.getFormattedBytes(), concat(bytes({0x43, 0x00, 0x00, 0x05}), textBytes("hello")));

  SecsFormat20 long_text(std::string(300, 'x'));
  // One length byte can state at most 255, so 300 characters do not fit.
  long_text.setNumberOfLengthBytes(1);
  try {
    long_text.getFormattedBytes();
    FAIL();
  } catch (const SecsException& failure) {
    EXPECT_STREQ(failure.what(), "Specified number of length bytes cannot accomodate the requested length");
  }
  // Numeric arrays are refused as well rather than written with a cut length.
  SecsFormat54 array(std::vector<std::uint32_t>(100, 1));
  array.setNumberOfLengthBytes(1);
  EXPECT_THROW(array.getFormattedBytes(), SecsException);

  // A count outside the range is a caller's mistake and raises std::invalid_argument at once,
  // unlike the SecsException for a length that does not fit.
  for (const int invalid : {0, 4, -2}) {
    try {
      five.setNumberOfLengthBytes(invalid);
      FAIL();
    } catch (const std::invalid_argument& failure) {
      EXPECT_EQ(std::string(failure.what()), "Invalid number of length bytes " + std::to_string(invalid));
    }
  }
}

// Three length bytes are the most an item can have and can state at most 0xFFFFFF = 16777215. One
// more byte must be refused, with text items using a different message from the others.
TEST(LengthBytes, TooLongItemsAreRefusedWithTheirText) {
  const std::size_t tooLong = kMaxItemLength + 1;
  const auto message = [](const SecsFormat& item) {
    try {
      item.getFormattedBytes();
    } catch (const SecsException& failure) {
      return std::string(failure.what());
    }
    // Reached only if encoding succeeds; the comparison then fails and shows "written" in place of
    // an error text.
    return std::string("written");
  };
  EXPECT_EQ(message(SecsFormat10(Bytes(tooLong))),
            "SecsFormat10: Too much data for one message. Split into multiple messages and try again");
  EXPECT_EQ(message(SecsFormat20(std::string(tooLong, 'a'))),
            "String too long, exceeds 16777215 characters in length");
  EXPECT_EQ(message(SecsFormat51(std::vector<std::uint8_t>(tooLong))),
            "SecsFormat51: Too much data for one message. Split into multiple messages and try again");
}

TEST(ZeroLengthItems, OfEveryKindEncodeAsFormatByteAndZero) {
  // The numbers are format codes read as octal digits, so 54 stands for the code value 44.
  // formatCodeFromNumber must know each of them, since its result is dereferenced without a check.
  for (const int number : {0, 10, 11, 20, 22, 30, 31, 32, 34, 40, 44, 50, 51, 52, 54}) {
    const FormatCode code = *formatCodeFromNumber(number);
    const SecsFormatPtr item = createZeroLengthItem(code);
    EXPECT_TRUE(item->zeroLength()) << number;
    // The shift binds tighter than the or, so this is the code times four with one length byte: 44
    // gives 0xB1.
    const auto formatByte = static_cast<std::uint8_t>(static_cast<int>(code) << 2 | 1);
    EXPECT_EQ(item->getFormattedBytes(), bytes({formatByte, 0x00})) << number;
    const SecsFormatPtr read = readItem(item->getFormattedBytes());
    EXPECT_TRUE(read->zeroLength()) << number;
    EXPECT_EQ(read->formatCode(), code);
  }
  // An array becomes zero-length too.
  SecsFormat54 array(std::vector<std::uint32_t>{1, 2});
  // Setting the length to 0 drops both values from the encoding, leaving the same two bytes as a
  // U4 created with zero length.
  array.setLength(0);
  EXPECT_EQ(array.getFormattedBytes(), bytes({0xB1, 0x00}));
}

// Every kind as single value, array and zero-length item, with 1, 2 and 3 length bytes.
std::vector<std::pair<std::string, SecsFormatPtr>> roundTripItems() {
  // Many values sit at the edges of their type or use its top bit, such as the smallest I8, 1 <<
  // 63 for U8 and 4000000000 for U4, so a wrong width or sign would show up.
  std::vector<std::pair<std::string, SecsFormatPtr>> items = {
      {"List", std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
                   std::make_shared<SecsFormat20>("a"), std::make_shared<SecsFormat00>()})},
      {"Binary", std::make_shared<SecsFormat10>(Bytes{0, 128, 255})},
      {"Boolean", std::make_shared<SecsFormat11>(false)},
      {"BooleanArray", std::make_shared<SecsFormat11>(std::vector<bool>{false, true, true})},
      {"Ascii", std::make_shared<SecsFormat20>("text")},
      {"TwoByte", std::make_shared<SecsFormat22>("\xE6\x97\xA5\xE6\x9C\xAC", 8)},
      {"I8", std::make_shared<SecsFormat30>(std::numeric_limits<std::int64_t>::min())},
      {"I8Array", std::make_shared<SecsFormat30>(std::vector<std::int64_t>{-1, 2})},
      {"I1Array", std::make_shared<SecsFormat31>(std::vector<std::int8_t>{-128, 127, 0})},
      {"I2", std::make_shared<SecsFormat32>(-300)},
      {"I4Array", std::make_shared<SecsFormat34>(std::vector<std::int32_t>{-70000, 70000})},
      {"F8Array", std::make_shared<SecsFormat40>(std::vector<double>{-0.1, 1e300})},
      {"F4", std::make_shared<SecsFormat44>(3.25f)},
      {"U8Array", std::make_shared<SecsFormat50>(std::vector<std::uint64_t>{1, 1ULL << 63})},
      {"U1", std::make_shared<SecsFormat51>(255)},
      {"U2Array", std::make_shared<SecsFormat52>(std::vector<std::uint16_t>{1, 65535})},
      {"U4", std::make_shared<SecsFormat54>(4000000000U)},
  };
  // Adds a zero-length item for each of the 15 kinds, since an item without data takes a different
  // path from one holding a value.
  for (const int number : {0, 10, 11, 20, 22, 30, 31, 32, 34, 40, 44, 50, 51, 52, 54}) {
    items.emplace_back("ZeroLength" + std::to_string(number), createZeroLengthItem(*formatCodeFromNumber(number)));
  }
  return items;
}

TEST(RoundTrip, EveryKindWithEveryCountOfLengthBytes) {
  for (const auto& [name, item] : roundTripItems()) {
    for (const int count : {1, 2, 3}) {
      // Forces the count on the shared item itself, so each round overwrites the one before. All
      // the items are short enough for a single length byte.
      item->setNumberOfLengthBytes(count);
      const Bytes wire = item->getFormattedBytes();
      EXPECT_EQ(wire[0] & 0x03, count) << name;
      const SecsFormatPtr read = readItem(wire);
      ASSERT_NE(read, nullptr) << name;
      EXPECT_TRUE(read->equals(*item)) << name << ": " << read->toString();
      EXPECT_EQ(read->getLength(), item->getLength()) << name;
      // Set again on the item that was read, so the comparison does not depend on whether reading
      // remembers the count.
      read->setNumberOfLengthBytes(count);
      EXPECT_EQ(read->getFormattedBytes(), wire) << name;
    }
  }
}

// An I4 with only two data bytes is accepted. FF FE reads as 65534, not -2, because the missing
// upper bytes count as zero, and both the length 2 and the original bytes survive writing it
// again.
TEST(NumericReading, KeepsShortLengthsAndSplitsArrays) {
  const SecsFormatPtr shortI4 = readItem(bytes({0x71, 0x02, 0xFF, 0xFE}));
  EXPECT_EQ(shortI4->getLongValue(), 65534);
  EXPECT_EQ(shortI4->getLength(), 2u);
  EXPECT_EQ(shortI4->getFormattedBytes(), bytes({0x71, 0x02, 0xFF, 0xFE}));

  const SecsFormatPtr u4 = readItem(bytes({0xB1, 0x0C, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 7}));
  // The cast to a reference throws if the reader made another class, which fails the test before
  // any value is compared.
  const auto& array = dynamic_cast<const SecsFormat54&>(*u4);
  EXPECT_TRUE(array.isArray());
  // For an array, value() gives the first element, while getLength() below stays in bytes: three
  // U4 values are 12.
  EXPECT_EQ(array.value(), 9u);
  EXPECT_EQ(array.values(), (std::vector<std::uint32_t>{9, 8, 7}));
  EXPECT_EQ(u4->getLength(), 12u);
  EXPECT_EQ(u4->getArray().size(), 3u);

  const SecsFormatPtr u1 = readItem(bytes({0xA5, 0x03, 1, 2, 3}));
  EXPECT_EQ(u1->getArray().size(), 3u);
}

// Called directly, each numeric kind reports its own text; the reader's tests above expect "Could
// not create object" for such lengths instead. Every length here is greater than the width of its
// kind but no multiple of it, such as 9 for eight bytes.
TEST(NumericReading, SetDataRefusesLengthsThatAreNoMultipleWithTheKindsText) {
  struct Row {
    SecsFormatPtr item;
    std::size_t length;
    std::string text;
  };
  const std::vector<Row> rows = {
      {std::make_shared<SecsFormat30>(), 9, "SecsInt8 can only hold eight bytes"},
      {std::make_shared<SecsFormat32>(), 3, "SecsInt2 can only hold two bytes"},
      {std::make_shared<SecsFormat34>(), 6, "Secs Format 34 can only hold four bytes"},
      {std::make_shared<SecsFormat40>(), 12, "SecsFormat40 can only hold eight bytes (or an array)"},
      {std::make_shared<SecsFormat44>(), 5, "SecsFormat44 can only hold four bytes (or an array)"},
      {std::make_shared<SecsFormat50>(), 10, "SecsFormat50 can only hold eight bytes"},
      {std::make_shared<SecsFormat52>(), 5, "SecsFormat52 can only hold two bytes"},
      {std::make_shared<SecsFormat54>(), 7, "SecsFormat54 can only hold four bytes"},
  };
  // 20 bytes are more than the longest row needs (12), so a refusal can come only from the
  // multiple rule and not from missing data.
  const Bytes data(20, 1);
  for (const Row& row : rows) {
    try {
      row.item->setDataFromByteArray(data, 0, row.length);
      FAIL() << row.text;
    } catch (const SecsException& failure) {
      EXPECT_EQ(std::string(failure.what()), row.text);
    }
  }
  // Binary and text refuse short data with their own texts.
  try {
    // Starting at 18 of 20 bytes leaves two, one short of the three requested.
    SecsFormat10().setDataFromByteArray(data, 18, 3);
    FAIL();
  } catch (const SecsException& failure) {
    EXPECT_STREQ(failure.what(), "SecsFormat10: Not enough data provided. Byte stream is to small");
  }
  // Four bytes are a valid I4 length, so this refusal is due only to the data ending after two.
  EXPECT_THROW(SecsFormat34().setDataFromByteArray(data, 18, 4), SecsException);
}

}  // namespace
}  // namespace corvane::secs
