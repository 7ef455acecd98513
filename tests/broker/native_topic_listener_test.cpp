/*
 * Checks how native listeners are identified by UUID and how their deliveries reach one registered
 * dispatch function. The fixture installs recordDispatch, which appends to a global list, so a
 * publish on the broker can be checked right after it returns. The dispatcher and the UUID
 * registration are static state shared between tests, which is why tests remove the listeners they
 * create and TearDown clears the dispatcher.
 */
#include "engine/broker/native_topic_listener.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/broker/topic_broker.h"
#include "engine/dataflow/value_object.h"

namespace corvane::broker {
namespace {

struct Dispatched {
  // Kept only to compare identity with listener.get(); it owns nothing.
  const NativeTopicListener* listener;
  std::string topic;
  dataflow::ValueObjectPtr value;
};

// Global because recordDispatch is a plain function and can't capture a fixture member. SetUp
// empties it, so each test counts from 0.
std::vector<Dispatched> dispatched;

void recordDispatch(const NativeTopicListener& listener, const std::string& topic,
                    const dataflow::ValueObjectPtr& value) {
  dispatched.push_back({&listener, topic, value});
}

class NativeTopicListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatched.clear();
    NativeTopicListener::registerNatives(recordDispatch);
  }
  void TearDown() override { NativeTopicListener::registerNatives(nullptr); }

  TopicBroker broker;
};

TEST_F(NativeTopicListenerTest, EveryListenerDrawsItsOwnUUID) {
  std::set<ListenerUUID> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto listener = NativeTopicListener::create();
    // insert() reports false in second for a UUID already in the set, so a repeat within the 1000
    // draws fails here.
    EXPECT_TRUE(seen.insert(listener->getListenerUUID()).second);
    NativeTopicListener::removeUUID(listener->getListenerUUID());
  }
}

TEST_F(NativeTopicListenerTest, RemoveUUIDTakesTheListenerOutOnce) {
  const auto listener = NativeTopicListener::create();
  const ListenerUUID uuid = listener->getListenerUUID();
  const std::vector<std::uint8_t> equalBytes(uuid.begin(), uuid.end());

  // A 15-byte prefix names no listener and must not remove one either: the full 16 bytes still
  // find it on the next line.
  EXPECT_EQ(NativeTopicListener::removeUUID(std::span(equalBytes).first(15)), nullptr);
  EXPECT_EQ(NativeTopicListener::removeUUID(equalBytes), listener);
  EXPECT_EQ(NativeTopicListener::removeUUID(equalBytes), nullptr);
}

TEST_F(NativeTopicListenerTest, DeliveriesReachTheRegisteredDispatcher) {
  const auto listener = NativeTopicListener::create();
  broker.subscribe("tool/+", listener);
  broker.publish("Tool/State", "up");

  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0].listener, listener.get());
  EXPECT_EQ(dispatched[0].topic, "tool/state");
  EXPECT_EQ(dispatched[0].value, broker.get("tool/state"));

  // With no dispatcher registered, a delivery is dropped quietly, so the count stays at 1.
  NativeTopicListener::registerNatives(nullptr);
  EXPECT_NO_THROW(broker.publish("tool/state", "down"));
  EXPECT_EQ(dispatched.size(), 1u);
  NativeTopicListener::removeUUID(listener->getListenerUUID());
}

TEST_F(NativeTopicListenerTest, RemovingByUUIDBytesEndsThatListenersSubscriptionToThePattern) {
  const auto listener = NativeTopicListener::create();
  const auto other = NativeTopicListener::create();
  broker.subscribe("tool/#", listener);
  broker.subscribe("tool/#", other);
  const ListenerUUID uuid = listener->getListenerUUID();

  // The pattern is given in other letter case, and the UUID as a separate copy of its bytes, so
  // neither spelling nor storage has to be the same.
  broker.removeListener("TOOL/#", std::vector<std::uint8_t>(uuid.begin(), uuid.end()));
  broker.publish("tool/x", std::int64_t{1});

  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0].listener, other.get());
  // Removal through the broker also took the UUID out of the registration, so nothing is left to
  // remove here.
  EXPECT_EQ(NativeTopicListener::removeUUID(uuid), nullptr);

  // Bytes that name no listener remove nothing.
  broker.removeListener("tool/#", std::vector<std::uint8_t>(16, 0));
  broker.publish("tool/x", std::int64_t{2});
  EXPECT_EQ(dispatched.size(), 2u);
  NativeTopicListener::removeUUID(other->getListenerUUID());
}

TEST(NativeTopicListenerWrapperUIDTest, KeepsTheFrontEndInstanceId) {
  NativeTopicListener::setWrapperUID(-7);
  EXPECT_EQ(NativeTopicListener::getWrapperUID(), -7);
  // The id is static, so it is put back to 0 for whatever runs next in the process.
  NativeTopicListener::setWrapperUID(0);
}

}  // namespace
}  // namespace corvane::broker
