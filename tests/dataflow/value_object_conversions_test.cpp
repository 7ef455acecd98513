// Conversions of each value-object kind: type codes, numbers, texts, bytes and objects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/dataflow/value_object.h"

namespace corvane::dataflow {
namespace {

using VO = ValueObjectInterface;

// One row holds a factory and what each conversion of its value must give. The factory runs inside
// the test, so the value is built fresh there and no row shares a mutable object with another.
struct KindCase {
  const char* name;
  std::function<ValueObjectPtr()> make;
  char type;
  bool boolean;
  // Reals are cut towards zero, so -2.75 gives -2 and 0.5 gives 0. Binary values and arrays give
  // their length here.
  int64_t integer;
  double real;
  std::string text;
  // Integer kinds give one byte, the low eight bits: 300 is 0x12C and gives 0x2C, -2 gives 0xFE.
  // Doubles and strings give the characters of their text instead.
  std::vector<uint8_t> bytes;
};

class KindConversions : public testing::TestWithParam<KindCase> {};

// The conversions run one after another on the same object, so one that changed the value would
// show in those after it. EXPECT rather than ASSERT lets a row report all its mismatches in one
// run.
TEST_P(KindConversions, ConvertAsTheirKindDefines) {
  const KindCase& c = GetParam();
  ValueObjectPtr value = c.make();
  EXPECT_EQ(value->getType(), c.type);
  EXPECT_EQ(value->getBoolValue(), c.boolean);
  EXPECT_EQ(value->getLongValue(), c.integer);
  EXPECT_DOUBLE_EQ(value->getDoubleValue(), c.real);
  EXPECT_EQ(value->getStringValue(), c.text);
  EXPECT_EQ(value->getBinaryValue(), c.bytes);
}

// The braces pick the vector's iterator-range constructor, which copies each character as one byte
// and adds no terminating zero.
std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// A long made from an int64_t has code J, while an empty one has I; an empty double has the zero
// character as its code. The characters' integer kind prints its number, so u'A' reads "65". The
// lambda at the end turns the row name into the test name, which googletest requires to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindConversions,
    testing::Values(
        KindCase{"long", [] { return std::make_shared<LongValueObject>(int64_t{300}); }, 'J', true,
                 300, 300.0, "300", {0x2C}},
        KindCase{"emptyLong", [] { return std::make_shared<LongValueObject>(); }, 'I', false, 0, 0.0,
                 "0", {0}},
        KindCase{"int", [] { return LongValueObject::ofInt(-2); }, 'I', true, -2, -2.0, "-2", {0xFE}},
        KindCase{"short", [] { return LongValueObject::ofShort(7); }, 'S', true, 7, 7.0, "7", {7}},
        KindCase{"byte", [] { return LongValueObject::ofByte(-128); }, 'B', true, -128, -128.0,
                 "-128", {0x80}},
        KindCase{"char", [] { return LongValueObject::ofChar(u'A'); }, 'C', true, 65, 65.0, "65",
                 {65}},
        KindCase{"true", [] { return LongValueObject::ofBoolean(true); }, 'Z', true, 1, 1.0, "1", {1}},
        KindCase{"false", [] { return LongValueObject::ofBoolean(false); }, 'Z', false, 0, 0.0, "0",
                 {0}},
        KindCase{"double", [] { return std::make_shared<DoubleValueObject>(-2.75); }, 'D', true, -2,
                 -2.75, "-2.75", bytesOf("-2.75")},
        KindCase{"integralDouble", [] { return std::make_shared<DoubleValueObject>(1e6); }, 'D', true,
                 1000000, 1e6, "1000000", bytesOf("1000000")},
        KindCase{"float", [] { return DoubleValueObject::ofFloat(0.5f); }, 'F', true, 0, 0.5, "0.5",
                 bytesOf("0.5")},
        KindCase{"emptyDouble", [] { return std::make_shared<DoubleValueObject>(); }, '\0', false, 0,
                 0.0, "0", bytesOf("0")},
        KindCase{"paddedNumberText", [] { return std::make_shared<StringValueObject>(" 42 "); }, 's',
                 true, 42, 42.0, " 42 ", bytesOf(" 42 ")},
        KindCase{"fractionText", [] { return std::make_shared<StringValueObject>("-7.9"); }, 's',
                 true, -7, -7.9, "-7.9", bytesOf("-7.9")},
        KindCase{"binary",
                 [] { return std::make_shared<BinaryValueObject>(std::vector<uint8_t>{0x0A, 0xFF}); },
                 'b', true, 2, 2.0, "0x0a, 0xff", {0x0A, 0xFF}},
        KindCase{"emptyBinary", [] { return BinaryValueObject::ofSize(0); }, 'b', false, 0, 0.0, "",
                 {}},
        KindCase{"array",
                 [] {
                   // The second element is a text on purpose: the expected bytes {1, 2} show that
                   // an element adds its number, not its character, which would be 0x32.
                   return std::make_shared<ArrayValueObject>(
                       ValueObjectList{LongValueObject::ofInt(1), std::make_shared<StringValueObject>("2")});
                 },
                 'a', true, 2, 2.0, "[1, 2]", {1, 2}},
        KindCase{"emptyArray", [] { return std::make_shared<ArrayValueObject>(); }, 'a', false, 0, 0.0,
                 "[]", {}}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST(LongValueObject, ObjectValueFollowsTheTypeCode) {
  // The object of a char is its UTF-8 text, two bytes for this letter, although the long value of
  // the same kind is the character's number.
  EXPECT_EQ(LongValueObject::ofChar(u'\u00E9')->getObjectValue(), ObjectValue("\u00E9"));
  EXPECT_EQ(LongValueObject::ofBoolean(true)->getObjectValue(), ObjectValue(true));
  EXPECT_EQ(LongValueObject::ofInt(5)->getObjectValue(), ObjectValue(5));
  // A narrow type code narrows the object the way the integer type would.
  auto wide = std::make_shared<LongValueObject>(int64_t{0x1FF});
  // Changing the code leaves the stored number 0x1FF alone. As a byte its low eight bits, 0xFF,
  // read as -1, while 0x1FF still fits into a short and stays 511.
  wide->setType(VO::BYTETYPE);
  EXPECT_EQ(wide->getObjectValue(), ObjectValue(-1));
  EXPECT_EQ(wide->getByteValue(), -1);
  EXPECT_EQ(wide->getShortValue(), 0x1FF);
}

TEST(LongValueObject, TrueIsStoredAsTheConfiguredNumber) {
  // The number for true is a process-wide setting read when the flag is made. It goes back to 1.0
  // before the checks, so that later tests get ordinary booleans and the checks prove that the
  // flag kept its own number.
  ValueObject::valueForTrue = 2.9;
  auto flag = LongValueObject::ofBoolean(true);
  ValueObject::valueForTrue = 1.0;
  // The configured 2.9 is cut to the integer 2, which still counts as true because it is not zero.
  EXPECT_EQ(flag->getLongValue(), 2);
  EXPECT_TRUE(flag->getBoolValue());
}

TEST(DoubleValueObject, ObjectIsAFloatForTypeF) {
  // Widened to a double, 0.1f is about 0.1000000015 and no longer equals 0.1, so type F has to
  // hand out a float to keep the number the caller gave.
  EXPECT_EQ(DoubleValueObject::ofFloat(0.1f)->getObjectValue(), ObjectValue(0.1f));
  EXPECT_EQ(std::make_shared<DoubleValueObject>(0.1)->getObjectValue(), ObjectValue(0.1));
}

// Casting NaN or a number beyond the int64_t range is undefined in C++, so these inputs need
// results of their own: the nearest limit for 1e300 and -1e300, and 0 for NaN. Truncation goes
// towards zero, so -2.9 gives -2 and not -3.
TEST(DoubleValueObject, LongValueTruncatesAndSaturates) {
  EXPECT_EQ(DoubleValueObject(-2.9).getLongValue(), -2);
  EXPECT_EQ(DoubleValueObject(1e300).getLongValue(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(DoubleValueObject(-1e300).getLongValue(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(DoubleValueObject(std::nan("")).getLongValue(), 0);
}

// The texts are those of the default locale, with a comma between groups and a point before the
// fraction.
struct DoubleTextCase {
  double value;
  const char* text;
};

class DoubleText : public testing::TestWithParam<DoubleTextCase> {};

TEST_P(DoubleText, IsGroupedWithAtMostThreeFractionDigits) {
  EXPECT_EQ(DoubleValueObject(GetParam().value).getStringValue(), GetParam().text);
}

// 2.0625 is an exact tie, so it goes to the even digit, 2.062. The doubles nearest to 2.0635 and
// 0.1235 lie just below those decimals, so they are no ties and round down. 999.9996 carries over
// into a new group and becomes "1,000". The sign outlives rounding, so -0.0001 gives "-0", whereas
// negative zero itself gives "0".
INSTANTIATE_TEST_SUITE_P(
    Values, DoubleText,
    testing::Values(DoubleTextCase{1.0, "1"}, DoubleTextCase{-0.0, "0"},
                    DoubleTextCase{1234567.891, "1,234,567.891"},
                    DoubleTextCase{-1234.5, "-1,234.5"},
                    // Rounding is half-even on the exact binary value.
                    DoubleTextCase{2.0625, "2.062"}, DoubleTextCase{2.0635, "2.063"},
                    DoubleTextCase{0.1235, "0.123"}, DoubleTextCase{999.9996, "1,000"},
                    DoubleTextCase{-0.0001, "-0"}, DoubleTextCase{1e-7, "0"},
                    DoubleTextCase{1e20, "100,000,000,000,000,000,000"},
                    DoubleTextCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                    DoubleTextCase{-std::numeric_limits<double>::infinity(), "-\u221E"}));

// The alternative held by the number counts as much as its value: "2.0" must give an int64_t and
// "1.50" a double.
struct NumberTextCase {
  const char* text;
  std::optional<Number> number;  // nothing: not a number
};

class StringNumericValue : public testing::TestWithParam<NumberTextCase> {};

TEST_P(StringNumericValue, ReadsTheWholeTrimmedText) {
  const NumberTextCase& c = GetParam();
  StringValueObject value(c.text);
  // Without an expected number the text must be refused, and the test ends here because the lines
  // below read the optional.
  if (!c.number) {
    EXPECT_THROW(value.getNumericValue(), NumberFormatError) << c.text;
    return;
  }
  Number number = value.getNumericValue();
  // This must be an ASSERT: if the alternatives differed, the std::get calls below would throw and
  // hide the real mismatch.
  ASSERT_EQ(number.index(), c.number->index()) << c.text;
  if (const auto* real = std::get_if<double>(&number)) {
    EXPECT_EQ(*real, std::get<double>(*c.number)) << c.text;
    // Negative and positive zero compare equal, so only the sign bit tells "-0" from "0".
    EXPECT_EQ(std::signbit(*real), std::signbit(std::get<double>(*c.number))) << c.text;
  } else {
    EXPECT_EQ(number, c.number) << c.text;
  }
}

// 9007199254740993 is 2^53 + 1, which no double can hold, so integers must not take a detour
// through double. One past the int64_t maximum falls back to double, and 1E400 becomes infinity.
// "-0" has to be a double because an integer has no negative zero. Signs are accepted as minus
// only, in the exponent too: "2.5E-1" is read but "1E+2" is not. Grouped text such as "1,000" is
// refused, although doubles are written that way.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringNumericValue,
    testing::Values(
        NumberTextCase{" 42 ", int64_t{42}}, NumberTextCase{"\t-17\n", int64_t{-17}},
        NumberTextCase{"007", int64_t{7}}, NumberTextCase{"1.50", 1.5},
        NumberTextCase{"2.0", int64_t{2}}, NumberTextCase{"5.", int64_t{5}},
        NumberTextCase{".25", 0.25}, NumberTextCase{"1e3", int64_t{1000}},
        NumberTextCase{"2.5E-1", 0.25}, NumberTextCase{"1E400", std::numeric_limits<double>::infinity()},
        NumberTextCase{"-0", -0.0}, NumberTextCase{"0", int64_t{0}},
        NumberTextCase{"9223372036854775807", std::numeric_limits<int64_t>::max()},
        NumberTextCase{"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        NumberTextCase{"9223372036854775808", 9223372036854775808.0},
        NumberTextCase{"9007199254740993", int64_t{9007199254740993}},
        NumberTextCase{"\u221E", std::numeric_limits<double>::infinity()},
        NumberTextCase{"", std::nullopt}, NumberTextCase{"  ", std::nullopt},
        NumberTextCase{"-", std::nullopt}, NumberTextCase{"+5", std::nullopt},
        NumberTextCase{"1,000", std::nullopt}, NumberTextCase{"1.2.3", std::nullopt},
        NumberTextCase{"1E", std::nullopt}, NumberTextCase{"1E+2", std::nullopt},
        NumberTextCase{"0x10", std::nullopt}, NumberTextCase{"NaN", std::nullopt},
        NumberTextCase{"maybe", std::nullopt}, NumberTextCase{"12abc", std::nullopt}));

TEST(StringValueObject, NumberErrorNamesTheTextAndTheLocale) {
  StringValueObject maybe("maybe");
  try {
    maybe.getDoubleValue();
    // Reached only when the call did not throw. FAIL records the failure and returns, so a missing
    // exception cannot pass unnoticed.
    FAIL() << "no error";
  } catch (const NumberFormatError& error) {
    EXPECT_STREQ(error.what(), "Invalid number \"maybe\" for locale English (United States)");
  }
  // With a null locale the message has no locale part but keeps the space after the quoted text,
  // so the expected string ends in a blank.
  StringValueObject noLocale("x y", nullptr);
  try {
    noLocale.getLongValue();
    FAIL() << "no error";
  } catch (const NumberFormatError& error) {
    EXPECT_STREQ(error.what(), "Invalid number \"x y\" ");
  }
}

TEST(StringValueObject, BooleanAcceptsWordsWhenTheTextIsNotANumber) {
  // Words match in any letter case. "-0.5" is true although its long value would be 0, so the test
  // for zero is made on the number before truncation.
  for (const char* text : {"yes", "TRUE", "True", "1", "-0.5"}) {
    EXPECT_TRUE(StringValueObject(text).getBoolValue()) << text;
  }
  for (const char* text : {"no", "False", "0", "0.0"}) {
    EXPECT_FALSE(StringValueObject(text).getBoolValue()) << text;
  }
  // A text that is neither a number nor a known word raises the number error instead of counting
  // as false.
  EXPECT_THROW(StringValueObject("maybe").getBoolValue(), NumberFormatError);
}

TEST(StringValueObject, ReadsNumbersWithItsLocale) {
  // Values are given the address of the locale, so it is static to outlive them. The point
  // separates groups here and the comma starts the fraction.
  static const Locale german{"de", "German (Germany)", '.', ','};
  StringValueObject value("1,5", &german);
  EXPECT_DOUBLE_EQ(value.getDoubleValue(), 1.5);
  // In this locale the point is the grouping sign, which is not accepted in input, so the text
  // fails rather than being read as 15.
  EXPECT_THROW(StringValueObject("1.5", &german).getDoubleValue(), NumberFormatError);
  DoubleValueObject real(1234.5);
  real.setLocale(&german);
  EXPECT_EQ(real.getStringValue(), "1.234,5");
}

// With 21 bytes the breaks fall before indexes 10 and 20. The separator is written ahead of the
// break, so a broken line ends in a comma and a blank, and the last byte is followed by nothing.
TEST(BinaryValueObject, TextBreaksTheLineBeforeEveryTenthByte) {
  std::vector<uint8_t> bytes(21);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  BinaryValueObject value(bytes);
  EXPECT_EQ(value.getStringValue(),
            "0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, \n"
            "0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, \n0x14");
  // The numeric value is the count of bytes, not a number decoded from them.
  EXPECT_EQ(value.getNumericValue(), Number{int64_t{21}});
  EXPECT_EQ(BinaryValueObject::ofSize(3)->bytes(), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ArrayValueObject, ElementTypeIsThatOfTheLastElementAdded) {
  ArrayValueObject array;
  // With no element added yet, the array reports the code T. Each add below replaces it, so the S
  // of the short wins over the string's code.
  EXPECT_EQ(array.getElementType(), 'T');
  array.add(std::make_shared<StringValueObject>("a"));
  array.add(LongValueObject::ofShort(3));
  EXPECT_EQ(array.getElementType(), 'S');
  EXPECT_EQ(array.getList().size(), 2u);
  // A null element is refused at once with an exception, so the caller learns of it at the add and
  // not at a later conversion.
  EXPECT_THROW(array.add(nullptr), std::invalid_argument);
}

// The error of the element's own conversion passes out of the array: an element that is no number
// is neither skipped nor turned into zero.
TEST(ArrayValueObject, BytesOfANonNumericElementFail) {
  ArrayValueObject array({std::make_shared<StringValueObject>("x")});
  EXPECT_THROW(array.getBinaryValue(), NumberFormatError);
}

// The array shares its elements with the two local pointers, so what it passes on can be read
// through them. Quality codes grow as quality gets worse, and an element takes the array's code
// only if that is worse than its own. The time to live has no such rule and overwrites the
// element's in both cases.
TEST(ArrayValueObject, QualityAndTimeToLiveReachTheElements) {
  auto good = LongValueObject::ofInt(1);
  auto worse = LongValueObject::ofInt(2);
  worse->setQuality(VO::QUALITY_WORST);
  ArrayValueObject array({good, worse});
  array.setQuality(VO::QUALITY_BAD);
  EXPECT_EQ(array.getQuality(), VO::QUALITY_BAD);
  EXPECT_EQ(good->getQuality(), VO::QUALITY_BAD);
  EXPECT_EQ(worse->getQuality(), VO::QUALITY_WORST);  // never made better
  array.setTTL(3);
  EXPECT_EQ(good->getTTL(), 3);
  EXPECT_EQ(worse->getTTL(), 3);
}

TEST(ArrayValueObject, CopyIsDeep) {
  auto element = LongValueObject::ofInt(1);
  ArrayValueObject array({element});
  ValueObjectPtr copied = array.copy();
  // Setting the quality of an array reaches its elements, so a copy that shared them would spoil
  // the original element here.
  copied->setQuality(VO::QUALITY_BAD);
  EXPECT_EQ(element->getQuality(), VO::QUALITY_GOOD);
  // The copy now differs in quality and is still equal, so quality plays no part in array
  // equality.
  EXPECT_TRUE(copied->equals(&array));
}

TEST(GenericValueObject, TypeCodeAndConversionsFollowTheObject) {
  struct Case {
    ObjectValue object;
    char type;
    std::string text;
  };
  // The texts differ from those of the typed kinds: true is "true" here but "1" from a boolean
  // LongValueObject, and 1e7 is written "1.0E7" without grouping. An int is widened to a long, so
  // 42 has code J and not I.
  for (const Case& c : {Case{true, 'Z', "true"}, Case{42, 'J', "42"}, Case{0.25f, 'F', "0.25"},
                        Case{1e7, 'D', "1.0E7"}, Case{"12", 's', "12"},
                        Case{Color{1, 2, 3}, 'L', "Color[r=1,g=2,b=3]"},
                        Case{PropertyMap{{"a", 1}, {"b", "x"}}, 'L', "{a=1, b=x}"}}) {
    GenericValueObject value(c.object);
    EXPECT_EQ(value.getType(), c.type) << c.text;
    EXPECT_EQ(value.getStringValue(), c.text);
    EXPECT_EQ(value.getObjectValue(), c.object) << c.text;
  }
  EXPECT_EQ(GenericValueObject(ObjectValue("12")).getLongValue(), 12);
  EXPECT_TRUE(GenericValueObject(ObjectValue(true)).getBoolValue());
  // Text objects are parsed, as "12" is above, but the text of a colour is no number and raises
  // the error.
  EXPECT_THROW(GenericValueObject(Color{}).getDoubleValue(), NumberFormatError);
}

// The argument's static type picks the kind, so the casts matter: a plain 1 is an int with code I,
// and int64_t{1} has code J.
TEST(ValueObjectFactory, MakesTheKindOfTheCppType) {
  EXPECT_EQ(ValueObject::getValueObject(true)->getType(), 'Z');
  EXPECT_EQ(ValueObject::getValueObject(int8_t{1})->getType(), 'B');
  EXPECT_EQ(ValueObject::getValueObject(u'x')->getType(), 'C');
  EXPECT_EQ(ValueObject::getValueObject(int16_t{1})->getType(), 'S');
  EXPECT_EQ(ValueObject::getValueObject(1)->getType(), 'I');
  EXPECT_EQ(ValueObject::getValueObject(int64_t{1})->getType(), 'J');
  EXPECT_EQ(ValueObject::getValueObject(1.0f)->getType(), 'F');
  EXPECT_EQ(ValueObject::getValueObject(1.0)->getType(), 'D');
  EXPECT_EQ(ValueObject::getValueObject("text")->getType(), 's');
  // An empty object makes no value at all, so callers that pass on an optional object must be
  // ready for a null pointer.
  EXPECT_EQ(ValueObject::getValueObject(ObjectValue{}), nullptr);
  ValueObjectPtr colour = ValueObject::getValueObject(ObjectValue(Color{9, 8, 7}));
  EXPECT_EQ(colour->getType(), 'L');
  EXPECT_EQ(colour->getColor(), (Color{9, 8, 7}));
  // A generic value holding a text would report the code s as well, so the class is checked too.
  EXPECT_NE(dynamic_cast<StringValueObject*>(ValueObject::getValueObject(ObjectValue("a")).get()),
            nullptr);
}

TEST(LowestPrecision, IsALongForIntegralTextsAndADoubleOtherwise) {
  ValueObjectPtr integral = ValueObject::getLowestPrecisionValueObject(" 4.0 ");
  ASSERT_NE(dynamic_cast<LongValueObject*>(integral.get()), nullptr);
  EXPECT_EQ(integral->getType(), 'J');
  EXPECT_EQ(integral->getLongValue(), 4);
  ValueObjectPtr real = ValueObject::getLowestPrecisionValueObject("4.5");
  ASSERT_NE(dynamic_cast<DoubleValueObject*>(real.get()), nullptr);
  EXPECT_EQ(real->getType(), 'D');
  // A text that is no number comes back as a string value. The member
  // convertToLowestPrecisionNumber, tested below, throws in that case.
  ValueObjectPtr text = ValueObject::getLowestPrecisionValueObject("four");
  ASSERT_NE(dynamic_cast<StringValueObject*>(text.get()), nullptr);
  EXPECT_EQ(text->getStringValue(), "four");
}

TEST(LowestPrecision, TakesTheStringsProperties) {
  StringValueObject text("12");
  text.setProperty("unit", "mm");
  ValueObjectPtr number = text.convertToLowestPrecisionNumber();
  EXPECT_EQ(number->getProperty("unit"), ObjectValue("mm"));
  EXPECT_THROW(StringValueObject("twelve").convertToLowestPrecisionNumber(), NumberFormatError);
}

// The columns differ in length on purpose. The long value is the row count, 2, although the second
// column has a single row.
TEST(TwoDimensionalValueObject, CountsRowsAndNamesColumns) {
  TwoDimensionalValueObject table;
  table.addColumn(std::string(TwoDimensionalValueObject::TIME_COLUMN),
                  {std::make_shared<LongValueObject>(int64_t{1}), std::make_shared<LongValueObject>(int64_t{2})});
  table.addColumn("Temp", {std::make_shared<DoubleValueObject>(20.5)});
  EXPECT_EQ(table.getType(), '2');
  EXPECT_EQ(table.getLongValue(), 2);
  EXPECT_EQ(table.getStringValue(), "{ReadingTime=[1, 2], Temp=[20.5]}");
  // Adding a column under a known name replaces its values and keeps its place. An empty column is
  // still found, whereas an unknown name gives a null pointer.
  table.addColumn("Temp", {});
  EXPECT_EQ(table.getColumnNames(), (std::vector<std::string>{"ReadingTime", "Temp"}));
  EXPECT_TRUE(table.getColumn("Temp")->empty());
  EXPECT_EQ(table.getColumn("Pressure"), nullptr);
}

}  // namespace
}  // namespace corvane::dataflow
