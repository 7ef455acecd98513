// The parts the controller is built from: the bean table the dispatch asks for the beans of a
// message's kind (on its own and under a stream of events from a scripted equipment), and the
// mapping of the link settings to each link's timers.
#include <gtest/gtest.h>

#include <thread>

#include "engine/runtime/bean_table.h"
#include "engine/runtime/link_settings.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

using namespace std::chrono_literals;
using secs::hsms::HsmsTimers;

// The fourth argument follows the parity of the function: an odd one, a primary in SECS-II, gives
// true and an even one false. So S1F1 passes true and S1F2 false. The bean has no body, as the
// table tests ask about stream, function and identity.
MessageBeanPtr bean(const std::string& name, int stream, int function) {
  return makeDescribedBean(name, describe(name, stream, function, function % 2 == 1, BeanDirection::In,
                                          std::nullopt));
}

// Keeps order and duplicates, so comparing the result checks the order of the beans as well. Each
// entry is dereferenced and must not be null.
std::vector<std::string> names(const BeanTable::BeanList& beans) {
  std::vector<std::string> out;
  for (const auto& each : beans) out.push_back(each->getName());
  return out;
}

TEST(BeanTable, GivesTheBeansOfOneKindInTheOrderOfTheList) {
  // The three S6F11 beans stand apart and Late is far from Ping, so a table that grouped just
  // neighbouring beans of one kind would fail here.
  const BeanTable::BeanList all = {bean("EventA", 6, 11), bean("Ping", 1, 1),  bean("EventB", 6, 11),
                                   bean("Alarm", 5, 1),   bean("Pong", 1, 2),  bean("EventC", 6, 11),
                                   bean("Late", 1, 1)};
  // The second list names the beans that answersItself() must confirm, here Ping and Alarm.
  const BeanTable table(all, {all[1], all[3]});

  EXPECT_EQ(names(table.beansOf(6, 11)), (std::vector<std::string>{"EventA", "EventB", "EventC"}));
  EXPECT_EQ(names(table.beansOf(1, 1)), (std::vector<std::string>{"Ping", "Late"}));
  EXPECT_EQ(names(table.beansOf(1, 2)), (std::vector<std::string>{"Pong"}));
  // Stream and function never share a key: S1F2 is not S2F1, nor S6F11 S11F6.
  EXPECT_TRUE(table.beansOf(2, 1).empty());
  EXPECT_TRUE(table.beansOf(11, 6).empty());
  EXPECT_TRUE(table.beansOf(10, 1).empty());
  // The lists hold pointers, so this compares the very objects and their order, not beans that
  // merely look alike.
  EXPECT_EQ(table.all(), all);

  EXPECT_TRUE(table.answersItself(all[1]));
  EXPECT_TRUE(table.answersItself(all[3]));
  EXPECT_FALSE(table.answersItself(all[0]));
  EXPECT_FALSE(table.answersItself(bean("Ping", 1, 1))) << "an equal bean of another list is not the listed one";
}

TEST(BeanTable, AnEmptyOrHoleyListGivesNoBeans) {
  const BeanTable empty({}, {});
  EXPECT_TRUE(empty.beansOf(1, 1).empty());
  // Both lists hold a null here. A null handed on by beansOf() would be dereferenced in names().
  const BeanTable holey({nullptr, bean("Ping", 1, 1)}, {nullptr});
  EXPECT_EQ(names(holey.beansOf(1, 1)), (std::vector<std::string>{"Ping"}));
}

