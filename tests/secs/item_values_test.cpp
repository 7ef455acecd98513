// Item values: conversions, text forms, equality, setLength and setArray, and the character
// sets of two-byte-character items.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format.h"
#include "tests/secs/item_test_support.h"

namespace corvane::secs {
namespace {

using testing::Bytes;
using testing::bytes;

// Some tests here change the process-wide settings, such as the log precisions and the JSON flag.
// The base class resets them after each test, so the others see the defaults.
class ItemValues : public testing::SettingsRestored {};

TEST_F(ItemValues, BinaryStringValuesAndGetters) {
  // Several bytes are shown as two-digit hex, while a single byte, as in the next check, is shown
  // in decimal.
  EXPECT_EQ(SecsFormat10(Bytes{0x00, 0x01, 0x7F, 0x80, 0xFF}).getStringValue(),
            "0x00, 0x01, 0x7f, 0x80, 0xff");
  EXPECT_EQ(SecsFormat10(Bytes{0x80}).getStringValue(), "128");
  EXPECT_EQ(SecsFormat10().getStringValue(), "");
  // Twenty-one bytes are enough for two line breaks, one after the tenth byte, 0x09, and one after
  // the twentieth, 0x13.
  Bytes twentyOne(21);
  for (std::size_t i = 0; i < twentyOne.size(); ++i) {
    twentyOne[i] = static_cast<std::uint8_t>(i);
  }
  const std::string text = SecsFormat10(twentyOne).getStringValue();
  EXPECT_NE(text.find("0x09, \n0x0a, "), std::string::npos) << text;
  EXPECT_NE(text.find("0x13, \n0x14"), std::string::npos) << text;

  const SecsFormat10 high(Bytes{0x80, 0x01});
  // The getters use the first byte but differ on its sign: 0x80 is -128 as long or byte and 128 as
  // int, short or double. The expectations pin this difference, so unifying the getters would
  // change results.
  EXPECT_EQ(high.getLongValue(), -128);
  EXPECT_EQ(high.getByteValue(), -128);
  EXPECT_EQ(high.getIntValue(), 128);
  EXPECT_EQ(high.getShortValue(), 128);
  EXPECT_EQ(high.getDoubleValue(), 128.0);
  EXPECT_TRUE(high.getBoolValue());
  EXPECT_FALSE(SecsFormat10().getBoolValue());
  EXPECT_EQ(SecsFormat10().getIntValue(), 0);
}

TEST_F(ItemValues, BinaryFromTextReadsDecimalAndHexTokens) {
  // Hex and decimal tokens overflow differently: 0x1FF keeps its low byte, 0xFF, while decimal 300
  // gives 0. Decimal -1 becomes 0xFF, unreadable text gives 0, and blanks around a token are
  // ignored.
  EXPECT_EQ(SecsFormat10(" 1, 0x1FF,-1, 300 , x,0X7f").data(), (Bytes{1, 0xFF, 0xFF, 0, 0, 0x7F}));
  EXPECT_EQ(SecsFormat10(std::int32_t{0x1234}).data(), Bytes{0x34});
  EXPECT_TRUE(SecsFormat10("").data().empty());
}

TEST_F(ItemValues, NumericConversionsNarrowAndPresentUnsignedValues) {
  const SecsFormat54 bigU4(4294967295U);
  // The getter narrows without a check, so the top U4 value turns into -1 as int; the long on the
  // next line is wide enough to hold it.
  EXPECT_EQ(bigU4.getIntValue(), -1);
  EXPECT_EQ(bigU4.getLongValue(), 4294967295LL);
  EXPECT_EQ(bigU4.getStringValue(), "4294967295");
  EXPECT_EQ(bigU4.getDoubleValue(), 4294967295.0);

  const SecsFormat50 maxU8(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(maxU8.getStringValue(), "18446744073709551615");
  EXPECT_EQ(maxU8.getLongValue(), -1);
  // The double of a U8 follows its signed long value, so the maximum gives -1.0; only the text
  // form shows it as unsigned.
  EXPECT_EQ(maxU8.getDoubleValue(), -1.0);

  // The upper bits are dropped: 70000 - 65536 = 4464, and in the same way the byte value of 200
  // below is 200 - 256 = -56.
  EXPECT_EQ(SecsFormat34(70000).getShortValue(), 4464);
  EXPECT_EQ(SecsFormat31(-5).getStringValue(), "-5");
  EXPECT_EQ(SecsFormat51(200).getByteValue(), -56);
  EXPECT_EQ(SecsFormat40(3.9).getIntValue(), 3);
  // Fractions are cut towards zero, so -3.9 gives -3 and not -4. NaN gives 0, and a value too
  // large for the type stops at its maximum.
  EXPECT_EQ(SecsFormat40(-3.9).getLongValue(), -3);
  EXPECT_EQ(SecsFormat40(std::nan("")).getLongValue(), 0);
  EXPECT_EQ(SecsFormat40(1e300).getLongValue(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(SecsFormat44(2.5f).getDoubleValue(), 2.5);
  EXPECT_TRUE(SecsFormat44(0.5f).getBoolValue());
  EXPECT_FALSE(SecsFormat34(0).getBoolValue());
}

TEST_F(ItemValues, EmptyItemsConvertToZeroFalseAndEmptyText) {
  for (const int number : {10, 11, 20, 22, 30, 31, 32, 34, 40, 44, 50, 51, 52, 54}) {
    const SecsFormatPtr item = createSecsFormat(*formatCodeFromNumber(number));
    item->setLength(0);
    EXPECT_EQ(item->getStringValue(), "") << number;
    EXPECT_EQ(item->getLongValue(), 0) << number;
    EXPECT_EQ(item->getDoubleValue(), 0.0) << number;
    EXPECT_FALSE(item->getBoolValue()) << number;
  }
  // Emptying must also hide the earlier value: a getter that still read the 5 would fail here.
  SecsFormat54 wasFive(5);
  wasFive.setLength(0);
  EXPECT_EQ(wasFive.getIntValue(), 0);
}

TEST_F(ItemValues, FloatTextsUseThreeDecimalsAndTheLogPrecision) {
  EXPECT_EQ(SecsFormat40(1.5).getStringValue(), "1.5");
  // toString counts significant digits, six by default, so 1.5 prints as 1.50000. getStringValue
  // rounds to three decimals and drops trailing zeros, which turns 2/3 into 0.667.
  EXPECT_EQ(SecsFormat40(1.5).toString(), "<F8 1.50000>");
  EXPECT_EQ(SecsFormat40(2.0 / 3.0).getStringValue(), "0.667");
  EXPECT_EQ(SecsFormat44(0.1f).getStringValue(), "0.1");
  EXPECT_EQ(SecsFormat44(0.1f).toString(), "<F4 0.100000>");
  // The bracket holds the length in bytes, two values of 8 bytes each, and not the number of
  // values.
  EXPECT_EQ(SecsFormat40(std::vector<double>{1, 2}).toString(), "<F8[16] 1.00000 2.00000>");

  SecsSettings& settings = SecsSettings::instance();
  EXPECT_TRUE(settings.applyProperty("secs.f8logprecision", "3"));
  EXPECT_EQ(SecsFormat40(1.5).toString(), "<F8 1.50>");
  // A text that is not a number leaves the precision at the 3 set before.
  settings.applyProperty("secs.f8logprecision", "three");
  EXPECT_EQ(settings.f8LogPrecision(), 3);
  settings.applyProperty("secs.f4logprecision", "2");
  EXPECT_EQ(SecsFormat44(1.5f).toString(), "<F4 1.5>");
  EXPECT_FALSE(settings.applyProperty("secs.unknown", "1"));
}

TEST_F(ItemValues, TextFormsOfEveryKind) {
  // The number in brackets after a numeric type is a byte count, so three U4 values give [12]. The
  // decimal note of a binary item stops after 20 values. The I4 item read with only 2 data bytes
  // shows FF FE as the unsigned 65534, and an empty U2 still prints a 0.
  const std::vector<std::pair<SecsFormatPtr, std::string>> rows = {
      {std::make_shared<SecsFormat10>(Bytes{1, 255}), "<B 0x1 0xff> /* Decimal[2]: 1, 255 */"},
      {std::make_shared<SecsFormat10>(Bytes(21, 2)),
       "<B" + [] { std::string s; for (int i = 0; i < 21; ++i) s += " 0x2"; return s; }() +
           "> /* Decimal[21]: 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, ... */"},
      {std::make_shared<SecsFormat11>(true), "<BOOLEAN 1>"},
      {std::make_shared<SecsFormat11>(std::vector<bool>{true, false, true}), "<BOOLEAN [3] 1 0 1>"},
      {std::make_shared<SecsFormat20>("it's"), "<A 'it's'>"},
      {std::make_shared<SecsFormat22>("x", 2), "<A 'x'>"},
      {std::make_shared<SecsFormat34>(-7), "<I4 -7>"},
      {std::make_shared<SecsFormat54>(std::vector<std::uint32_t>{1, 2, 3}), "<U4[12] 1 2 3>"},
      {readItem(bytes({0x71, 0x02, 0xFF, 0xFE})), "<I4[2] 65534>"},
      {createZeroLengthItem(FormatCode::U2), "<U2[0] 0>"},
      {std::make_shared<SecsFormat50>(std::numeric_limits<std::uint64_t>::max()), "<U8 18446744073709551615>"},
  };
  for (const auto& [item, text] : rows) {
    EXPECT_EQ(item->toString(), text);
  }
  const SecsFormat00 list(std::vector<SecsFormatPtr>{
      std::make_shared<SecsFormat51>(5),
      std::make_shared<SecsFormat00>(std::make_shared<SecsFormat20>("x"))});
  // The argument is the nesting level, at two spaces a level. A closing bracket is followed by a
  // blank, which is part of the expected text.
  EXPECT_EQ(list.toString(1), "  <L[2]\n    <U1 5>\n    <L[1]\n      <A 'x'>\n    > \n  > ");
  EXPECT_EQ(list.toSMLString(), list.toString(0));
}

TEST_F(ItemValues, ListStringValueIsJsonOnlyWhileTheFlagIsOn) {
  SecsFormat00 list(std::make_shared<SecsFormat54>(1));
  // With the flag off a list has no string value, while toString still gives the nested text form.
  EXPECT_EQ(list.getStringValue(), "");
  EXPECT_EQ(list.toString(), list.toString(0));
  SecsSettings::instance().setJson(true);
  EXPECT_EQ(list.getStringValue(), JSONEncodeDecode::secsFormat00ToJSON(list));
  EXPECT_EQ(list.toString(), list.getStringValue());
}

TEST_F(ItemValues, TextConversionsParseOrLogAndGiveZero) {
  EXPECT_EQ(SecsFormat20("123").getLongValue(), 123);
  EXPECT_EQ(SecsFormat20("+5").getIntValue(), 5);
  EXPECT_EQ(SecsFormat20(" 5").getIntValue(), 0);
  // A number that does not fit the byte gives 0 rather than wrapping, unlike the narrowing of
  // numeric items; as a short the same 300 is kept.
  EXPECT_EQ(SecsFormat20("300").getByteValue(), 0);
  EXPECT_EQ(SecsFormat20("300").getShortValue(), 300);
  EXPECT_EQ(SecsFormat20("1.5").getDoubleValue(), 1.5);
  EXPECT_EQ(SecsFormat20("x").getFloatValue(), 0.0f);
  // For text, true means not empty, so even "0" is true.
  EXPECT_TRUE(SecsFormat20("0").getBoolValue());
  EXPECT_FALSE(SecsFormat20("").getBoolValue());
  EXPECT_EQ(SecsFormat22("-42", 2).getLongValue(), -42);
}

TEST_F(ItemValues, EqualityFollowsTheKindsRules) {
  EXPECT_TRUE(SecsFormat34(7).equals(SecsFormat52(7)));
  // Integer and float items are equal when the values match exactly, so 7 equals 7.0 but not 7.5.
  EXPECT_TRUE(SecsFormat34(7).equals(SecsFormat44(7.0f)));
  EXPECT_FALSE(SecsFormat34(7).equals(SecsFormat44(7.5f)));
  // The comparison looks at the low 32 bits here: 2^32 + 5 and 5 differ as 64-bit numbers but
  // count as equal.
  EXPECT_TRUE(SecsFormat30((1LL << 32) + 5).equals(SecsFormat51(5)));
  EXPECT_TRUE(SecsFormat40(2.5).equals(SecsFormat44(2.5f)));
  EXPECT_TRUE(SecsFormat20("a") == SecsFormat20("a"));
  // The same text in one-byte and two-byte items is not equal, nor is a binary item equal to a U1
  // item with the same byte.
  EXPECT_FALSE(SecsFormat20("a").equals(SecsFormat22("a", 2)));
  EXPECT_TRUE(SecsFormat10(Bytes{1}).equals(SecsFormat10(Bytes{1})));
  EXPECT_FALSE(SecsFormat10(Bytes{1}).equals(SecsFormat51(1)));
  EXPECT_FALSE(SecsFormat11(std::vector<bool>{true, false}).equals(SecsFormat11(true)));
  EXPECT_TRUE(SecsFormat11(std::vector<bool>{true, false}).equals(SecsFormat11(std::vector<bool>{true, false})));
  EXPECT_TRUE(SecsFormat11(3).value());

  const auto list = [](int second) {
    return SecsFormat00(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat20>("a"),
                                                   std::make_shared<SecsFormat54>(second)});
  };
  EXPECT_TRUE(list(2).equals(list(2)));
  EXPECT_FALSE(list(2).equals(list(3)));
  EXPECT_FALSE(list(2).equals(SecsFormat54(0)));
}

TEST_F(ItemValues, SetLengthTrimsPadsAndEmpties) {
  SecsFormat20 text("ABCDEF");
  text.setLength(4);
  EXPECT_EQ(text.value(), "ABCD");
  SecsFormat20 padded("ABCDEF");
  padded.setLength(8);
  // Text padded beyond its length gets blanks on the right by default, and on the left when it is
  // right-justified.
  EXPECT_EQ(padded.value(), "ABCDEF  ");
  SecsFormat20 right("ABCDEF", Justification::RIGHT_JUSTIFY);
  right.setLength(8);
  EXPECT_EQ(right.value(), "  ABCDEF");

  SecsFormat22 wide("\xC3\xA4\xC3\xB6\xC3\xBC", 2);
  // The length counts characters: three letters of two UTF-8 bytes each give 3, not 6.
  EXPECT_EQ(wide.getLength(), 3u);
  wide.setLength(2);
  EXPECT_EQ(wide.value(), "\xC3\xA4\xC3\xB6");
  // Two-byte text can be shortened but is not padded, so asking for 5 leaves the 2 characters.
  // Binary items below keep their 3 bytes in the same way.
  wide.setLength(5);
  EXPECT_EQ(wide.getLength(), 2u);

  SecsFormat10 binary(Bytes{1, 2, 3});
  binary.setLength(5);
  EXPECT_EQ(binary.getLength(), 3u);
  binary.setLength(1);
  EXPECT_EQ(binary.data(), Bytes{1});

  SecsFormat00 list(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat51>(1), std::make_shared<SecsFormat51>(2),
                                              std::make_shared<SecsFormat51>(3)});
  list.setLength(2);
  EXPECT_EQ(list.size(), 2u);
  // A negative length empties the list, as 0 would.
  list.setLength(-1);
  EXPECT_TRUE(list.zeroLength());
}

TEST_F(ItemValues, SetArrayTakesOverOrRefusesWithTheKindsText) {
  SecsFormat00 list;
  // A list takes over the contents of the single list it is handed; an element of another kind is
  // refused below.
  list.setArray(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat00>(std::make_shared<SecsFormat51>(1))});
  EXPECT_EQ(list.size(), 1u);
  try {
    list.setArray(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat51>(1)});
    FAIL();
  } catch (const SecsException& failure) {
    EXPECT_STREQ(failure.what(),
                 "Invalid array of data (SecsFormat00 only accepts 1 element and it must be a SecsFormat00)");
  }
  SecsFormat20 text("x");
  try {
    text.setArray(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat20>("a"), std::make_shared<SecsFormat20>("b")});
    FAIL();
  } catch (const SecsException& failure) {
    EXPECT_STREQ(failure.what(),
                 "Invalid array of data (SecsFormat20 only accepts 1 element and it must be a SecsFormat20)");
  }
  text.setArray(std::nullopt);
  EXPECT_TRUE(text.zeroLength());

