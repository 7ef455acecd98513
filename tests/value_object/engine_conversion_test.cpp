/*
 * Checks how fromEngine turns engine value objects into the records of the front: the type code
 * picks the kind, the timestamp is kept, the quality is folded to good or bad, and arrays are
 * converted recursively. Most successful conversions are compared through debugForm, one text that
 * shows kind, payload, timestamp and quality together. Two subclasses of StringValueObject supply
 * what the ordinary engine classes do not: an array known only by its object value, and a value
 * whose chosen read throws. The failure tests expect a Failure that names the broken read, and
 * never a partial record.
 */
#include "src/value_object/engine_conversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/dataflow/value_object.h"
#include "src/error/error.h"
#include "src/value_object/value_debug.h"

namespace corvane::front {
namespace {

using dataflow::ArrayValueObject;
using dataflow::BinaryValueObject;
using dataflow::DoubleValueObject;
using dataflow::LongValueObject;
using dataflow::StringValueObject;
using dataflow::ValueObjectInterface;
using dataflow::ValueObjectPtr;

// Changes only the type code and returns the same object, so a factory can use it in one
// expression. The long 200 typed 'y', for instance, still holds 200 but must convert to the text
// "200".
template <typename Engine>
std::shared_ptr<Engine> typed(std::shared_ptr<Engine> engine, char type) {
  engine->setType(type);
  return engine;
}

// A row holds a factory and not a finished object, because the test changes the object it gets;
// each run therefore starts from a fresh one.
struct KindCase {
  const char* name;
  std::function<ValueObjectPtr()> make;
  const char* debug;  // the converted record, timestamp 0
};

class EngineKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(EngineKindTest, ChoosesTheKindByTypeCode) {
  const ValueObjectPtr engine = GetParam().make();
  // The expected texts carry timestamp 0, so the time is pinned before the conversion.
  engine->setTimeMillis(0);
  EXPECT_EQ(debugForm(*fromEngine(*engine)), GetParam().debug);
}

// Signed integers of every listed width end as Long and both floating kinds as Double. The value
// 0.5 has an exact binary form, so widening it from float leaves the expected text unchanged. The
// last argument turns the row name into the test name, which GoogleTest requires to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    TypeCodes, EngineKindTest,
    testing::Values(
        KindCase{"Long", [] { return std::make_shared<LongValueObject>(-7); },
                 "ValueObject { value: Long(-7), timestamp: 0, quality: Good }"},
        KindCase{"Int", [] { return LongValueObject::ofInt(70000); },
                 "ValueObject { value: Long(70000), timestamp: 0, quality: Good }"},
        KindCase{"Short", [] { return LongValueObject::ofShort(-300); },
                 "ValueObject { value: Long(-300), timestamp: 0, quality: Good }"},
        KindCase{"Byte", [] { return LongValueObject::ofByte(-5); },
                 "ValueObject { value: Long(-5), timestamp: 0, quality: Good }"},
        KindCase{"Boolean", [] { return LongValueObject::ofBoolean(true); },
                 "ValueObject { value: Boolean(true), timestamp: 0, quality: Good }"},
        KindCase{"Double", [] { return std::make_shared<DoubleValueObject>(2.5); },
                 "ValueObject { value: Double(2.5), timestamp: 0, quality: Good }"},
        KindCase{"Float", [] { return dataflow::ValueObject::getValueObject(0.5f); },
                 "ValueObject { value: Double(0.5), timestamp: 0, quality: Good }"},
        KindCase{"Binary",
                 [] {
                   // 200 lies above 127, so a byte passed through a signed type would print as
                   // -56.
                   return std::make_shared<BinaryValueObject>(std::vector<uint8_t>{0, 200});
                 },
                 "ValueObject { value: Binary([0, 200]), timestamp: 0, quality: Good }"},
        KindCase{"Text", [] { return std::make_shared<StringValueObject>("abc"); },
                 "ValueObject { value: String(\"abc\"), timestamp: 0, quality: Good }"},
        // The engine's text of a character held by the long kind is its code.
        KindCase{"Char", [] { return LongValueObject::ofChar(u'x'); },
                 "ValueObject { value: String(\"120\"), timestamp: 0, quality: Good }"},
        // Unsigned integers travel as text: the largest one has no signed 64-bit form.
        KindCase{"UnsignedLong",
                 [] { return typed(std::make_shared<StringValueObject>("18446744073709551615"), 'j'); },
                 "ValueObject { value: String(\"18446744073709551615\"), timestamp: 0, quality: Good }"},
        KindCase{"UnsignedByte", [] { return typed(std::make_shared<LongValueObject>(200), 'y'); },
                 "ValueObject { value: String(\"200\"), timestamp: 0, quality: Good }"},
        KindCase{"EmptyArray", [] { return std::make_shared<ArrayValueObject>(); },
                 "ValueObject { value: Array([]), timestamp: 0, quality: Good }"}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// The front knows two qualities only. Of the four engine values tried, just QUALITY_GOOD maps to
// good; even an initial or last usable value counts as bad.
TEST(EngineConversionTest, KeepsTheTimestampAndFoldsQualityToGoodOrBad) {
  struct Case {
    std::int32_t engineQuality;
    std::int32_t quality;
  };
  for (const Case c : {Case{ValueObjectInterface::QUALITY_GOOD, kQualityGood},
                       Case{ValueObjectInterface::QUALITY_INITIAL, kQualityBad},
                       Case{ValueObjectInterface::QUALITY_LAST_USABLE, kQualityBad},
                       Case{ValueObjectInterface::QUALITY_IMPOSSIBLE, kQualityBad}}) {
    LongValueObject engine(1);
    // The value needs more than 32 bits and ends in 123 milliseconds, so both a narrowed integer
    // and a rounding to seconds would show.
    engine.setTimeMillis(1700000000123);
    engine.setQuality(c.engineQuality);
    const auto record = fromEngine(engine);
    EXPECT_EQ(record->timestamp, 1700000000123);
    EXPECT_EQ(record->quality, c.quality) << "engine quality " << c.engineQuality;
  }
}

// Every object has a time of its own, from 1000 to 4000, so a timestamp taken from the parent or a
// neighbour changes the text.
TEST(EngineConversionTest, ConvertsArraysElementByElementInOrder) {
  auto first = std::make_shared<LongValueObject>(5);
  first->setTimeMillis(1000);
  auto second = std::make_shared<StringValueObject>("two");
  second->setTimeMillis(2000);
  // The bad quality must stay with this element: the array around it is still expected to be Good.
  second->setQuality(ValueObjectInterface::QUALITY_COMM_FAILURE);
  auto innermost = std::make_shared<DoubleValueObject>(1.0);
  innermost->setTimeMillis(2500);
  // An array inside the array proves the recursion, down to a double two levels deep.
  auto inner = std::make_shared<ArrayValueObject>(dataflow::ValueObjectList{innermost});
  inner->setTimeMillis(3000);
  ArrayValueObject array(dataflow::ValueObjectList{first, second, inner});
  array.setTimeMillis(4000);

  EXPECT_EQ(
      debugForm(*fromEngine(array)),
      "ValueObject { value: Array(["
      "ValueObject { value: Long(5), timestamp: 1000, quality: Good }, "
      "ValueObject { value: String(\"two\"), timestamp: 2000, quality: Bad }, "
      "ValueObject { value: Array([ValueObject { value: Double(1.0), timestamp: 2500, quality: Good }]), "
      "timestamp: 3000, quality: Good }]), "
      "timestamp: 4000, quality: Good }");
}

// An array that is no ArrayValueObject and hands out its content as its object value, as a
// received SECS list or binary item of several bytes does.
class ObjectArray : public StringValueObject {
 public:
  // The type code sends the conversion down the array path, although the class is derived from a
  // string object. The fixed time matches the timestamp 0 in the expected texts.
  explicit ObjectArray(dataflow::ObjectValue content) : StringValueObject(""), content_(std::move(content)) {
    setType(ValueObjectInterface::ARRAYTYPE);
    setTimeMillis(0);
  }
  // Returns a copy, so the conversion can ask more than once and gets the same content.
  dataflow::ObjectValue getObjectValue() const override { return content_; }

 private:
  dataflow::ObjectValue content_;
};

// Both objects carry the same array type code, and the content decides the result: a list of value
// objects becomes an Array, a vector of bytes becomes a Binary.
TEST(EngineConversionTest, ReadsAnArrayThroughItsObjectValue) {
  auto element = std::make_shared<LongValueObject>(3);
  // The element's time is separate from the array's and appears in the text too, so it is pinned
  // as well.
  element->setTimeMillis(0);
  EXPECT_EQ(debugForm(*fromEngine(ObjectArray(dataflow::ValueObjectList{element}))),
            "ValueObject { value: Array([ValueObject { value: Long(3), timestamp: 0, quality: Good }]), "
            "timestamp: 0, quality: Good }");
  EXPECT_EQ(debugForm(*fromEngine(ObjectArray(std::vector<uint8_t>{1, 2}))),
            "ValueObject { value: Binary([1, 2]), timestamp: 0, quality: Good }");
}

TEST(EngineConversionTest, RepairsTextThatIsNotUtf8AndWarns) {
  // The literal is split because a hex escape takes all hex digits that follow: written in one
  // piece, \xffb would be read as a single escape. The expected text is split for the same reason.
  const StringValueObject engine(
      "a\xff"
      "b");
  // The capture encloses only the conversion, and its whole text is compared later, so a second
  // warning or any other output fails the test.
  testing::internal::CaptureStderr();
  const auto record = fromEngine(engine);
  const std::string errors = testing::internal::GetCapturedStderr();
  // The one bad byte becomes the three-byte UTF-8 form of U+FFFD while its neighbours stay: 3
  // bytes in, 5 bytes out.
  EXPECT_EQ(std::get<std::string>(record->value.payload),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(errors, "Warning: string value contained invalid utf8 characters, returning a lossy string\n");
}

// An engine value whose one named read fails, as a broken engine object would.
class FailingRead : public StringValueObject {
 public:
  // The type and the failing read are chosen independently. The type leads the conversion to a
  // certain read, and the name decides which read throws.
  FailingRead(char type, std::string failing) : StringValueObject("1"), failing_(std::move(failing)) {
    setType(type);
  }

  // This override and those below follow one pattern: throw if their own name was chosen,
  // otherwise answer as the base class does, so that the conversion gets as far as the chosen
  // read.
  char getType() const override {
    failIf("getType");
    return StringValueObject::getType();
  }
  int64_t getLongValue() const override {
    failIf("getLongValue");
    return StringValueObject::getLongValue();
  }
  double getDoubleValue() const override {
    failIf("getDoubleValue");
    return StringValueObject::getDoubleValue();
  }
  bool getBoolValue() const override {
    failIf("getBoolValue");
    return StringValueObject::getBoolValue();
  }
  std::vector<uint8_t> getBinaryValue() const override {
    failIf("getBinaryValue");
    return StringValueObject::getBinaryValue();
  }
  std::string getStringValue() const override {
    failIf("getStringValue");
    return StringValueObject::getStringValue();
  }
  int64_t getTimeMillis() const override {
    failIf("getTimeMillis");
    return StringValueObject::getTimeMillis();
  }
  int32_t getQuality() const override {
    failIf("getQuality");
    return StringValueObject::getQuality();
  }

 private:
  // The name must match the string in the override exactly. A misspelt one makes no read throw.
  void failIf(const std::string& read) const {
    if (read == failing_) throw std::runtime_error("engine broke");
  }

  std::string failing_;
};

// The type and the failing read belong together, since a read that the type never leads to cannot
// fail: 'F' leads to getDoubleValue, 'Z' to getBoolValue.
struct FailureCase {
  char type;
  const char* failing;
  const char* detail;
};

class EngineFailureTest : public testing::TestWithParam<FailureCase> {};

// The engine throws a std::runtime_error, which the handler for Failure does not catch. The test
// therefore passes only if the conversion wraps the error, adding the name of the read in front of
// the engine's own message.
TEST_P(EngineFailureTest, NamesTheReadThatFailed) {
  const FailingRead engine(GetParam().type, GetParam().failing);
  try {
    fromEngine(engine);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), ErrorKind::InternalError);
    EXPECT_EQ(failure.detail(), GetParam().detail);
  }
}

// The timestamp and quality rows use a text type, whose value reads succeed here, so the failure
// comes from the record's other fields.
INSTANTIATE_TEST_SUITE_P(
    Reads, EngineFailureTest,
    testing::Values(
        FailureCase{'J', "getType", "Error calling getType on value object: engine broke"},
        FailureCase{'J', "getLongValue", "Error calling getLongValue on value object: engine broke"},
        FailureCase{'F', "getDoubleValue", "Error calling getDoubleValue on value object: engine broke"},
        FailureCase{'Z', "getBoolValue", "Error calling getBoolValue on value object: engine broke"},
        FailureCase{'b', "getBinaryValue", "Error calling getBinaryValue on value object: engine broke"},
        FailureCase{'i', "getStringValue", "Error calling getStringValue on value object: engine broke"},
        FailureCase{'s', "getTimeMillis", "Error calling getTimeMillis on value object: engine broke"},
        FailureCase{'s', "getQuality", "Error calling getQuality on value object: engine broke"},
        // Claims to be an array but holds no list.
        FailureCase{'a', "", "Error getting list from value object"}));

TEST(EngineConversionTest, AFailingElementFailsTheWholeArray) {
  // The first element converts and the second throws, so a conversion that skipped bad elements
  // would return an array of one.
  const ArrayValueObject array(dataflow::ValueObjectList{std::make_shared<LongValueObject>(1),
                                                         std::make_shared<FailingRead>('J', "getLongValue")});
  try {
    fromEngine(array);
    FAIL() << "a shorter array came back";
  } catch (const Failure& failure) {
    // The detail is the same as for a single value: the array adds neither an index nor a text of
    // its own.
    EXPECT_EQ(failure.detail(), "Error calling getLongValue on value object: engine broke");
  }
}

}  // namespace
}  // namespace corvane::front