// Waits until `recorder` holds `count` statuses; answers how many it holds then.
std::size_t waitForStatuses(const StatusRecorder& recorder, std::size_t count) {
  // Running out of time is no failure in itself: the smaller count is returned, and the caller's
  // comparison then shows how many statuses came.
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (recorder.statuses().size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  return recorder.statuses().size();
}

TEST(TableDispatch, EveryEventIsAnsweredOnceInOrderByTheFirstBeanOfItsKindThatTakesIt) {
  ORVOMessageBean::resetAutoResponseTable();
  // The registered name is the class package set below, "test", a dot and the name of the bean
  // that acknowledges an event.
  ClassRegistry<ORVOMessageBean>::instance().add(
      "test.EventReportAck", [] { return makeDescribedBean("EventReportAck", eventReportAck()); });
  ScriptedEquipment equipment;
  equipment.answer(1, 1, CannedReply::reply(l({a("EQ"), a("1.0")})));
  const auto tool = std::make_shared<TestTool>();
  tool->setClassPackage("test");
  tool->setControllerName(uniqueToolName());
  const auto ping = tool->add(describe("AreYouThere", 1, 1, true, BeanDirection::Out, std::nullopt));
  tool->add(describe("OnLineData", 1, 2, false, BeanDirection::In,
                     ItemField::list("S1F2", {ItemField::item("MDLN", a("")), ItemField::item("SOFTREV", a(""))})));
  // Beans of other kinds between those of S6F11: the table must keep them apart and the order.
  tool->add(describe("AlarmAck", 5, 2, false, BeanDirection::Out, ItemField::item("ACKC5", b(0))));
  // The event beans are added with `true`. The test sends no S6F12 of its own, yet expects one for
  // each event.
  tool->add(eventReport("EventFive", 5), true);
  tool->add(describe("StatusRequest", 1, 3, true, BeanDirection::Out,
                     ItemField::list("S1F3", {ItemField::item("SVID", u4(1))})));
  // Without an event id this bean takes any S6F11, so it must come after EventFive. NeverReached
  // would take the same events but stands behind it.
  tool->add(eventReport("AnyEvent", std::nullopt), true);
  tool->add(eventReport("NeverReached", std::nullopt), true);
  tool->setLinkTimeout(&LinkTimeouts::t3, 5.0);
  tool->setDeviceId(1);
  tool->setEquipmentHostName("127.0.0.1");
  tool->setActivePort(equipment.port());
  tool->init();
  tool->start();
  // Starting the tool opens no link. This exchange makes the one over which the equipment then
  // sends its events.
  ASSERT_TRUE(ping->sendMessageAndWait());
  ASSERT_TRUE(equipment.take(1, 1));
  const auto five = std::make_shared<StatusRecorder>();
  const auto any = std::make_shared<StatusRecorder>();
  const auto never = std::make_shared<StatusRecorder>();
  ASSERT_TRUE(tool->registerForReceiveNotification("EventFive", five));
  ASSERT_TRUE(tool->registerForReceiveNotification("AnyEvent", any));
  ASSERT_TRUE(tool->registerForReceiveNotification("NeverReached", never));

  constexpr std::uint32_t kEvents = 90;
  std::vector<std::uint32_t> sent;
  // The events go out without waiting for answers. Every third one, i = 0, 3 ... 87, carries id 5,
  // which makes 30 for EventFive. The other 60 carry 100 + i, such as 101 for i = 1, and fall to
  // AnyEvent.
  for (std::uint32_t i = 0; i < kEvents; ++i) {
    sent.push_back(equipment.send(6, 11, true, l({u4(i), u4(i % 3 == 0 ? 5 : 100 + i), l({})})));
  }
  for (std::uint32_t i = 0; i < kEvents; ++i) {
    const auto answer = equipment.take(6, 12);
    ASSERT_TRUE(answer) << "event " << i << " not answered";
    EXPECT_EQ(answer->header.systemBytes, sent[i]) << "event " << i;
  }
  EXPECT_FALSE(equipment.take(6, 12, 100ms)) << "an event answered twice";
  // The statuses are waited for, as an answer seen by the equipment does not prove that the
  // recorder was already told. 30 and 60 add up to the 90 events, which leaves none for
  // NeverReached.
  EXPECT_EQ(waitForStatuses(*five, kEvents / 3), kEvents / 3);
  EXPECT_EQ(waitForStatuses(*any, 2 * kEvents / 3), 2 * kEvents / 3);
  EXPECT_TRUE(never->statuses().empty());
  tool->stop();
  tool->destroy();
}

TEST(LinkSettings, MapToEachLinksTimersInTheTimerUnit) {
  LinkSettings s;
  // The third value is T3 in seconds, 2.5 giving 2500 ms. The last four are T5 to T8, counted in
  // the unit passed to the mapping: T5 = 10 is 10 s at 1000 ms and 1 s at 100 ms.
  s.passive = {0.5, 10.0, 2.5, 45.0, 10, 5, 10, 5};
  s.linkTestInterval = 30.0;

  struct Case {
    const char* what;
    LinkTimeouts active;
    std::chrono::milliseconds unit;
    HsmsTimers passive;
    // `active` is the input of a row; `active_` holds the timers expected from it.
    HsmsTimers active_;
  };
  // An unset active T3 stays 0 ms and is not replaced by the passive 2500 ms, unlike T5 to T8.
  // Zero and negative values both count as unset: in the third row T8 = -1 becomes the passive 5
  // s, while T6 = 2 stays 2 s.
  const Case cases[] = {
      {"no active timer set: the passive ones", {}, 1000ms,
       {2500ms, 10s, 5s, 10s, 5s, 30s}, {0ms, 10s, 5s, 10s, 5s, 30s}},
      {"active timers set: their own", {0, 0, 0.25, 0, 1, 2, 3, 4}, 1000ms,
       {2500ms, 10s, 5s, 10s, 5s, 30s}, {250ms, 1s, 2s, 3s, 4s, 30s}},
      {"some set: each unset one is the passive one", {0, 0, 1.0, 0, 0, 2, 0, -1}, 1000ms,
       {2500ms, 10s, 5s, 10s, 5s, 30s}, {1s, 10s, 2s, 10s, 5s, 30s}},
      {"a shorter unit shortens T5 to T8 only", {0, 0, 1.0, 0, 0, 2, 0, 0}, 100ms,
       {2500ms, 1s, 500ms, 1s, 500ms, 30s}, {1s, 1s, 200ms, 1s, 500ms, 30s}},
  };
  for (const auto& c : cases) {
    // Just the active settings change between rows, so the passive results also show that they do
    // not depend on them.
    s.active = c.active;
    EXPECT_EQ(s.passiveTimers(c.unit), c.passive) << c.what;
    EXPECT_EQ(s.activeTimers(c.unit), c.active_) << c.what;
  }
}

}  // namespace
}  // namespace corvane::runtime::test
