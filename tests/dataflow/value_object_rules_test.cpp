// Rules all value objects share: taking over properties, equality, order, the change test,
// properties and the process-wide helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/dataflow/value_object.h"

namespace corvane::dataflow {
namespace {

using VO = ValueObjectInterface;

std::shared_ptr<LongValueObject> longValue(int64_t value) {
  return std::make_shared<LongValueObject>(value);
}

TEST(AcquireProperties, TakesTheSourcesMetadata) {
  auto source = std::make_shared<StringValueObject>("src");
  source->setTimeMillis(1234);
  source->setTTL(17);
  source->setColor(Color{1, 2, 3});
  source->setAlwaysSend(true);
  source->setQuality(VO::QUALITY_COMM_FAILURE);
  source->setProperty("a", 1);
  source->setProperty("b", "from source");

  auto target = LongValueObject::ofInt(5);
  // One name exists on both sides and one only in the target, so the merge shows: "b" is
  // overwritten by the source, "c" stays and "a" is added.
  target->setProperty("b", "mine");
  target->setProperty("c", true);
  target->acquirePropertiesFrom(*source);

  EXPECT_EQ(target->getTimeMillis(), 1234);
  EXPECT_EQ(target->getType(), 's');  // an integer code follows the source
  EXPECT_EQ(target->getTTL(), 17);
  EXPECT_EQ(target->getColor(), (Color{1, 2, 3}));
  EXPECT_TRUE(target->getAlwaysSend());
  EXPECT_EQ(target->getQuality(), VO::QUALITY_COMM_FAILURE);
  EXPECT_EQ(target->attributeNames(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(target->getProperty("b"), ObjectValue("from source"));
  // Only metadata moves. The target still holds its own number 5, even though its type code is now
  // that of a string, so the code does not tell which class a value has.
  EXPECT_EQ(target->getLongValue(), 5);
}

// Each setting is given a value the source must not override. Settings left at their defaults
// would be taken over, as the test above shows.
TEST(AcquireProperties, KeepsWhatTheTargetAlreadyDecided) {
  auto source = LongValueObject::ofShort(1);
  source->setTTL(3);
  source->setColor(Color{9, 9, 9});
  source->setQuality(VO::QUALITY_GOOD);

  auto target = std::make_shared<DoubleValueObject>(2.5);
  target->setTTL(50);
  target->setColor(Color{1, 1, 1});
  target->setAlwaysSend(true);
  target->setQuality(VO::QUALITY_BAD);
  target->acquirePropertiesFrom(*source);

  EXPECT_EQ(target->getType(), 'D');  // not an integer code
  EXPECT_EQ(target->getTTL(), 50);    // no longer the default
  EXPECT_EQ(target->getColor(), (Color{1, 1, 1}));
  EXPECT_TRUE(target->getAlwaysSend());
  EXPECT_EQ(target->getQuality(), VO::QUALITY_BAD);  // the better source does not improve it
  // Neither side has properties, so the take-over must not leave an empty map behind.
  EXPECT_EQ(target->getProperties(), nullptr);
}

// B is an integer code, which would follow another source's type. An array's code is excepted,
// since the target still holds a single number.
TEST(AcquireProperties, AnArraySourceLeavesTheTypeCode) {
  ArrayValueObject source({longValue(1)});
  auto target = LongValueObject::ofByte(1);
  target->acquirePropertiesFrom(source);
  EXPECT_EQ(target->getType(), 'B');
}

TEST(AcquireProperties, FillMakesTheTargetTakeOver) {
  StringValueObject source("x");
  source.setQuality(VO::QUALITY_INITIAL);
  StringValueObject target("y");
  // The call is made on the source and changes the argument, the reverse direction of
  // acquirePropertiesFrom.
  source.fill(target);
  EXPECT_EQ(target.getQuality(), VO::QUALITY_INITIAL);
}

TEST(AcquireProperties, LatestTakesOverFromTheNewerLast) {
  auto older = std::make_shared<StringValueObject>("old");
  older->setTimeMillis(100);
  older->setProperty("p", "older");
  auto newer = std::make_shared<StringValueObject>("new");
  newer->setTimeMillis(200);
  newer->setProperty("p", "newer");
  // Both argument orders must end the same, because the timestamps decide and not the positions.
  // The newer value has to be applied last, so that its "p" overwrites the older one.
  for (bool newerFirst : {false, true}) {
    StringValueObject target("t");
    if (newerFirst) {
      ValueObject::acquireLatestPropertiesFrom(target, *newer, *older);
    } else {
      ValueObject::acquireLatestPropertiesFrom(target, *older, *newer);
    }
    EXPECT_EQ(target.getTimeMillis(), 200);
    EXPECT_EQ(target.getProperty("p"), ObjectValue("newer"));
  }
}

struct EqualityCase {
  const char* name;
  std::function<ValueObjectPtr()> a;
  std::function<ValueObjectPtr()> b;
  bool equal;
};

// The check runs in one direction only, as the left value's kind sets the rule. Pairs of mixed
// kinds therefore need a row for each order, such as longAndSameText and stringAndLong.
class Equality : public testing::TestWithParam<EqualityCase> {};

TEST_P(Equality, FollowsTheKindsRule) {
  ValueObjectPtr a = GetParam().a();
  ValueObjectPtr b = GetParam().b();
  EXPECT_EQ(a->equals(b.get()), GetParam().equal);
}

// Changes the value it is given and hands it back, so a row can build and extend a value in one
// expression.
ValueObjectPtr withProperty(ValueObjectPtr value) {
  value->setProperty("p", 1);
  return value;
}

ValueObjectPtr bytes(std::vector<uint8_t> content) {
  return std::make_shared<BinaryValueObject>(std::move(content));
}

// A long compares by text and properties: 5 equals "5" and the double 5.0, which is also written
// "5", but not the text "5.0". The type code does not count, so 1 equals true. For two doubles the
// same text is not enough: 0.5001 is written "0.5" too and still differs from 0.5. Strings ignore
// properties and heed letter case. Bytes and arrays are not equal to a string holding their text.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Equality,
    testing::Values(
        EqualityCase{"sameLong", [] { return longValue(5); }, [] { return longValue(5); }, true},
        EqualityCase{"otherLong", [] { return longValue(5); }, [] { return longValue(6); }, false},
        EqualityCase{"longAndIntegralDouble", [] { return longValue(5); },
                     [] { return std::make_shared<DoubleValueObject>(5.0); }, true},
        EqualityCase{"longAndSameText", [] { return longValue(5); },
                     [] { return std::make_shared<StringValueObject>("5"); }, true},
        EqualityCase{"longAndOtherText", [] { return longValue(5); },
                     [] { return std::make_shared<StringValueObject>("5.0"); }, false},
        EqualityCase{"longWithOtherProperties", [] { return longValue(5); },
                     [] { return withProperty(longValue(5)); }, false},
        EqualityCase{"longAndBooleanOfSameNumber", [] { return longValue(1); },
                     [] { return LongValueObject::ofBoolean(true); }, true},
        EqualityCase{"doubles", [] { return std::make_shared<DoubleValueObject>(0.5); },
                     [] { return std::make_shared<DoubleValueObject>(0.5); }, true},
        EqualityCase{"doublesWithSameText", [] { return std::make_shared<DoubleValueObject>(0.5); },
                     [] { return std::make_shared<DoubleValueObject>(0.5001); }, false},
        EqualityCase{"stringAndLong", [] { return std::make_shared<StringValueObject>("5"); },
                     [] { return longValue(5); }, true},
        EqualityCase{"stringsDespiteProperties",
                     [] { return std::make_shared<StringValueObject>("a"); },
                     [] { return withProperty(std::make_shared<StringValueObject>("a")); }, true},
        EqualityCase{"otherStrings", [] { return std::make_shared<StringValueObject>("a"); },
                     [] { return std::make_shared<StringValueObject>("A"); }, false},
        EqualityCase{"sameBytes", [] { return bytes({1, 2}); }, [] { return bytes({1, 2}); }, true},
        EqualityCase{"otherBytes", [] { return bytes({1, 2}); }, [] { return bytes({1, 3}); }, false},
        EqualityCase{"bytesAndTheirText", [] { return bytes({1}); },
                     [] { return std::make_shared<StringValueObject>("0x01"); }, false},
        EqualityCase{"arrays",
                     [] { return std::make_shared<ArrayValueObject>(ValueObjectList{longValue(1)}); },
                     [] { return std::make_shared<ArrayValueObject>(ValueObjectList{longValue(1)}); },
                     true},
        EqualityCase{"otherArrays",
                     [] { return std::make_shared<ArrayValueObject>(ValueObjectList{longValue(1)}); },
                     [] { return std::make_shared<ArrayValueObject>(ValueObjectList{longValue(2)}); },
                     false},
        EqualityCase{"arrayAndItsText",
                     [] { return std::make_shared<ArrayValueObject>(ValueObjectList{longValue(1)}); },
                     [] { return std::make_shared<StringValueObject>("[1]"); }, false}),
    [](const testing::TestParamInfo<EqualityCase>& info) { return info.param.name; });

// The values are zeros and empties, which a careless comparison might take for null. Comparing
// each with itself shows that it can be equal to something, so the refusal is due to the null.
TEST(Equality, NullIsNeverEqual) {
  for (ValueObjectPtr value : std::vector<ValueObjectPtr>{
           longValue(0), std::make_shared<StringValueObject>(), bytes({}),
           std::make_shared<ArrayValueObject>(), std::make_shared<DoubleValueObject>(0.0)}) {
    EXPECT_FALSE(value->equals(nullptr));
    EXPECT_TRUE(value->equals(value.get()));
  }
}

TEST(Order, ComparesNumbersThenTexts) {
  // The 2 is compared as a real number. Cutting 2.5 down to an integer would make the two equal.
  EXPECT_EQ(longValue(2)->compareTo(DoubleValueObject(2.5)), -1);
  EXPECT_EQ(DoubleValueObject(2.5).compareTo(*longValue(2)), 1);
  // A string that holds a number is compared as a number, even with a value of another kind. The
  // comparison falls back to texts when one side is no number, as with "9x" below.
  EXPECT_EQ(StringValueObject("10").compareTo(*longValue(10)), 0);
  EXPECT_EQ(StringValueObject("abc").compareTo(StringValueObject("abd")), -1);
  // As texts, "10" comes before "9x".
  EXPECT_EQ(longValue(10)->compareTo(StringValueObject("9x")), -1);
}

// Separate objects with equal content must give the same hash, or a hash container would not find
// a key through an equal one.
TEST(Hash, EqualNumbersHashAlike) {
  EXPECT_EQ(longValue(7)->hashCode(), longValue(7)->hashCode());
  EXPECT_EQ(StringValueObject("a").hashCode(), StringValueObject("a").hashCode());
}

TEST(Replaces, PassesChangesBeyondTheDeadband) {
  DoubleValueObject old(1.0);
  // The change is 0.3, within the deadband of 0.5, so it is held back; the next one is 0.6 and
  // passes. A deadband of zero lets any change through, but an equal value still does not replace
  // the old one.
  EXPECT_FALSE(DoubleValueObject(1.3).replaces(&old, 0.5));
  EXPECT_TRUE(DoubleValueObject(1.6).replaces(&old, 0.5));
  EXPECT_TRUE(DoubleValueObject(1.3).replaces(&old, 0.0));
  EXPECT_FALSE(DoubleValueObject(1.0).replaces(&old, 0.0));
  // Texts are not numbers: the deadband does not hold a change back.
  StringValueObject oldText("a");
  EXPECT_TRUE(StringValueObject("b").replaces(&oldText, 100.0));
}

TEST(Replaces, AnUnchangedValueStillCountsForNewQualityOrColour) {
  DoubleValueObject old(1.0);
  DoubleValueObject sameButBad(1.0);
  sameButBad.setQuality(VO::QUALITY_BAD);
  // The number and the deadband say no, so the new quality alone makes the value replace the old
  // one.
  EXPECT_TRUE(sameButBad.replaces(&old, 0.0));
  DoubleValueObject withinDeadbandButRed(1.1);
  // The number moves by 0.1, well inside the deadband of 0.5, so the colour is what lets it
  // through.
  withinDeadbandButRed.setColor(Color{255, 0, 0});
  EXPECT_TRUE(withinDeadbandButRed.replaces(&old, 0.5));
}

TEST(Replaces, AlwaysSendAndAMissingOldValueAlwaysReplace) {
  DoubleValueObject value(1.0);
  EXPECT_TRUE(value.replaces(nullptr, 0.0));
  DoubleValueObject old(1.0);
  // The flag is read from the new value. It wins over both an equal number and a deadband of 10.
  value.setAlwaysSend(true);
  EXPECT_TRUE(value.replaces(&old, 10.0));
}

TEST(Properties, NothingRemovesAndCopiesStayIndependent) {
  StringValueObject value("v");
  EXPECT_EQ(value.getProperties(), nullptr);
  value.setProperty("x", ObjectValue{});
  EXPECT_EQ(value.getProperties(), nullptr);  // removing what is absent makes no map
  value.setProperty("x", 1.5);
  value.setProperty("y", "two");
  // The copy is taken before the removal below. If both shared one map that is changed in place,
  // "x" would vanish from the copy too.
  ValueObjectPtr copied = value.copy();
  value.setProperty("x", ObjectValue{});
  EXPECT_EQ(value.attributeNames(), (std::vector<std::string>{"y"}));
  EXPECT_EQ(copied->attributeNames(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(copied->getProperty("x"), ObjectValue(1.5));
  EXPECT_FALSE(value.getProperty("x").has_value());
}

// One writer replaces properties while three readers look at them. A reader must see both names or
// neither, which holds only if the changed map is published as a whole.
TEST(Properties, ReadersSeeWholeMapsWhileAWriterChangesThem) {
  auto value = std::make_shared<StringValueObject>("shared");
  // The flag and the counter are used by several threads at once, so both are atomic. They are
  // declared before the readers, so they outlive the threads that refer to them.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::jthread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!done) {
        // The map is fetched once and kept. Two separate calls could return two different maps,
        // and the comparison below would then report a tear that never happened.
        auto properties = value->getProperties();
        // The writer always sets "a" and "b" together in one take-over.
        if (properties && properties->contains("a") != properties->contains("b")) ++torn;
        (void)value->toJSON();
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    // The source is finished before the take-over. Setting "a" and "b" on the shared value itself
    // would let a reader see one without the other.
    StringValueObject source("s");
    source.setProperty("a", i);
    source.setProperty("b", i);
    value->acquirePropertiesFrom(source);
    value->setQuality(i);
  }
  // The order matters: clearing the vector joins the threads, and they leave their loop only once
  // the flag is set. Clearing first would wait forever. After the join the counter is final.
  done = true;
  readers.clear();
  EXPECT_EQ(torn, 0);
}

TEST(Helpers, QualityTexts) {
  struct Case {
    int32_t code;
    const char* text;
  };
  // Codes are matched exactly and not by range: 1002 lies between known codes and 2210 just past
  // Initial, and both are unknown.
  for (const Case& c : {Case{-1, "Unknown"}, Case{0, "Good"}, Case{300, "Property Only (ignore value)"},
                        Case{1000, "Warning"}, Case{1002, "Unknown"}, Case{1003, "Transitional"},
                        Case{1004, "Write In Progress"}, Case{1010, "Simulated Value"},
                        Case{1500, "Unknown"}, Case{1600, "Last Usable"}, Case{2000, "Bad"},
                        Case{2001, "Device Failure"}, Case{2002, "Com. Fail"},
                        Case{2003, "Out Of Service"}, Case{2100, "Unknown"}, Case{2200, "Initial"},
                        Case{2210, "Unknown"}, Case{99999, "Worst"}, Case{12345, "Unknown"}}) {
    EXPECT_EQ(ValueObject::getQualityString(c.code), c.text) << c.code;
  }
}

TEST(Helpers, TraceFollowsThePropertyOrTheDefault) {
  StringValueObject value("v");
  EXPECT_FALSE(ValueObject::shouldTrace(value));
  // The default is shared by the whole process, so it must be false again before the test ends.
  // The property is tried against both defaults and wins each time.
  ValueObject::traceDefault = true;
  EXPECT_TRUE(ValueObject::shouldTrace(value));
  value.setProperty("TRACE", "no");
  EXPECT_FALSE(ValueObject::shouldTrace(value));
  ValueObject::traceDefault = false;
  // The text need not be a bare boolean word: "Yes please" still switches tracing on.
  value.setProperty("TRACE", "Yes please");
  EXPECT_TRUE(ValueObject::shouldTrace(value));
}

TEST(Helpers, TimeToLiveCountsDownFromTheDefault) {
  // The default is read when a value is made. It is set back to 200 at once, and the value must
  // keep the 3 it started with.
  ValueObject::defaultTTL = 3;
  StringValueObject value("v");
  ValueObject::defaultTTL = 200;
  // The call returns the count from before the decrement, so it gives 3 while 2 remain.
  EXPECT_EQ(value.decrementTTL(), 3);
  EXPECT_EQ(value.getTTL(), 2);
}

TEST(Helpers, TimestampComesFromTheEngineClock) {
  // The offset is in milliseconds and puts the engine clock one hour ahead. Both bounds are read
  // under it, so the stamp must lie between them.
  NTPDate::offset = 3'600'000;
  int64_t before = NTPDate::currentTimeMillis();
  StringValueObject value("v");
  int64_t after = NTPDate::currentTimeMillis();
  // The offset applies to the whole process and must be cleared for other tests. The clock then
  // runs an hour behind the stamp; asking for 3,000,000 of the 3,600,000 milliseconds leaves ten
  // minutes of slack for a slow run.
  NTPDate::offset = 0;
  EXPECT_GE(value.getTimeMillis(), before);
  EXPECT_LE(value.getTimeMillis(), after);
  EXPECT_GT(value.getTimeMillis(), NTPDate::currentTimeMillis() + 3'000'000);
  value.setDate(Date{std::chrono::milliseconds{1500}});
  EXPECT_EQ(value.getTimeMillis(), 1500);
  // The time is given in seconds with a fraction, so 1500 milliseconds read as 1.5.
  EXPECT_DOUBLE_EQ(value.getTime(), 1.5);
}

}  // namespace
}  // namespace corvane::dataflow
