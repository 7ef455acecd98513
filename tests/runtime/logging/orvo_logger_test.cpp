// The ORVO logger: its five data sources, named after it and owned by the given component, get
// the wire log as texts after the local time; the display flags choose what is written; the
// registry finds it by trimmed, lower-cased name and removing it stops its data sources.
#include <gtest/gtest.h>

#include <regex>

#include "engine/runtime/logging/orvo_logger.h"
#include "engine/secs/hsms/hsms_header.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/secs_msg.h"

namespace corvane::runtime {
namespace {

// The pattern ends in the two spaces that separate the time from the text. A pattern that goes on
// with a space of its own, as the byte patterns do, therefore asks for three spaces in a row.
const std::string kTime = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  )";

// "" while nothing was written.
std::string textOf(const ORVOLogger::Output& output) {
  // A missing value object and one still at its initial quality both count as nothing written, so
  // an expected "" accepts either.
  const auto value = output->getValueObject();
  const bool written = value && value->getQuality() != dataflow::ValueObjectInterface::QUALITY_INITIAL;
  return written ? value->getStringValue() : "";
}

class OrvoLog : public ::testing::Test {
 protected:
  // The registry outlives the fixture, so each test has to take its logger out again. After the
  // test that removes the logger itself, this is a second removal of the same name and must not
  // fail.
  void TearDown() override { ORVOLogger::removeLogger("Tool.active"); }
  std::shared_ptr<dataflow::SimpleDataSource> owner = std::make_shared<dataflow::SimpleDataSource>("configuration");
  // Declared after owner because its initializer uses it. The spaces around the name are there to
  // be trimmed.
  std::shared_ptr<ORVOLogger> logger = ORVOLogger::create("  Tool.active ", owner);
};

TEST_F(OrvoLog, ItsFiveDataSourcesAreNamedAfterItAndOwnedByTheComponent) {
  EXPECT_EQ(logger->getLoggerName(), "Tool.active");
  EXPECT_EQ(logger->toString(), "ORVOLogger for Tool.active");
  const std::pair<ORVOLogger::Output, const char*> outputs[] = {
      {logger->getInMsg(), "Tool.active.inMsg"},     {logger->getInBytes(), "Tool.active.inBytes"},
      {logger->getOutMsg(), "Tool.active.outMsg"},   {logger->getOutBytes(), "Tool.active.outBytes"},
      {logger->getEvents(), "Tool.active.events"}};
  for (const auto& [output, name] : outputs) {
    ASSERT_TRUE(output) << name;
    EXPECT_EQ(output->getDataSourceName(), name);
    EXPECT_EQ(output->getParent(), owner) << name;
  }
  // They become the owner's outputs only when it adds them.
  EXPECT_FALSE(owner->hasDataSource("Tool.active.inMsg"));
}

TEST_F(OrvoLog, MessagesAreWrittenAsTheirTextFormAfterTheLocalTime) {
  const auto s1f1 = secs::SecsMsg::make("S1F1");
  s1f1->setDeviceId(1);
  logger->received(s1f1);
  EXPECT_TRUE(std::regex_match(textOf(logger->getInMsg()), std::regex(kTime + "S1F1 W  \\.")))
      << textOf(logger->getInMsg());
  const auto s1f2 = secs::SecsMsg::make("S1F2");
  s1f2->setDeviceId(1);
  // With this setting on, the device ID stands before the time as "ID1 "; the S1F1 above, also
  // with device ID 1, was written without it. The settings object is shared, so the flag goes back
  // to false right after the send.
  secs::hsms::HsmsSettings::instance().setAllIDsValid(true);
  logger->sent(s1f2);
  secs::hsms::HsmsSettings::instance().setAllIDsValid(false);
  EXPECT_TRUE(std::regex_match(textOf(logger->getOutMsg()), std::regex("ID1 " + kTime + "S1F2  \\.")))
      << textOf(logger->getOutMsg());

  logger->setDisplayMessages(false);
  logger->received(secs::SecsMsg::make("S2F13"));
  // The output still holds the S1F1 from above, so the test looks for the absence of S2F13 and not
  // for an empty text.
  EXPECT_EQ(textOf(logger->getInMsg()).find("S2F13"), std::string::npos);
}

TEST_F(OrvoLog, BytesAreWrittenInHexOnlyWhenAskedFor) {
  // The frame has 14 bytes: the length 00 00 00 0a counts the ten header bytes after it, which are
  // the session ff ff, two zero bytes, 00 01 for a select request and the system bytes 00 00 00
  // 01.
  const auto frame = secs::hsms::encodeControlMessage(secs::hsms::SType::SELECT_REQ, 0, 1, 0xFFFF);
  logger->received(frame);
  EXPECT_EQ(textOf(logger->getInBytes()), "");
  logger->setDisplayBytes(true);
  logger->received(frame);
  logger->sent(std::vector<std::uint8_t>{0x0a});
  EXPECT_TRUE(std::regex_match(textOf(logger->getInBytes()),
                               std::regex(kTime + R"( 00 00 00 0a ff ff 00 00 00 01 00 00 00 01 \(HSMS Select Request\))")))
      << textOf(logger->getInBytes());
  // regex_match covers the whole text, so a lone byte must be written without a message name in
  // parentheses.
  EXPECT_TRUE(std::regex_match(textOf(logger->getOutBytes()), std::regex(kTime + " 0a")));
}

TEST_F(OrvoLog, EventsAreWrittenOnceItIsSubscribedWhateverTheFlag) {
  secs::SecsEvent event;
  event.sourceText = "HSMSConnectionManager port 5000";
  event.id = secs::SecsEvent::CONNECTION_CLOSING;
  event.name = "Closing Connection";
  event.post();
  // This first call of getEvents() subscribes the output: the post before it is not written, the
  // one after it is, even with the flag off. Calling it earlier in the test would change the
  // result.
  EXPECT_EQ(textOf(logger->getEvents()), "");
  logger->setDisplayEvents(false);
  event.post();
  EXPECT_TRUE(std::regex_match(textOf(logger->getEvents()),
                               std::regex(kTime + R"(Event: Event 1005  \(Closing Connection\) : Source \(HSMSConnectionManager port 5000\))")))
      << textOf(logger->getEvents());
}

TEST_F(OrvoLog, TheRegistryFindsItByTrimmedLowerCasedNameAndRemovingItStopsItsDataSources) {
  EXPECT_EQ(ORVOLogger::getLogger(" TOOL.ACTIVE"), logger);
  EXPECT_EQ(ORVOLogger::getLogger("Tool.passive"), nullptr);
  // Without this check the loop below would also pass for outputs that had never run.
  ASSERT_TRUE(logger->getInMsg()->isRunning());
  ORVOLogger::removeLogger("tool.Active");
  EXPECT_EQ(ORVOLogger::getLogger("Tool.active"), nullptr);
  // The fixture's own pointer keeps the logger alive after its removal, so its outputs can still
  // be asked for their state.
  for (const auto& output : {logger->getInMsg(), logger->getInBytes(), logger->getOutMsg(), logger->getOutBytes(),
                             logger->getEvents()}) {
    EXPECT_FALSE(output->isRunning()) << output->getDataSourceName();
  }
}

}  // namespace
}  // namespace corvane::runtime
