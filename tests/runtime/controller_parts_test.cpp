// The parts the controller is built from, on their own: the bean table the dispatch asks for
// the beans of a message's kind, and the mapping of the link settings to each link's timers.
#include <gtest/gtest.h>

#include "engine/runtime/bean_table.h"
#include "engine/runtime/link_settings.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

using namespace std::chrono_literals;
using secs::hsms::HsmsTimers;

MessageBeanPtr bean(const std::string& name, int stream, int function) {
  return makeDescribedBean(name, describe(name, stream, function, function % 2 == 1, BeanDirection::In,
                                          std::nullopt));
}

std::vector<std::string> names(const BeanTable::BeanList& beans) {
  std::vector<std::string> out;
  for (const auto& each : beans) out.push_back(each->getName());
  return out;
}

TEST(BeanTable, GivesTheBeansOfOneKindInTheOrderOfTheList) {
  const BeanTable::BeanList all = {bean("EventA", 6, 11), bean("Ping", 1, 1),  bean("EventB", 6, 11),
                                   bean("Alarm", 5, 1),   bean("Pong", 1, 2),  bean("EventC", 6, 11),
                                   bean("Late", 1, 1)};
  const BeanTable table(all, {all[1], all[3]});

  EXPECT_EQ(names(table.beansOf(6, 11)), (std::vector<std::string>{"EventA", "EventB", "EventC"}));
  EXPECT_EQ(names(table.beansOf(1, 1)), (std::vector<std::string>{"Ping", "Late"}));
  EXPECT_EQ(names(table.beansOf(1, 2)), (std::vector<std::string>{"Pong"}));
  // Stream and function never share a key: S1F2 is not S2F1, nor S6F11 S11F6.
  EXPECT_TRUE(table.beansOf(2, 1).empty());
  EXPECT_TRUE(table.beansOf(11, 6).empty());
  EXPECT_TRUE(table.beansOf(10, 1).empty());
  EXPECT_EQ(table.all(), all);

  EXPECT_TRUE(table.answersItself(all[1]));
  EXPECT_TRUE(table.answersItself(all[3]));
  EXPECT_FALSE(table.answersItself(all[0]));
  EXPECT_FALSE(table.answersItself(bean("Ping", 1, 1))) << "an equal bean of another list is not the listed one";
}

TEST(BeanTable, AnEmptyOrHoleyListGivesNoBeans) {
  const BeanTable empty({}, {});
  EXPECT_TRUE(empty.beansOf(1, 1).empty());
  const BeanTable holey({nullptr, bean("Ping", 1, 1)}, {nullptr});
  EXPECT_EQ(names(holey.beansOf(1, 1)), (std::vector<std::string>{"Ping"}));
}

TEST(LinkSettings, MapToEachLinksTimersInTheTimerUnit) {
  LinkSettings s;
  s.passive = {0.5, 10.0, 2.5, 45.0, 10, 5, 10, 5};
  s.linkTestInterval = 30.0;

  struct Case {
    const char* what;
    LinkTimeouts active;
    std::chrono::milliseconds unit;
    HsmsTimers passive;
    HsmsTimers active_;
  };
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
    s.active = c.active;
    EXPECT_EQ(s.passiveTimers(c.unit), c.passive) << c.what;
    EXPECT_EQ(s.activeTimers(c.unit), c.active_) << c.what;
  }
}

}  // namespace
}  // namespace corvane::runtime::test
