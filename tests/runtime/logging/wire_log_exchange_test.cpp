// The wire log of a GEM host talking to a scripted equipment on 127.0.0.1: the select and the
// start-up appear as they went over the wire, and every event the equipment sends is written
// once and in order, also when the link moves to another equipment in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "engine/common/log_categories.h"
#include "tests/runtime/gem_host_fixture.h"
#include "tests/support/captured_log.h"

namespace corvane::runtime::test {
namespace {

using test_support::CapturedLog;
using test_support::LogLine;

std::string eventState(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "event-%03d", index);
  return text;
}

// S6F11 of Event1 with its one report, whose State names the event.
secs::SecsFormatPtr event1(int index) {
  return l({u4(static_cast<std::uint32_t>(index)), u4(300),
            l({l({u4(200), l({u4(20), a(eventState(index))})})})});
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The index of the first line at or after `from` that starts with `prefix`; lines.size() when none.
std::size_t find(const std::vector<LogLine>& lines, const std::string& prefix, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (startsWith(lines[i].text, prefix)) return i;
  }
  return lines.size();
}

class WireLogExchange : public GemHostTest {
 protected:
  CapturedLog log{{std::string(logcat::kWireLog)}};

  void sendEvents(ScriptedEquipment& to, int first, int count) {
    for (int i = first; i < first + count; ++i) {
      to.send(6, 11, true, event1(i));
      ASSERT_TRUE(to.take(6, 12)) << "event " << i << " was not acknowledged";
    }
  }
};

TEST_F(WireLogExchange, TheStartUpAndEveryEventAppearInTheOrderTheyCrossedTheWire) {
  constexpr int kEventsPerLink = 5;
  startOperational(eventModel());
  sendEvents(equipment, 1, kEventsPerLink);

  ScriptedEquipment moved;
  answerWholeStartUp(moved);
  tool->setActivePort(moved.port());
  ASSERT_TRUE(moved.take(1, 1)) << "the tool was not configured again on the new link";
  sendEvents(moved, kEventsPerLink + 1, kEventsPerLink);

  const auto lines = log.lines();
  const auto selectSent = find(lines, "SENT: Sent bytes:\n");
  ASSERT_LT(selectSent, lines.size());
  EXPECT_NE(lines[selectSent].text.find(" (HSMS Select Request)"), std::string::npos) << lines[selectSent].text;
  const auto selectAnswered = find(lines, " 00 00 00 0a ff ff", selectSent);
  ASSERT_LT(selectAnswered, lines.size());
  EXPECT_NE(lines[selectAnswered].text.find(" (HSMS Select Response)"), std::string::npos);

  const auto s1f13 = find(lines, "SENT: Sent:\nS1F13 W", selectAnswered);
  ASSERT_LT(s1f13, lines.size());
  EXPECT_TRUE(lines[s1f13].level->equals(log4cxx::Level::getWarn()));
  EXPECT_LT(find(lines, "RECEIVED: Received:\nS1F14", s1f13), lines.size());

  // Every event once, in order, over both links: the moved link kept the tool's one wire logger.
  std::vector<int> seen;
  for (const auto& line : lines) {
    if (!startsWith(line.text, "RECEIVED: Received:\n")) continue;
    for (int i = 1; i <= 2 * kEventsPerLink; ++i) {
      if (line.text.find(eventState(i)) != std::string::npos) seen.push_back(i);
    }
  }
  std::vector<int> expected(2 * kEventsPerLink);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(seen, expected);
}

// The texts an engineer reads first: what the start-up asked the equipment for, in words, and an
// event report with every value named, each under its prefix; the link's SECS events on their
// source's category.
TEST_F(WireLogExchange, TheStartUpsRequestsAndAnEventReadAsWords) {
  CapturedLog events{{"events"}, log4cxx::Level::getInfo()};
  gem::GemHostModel model;
  model.addVID("Temp", 100, 2, 54);
  model.addVID("State", 101, 2, 20);
  model.addReport("Report1", 200, {100, 101}, false);
  model.addCeid("Event1", 300, {200}, false);
  startOperational(std::move(model));
  equipment.send(6, 11, true, event1(1));
  ASSERT_TRUE(equipment.take(6, 12));

  const auto lines = log.waitFor([](const std::vector<LogLine>& all) {
    return find(all, "RECEIVED: Received:\nEvent ") < all.size();
  });
  const auto textAt = [&lines](const std::string& prefix) {
    const auto at = find(lines, prefix);
    return at < lines.size() ? lines[at].text : "(no line starting " + prefix + ")";
  };
  const std::string define = textAt("SENT: Sent:\nDefine Reports DATAID ");
  EXPECT_NE(define.find("\n  \"Report1\" RPTID 200\n    \"Temp\" VID 100\n    \"State\" VID 101\n"),
            std::string::npos)
      << define;
  EXPECT_NE(textAt("SENT: Sent:\nLink Event Reports DATAID ").find("\n  \"Event1\" CEID 300\n    \"Report1\" RPTID 200\n"),
            std::string::npos);
  EXPECT_EQ(textAt("SENT: Sent:\nEnable Events"), "SENT: Sent:\nEnable Events\n  \"Event1\" CEID 300\n");
  EXPECT_EQ(textAt("RECEIVED: Received:\nEvent "),
            "RECEIVED: Received:\nEvent \"Event1\" CEID 300\n"
            "  Report \"Report1\" RPTID 200\n"
            "    VID 100 \"Temp\" = <U4 20>\n"
            "    VID 101 \"State\" = <A 'event-001'>\n");

  const auto eventLines = events.lines();
  const bool sessionEvent = std::any_of(eventLines.begin(), eventLines.end(), [](const LogLine& line) {
    return line.category.rfind("events.", 0) == 0 && line.text.rfind("Event: ", 0) == 0;
  });
  EXPECT_TRUE(sessionEvent) << "no SECS event reached an \"events.\" category";
}

}  // namespace
}  // namespace corvane::runtime::test
