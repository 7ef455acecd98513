/*
 * Checks a queue that runs submitted writes on other threads, in submission order within a topic
 * and independently between topics. The tests submit closures that update local atomics and then
 * poll those through eventually, because a true result from submit says only that the write was
 * accepted. Two of the tests block a write on a promise, which keeps its topic busy while they
 * look at what the queue does meanwhile.
 */
#include "engine/bridge/topic_write_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/bridge/bridge_test_support.h"

namespace corvane::bridge {
namespace {

using test_support::eventually;

TEST(TopicWriteQueue, KeepsEachTopicsOrderAndRunsOneWriteOfATopicAtATime) {
  constexpr int kTopics = 6;
  constexpr int kWrites = 300;
  std::mutex mutex;
  std::map<int, std::vector<int>> seen;
  std::vector<std::atomic<int>> running(kTopics);
  std::atomic<bool> overlapped{false};
  std::atomic<int> done{0};
  {
    TopicWriteQueue queue(4, 100000, "Subscription Update");
    std::vector<std::jthread> producers;
    for (int topic = 0; topic < kTopics; ++topic) {
      producers.emplace_back([&, topic] {
        for (int i = 0; i < kWrites; ++i) {
          ASSERT_TRUE(queue.submit("topic/" + std::to_string(topic), [&, topic, i] {
            // fetch_add gives the count before the increase, so anything but 0 means another write
            // of this topic has not yet reached its fetch_sub.
            if (running[topic].fetch_add(1) != 0) overlapped = true;
            {
              // Writes of different topics may run at once and share this map, so the lock is
              // needed even when one topic's writes never overlap.
              const std::lock_guard lock(mutex);
              seen[topic].push_back(i);
            }
            running[topic].fetch_sub(1);
            ++done;
          }));
        }
      });
    }
    // Destroying the jthreads joins them, so all submits have returned before the wait for 6 * 300
    // = 1800 finished writes.
    producers.clear();
    ASSERT_TRUE(eventually([&] { return done.load() == kTopics * kWrites; }));
  }
  EXPECT_FALSE(overlapped.load());
  for (int topic = 0; topic < kTopics; ++topic) {
    ASSERT_EQ(seen[topic].size(), static_cast<size_t>(kWrites));
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(seen[topic][static_cast<size_t>(i)], i);
  }
}

TEST(TopicWriteQueue, AWriteThatWaitsHoldsUpOnlyItsOwnTopic) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> waitingTopicDone{0};
  std::atomic<int> otherDone{0};
  TopicWriteQueue queue(2, 100, "Subscription Update");
  ASSERT_TRUE(queue.submit("slow", [released, &waitingTopicDone] {
    released.wait();
    ++waitingTopicDone;
  }));
  ASSERT_TRUE(queue.submit("slow", [&waitingTopicDone] { ++waitingTopicDone; }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(queue.submit("fast", [&otherDone] { ++otherDone; }));
  EXPECT_TRUE(eventually([&] { return otherDone.load() == 10; }));
  // The second slow write waits for nothing itself, so if it could pass the first, the count would
  // be 1 here.
  EXPECT_EQ(waitingTopicDone.load(), 0);
  release.set_value();
  EXPECT_TRUE(eventually([&] { return waitingTopicDone.load() == 2; }));
}

TEST(TopicWriteQueue, RefusesWritesBeyondTheBound) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> started{false};
  TopicWriteQueue queue(1, 2, "Subscription Update");
  ASSERT_TRUE(queue.submit("a", [released, &started] {
    started = true;
    released.wait();
  }));
  // The first write must be running before the bound of 2 is tested. It then no longer counts as
  // waiting, so the next two are accepted and the one after is refused.
  ASSERT_TRUE(eventually([&] { return started.load(); }));
  EXPECT_TRUE(queue.submit("a", [] {}));
  EXPECT_TRUE(queue.submit("b", [] {}));
  EXPECT_FALSE(queue.submit("c", [] {}));
  release.set_value();
}

TEST(TopicWriteQueue, AFailingWriteDoesNotStopTheTopic) {
  std::atomic<int> done{0};
  TopicWriteQueue queue(1, 10, "Subscription Update");
  ASSERT_TRUE(queue.submit("a", [] { throw std::runtime_error("refused"); }));
  ASSERT_TRUE(queue.submit("a", [&done] { ++done; }));
  EXPECT_TRUE(eventually([&] { return done.load() == 1; }));
}

}  // namespace
}  // namespace corvane::bridge
