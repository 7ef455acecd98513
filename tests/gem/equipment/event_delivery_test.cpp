// What the equipment sends on its own: event reports built from the linked reports and alarm
// reports, and a counting run of many events while the host acknowledges them.
#include <atomic>
#include <condition_variable>
#include <thread>

#include "tests/gem/equipment/equipment_fixture.h"

namespace corvane::gem::equipment::test {
namespace {

// Counts the outcomes of the equipment's messages and keeps at most `window` outstanding.
class Window : public secs::MessageResponseInterface {
 public:
  explicit Window(std::size_t window) : window_(window) {}
  // Every outcome frees a place in the window, but only NO_ERROR counts as acknowledged. A failed
  // message therefore cannot block the sender, yet it shows up as a difference between the two
  // counts.
  bool responseReceived(secs::TransactionStatus status, const SecsMsgPtr&, const SecsMsgPtr&) override {
    {
      const std::lock_guard lock(mutex_);
      ++ended_;
      acknowledged_ += status == secs::TransactionStatus::NO_ERROR;
    }
    // Everyone is woken because acquire() and waitEnded() wait on the same condition variable for
    // different things.
    changed_.notify_all();
    return true;
  }
  // Waits for room for one more; false when none came in time.
  bool acquire(std::size_t sent) {
    std::unique_lock lock(mutex_);
    // `sent` must be the number of messages already sent, never less than those ended, or the
    // unsigned subtraction would wrap. With a window of 8, 8 sent and none ended gives 8 < 8 and
    // waits; after one ends, 7 < 8 lets the next through.
    return changed_.wait_for(lock, kDeadline, [&] { return sent - ended_ < window_; });
  }
  bool waitEnded(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return ended_ >= n; });
  }
  std::size_t acknowledged() {
    const std::lock_guard lock(mutex_);
    return acknowledged_;
  }

 private:
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t ended_ = 0;
  std::size_t acknowledged_ = 0;
};

class EventDeliveryTest : public EquipmentTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the link must exist before the equipment can go online
    // over it.
    EquipmentTest::SetUp();
    connect();
    online();
  }
};

TEST_F(EventDeliveryTest, EventReportsCarryTheLinkedReportsValues) {
  equipment->setValue("Temperature", u4(31));
  equipment->setValue("WaferCount", u4(7));
  ASSERT_EQ(equipment->sendCollectionEvent("LotStarted").outcome, SendOutcome::SENT);
  ASSERT_EQ(equipment->sendCollectionEvent(301).outcome, SendOutcome::SENT);
  const auto reports = hostHandler->waitFor(6, 11, 2);
  ASSERT_EQ(reports.size(), 2u);
  const auto first = std::dynamic_pointer_cast<secs::SecsFormat00>(reports[0]->getDataFormats());
  EXPECT_EQ(text(first->elementAt(1)), text(u4(300)));
  // The reports form a list of pairs, each a report id and its values in the order the report
  // links them: Temperature 31, then WaferCount 7.
  EXPECT_EQ(text(first->elementAt(2)), text(l({l({u4(400), l({u4(31), u4(7)})})})));
  const auto second = std::dynamic_pointer_cast<secs::SecsFormat00>(reports[1]->getDataFormats());
  // An event without linked reports still sends its list of reports, only empty.
  EXPECT_EQ(text(second->elementAt(2)), text(l()));
  EXPECT_TRUE(reports[0]->getReplyBit());
}

TEST_F(EventDeliveryTest, WhatTheHostDisabledOrTheModelLacksIsNotSent) {
  // The false flag disables event 300, and the zero in the S5F3 does the same for alarm 5. Both
  // requests are answered before anything is sent, so the refusals below are certain to see them.
  ASSERT_TRUE(request(2, 37, l({boolean(false), l({u4(300)})})));
  ASSERT_TRUE(request(5, 3, l({b(0), u4(5)})));
  EXPECT_EQ(equipment->sendCollectionEvent(300).outcome, SendOutcome::NOT_ENABLED);
  EXPECT_EQ(equipment->setAlarm(5, true).outcome, SendOutcome::NOT_ENABLED);
  EXPECT_TRUE(equipment->model().alarm(5)->set) << "the alarm is set even when not reported";
  EXPECT_EQ(equipment->sendCollectionEvent(999).outcome, SendOutcome::UNKNOWN_ID);
  EXPECT_EQ(equipment->sendCollectionEvent("NoSuchEvent").outcome, SendOutcome::UNKNOWN_ID);
  EXPECT_EQ(equipment->setAlarm(99, true).outcome, SendOutcome::UNKNOWN_ID);
}