  SecsFormat54 number(9);
  number.setArray(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat54>(4), std::make_shared<SecsFormat54>(5)});
  // The value is that of the first element, while the length covers both: 2 x 4 = 8 bytes.
  EXPECT_EQ(number.value(), 4u);
  EXPECT_EQ(number.getLength(), 8u);
  // For a number, nullopt cuts the item down to its first value, 4, whereas it emptied the text
  // item above. An empty vector is what empties a number.
  number.setArray(std::nullopt);
  EXPECT_EQ(number.getFormattedBytes(), bytes({0xB1, 0x04, 0, 0, 0, 4}));
  number.setArray(std::vector<SecsFormatPtr>{});
  EXPECT_EQ(number.getFormattedBytes(), bytes({0xB1, 0x00}));
  // The elements must be of the item's own kind: an I4 is refused by a U4 although the value 1
  // would fit.
  EXPECT_THROW(number.setArray(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat34>(1)}), SecsException);

  SecsFormat11 flags;
  flags.setArray(std::vector<SecsFormatPtr>{std::make_shared<SecsFormat11>(false), std::make_shared<SecsFormat11>(true)});
  EXPECT_EQ(flags.getFormattedBytes(), bytes({0x25, 0x02, 0x00, 0x01}));
}

TEST_F(ItemValues, GetArrayHandsOutElementsOrTheItemItself) {
  // Held by a shared pointer because getArray hands out this very item when it has a single value;
  // the check below compares pointers, not values.
  auto single = std::make_shared<SecsFormat54>(3);
  const std::vector<SecsFormatPtr> itself = single->getArray();
  ASSERT_EQ(itself.size(), 1u);
  EXPECT_EQ(itself.front(), single);

  // With two values getArray makes a separate item for each, 4 bytes long.
  SecsFormat34 array(std::vector<std::int32_t>{1, -2});
  const std::vector<SecsFormatPtr> elements = array.getArray();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[1]->getIntValue(), -2);
  EXPECT_EQ(elements[1]->getLength(), 4u);
}

