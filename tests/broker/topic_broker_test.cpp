/*
 * Checks how the broker stores values by topic and hands them to the listeners whose patterns
 * match. A put or publish normalizes the topic, stores the value and then calls the listeners
 * before it returns, so the tests compare counts straight away without waiting. Subscribing also
 * delivers, for the matching values already stored, and that has to be counted in the expected
 * totals. The later tests cover listeners that throw or call back into the broker, and inputs that
 * can refuse a publish before it is stored.
 */
#include "engine/broker/topic_broker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "engine/dataflow/value_object.h"
#include "tests/broker/log_capture.h"
#include "tests/broker/recording_listener.h"

namespace corvane::broker {
namespace {

using ::corvane::broker::test_support::ActionListener;
using ::corvane::broker::test_support::LogCapture;
using ::corvane::broker::test_support::RecordingListener;
using dataflow::LongValueObject;
using dataflow::StringValueObject;
using dataflow::ValueObjectInterface;
using dataflow::ValueObjectPtr;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// The quality defaults to good because values of initial quality are stored without being
// delivered; tests that need such a value pass the quality themselves.
ValueObjectPtr text(std::string value, std::int32_t quality = ValueObjectInterface::QUALITY_GOOD) {
  auto object = std::make_shared<StringValueObject>(std::move(value));
  object->setQuality(quality);
  return object;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty broker and a
// listener that has recorded nothing. The broker is a separate object from the one getInstance
// returns, which keeps values from leaking between tests.
class TopicBrokerTest : public ::testing::Test {
 protected:
  TopicBroker broker;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(TopicBrokerTest, StoresUnderTheLowerCasedTrimmedTopicAndDeliversTheStoredObject) {
  broker.subscribe("TOOL/#", listener);
  const ValueObjectPtr value = text("idle");

  EXPECT_EQ(broker.put(" Tool/Status \t", value), nullptr);

  // Comparing the pointers, not the text, shows that the broker keeps and hands out the very
  // object it was given.
  EXPECT_EQ(broker.get("tool/status"), value);
  EXPECT_EQ(broker.get("TOOL/STATUS "), value);
  ASSERT_EQ(listener->count(), 1u);
  EXPECT_EQ(listener->deliveries()[0].topic, "tool/status");
  EXPECT_EQ(listener->deliveries()[0].value, value);
}

TEST_F(TopicBrokerTest, PutReturnsTheValueItReplaced) {
  const ValueObjectPtr first = text("1");
  const ValueObjectPtr second = text("2");
  broker.put("t", first);
  EXPECT_EQ(broker.put("T", second), first);
  EXPECT_EQ(broker.get("t"), second);
}

TEST_F(TopicBrokerTest, ValueOfAnotherQualityIsStoredButReachesNoListener) {
  broker.subscribe("#", listener);
  const ValueObjectPtr initial = text("x", ValueObjectInterface::QUALITY_INITIAL);

  broker.put("a", initial);

  EXPECT_EQ(broker.get("a"), initial);
  EXPECT_EQ(listener->count(), 0u);
}

TEST_F(TopicBrokerTest, SubscribingDeliversEveryMatchingGoodValueBeforeReturning) {
  broker.put("a/1", text("1"));
  broker.put("a/2", text("2"));
  broker.put("a/3", text("3", ValueObjectInterface::QUALITY_INITIAL));
  broker.put("b/1", text("4"));

  broker.subscribe("A/+", listener);

  // Of the four stored values, a/3 is left out for its quality and b/1 for its topic. The order
  // among current values is not fixed, hence the unordered match.
  EXPECT_THAT(listener->topics(), UnorderedElementsAre("a/1", "a/2"));
}

TEST_F(TopicBrokerTest, SubscribingTwiceKeepsOneSubscriptionButDeliversCurrentValuesTwice) {
  broker.put("a", text("1"));
  broker.subscribe("a", listener);
  broker.subscribe("A", listener);
  EXPECT_EQ(listener->count(), 2u);

  // The two subscriptions delivered the current value once each, giving 2. Patterns are compared
  // without regard to case, so "a" and "A" are one entry and this put adds 1, not 2.
  broker.put("a", text("2"));

  EXPECT_EQ(listener->count(), 3u);
}

TEST_F(TopicBrokerTest, DeliversInSubscriptionOrder) {
  std::vector<int> order;
  for (int id : {1, 2, 3}) {
    // The middle listener has a different pattern on purpose: a broker that grouped its listeners
    // by pattern would call them as 1, 3, 2. The broker holds the only lasting reference to these
    // listeners, so subscribing must keep them alive.
    broker.subscribe(
        id == 2 ? "x/+" : "#",
        std::make_shared<ActionListener>([&order, id](auto&, auto&) { order.push_back(id); }));
  }
  broker.put("x/y", text("v"));
  EXPECT_THAT(order, ElementsAre(1, 2, 3));
}

TEST_F(TopicBrokerTest, GetGivesPlaceholdersThatAreNotStored) {
  const ValueObjectPtr missing = broker.get("never/published");
  EXPECT_EQ(missing->getType(), ValueObjectInterface::SHORTTYPE);
  EXPECT_EQ(missing->getLongValue(), -32768);
  EXPECT_EQ(missing->getQuality(), ValueObjectInterface::QUALITY_OUT_OF_SERVICE);
  // The first placeholder is still held here, so a different pointer proves that a new object was
  // made and that the first get stored nothing.
  EXPECT_NE(broker.get("never/published"), missing);

  const ValueObjectPtr absent = broker.get(std::nullopt);
  EXPECT_EQ(absent->getType(), ValueObjectInterface::BOOLEANTYPE);
  EXPECT_EQ(absent->getLongValue(), 0);
  EXPECT_EQ(absent->getQuality(), ValueObjectInterface::QUALITY_COMM_FAILURE);

  broker.subscribe("#", listener);
  EXPECT_EQ(listener->count(), 0u);
}

TEST_F(TopicBrokerTest, PublishMakesGoodValuesOfTheKindOfItsArgument) {
  broker.publish("text", "on");
  broker.publish("string", std::string("off"));
  broker.publish("bytes", std::vector<std::uint8_t>{1, 2, 255});
  broker.publish("flag", true);
  broker.publish("cleared", false);
  broker.publish("int", 5);
  broker.publish("long", std::int64_t{-7});
  broker.publish("double", 2.5);
  broker.publishObject("json", R"({"a":1})");

  // The "text" row guards against a string literal being taken as a bool, to which C++ converts a
  // pointer more readily than to std::string. An int and a 64-bit integer both end up as type 'J'.
  const struct {
    const char* topic;
    char type;
    std::string text;
  } expected[] = {{"text", 's', "on"},    {"string", 's', "off"},     {"flag", 'Z', "1"},
                  {"cleared", 'Z', "0"},  {"int", 'J', "5"},          {"long", 'J', "-7"},
                  {"double", 'D', "2.5"}, {"json", 's', R"({"a":1})"}};
  for (const auto& row : expected) {
    SCOPED_TRACE(row.topic);
    const ValueObjectPtr value = broker.get(row.topic);
    EXPECT_EQ(value->getType(), row.type);
    EXPECT_EQ(value->getStringValue(), row.text);
    EXPECT_EQ(value->getQuality(), ValueObjectInterface::QUALITY_GOOD);
  }
  EXPECT_EQ(broker.get("bytes")->getType(), ValueObjectInterface::BINARYTYPE);
  EXPECT_EQ(broker.get("bytes")->getBinaryValue(), (std::vector<std::uint8_t>{1, 2, 255}));
  EXPECT_EQ(broker.get("flag")->getLongValue(), 1);
  // Published JSON has the same type 's' as plain text, so this property is what tells the two
  // apart.
  EXPECT_EQ(broker.get("json")->getProperty("JSON"), dataflow::ObjectValue("true"));
  EXPECT_EQ(broker.get("text")->getProperty("JSON"), std::nullopt);
}

TEST_F(TopicBrokerTest, RemoveListenerRemovesOnlyThatPatternOfThatListener) {
  auto other = std::make_shared<RecordingListener>();
  broker.subscribe("a/#", listener);
  broker.subscribe("a/+", listener);
  broker.subscribe("a/#", other);

  // The pattern is given in another case and still matches. The listener keeps its "a/+"
  // subscription, so it gets one delivery below.
  broker.removeListener("A/#", listener);
  broker.put("a/b", text("v"));

  EXPECT_EQ(listener->count(), 1u);
  EXPECT_EQ(other->count(), 1u);
}

TEST_F(TopicBrokerTest, RemovingWhatWasNeverSubscribedChangesNothing) {
  broker.removeListener("a", listener);
  broker.subscribe("a", listener);
  broker.removeListener("b", listener);
  broker.put("a", text("v"));
  EXPECT_EQ(listener->count(), 1u);
}

TEST_F(TopicBrokerTest, NullListenerOrValueIsRefused) {
  EXPECT_THROW(broker.subscribe("a", nullptr), std::invalid_argument);
  EXPECT_THROW(broker.put("a", nullptr), std::invalid_argument);
  // The placeholder quality shows that the refused put left nothing stored.
  EXPECT_EQ(broker.get("a")->getQuality(), ValueObjectInterface::QUALITY_OUT_OF_SERVICE);
}

TEST_F(TopicBrokerTest, ThrowingListenerIsLoggedAndTheOthersStillRun) {
  const LogCapture log("TopicBroker");
  auto throwing =
      std::make_shared<ActionListener>([](auto&, auto&) { throw std::runtime_error("boom"); });
  // The throwing listener comes first, so the recording one is reached only if the exception is
  // caught for each listener separately.
  broker.subscribe("a/#", throwing);
  broker.subscribe("a/#", listener);

  EXPECT_NO_THROW(broker.put("a/x", text("1")));
  EXPECT_EQ(listener->count(), 1u);

  // The same holds for the values delivered at subscription.
  auto late = std::make_shared<RecordingListener>();
  // Throwing an int checks that exceptions not derived from std::exception are caught too. There
  // is no what() to log for it, so the second expected message is matched by its topic alone.
  broker.subscribe("a/+", std::make_shared<ActionListener>([](auto&, auto&) { throw 42; }));
  broker.subscribe("a/+", late);
  EXPECT_EQ(late->count(), 1u);

  EXPECT_THAT(log.messages(), ElementsAre(HasSubstr("\"a/x\": boom"), HasSubstr("\"a/x\"")));
}

TEST_F(TopicBrokerTest, ListenerMayUseTheBrokerFromInsideADelivery) {
  auto nested = std::make_shared<RecordingListener>();
  std::shared_ptr<TopicListener> reentrant;
  // The lambda captures the variable reentrant by reference because the pointer is assigned only
  // after the lambda is created; a copy would still be null when the listener removes itself.
  reentrant =
      std::make_shared<ActionListener>([&](const std::string& topic, const ValueObjectPtr& value) {
        if (topic != "in") return;
        // The value is stored before listeners are called, so a get from inside the delivery
        // already finds it.
        EXPECT_EQ(broker.get("in"), value);
        broker.subscribe("out", nested);
        broker.publish("out", "echo");
        broker.removeListener("in", reentrant);
      });
  broker.subscribe("in", reentrant);

  broker.publish("in", "first");
  broker.publish("in", "second");

  // The first publish reaches nested once, through "out". The listener has removed itself by the
  // second publish, so nothing more arrives.
  EXPECT_THAT(nested->topics(), ElementsAre("out"));
  EXPECT_EQ(broker.get("out")->getStringValue(), "echo");
}

TEST_F(TopicBrokerTest, SubscriptionChangedDuringADeliveryAppliesFromTheNextPut) {
  auto added = std::make_shared<RecordingListener>();
  auto removed = std::make_shared<RecordingListener>();
  bool changed = false;
  broker.subscribe("#", std::make_shared<ActionListener>([&](auto&, auto&) {
                     // exchange returns the old flag and sets it, so the subscriptions change
                     // during the first delivery only.
                     if (std::exchange(changed, true)) return;
                     broker.removeListener("#", removed);
                     broker.subscribe("t", added);
                   }));
  // Subscribed after the listener that removes it, so its turn in the first put comes when it is
  // already unsubscribed.
  broker.subscribe("#", removed);

  broker.put("t", text("1"));

  EXPECT_EQ(removed->count(), 1u);  // it was in the list when the put started
  EXPECT_EQ(added->count(), 1u);    // the current value, at subscription
  broker.put("t", text("2"));
  EXPECT_EQ(removed->count(), 1u);
  EXPECT_EQ(added->count(), 2u);
}

TEST(TopicBrokerInstanceTest, IsOneProcessWideBroker) {
  EXPECT_EQ(&TopicBroker::getInstance(), &TopicBroker::getInstance());
}

// Inputs that refuse every value on "tool/refused" and take every topic.
class RefusingInputs : public TopicInputs {
 public:
  bool takes(const std::string&) const override { return true; }
  void check(const std::string& topic, const ValueObjectInterface&) const override {
    // The comparison is with the lower-case name, so the " TOOL/Refused" published below is
    // refused only if the broker normalizes the topic before asking the inputs.
    if (topic == "tool/refused") throw TopicWriteRefused("refused");
  }
};

TEST_F(TopicBrokerTest, AValueTheInputsRefuseIsNeitherStoredNorDelivered) {
  broker.subscribe("#", listener);
  auto inputs = std::make_shared<RefusingInputs>();
  broker.setInputs(inputs);
  EXPECT_THROW(broker.publish(" TOOL/Refused", std::int64_t{1}), TopicWriteRefused);
  EXPECT_THROW(broker.publishObject("tool/refused", "{}"), TopicWriteRefused);
  EXPECT_THROW(broker.publish("tool/refused", true), TopicWriteRefused);
  EXPECT_EQ(listener->count(), 0u);
  EXPECT_EQ(broker.get("tool/refused")->getQuality(), ValueObjectInterface::QUALITY_OUT_OF_SERVICE);
  broker.publish("tool/other", std::int64_t{2});
  EXPECT_EQ(listener->count(), 1u);
  // put is the engine's own path, which the inputs do not judge.
  broker.put("tool/refused", text("engine"));
  EXPECT_EQ(listener->count(), 2u);

  // Only the inputs in place are cleared; inputs that are gone check nothing.
  RefusingInputs other;
  // The address differs from that of the inputs in place, so this call has no effect and the next
  // publish is still refused.
  broker.clearInputs(&other);
  EXPECT_THROW(broker.publish("tool/refused", std::int64_t{3}), TopicWriteRefused);
  EXPECT_TRUE(broker.takesWrites("tool/anything"));
  // Dropping the last reference ends the inputs, since the broker does not keep them alive. After
  // that takesWrites is false for the topic, yet a publish to it goes through because nothing is
  // left to refuse it.
  inputs.reset();
  EXPECT_FALSE(broker.takesWrites("tool/anything"));
  EXPECT_NO_THROW(broker.publish("tool/refused", std::int64_t{4}));
}

}  // namespace
}  // namespace corvane::broker
