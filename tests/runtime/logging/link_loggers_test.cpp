// The wire logger a controller gives its links: the tool's registered multi-logger of that link
// with the ORVO logger of its name, one Log4JLogger for the controller and the application's
// loggers; kept over a replaced link, forgotten at stop, taken apart at destroy.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/runtime/logging/link_loggers.h"
#include "engine/runtime/logging/log4j_logger.h"
#include "engine/runtime/logging/multi_logger.h"
#include "engine/runtime/logging/orvo_logger.h"
#include "engine/secs/stoppable_thread.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

class Silent : public secs::LoggerInterface {
 public:
  void received(const secs::SecsMsgPtr&) override {}
  void received(std::span<const std::uint8_t>) override {}
  void sent(const secs::SecsMsgPtr&) override {}
  void sent(std::span<const std::uint8_t>) override {}
  void secsEvent(const secs::SecsEvent&) override { ++events; }
  int events = 0;
};

template <class Kind>
std::size_t countOf(const std::vector<secs::LoggerPtr>& loggers) {
  return std::count_if(loggers.begin(), loggers.end(),
                       [](const secs::LoggerPtr& each) { return dynamic_cast<Kind*>(each.get()) != nullptr; });
}

std::string orvoText(const ORVOLogger::Output& output) {
  const auto value = output->getValueObject();
  return value->getQuality() == dataflow::ValueObjectInterface::QUALITY_INITIAL ? "" : value->getStringValue();
}

class LinkLog : public ::testing::Test {
 protected:
  void SetUp() override { tool->setControllerName(uniqueToolName()); }
  void TearDown() override {
    tool->stop();
    tool->destroy();
    LinkLoggers::forget(tool->getControllerName());
  }
  std::string name(LinkSide side) const { return LinkLoggers::name(tool->getControllerName(), side); }

  std::shared_ptr<TestTool> tool = std::make_shared<TestTool>();
};

TEST_F(LinkLog, ALinksLoggerHoldsItsOrvoLoggerOneLog4JLoggerAndTheApplicationsLoggers) {
  const auto owner = std::make_shared<dataflow::SimpleDataSource>("configuration");
  const auto orvo = ORVOLogger::create(name(LinkSide::Active), owner);
  const auto mine = std::make_shared<Silent>();
  const auto composed = LinkLoggers::compose(*tool, LinkSide::Active, mine);
  EXPECT_EQ(composed, MultiLogger::getMultiLogger(name(LinkSide::Active)));
  const auto members = MultiLogger::getMultiLogger(name(LinkSide::Active))->getLoggers();
  EXPECT_EQ(members, (std::vector<secs::LoggerPtr>{orvo, members.at(1), mine}));
  EXPECT_EQ(countOf<Log4JLogger>(members), 1u);

  // Composed again from itself, as when the link is replaced: nothing is doubled.
  LinkLoggers::compose(*tool, LinkSide::Active, composed);
  EXPECT_EQ(MultiLogger::getMultiLogger(name(LinkSide::Active))->getLoggers(), members);
  // The passive link's logger takes the application's loggers from the active one, not its own.
  const auto passive = std::dynamic_pointer_cast<MultiLogger>(LinkLoggers::compose(*tool, LinkSide::Passive, composed));
  ASSERT_TRUE(passive);
  EXPECT_EQ(countOf<Log4JLogger>(passive->getLoggers()), 1u);
  EXPECT_EQ(countOf<ORVOLogger>(passive->getLoggers()), 0u);
  EXPECT_EQ(passive->getLoggers().back(), mine);
  EXPECT_NE(passive->getLoggers().front(), members.at(1));
}

// An ORVO logger follows the SECS events once it is told anything about them, so the passive
// link's shows them too.
TEST_F(LinkLog, TheActiveLinkShowsBytesThePassiveLinkMessagesAndEventsOnly) {
  const auto owner = std::make_shared<dataflow::SimpleDataSource>("configuration");
  const std::vector<std::uint8_t> block{0x01};
  secs::SecsEvent event;
  event.name = "shown";
  for (const auto side : {LinkSide::Active, LinkSide::Passive}) {
    const auto orvo = ORVOLogger::create(name(side), owner);
    const auto composed = LinkLoggers::compose(*tool, side, nullptr);
    composed->received(block);
    composed->received(secs::SecsMsg::make("S1F1"));
    event.post();
    const bool active = side == LinkSide::Active;
    EXPECT_EQ(orvoText(orvo->getInBytes()).empty(), !active);
    EXPECT_FALSE(orvoText(orvo->getEvents()).empty());
    EXPECT_FALSE(orvoText(orvo->getInMsg()).empty());
  }
}

TEST_F(LinkLog, AnActiveLinkAndItsReplacementShareTheToolsLoggerWhichStopForgets) {
  ScriptedEquipment first;
  ScriptedEquipment second;
  const auto mine = std::make_shared<Silent>();
  tool->setLogger(mine);
  tool->init();
  tool->start();
  tool->setDeviceId(1);
  tool->setEquipmentHostName("127.0.0.1");
  tool->enableAutoconnect();
  tool->setActivePort(first.port());
  const auto link = tool->activeLink();
  ASSERT_TRUE(link);
  const auto multi = MultiLogger::getMultiLogger(name(LinkSide::Active));
  EXPECT_EQ(link->logger(), multi);
  const auto members = multi->getLoggers();
  EXPECT_EQ(countOf<Log4JLogger>(members), 1u);
  EXPECT_EQ(members.back(), mine);

  tool->setActivePort(second.port());
  const auto replacement = tool->activeLink();
  ASSERT_TRUE(replacement);
  ASSERT_NE(replacement, link);
  EXPECT_EQ(replacement->logger(), multi);
  EXPECT_EQ(multi->getLoggers(), members);

  tool->stop();
  EXPECT_NE(MultiLogger::getMultiLogger(name(LinkSide::Active)), multi);
  // The replaced link's read thread ended itself; it is joined before the test ends.
  secs::StoppableThread::joinThreadsEndingThemselves();
}

TEST_F(LinkLog, DestroyTakesOutTheControllersLog4JLoggerAndUnsubscribesTheRestFromTheEventBus) {
  const auto mine = std::make_shared<Silent>();
  secs::SecsEventHandler::defaultHandler().addListener(mine);
  const auto multi = std::dynamic_pointer_cast<MultiLogger>(LinkLoggers::compose(*tool, LinkSide::Active, mine));
  tool->setLogger(multi);
  std::weak_ptr<secs::LoggerInterface> wire = multi->getLoggers().front();
  secs::SecsEvent{}.post();
  EXPECT_EQ(mine->events, 1);

  tool->destroy();
  EXPECT_EQ(multi->getLoggers(), (std::vector<secs::LoggerPtr>{mine}));
  EXPECT_TRUE(wire.expired()) << "nothing keeps the controller's own logger";
  secs::SecsEvent{}.post();
  EXPECT_EQ(mine->events, 1);
}

}  // namespace
}  // namespace corvane::runtime::test
