// The device server and its components on a broker of their own.
#include "engine/bridge/native_device_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/native_publish_server.h"
#include "engine/bridge/native_subscribe_server.h"
#include "engine/bridge/periodic_republisher.h"
#include "engine/broker/topic_inputs.h"
#include "engine/dataflow/connector.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/value_object.h"
#include "engine/runtime/checked_settings.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/broker/recording_listener.h"

namespace corvane::bridge {
namespace {

using dataflow::ValueObjectPtr;
using test_support::eventually;
using test_support::RecordingComponent;

// Each test has a broker and a server of its own, so names such as "tool/port" can be used again
// without seeing values or subscriptions left by another test.
class DeviceServerTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the server is shut down while the broker it was
  // created on still exists. A test may have called destroy() already, as the one on takesWrites
  // does, so a second call has to be harmless.
  ~DeviceServerTest() override { server_->destroy(); }

  // A subscription component on `topic` that writes into the component's "trigger" in-port.
  std::shared_ptr<NativeSubscribeServer> subscriber(const std::string& topic,
                                                    const std::shared_ptr<RecordingComponent>& target) {
    // The order matters: the connector to the target is added before start(), and the subscription
    // comes last. A value that arrives at once therefore finds a started component with somewhere
    // to write.
    auto component = NativeSubscribeServer::create(server_);
    component->setName(topic + "_Subscribe");
    component->setTopic(topic);
    component->init();
    component->addConnector(dataflow::makeConnector(target, "trigger"));
    component->start();
    server_->subscribe(component, topic);
    return component;
  }

  static ValueObjectPtr text(const std::string& value) { return dataflow::ValueObject::getValueObject(value); }