TEST_F(ItemValues, ListsRefuseNullElementsAndBadIndexes) {
  SecsFormat00 list;
  try {
    list.add(nullptr);
    FAIL();
  } catch (const std::invalid_argument& failure) {
    EXPECT_STREQ(failure.what(), "Cannot add null element to SecsFormat00");
  }
  // Index 0 is valid for inserting into an empty list, so the exception must come from the null
  // element.
  EXPECT_THROW(list.insert(0, nullptr), std::invalid_argument);
  EXPECT_THROW(list.set(0, std::make_shared<SecsFormat51>(1)), std::out_of_range);
  list.insert(0, std::make_shared<SecsFormat51>(2));
  // Inserting at 0 pushes the earlier element back, so the list is now 1, 2 and index 1 holds the
  // 2.
  list.insert(0, std::make_shared<SecsFormat51>(1));
  EXPECT_EQ(list.elementAt(1)->getIntValue(), 2);
  list.remove(0);
  EXPECT_EQ(list.elementAt(0)->getIntValue(), 2);
  EXPECT_THROW(list.remove(3), std::out_of_range);

  // The copy must be deep: emptying the element of the original may not change the one in the
  // copy.
  const SecsFormatPtr copy = list.clone();
  list.elementAt(0)->setLength(0);
  EXPECT_EQ(std::static_pointer_cast<SecsFormat00>(copy)->elementAt(0)->getIntValue(), 2);
}

