// The listener services of a GEM host controller: one thread per kind, updates in the order
// they were made, dropped while a kind has no listener, a failing listener that does not stop
// the others, the global event listener on the updating thread, and a bounded queue that drops
// instead of growing when a listener stops keeping up.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <numeric>
#include <thread>

#include "engine/runtime/gem_listeners.h"
#include "engine/runtime/notification_service.h"
#include "tests/runtime/gem_host_fixture.h"

namespace corvane::runtime::test {
namespace {

// Built with `fails` set it throws before it records, on the delivering thread, so such an
// instance's `values` stay empty.
class VidLog : public VidListener {
 public:
  explicit VidLog(bool fails = false) : fails_(fails) {}
  void vidUpdated(const gem::GemValueVariable& variable) override {
    if (fails_) throw std::runtime_error("listener failed");
    values.add(variable.getCurrentValue()->getLongValue());
  }
  Recorded<std::int64_t> values;

 private:
  bool fails_;
};

class AlarmNames : public AlarmListener {
 public:
  void alarmReceived(const gem::AlarmValues& alarm) override { names.add(alarm.alarmName); }
  Recorded<std::string> names;
};

// Keeps only the thread each call came on, since the test compares threads and not what was
// delivered.
class EventThreads : public EventListener {
 public:
  void eventReceived(const gem::GemReportVariable&, const std::vector<gem::ReportValues>&) override {
    threads.add(std::this_thread::get_id());
  }
  Recorded<std::thread::id> threads;
};

// Carries VID 100, the id that listener registrations are matched against: a listener under 101
// does not hear this variable.
gem::GemValueVariable temperature(std::uint32_t value) {
  gem::GemValueVariable variable("Temp", 100, 2, 54);
  variable.setCurrentValue(u4(value));
  return variable;
}

class Listeners : public ::testing::Test {
 protected:
  void TearDown() override { listeners.stop(); }
  GemListeners listeners;
};

TEST_F(Listeners, UpdatesOfAKindWithoutListenersAreDroppedNotKept) {
  listeners.updateAlarmListeners({1, 0x81, "early", "Early"});
  const auto listener = std::make_shared<AlarmNames>();
  // The registration has to stand between the two updates: the first then meets a kind without
  // listeners, the second a kind with one.
  listeners.addAlarmListener(listener);
  listeners.updateAlarmListeners({2, 0x81, "late", "Late"});
  // One thread delivers in order: a kept early update would have come first.
  EXPECT_EQ(listener->names.waitFor(1), std::vector<std::string>{"Late"});
}

TEST_F(Listeners, ListenersHearTheirIdsUpdatesInOrderAndAFailingOneDoesNotStopTheOthers) {
  const auto failing = std::make_shared<VidLog>(true);
  const auto kept = std::make_shared<VidLog>();
  const auto other = std::make_shared<VidLog>();
  // Registered ahead of the others, so that a throw which ended the delivery would be noticed in
  // what `kept` records.
  listeners.addVidListener(100, failing);
  listeners.addVidListener(100, kept);
  // Adding the same listener twice under one id must count once: with double delivery the first
  // three values would be 1, 1, 2 instead of 1, 2, 3.
  listeners.addVidListener(100, kept);
  listeners.addVidListener(101, other);
  for (const std::uint32_t value : {1u, 2u, 3u}) listeners.updateVidListeners(temperature(value));
  EXPECT_EQ(kept->values.waitFor(3), (std::vector<std::int64_t>{1, 2, 3}));

  listeners.removeVidListener(100, kept.get());
  listeners.addVidListener(100, other);
  listeners.updateVidListeners(temperature(4));
  // Exactly one value, 4, also shows that `other` heard none of 1 to 3 while it was registered
  // under 101 only. The wait tells that the fourth update was delivered, so the count of `kept`
  // can be read next without waiting.
  EXPECT_EQ(other->values.waitFor(1), std::vector<std::int64_t>{4});
  EXPECT_EQ(kept->values.values().size(), 3u);
}

TEST_F(Listeners, TheGlobalEventListenerRunsOnTheUpdatingThreadTheOthersOnTheEventService) {
  const auto global = std::make_shared<EventThreads>();
  const auto ofEvent = std::make_shared<EventThreads>();
  listeners.setGlobalEventListener(global);
  listeners.addEventListener(300, ofEvent);
  listeners.updateEventListeners(gem::GemReportVariable("Lot", 300, {}, gem::VariableType::CEID, false), {});
  // The global listener has run by the time updateEventListeners returns, so its record is read
  // without a wait; the listener of event 300 runs on another thread and needs one.
  EXPECT_EQ(global->threads.values(), std::vector<std::thread::id>{std::this_thread::get_id()});
  const auto service = ofEvent->threads.waitFor(1);
  ASSERT_EQ(service.size(), 1u);
  EXPECT_NE(service.front(), std::this_thread::get_id());
}

// Holds its first update until released, then adds a listener from the notification thread.
class AddingVidLog : public VidListener {
 public:
  AddingVidLog(GemListeners& listeners, std::shared_ptr<VidListener> added)
      : listeners_(listeners), added_(std::move(added)) {}
  void vidUpdated(const gem::GemValueVariable& variable) override {
    if (values.values().empty()) {
      release.wait();
      listeners_.addVidListener(101, added_);
    }
    values.add(variable.getCurrentValue()->getLongValue());
  }
  std::latch release{1};
  Recorded<std::int64_t> values;