  // Declared before server_ because members are constructed in this order and destroyed in
  // reverse: the broker must exist when the server is created on it and must outlive the fixture's
  // reference to the server.
  broker::TopicBroker broker_;
  std::shared_ptr<NativeDeviceServer> server_ = NativeDeviceServer::create(broker_, BridgeSettings{});
};

TEST_F(DeviceServerTest, ValuesTheEngineItselfPublishesAreNotWrittenBack) {
  auto target = RecordingComponent::create("Target", false);
  auto component = subscriber("tool/value", target);
  server_->publish("tool/value", text("from the engine"));
  broker_.put("tool/value", text("from the application"));
  ASSERT_TRUE(eventually([&] { return target->recorder.count("trigger") == 1; }));
  // The application's write, queued after the engine's publish, is the only one that arrived.
  EXPECT_EQ(target->recorder.values("trigger")[0]->getStringValue(), "from the application");
  EXPECT_EQ(broker_.get("tool/value")->getStringValue(), "from the application");
}

// One write reaches two subscription components. Each hands its target a separate object marked
// "doNotPublish", while the object the application passed in stays unmarked.
TEST_F(DeviceServerTest, EverySubscriberGetsItsOwnMarkedCopy) {
  auto first = RecordingComponent::create("First", false);
  auto second = RecordingComponent::create("Second", false);
  auto a = subscriber("tool/shared", first);
  auto b = subscriber("tool/shared", second);
  const ValueObjectPtr written = text("go");
  broker_.put("tool/shared", written);
  ASSERT_TRUE(eventually([&] { return first->recorder.count("trigger") == 1 && second->recorder.count("trigger") == 1; }));
  const ValueObjectPtr one = first->recorder.values("trigger")[0];
  const ValueObjectPtr two = second->recorder.values("trigger")[0];
  // Addresses are compared, not contents: a mark set on a shared object would show up at the other
  // subscriber and in the application's own value.
  EXPECT_NE(one.get(), two.get());
  EXPECT_NE(one.get(), written.get());
  EXPECT_TRUE(one->getProperty("doNotPublish").has_value());
  EXPECT_TRUE(two->getProperty("doNotPublish").has_value());
  EXPECT_FALSE(written->getProperty("doNotPublish").has_value());
  EXPECT_EQ(a->getDataSource("Topic")->getStringValue(), "tool/shared");
}

TEST_F(DeviceServerTest, ValuesMarkedByTheBridgeArePassedOver) {
  auto target = RecordingComponent::create("Target", false);
  subscriber("tool/marked", target);
  const ValueObjectPtr marked = text("echo");
  marked->setProperty("doNotPublish", true);
  broker_.put("tool/marked", marked);
  // This second write serves as a fence. It is queued behind the marked one, so once "fresh" is
  // the single value recorded, the marked value was passed over and is not merely late.
  broker_.put("tool/marked", text("fresh"));
  ASSERT_TRUE(eventually([&] { return target->recorder.count("trigger") == 1; }));
  EXPECT_EQ(target->recorder.values("trigger")[0]->getStringValue(), "fresh");
}

TEST_F(DeviceServerTest, StoppedSubscriberNoLongerReceives) {
  auto target = RecordingComponent::create("Target", false);
  auto component = subscriber("tool/stopped", target);
  component->stop();
  // The second subscriber shows when the write has been handed out. Without it, a count of zero at
  // the stopped target could just mean that the value had not arrived yet.
  auto other = RecordingComponent::create("Other", false);
  subscriber("tool/stopped", other);
  broker_.put("tool/stopped", text("x"));
  ASSERT_TRUE(eventually([&] { return other->recorder.count("trigger") == 1; }));
  EXPECT_EQ(target->recorder.count("trigger"), 0u);
}

TEST_F(DeviceServerTest, PeriodicPassPublishesOnlyChangedValues) {
  auto seen = std::make_shared<broker::test_support::RecordingListener>();
  broker_.subscribe("tool/clock", seen);
  auto output = dataflow::DataSource::Writable::create("Clock");
  output->setValueObject(dataflow::ValueObject::getValueObject(int64_t{1}));
  auto publisher = std::make_shared<NativePublishServer>("tool/clock", server_);
  // The interval of an hour keeps the timer from adding passes during the test, so the explicit
  // republish() calls are the ones that count.
  PeriodicRepublisher republisher(std::chrono::hours(1));
  republisher.add(output, publisher);

  // Two passes over the value 1 give one delivery, and two more after the change to 2 give the
  // second: four passes, two deliveries. The counts are read without waiting, so the publish has
  // to reach this listener before republish() returns.
  republisher.republish();
  republisher.republish();
  ASSERT_EQ(seen->deliveries().size(), 1u);
  EXPECT_EQ(seen->deliveries()[0].value->getLongValue(), 1);

  output->setValueObject(dataflow::ValueObject::getValueObject(int64_t{2}));
  republisher.republish();
  republisher.republish();
  ASSERT_EQ(seen->deliveries().size(), 2u);
  EXPECT_EQ(seen->deliveries()[1].value->getLongValue(), 2);
  // The publisher keeps what it last sent.
  EXPECT_EQ(publisher->getLastValue()->getLongValue(), 2);
}

// A component whose "trigger" in-port is a setting that takes numbers from 128 up.
class RangedComponent : public test_support::RecordingComponent, public runtime::CheckedSettings {
 public:
  // Hides the base's create(): the derived type has to be constructed here for checkSetting to be
  // found, and it is returned initialised and started, ready to be a subscriber's target.
  static std::shared_ptr<RangedComponent> create() {
    auto component = std::make_shared<RangedComponent>();
    component->init();
    component->start();
    return component;
  }
  RangedComponent() : RecordingComponent("Ranged") {}
  // Other in-ports pass unchecked. For "trigger" the limit is inclusive: 127 throws and 128 is
  // taken. A refusal is the exception itself, whose text becomes the reason given to the
  // publisher.
  void checkSetting(std::string_view inPort, const dataflow::ValueObjectInterface& value) const override {
    if (inPort == "trigger" && value.getLongValue() < 128) {
      throw dataflow::ORVOUpdateFailedException("Port " + value.getStringValue() + " is out of range",
                                                dataflow::Connector::UPDATE_FAILED);
    }
  }
};

TEST_F(DeviceServerTest, AWriteASettingRefusesIsRefusedBeforeTheBrokerStoresIt) {
  auto target = RangedComponent::create();
  subscriber("tool/port", target);
  try {
    // Written in mixed case although the subscription is on "tool/port": the check has to find the
    // input whatever the case of the topic.
    broker_.publish("Tool/Port", std::int64_t{5});
    ADD_FAILURE() << "the refused value was taken";
  } catch (const broker::TopicWriteRefused& refusal) {
    EXPECT_STREQ(refusal.what(), "Port 5 is out of range");
  }
  // The topic has had no value so far, so its quality shows that the 5 was not stored.
  EXPECT_EQ(broker_.get("tool/port")->getQuality(), dataflow::ValueObjectInterface::QUALITY_OUT_OF_SERVICE);
  // The engine's own values are not the application's writes: they are never checked.
  server_->publish("tool/port", text("7"));
  // 7 is also below 128, so finding it in the topic shows that the engine's publish went round the
  // check.
  EXPECT_EQ(broker_.get("tool/port")->getStringValue(), "7");
  EXPECT_NO_THROW(broker_.publish("tool/port", std::int64_t{5020}));
  // The single value is 5020: neither the refused 5 nor the engine's own 7 was passed to the
  // in-port.
  ASSERT_TRUE(eventually([&] { return target->recorder.count("trigger") == 1; }));
  EXPECT_EQ(target->recorder.values("trigger")[0]->getLongValue(), 5020);
}

TEST_F(DeviceServerTest, RefusedWritesInBetweenLoseNoneOfTheGoodOnesNorTheirOrder) {
  auto target = RangedComponent::create();
  subscriber("tool/port", target);
  constexpr int kGood = 500;
  int refused = 0;
  for (int i = 0; i < kGood; ++i) {
    broker_.publish("tool/port", std::int64_t{1000 + i});
    try {
      // i % 128 stays within 0 to 127, so each of these is refused, while the good writes run from
      // 1000 to 1499. Good and refused writes alternate 500 times.
      broker_.publish("tool/port", std::int64_t{i % 128});
    } catch (const broker::TopicWriteRefused&) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, kGood);
  // Waits for at least 500, not exactly 500, so that a refused value slipping through is reported
  // by the size check below instead of as a timeout.
  ASSERT_TRUE(eventually([&] { return target->recorder.count("trigger") >= kGood; }));
  const auto values = target->recorder.values("trigger");
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kGood));
  for (int i = 0; i < kGood; ++i) EXPECT_EQ(values[i]->getLongValue(), 1000 + i) << i;
}

TEST_F(DeviceServerTest, TheBrokerKnowsWhichTopicsTheEngineTakes) {
  auto target = RangedComponent::create();
  subscriber("tool/port", target);
  // The + stands for exactly one level: "tool/lot/trigger" matches, while "tool/lot/set" differs
  // in its last level and does not.
  subscriber("tool/+/trigger", target);
  EXPECT_TRUE(broker_.takesWrites("TOOL/PORT"));
  EXPECT_TRUE(broker_.takesWrites("tool/lot/trigger"));
  EXPECT_FALSE(broker_.takesWrites("tool/other"));
  EXPECT_FALSE(broker_.takesWrites("tool/lot/set"));
  // Destroying the server withdraws its inputs from the broker, and their checks go with them: the
  // 5 that the ranged setting would refuse is then accepted.
  server_->destroy();
  EXPECT_FALSE(broker_.takesWrites("tool/port"));
  // Without inputs nothing is checked either.
  EXPECT_NO_THROW(broker_.publish("tool/port", std::int64_t{5}));
}

}  // namespace
}  // namespace corvane::bridge