TEST_F(ItemValues, FloatItemsOfOddLengthAreWrittenWithTheirElementSize) {
  SecsFormat40 f8(1.0);
  // 3 bytes is not a whole F8 element, yet the full 8 data bytes are written after the 2 header
  // bytes, 10 in all.
  f8.setLength(3);
  EXPECT_EQ(f8.getFormattedBytes().size(), 10u);
}

TEST(TwoByteText, UsesTheCharacterSetOfItsCode) {
  // "日本" in Shift-JIS.
  const Bytes shiftJis = bytes({0x93, 0xFA, 0x96, 0x7B});
  // Code 8 selects Shift-JIS for the bytes on the wire, while the item gives its value out as
  // UTF-8.
  const SecsFormat22 decoded(shiftJis, 8);
  EXPECT_EQ(decoded.value(), "\xE6\x97\xA5\xE6\x9C\xAC");
  // The length byte counts the two bytes of the code as well as the text, 2 + 4 = 6.
  EXPECT_EQ(decoded.getFormattedBytes(), testing::concat(bytes({0x49, 0x06, 0x00, 0x08}), shiftJis));

  const SecsFormatPtr read = readItem(bytes({0x49, 0x05, 0x00, 0x02, 'a', 0xC3, 0xA9}));
  EXPECT_EQ(read->getStringValue(), "a\xC3\xA9");
  EXPECT_EQ(read->getFormattedBytes(), bytes({0x49, 0x05, 0x00, 0x02, 'a', 0xC3, 0xA9}));

  // Bytes the set cannot decode become U+FFFD instead of failing the message.
  EXPECT_EQ(readItem(bytes({0x49, 0x03, 0x00, 0x03, 0xFF}))->getStringValue(), "\xEF\xBF\xBD");
  // Characters the set cannot hold are written as "?".
  EXPECT_EQ(SecsFormat22("\xE6\x97\xA5", 3).getFormattedBytes(), bytes({0x49, 0x03, 0x00, 0x03, '?'}));

  // 0 and 15 lie just outside the standard codes 1 to 14. 300 is refused as long as it is not
  // registered, so this test has to run before the one that registers it.
  for (const std::uint16_t code : {0, 15, 300}) {
    try {
      SecsFormat22("x", code);
      FAIL() << code;
    } catch (const SecsException& failure) {
      EXPECT_STREQ(failure.what(), "Invalid encoding code");
    }
  }
}