TEST_F(EventDeliveryTest, AlarmReportsSetAndClearTheHighBit) {
  ASSERT_EQ(equipment->setAlarm(5, true).outcome, SendOutcome::SENT);
  ASSERT_EQ(equipment->setAlarm(5, false).outcome, SendOutcome::SENT);
  const auto reports = hostHandler->waitFor(5, 1, 2);
  ASSERT_EQ(reports.size(), 2u);
  // The low bits keep the alarm's category, 4, and the high bit says that it is set: 0x80 + 4 =
  // 0x84. Clearing it leaves 0x04.
  EXPECT_EQ(text(reports[0]->getDataFormats()), text(l({b(0x84), u4(5), a("DoorOpen")})));
  EXPECT_EQ(text(reports[1]->getDataFormats()), text(l({b(0x04), u4(5), a("DoorOpen")})));
  // The host sees the alarm's state.
  EXPECT_EQ(text(request(5, 5, u4(5))->getDataFormats()), text(l({l({b(0x04), u4(5), a("DoorOpen")})})));
}

TEST_F(EventDeliveryTest, EveryEventSentIsAcknowledgedOnceAndInOrder) {
  constexpr std::size_t kEvents = 400;
  const auto window = std::make_shared<Window>(8);
  for (std::size_t i = 0; i < kEvents; ++i) {
    ASSERT_TRUE(window->acquire(i)) << "no room after " << i;
    // The wafer count serves as a sequence number, so a lost, doubled or reordered report shows as
    // a wrong value at its index.
    equipment->setValue("WaferCount", u4(static_cast<std::uint32_t>(i)));
    ASSERT_EQ(equipment->sendCollectionEvent(300, window).outcome, SendOutcome::SENT) << i;
  }
  ASSERT_TRUE(window->waitEnded(kEvents));
  // waitEnded() also counts failures, so this is the check that each message was really
  // acknowledged.
  EXPECT_EQ(window->acknowledged(), kEvents);
  const auto reports = hostHandler->waitFor(6, 11, kEvents);
  ASSERT_EQ(reports.size(), kEvents);
  for (std::size_t i = 0; i < kEvents; ++i) ASSERT_EQ(waferCountOf(reports[i]), static_cast<std::int64_t>(i));
}

// Events made while the host's requests keep arriving wait for the answers, but none is lost,
// doubled or reordered.
TEST_F(EventDeliveryTest, EventsMadeWhileTheHostKeepsAskingAreAllAcknowledgedInOrder) {
  constexpr std::size_t kEvents = 300;
  std::atomic<bool> sending = true;
  std::atomic<std::size_t> answered = 0;
  std::jthread asking([&] {
    // The limit on the requests matters when an assertion leaves the test early: `sending` then
    // stays true, and the jthread's destructor waits for this loop to finish.
    for (std::size_t i = 0; sending && i < 5'000; ++i) answered += request(1, 3, l()) != nullptr;
  });
  const auto window = std::make_shared<Window>(8);
  std::size_t held = 0;
  for (std::size_t i = 0; i < kEvents; ++i) {
    ASSERT_TRUE(window->acquire(i)) << "no room after " << i;
    equipment->setValue("WaferCount", u4(static_cast<std::uint32_t>(i)));
    const auto result = equipment->sendCollectionEvent(300, window);
    // Either outcome is right, depending on whether a host request is open at that moment.
    ASSERT_TRUE(result.outcome == SendOutcome::SENT || result.outcome == SendOutcome::HELD)
        << i << ": " << to_string(result.outcome) << " " << result.detail;
    held += result.outcome == SendOutcome::HELD;
  }
  ASSERT_TRUE(window->waitEnded(kEvents));
  // The requests go on until the last event has ended, so that they compete with the whole run.
  sending = false;
  asking.join();
  EXPECT_EQ(window->acknowledged(), kEvents);
  // Without at least one answer the run would not have tested events against requests at all.
  EXPECT_GT(answered.load(), 0u);
  const auto reports = hostHandler->waitFor(6, 11, kEvents);
  ASSERT_EQ(reports.size(), kEvents);
  // A held event must carry the value from when it was made, even though WaferCount may have
  // changed before it was sent.
  for (std::size_t i = 0; i < kEvents; ++i) ASSERT_EQ(waferCountOf(reports[i]), static_cast<std::int64_t>(i));
  // The number held depends on timing, so it is recorded for the reader and not checked.
  RecordProperty("held", static_cast<int>(held));
}

}  // namespace
}  // namespace corvane::gem::equipment::test
