/*
 * Runs four publishers against two threads that keep subscribing and unsubscribing and one that
 * keeps reading, all on one broker. The publishers do a fixed amount of work, while the others
 * loop until the publishing flag drops. Exact totals are checked only after every thread has been
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/broker/native_topic_listener.h"
#include "engine/broker/topic_broker.h"
#include "engine/dataflow/value_object.h"
#include "tests/broker/recording_listener.h"

namespace corvane::broker {
namespace {

using ::corvane::broker::test_support::ActionListener;

// Publishers, subscribers that come and go, and readers all at once: a stable subscription
// must see every value, and nothing may race (this test is meant for the sanitizers).
TEST(TopicBrokerConcurrencyTest, PublishingWhileOthersSubscribeUnsubscribeAndRead) {
  constexpr int kPublishers = 4;
  constexpr int kValuesEach = 2000;
  TopicBroker broker;
  std::atomic<int> stableDeliveries{0};
  broker.subscribe("c/#",
                   std::make_shared<ActionListener>([&](auto&, auto&) { ++stableDeliveries; }));

  std::atomic<bool> publishing{true};
  std::atomic<int> churnDeliveries{0};
  std::vector<std::jthread> others;
  for (int t = 0; t < 2; ++t) {
    others.emplace_back([&, t] {
      for (int round = 0; publishing; ++round) {
        const std::string pattern = "c/" + std::to_string(round % kPublishers) + "/+";
        auto listener = std::make_shared<ActionListener>([&](auto&, auto&) { ++churnDeliveries; });
        broker.subscribe(pattern, listener);
        auto native = NativeTopicListener::create();
        broker.subscribe(pattern, native);
        // These topics start with "churn/", which "c/#" does not match, so they add nothing to
        // stableDeliveries.
        if (t == 0) broker.publish("churn/" + std::to_string(round % 8), std::int64_t{round});
        broker.removeListener(pattern, listener);
        const ListenerUUID uuid = native->getListenerUUID();
        broker.removeListener(pattern, std::span<const std::uint8_t>(uuid));
      }
    });
  }
  others.emplace_back([&] {
    for (int i = 0; publishing; ++i)
      broker.get("c/" + std::to_string(i % kPublishers) + "/" + std::to_string(i % 16));
  });

  {
    // The end of this scope joins the publishers, so the flag below drops only after their last
    // value.
    std::vector<std::jthread> publishers;
    for (int t = 0; t < kPublishers; ++t) {
      publishers.emplace_back([&, t] {
        for (int i = 0; i < kValuesEach; ++i) {
          broker.publish("c/" + std::to_string(t) + "/" + std::to_string(i % 16), std::int64_t{i});
        }
      });
    }
  }
  // Must come before others.clear(): that call joins threads whose loops end only when the flag is
  // false.
  publishing = false;
  others.clear();

  // 4 * 2000 = 8000, with no polling, since a delivery is complete when publish returns.
  EXPECT_EQ(stableDeliveries, kPublishers * kValuesEach);
  for (int t = 0; t < kPublishers; ++t) {
    // The last i is 1999, and 1999 % 16 = 15, so "/15" holds the publisher's final value.
    EXPECT_EQ(broker.get("c/" + std::to_string(t) + "/15")->getLongValue(), kValuesEach - 1);
  }
}

}  // namespace
}  // namespace corvane::broker