TEST(TwoByteText, EveryStandardCodeRoundTripsAsciiText) {
  for (std::uint16_t code = 1; code <= 14; ++code) {
    if (code == 7) {
      continue;  // no converter for ISCII on this platform
    }
    const SecsFormat22 item("GEM 42", code);
    const SecsFormatPtr read = readItem(item.getFormattedBytes());
    EXPECT_EQ(read->getStringValue(), "GEM 42") << code;
    // The text alone would not reveal a wrong code, as ASCII looks alike in many sets, so the code
    // is compared too.
    EXPECT_EQ(dynamic_cast<const SecsFormat22&>(*read).encodingCode(), code);
  }
  // Code 7 is accepted by the constructor; the missing converter shows when the bytes are written.
  EXPECT_THROW(SecsFormat22("x", 7).getFormattedBytes(), SecsException);
}

TEST(TwoByteText, FurtherCodesComeFromTheRegistry) {
  const Bytes wire = bytes({0x49, 0x03, 0x01, 0x2C, 0xE9});  // code 300
  try {
    // Through readItem the cause is replaced by a general message; the direct call below shows the
    // text of the encoding error itself.
    readItem(wire);
    FAIL();
  } catch (const SecsException& failure) {
    EXPECT_STREQ(failure.what(), "Could not create object SecsFormat22");
  }
  SecsFormat22 direct;
  try {
    // Offset 2 skips the format and length bytes; the 3 bytes after it are the code 0x012C and one
    // character.
    direct.setDataFromByteArray(wire, 2, 3);
    FAIL();
  } catch (const SecsException& failure) {
    EXPECT_STREQ(failure.what(), "Secs Unicode error: Unknown Encoding.");
  }
  // The registration applies to the whole process and stays after this test. The bytes refused
  // above can now be read, with 0xE9 becoming the two UTF-8 bytes C3 A9.
  SecsFormat22::registerEncoding(300, "ISO-8859-1");
  EXPECT_EQ(readItem(wire)->getStringValue(), "\xC3\xA9");
}

}  // namespace
}  // namespace corvane::secs