 private:
  GemListeners& listeners_;
  std::shared_ptr<VidListener> added_;
};

TEST_F(Listeners, AListenerMayAddListenersWhileItsQueueIsFullAndEveryUpdateArrives) {
  constexpr std::uint32_t kUpdates = NotificationService::kDefaultCapacity + 50;
  const auto slow = std::make_shared<AddingVidLog>(listeners, std::make_shared<VidLog>());
  listeners.addVidListener(100, slow);
  // The updater fills the queue and waits for room; the listener then needs the listener table.
  Recorded<std::uint32_t> updated;
  std::jthread updater([&] {
    for (std::uint32_t value = 1; value <= kUpdates; ++value) {
      listeners.updateVidListeners(temperature(value));
      updated.add(value);
    }
  });
  // One update held by the listener and a full queue: the next update waits for room.
  ASSERT_EQ(updated.waitFor(NotificationService::kDefaultCapacity + 1).size(), NotificationService::kDefaultCapacity + 1);
  slow->release.count_down();
  const auto seen = slow->values.waitFor(kUpdates);
  ASSERT_EQ(seen.size(), kUpdates);
  for (std::uint32_t value = 1; value <= kUpdates; ++value) EXPECT_EQ(seen[value - 1], value);
}

TEST(NotificationService, APostWhileTheQueueIsFullWaitsAndLosesNothing) {
  constexpr int kPosts = 200;
  NotificationService service("Test Notification", 2);
  std::latch release(1);
  Recorded<int> ran;
  ASSERT_TRUE(service.post([&] {
    release.wait();
    ran.add(0);
  }));
  // The poster fills the queue and then waits for the slow listener instead of dropping.
  std::atomic<int> posted{0};
  std::jthread poster([&] {
    for (int n = 1; n <= kPosts; ++n) {
      if (service.post([&ran, n] { ran.add(n); })) ++posted;
    }
  });
  release.count_down();
  const auto seen = ran.waitFor(kPosts + 1);
  poster.join();
  std::vector<int> expected(kPosts + 1);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(posted.load(), kPosts);
  service.stop();
  EXPECT_FALSE(service.post([] {}));
}

TEST(NotificationService, ATaskPostingToItsOwnFullServiceDoesNotWaitForItself) {
  NotificationService service("Test Notification", 1);
  Recorded<int> ran;
  ASSERT_TRUE(service.post([&] {
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(service.post([&ran, n] { ran.add(n); }));
    ran.add(0);
  }));
  EXPECT_EQ(ran.waitFor(4), (std::vector<int>{0, 1, 2, 3}));
}

TEST(NotificationService, StopWakesAPostWaitingForRoom) {
  NotificationService service("Test Notification", 1);
  std::latch release(1);
  std::latch running(1);
  ASSERT_TRUE(service.post([&] {
    running.count_down();
    release.wait();
  }));
  running.wait();
  ASSERT_TRUE(service.post([] {}));
  std::promise<bool> answered;
  std::jthread poster([&] { answered.set_value(service.post([] {})); });
  auto answer = answered.get_future();
  EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout) << "the queue is full: the post waits";
  // Stopping wakes the post at once, while the listener still holds the service's thread.
  std::jthread stopper([&] { service.stop(); });
  const bool woken = answer.wait_for(kDeadline) == std::future_status::ready;
  release.count_down();
  ASSERT_TRUE(woken);
  EXPECT_FALSE(answer.get());
}

}  // namespace
}  // namespace corvane::runtime::test
