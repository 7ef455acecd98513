// The controller's wire logger: the texts it writes for messages, byte blocks and events, the
// levels that select them (a level that is off formats nothing), the collected-bytes rule with
// its cap, the descriptions by the event describer and the beans, and that nothing it meets
// is thrown to the transport.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/logging/log4j_logger.h"
#include "engine/common/log_categories.h"
#include "engine/secs/hsms/hsms_header.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "tests/runtime/test_tool.h"
#include "tests/support/captured_log.h"

namespace corvane::runtime::test {
namespace {

using log4cxx::Level;
using test_support::CapturedLog;
using Describe = std::function<std::optional<std::string>(secs::SecsMsg&)>;

const std::string kWireCategory(logcat::kWireLog);

// A bean of one stream and function that describes messages as the test says, counting the calls.
class DescribingBean : public ORVOInMessageBean {
 public:
  DescribingBean(int stream, int function, Describe how)
      : ORVOInMessageBean("Describing", describe("Describing", stream, function, false, BeanDirection::In,
                                                 std::nullopt)),
        how_(std::move(how)) {}
  std::optional<std::string> describeMessage(secs::SecsMsg& message) override {
    // Counted before the function runs, so a description that throws is counted as well.
    ++calls;
    return how_(message);
  }
  int calls = 0;

 private:
  Describe how_;
};

std::shared_ptr<DescribingBean> describing(int stream, int function, Describe how) {
  return makeMessageBean<DescribingBean>(stream, function, std::move(how));
}
Describe saying(std::string text) {
  return [text](secs::SecsMsg&) { return std::optional<std::string>(text); };
}
Describe silent() {
  return [](secs::SecsMsg&) { return std::optional<std::string>(); };
}
Describe failing() {
  return [](secs::SecsMsg&) -> std::optional<std::string> { throw std::runtime_error("unreadable"); };
}

// A tool whose event describer the test chooses; making it may fail.
class DescribedTool : public TestTool {
 public:
  MessageBeanPtr makeEventDescriber() override {
    // Log4JLogger::create reaches this call, so the failure shows up while the logger is being
    // made and not at the first message.
    if (describerFails) throw std::runtime_error("no model");
    return eventDescriber;
  }
  MessageBeanPtr eventDescriber;
  bool describerFails = false;
};

// Device id 1 is what the "ID1" part of the prefix shows when the transport accepts every device
// id.
secs::SecsMsgPtr message(const std::string& name, secs::SecsFormatPtr body = nullptr) {
  auto made = secs::SecsMsg::make(name, std::move(body));
  made->setDeviceId(1);
  return made;
}

// Session 0xFFFF and SType 5 make this a frame that the hex form names; the 1 ends up in the last
// four bytes.
std::vector<std::uint8_t> linktestRequest() {
  const auto frame = secs::hsms::encodeControlMessage(secs::hsms::SType::LINKTEST_REQ, 0, 1, 0xFFFF);
  return {frame.begin(), frame.end()};
}
const char* const kLinktestText = " 00 00 00 0a ff ff 00 00 00 05 00 00 00 01 (HSMS Linktest Request)";

class WireLog : public ::testing::Test {
 protected:
  void TearDown() override {
    if (tool) tool->destroy();
  }
  // A logger for a tool of that name, made after the test set the engine properties.
  std::shared_ptr<Log4JLogger> loggerFor(const std::string& name = uniqueToolName()) {
    // The name has to be set before the logger is made, because the prefix that may carry it is
    // settled at creation.
    tool->setControllerName(name);
    return Log4JLogger::create(tool);
  }
  // Hands a frame over as two blocks, the four length bytes and then the rest, so that the logger
  // has to join them itself. The frame must have at least four bytes, since taking more from a
  // span than it holds is undefined.
  void receiveFrame(Log4JLogger& logger, std::span<const std::uint8_t> frame) {
    logger.received(frame.first(4));
    logger.received(frame.subspan(4));
  }

  // Members are destroyed in reverse order, so the capture declared here outlives the tool below
  // it.
  CapturedLog log{{kWireCategory}};
  std::shared_ptr<DescribedTool> tool = std::make_shared<DescribedTool>();
};

// ---- byte blocks ----

TEST_F(WireLog, ALinktestRequestReadInTwoBlocksIsWrittenAsItsLengthThenAsTheNamedControlMessage) {
  const auto logger = loggerFor();
  receiveFrame(*logger, linktestRequest());
  // The length block is written at once, before the logger can know what follows. The second block
  // has only ten bytes, yet its line shows all 14 with the name, so the logger has put both blocks
  // together. That line carries no prefix.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"RECEIVED: Received Bytes\n 00 00 00 0a", kLinktestText}));
  for (const auto& line : log.lines()) EXPECT_TRUE(line.level->equals(Level::getInfo()));
}

TEST_F(WireLog, ADataFramesBlocksAreWrittenAsTheyComeAndAgainWholeAfterItsMessage) {
  const auto logger = loggerFor();
  // The body is the empty list 01 00, so the length is 10 header bytes + 2 = 0x0c. In the header,
  // 0x81 is stream 1 with the reply bit 0x80 set, and 0x0d is function 13.
  const auto frame = secs::hsms::encodeDataMessage(1, false, true, 1, 13, 7, test::l({})->getFormattedBytes());
  receiveFrame(*logger, frame);
  const auto s1f13 = message("S1F13", test::l({}));
  // The message must come after its blocks: its arrival is what makes the logger write the
  // collected bytes once more as one line.
  logger->received(s1f13);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "RECEIVED: Received Bytes\n 00 00 00 0c",
                             "RECEIVED: Received Bytes\n 00 01 81 0d 00 00 00 00 00 07 01 00",
                             "RECEIVED: Received:\n" + s1f13->toString(),
                             "RECEIVED: Received bytes:\n 00 00 00 0c 00 01 81 0d 00 00 00 00 00 07 01 00",
                         }));
  // A sent frame comes as one block and is written whole straight away, with no wait for its
  // message.
  logger->sent(frame);
  EXPECT_EQ(log.texts().back(), "SENT: Sent bytes:\n 00 00 00 0c 00 01 81 0d 00 00 00 00 00 07 01 00");
}

TEST_F(WireLog, TheCollectionIsDroppedPastItsCapSoAFrameWithoutMessageCannotHideTheNextControlMessage) {
  const auto logger = loggerFor();
  // A frame for no session: its message is never written, which used to leave its bytes
  // collected for good.
  const std::vector<std::uint8_t> body(Log4JLogger::kMaxCollectedBytes, 0x01);
  const auto orphan = secs::hsms::encodeDataMessage(9, false, false, 1, 1, 3, body);
  // The body alone is as large as the cap; with 4 length bytes and 10 header bytes the frame goes
  // 14 bytes past it, so the collection has to be dropped.
  receiveFrame(*logger, orphan);
  log.clear();
  receiveFrame(*logger, linktestRequest());
  // The name is given only to exactly the 14 bytes of a control message. Any byte left over from
  // the frame before would make the collection longer and the name would be missing.
  EXPECT_EQ(log.texts().back(), kLinktestText);
  // Nothing of the dropped frame is written with the next message.
  log.clear();
  logger->received(message("S1F1"));
  // The one line is the message's own text. Collected bytes, whether of the dropped frame or of
  // the linktest just written, would have added a second one.
  EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(WireLog, WritingAMessageClearsTheCollection) {
  const auto logger = loggerFor();
  // A short frame stays collected until its message comes ...
  logger->received(std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x0c});
  // This writes the four collected bytes after the message and empties the collection, although
  // the length 0x0c announced 12 more bytes that never came.
  logger->received(message("S1F1"));
  log.clear();
  // ... and is gone after it: the next control message stands alone.
  receiveFrame(*logger, linktestRequest());
  EXPECT_EQ(log.texts().back(), kLinktestText);
}

// ---- prefixes and device part ----

TEST_F(WireLog, TheToolNameLeadsThePrefixesWhenTheEngineAsksForIt) {
  auto& properties = embedding::EngineProperties::global();
  // The leading blank and the capital letter are part of the test: the value still counts as a
  // yes.
  properties.set("corvane.appendtooltologger", " Yes");
  const auto logger = loggerFor("GEMHost");
  // Switched off again right after creation, as the properties are global to the process. The
  // lines below still carry the name, so the logger read the property when it was made.
  properties.set("corvane.appendtooltologger", "f");
  const auto s1f1 = message("S1F1");
  logger->received(s1f1);
  logger->sent(s1f1);
  // In the sent direction the named control message keeps its prefix and heading, unlike the bare
  // line that a received one gets.
  logger->sent(linktestRequest());
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"GEMHost RECEIVED: Received:\n" + s1f1->toString(),
                                                   "GEMHost SENT: Sent:\n" + s1f1->toString(),
                                                   std::string("GEMHost SENT: Sent bytes:\n") + kLinktestText}));
}

TEST_F(WireLog, TheDeviceIdFollowsThePrefixWhenTheTransportAcceptsEveryDeviceId) {
  const auto logger = loggerFor();
  const auto s1f1 = message("S1F1");
  auto& hsms = secs::hsms::HsmsSettings::instance();
  // Switched on after the logger was made and off again between messages. The expected prefixes
  // follow each change, so the setting is looked up for each message and not kept from creation.
  hsms.setAllIDsValid(true);
  logger->received(s1f1);
  logger->sent(s1f1);
  hsms.setAllIDsValid(false);
  logger->received(s1f1);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"RECEIVED: ID1 Received:\n" + s1f1->toString(),
                                                   "SENT: ID1 Sent:\n" + s1f1->toString(),
                                                   "RECEIVED: Received:\n" + s1f1->toString()}));
}

// ---- levels ----

TEST_F(WireLog, AWarnOnlyWireLogWritesMessagesAndCollectsNoBytes) {
  const auto logger = loggerFor();
  // Messages are written at WARN and byte blocks at INFO, so this level separates the two.
  log.setLevel(Level::getWarn());
  const auto frame = secs::hsms::encodeDataMessage(1, false, false, 1, 1, 7, {});
  receiveFrame(*logger, frame);
  logger->sent(frame);
  logger->received(message("S1F1"));
  EXPECT_EQ(log.texts(Level::getInfo()), std::vector<std::string>{});
  // The one line is the received message; neither the two received blocks nor the sent frame left
  // anything.
  EXPECT_EQ(log.texts(Level::getWarn()).size(), 1u);
  // Nothing was collected while INFO was off, so turning it on finds nothing to write.
  log.setLevel(Level::getInfo());
  logger->received(message("S1F1"));
  EXPECT_EQ(log.texts(Level::getInfo()), std::vector<std::string>{});
}

TEST_F(WireLog, AWireLogThatIsOffDescribesNothing) {
  const auto bean = describing(1, 4, saying("status data"));
  tool->beans = {bean};
  const auto logger = loggerFor();
  // ERROR lies above the WARN of messages and the DEBUG of events, so no line of either is due.
  // The call count then shows that the logger checks the level before it asks a bean, which keeps
  // a silent log cheap.
  log.setLevel(Level::getError());
  logger->received(message("S1F4"));
  logger->sent(message("S1F4"));
  logger->secsEvent(secs::SecsEvent{});
  EXPECT_EQ(bean->calls, 0);
  EXPECT_TRUE(log.lines().empty());
}

// ---- descriptions ----

TEST_F(WireLog, AMessageIsDescribedByTheEventDescriberOrTheFirstBeanThatCanElseByItsTextForm) {
  struct Case {
    const char* what;
    std::string name;
    // Null means the tool has no event describer, and S6F11 is then offered to the beans like
    // other messages.
    MessageBeanPtr eventDescriber;
    std::vector<std::shared_ptr<DescribingBean>> beans;
    std::string expected;  // empty: the text form
  };
  // Where an event describer exists, it alone decides on S6F11. If it returns nothing the text
  // form is written, even though a bean of that stream and function could describe the message.
  // For the rest, beans of another stream or function are passed over, a silent one hands on to
  // the next, and the first text wins.
  const std::vector<Case> cases = {
      {"S6F11 by the event describer", "S6F11", describing(6, 11, saying("event 300")),
       {describing(6, 11, saying("not the bean"))}, "event 300"},
      {"S6F11 the describer does not take: text form", "S6F11", describing(6, 11, silent()),
       {describing(6, 11, saying("not the bean"))}, ""},
      {"S1F4 by the first bean of its kind that describes", "S1F4", nullptr,
       {describing(1, 3, saying("wrong kind")), describing(1, 4, silent()), describing(1, 4, saying("status data")),
        describing(1, 4, saying("too late"))},
       "status data"},
      {"S6F11 without describer by a bean", "S6F11", nullptr, {describing(6, 11, saying("by the bean"))},
       "by the bean"},
      {"S2F14 that no bean describes", "S2F14", nullptr, {describing(2, 14, silent())}, ""},
  };
  for (const auto& c : cases) {
    tool->eventDescriber = c.eventDescriber;
    tool->beans.assign(c.beans.begin(), c.beans.end());
    // Each case needs a new logger made after the describer is set, because the logger asks the
    // tool for its event describer at creation.
    const auto logger = loggerFor();
    log.clear();
    const auto received = message(c.name);
    logger->received(received);
    const std::string description = c.expected.empty() ? received->toString() : c.expected;
    EXPECT_EQ(log.texts(), std::vector<std::string>{"RECEIVED: Received:\n" + description}) << c.what;
    // The scan stops at the first bean that describes.
    if (c.beans.size() == 4) {
      EXPECT_EQ(c.beans[3]->calls, 0) << c.what;
    }
  }
}

TEST_F(WireLog, ADescriptionThatFailsIsWrittenAndTheTextFormTakesItsPlace) {
  struct Case {
    const char* what;
    std::string name;
    MessageBeanPtr eventDescriber;
    std::string error;
  };
  // The two routes report under different headings, so the error line tells whether the event
  // describer or a bean failed.
  const Case cases[] = {
      {"event describer", "S6F11", describing(6, 11, failing()), "Event Message Parse Error unreadable"},
      {"bean", "S1F4", nullptr, "Message Parse Error unreadable"},
  };
  for (const auto& c : cases) {
    tool->eventDescriber = c.eventDescriber;
    // This S1F4 bean is present in the S6F11 case as well, but does not match there, so a single
    // error line is expected in both cases.
    tool->beans = {describing(1, 4, failing())};
    const auto logger = loggerFor();
    log.clear();
    const auto received = message(c.name);
    logger->received(received);
    EXPECT_EQ(log.texts(Level::getError()), std::vector<std::string>{c.error}) << c.what;
    // The failure costs only the description: the message line itself still appears, at its usual
    // WARN level.
    EXPECT_EQ(log.texts(Level::getWarn()), std::vector<std::string>{"RECEIVED: Received:\n" + received->toString()})
        << c.what;
  }
}

TEST_F(WireLog, ALoggerWhoseEventDescriberCannotBeMadeDescribesEventsLikeAnyMessage) {
  tool->describerFails = true;
  tool->beans = {describing(6, 11, saying("by the bean"))};
  const auto logger = loggerFor();
  // The error is already in the log before any message arrives, and creation still yields a usable
  // logger.
  EXPECT_EQ(log.texts(Level::getError()),
            std::vector<std::string>{"Error Creating Event Message for Logging no model"});
  logger->received(message("S6F11"));
  EXPECT_EQ(log.texts(Level::getWarn()), std::vector<std::string>{"RECEIVED: Received:\nby the bean"});
}

TEST_F(WireLog, ASentMessageShowsTheDetailedDescriptionItsBeanAttached) {
  tool->beans = {describing(2, 33, saying("bean's description"))};
  const auto logger = loggerFor();
  const auto s2f33 = message("S2F33");
  s2f33->setDetailedDescription("Define report 200 with variables 100, 101");
  logger->sent(s2f33);
  // The second message has no attached text and so falls back to the bean. This shows that the
  // attached text goes with its message and takes precedence over the bean.
  logger->sent(message("S2F33"));
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"SENT: Sent:\nDefine report 200 with variables 100, 101",
                                                   "SENT: Sent:\nbean's description"}));
}

TEST_F(WireLog, ALoggerWithoutControllerWritesTextForms) {
  // An empty controller pointer is accepted: there are no beans or describer to ask, and no name
  // for the prefix.
  const auto logger = Log4JLogger::create({});
  const auto s1f1 = message("S1F1");
  logger->received(s1f1);
  EXPECT_EQ(log.texts(), std::vector<std::string>{"RECEIVED: Received:\n" + s1f1->toString()});
}

// ---- events ----

secs::SecsEvent validSession() {
  secs::SecsEvent event;
  // The first word of this text is the part that becomes the category, giving
  // "events.HSMSSessionManager"; the device and session numbers stay out of it.
  event.sourceText = "HSMSSessionManager device 1 session 1";
  event.id = secs::SecsEvent::SESSION_CREATED;
  event.name = "Valid Session";
  return event;
}

TEST_F(WireLog, AnEventIsWrittenAtDebugAndOnTheCategoryOfItsSourceClass) {
  CapturedLog events{{"events"}, Level::getInfo()};
  const auto logger = loggerFor();
  // Subscribed at creation: a post on the bus reaches it.
  validSession().post();
  const std::string text = "Event: " + validSession().toString();
  // Text and category must match on the same line. Searching all the lines keeps the check
  // independent of where the event was written among them.
  const auto found = [&](const CapturedLog& in, const std::string& category) {
    for (const auto& line : in.lines()) {
      if (line.text == text && line.category == category) return true;
    }
    return false;
  };
  EXPECT_TRUE(found(log, kWireCategory));
  // The at() call throws if nothing was captured, which fails the test instead of reading past the
  // end.
  EXPECT_TRUE(log.lines().at(0).level->equals(Level::getDebug()));
  EXPECT_TRUE(found(events, "events.HSMSSessionManager"));

  // Both depend on DEBUG on the wire log.
  log.setLevel(Level::getInfo());
  log.clear();
  events.clear();
  // Called directly, past the bus, so the empty logs below are due to the level and not to a lost
  // subscription.
  logger->secsEvent(validSession());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(events.lines().empty());
}

// ---- failures ----

// An appender that fails on every line, as a full disk or a broken sink may.
class FailingAppender : public log4cxx::AppenderSkeleton {
 public:
  void close() override {}
  bool requiresLayout() const override { return false; }

 protected:
  void append(const log4cxx::spi::LoggingEventPtr&, log4cxx::helpers::Pool&) override {
    throw std::runtime_error("sink broken");
  }
};

TEST_F(WireLog, ALogThatFailsNeverReachesTheTransport) {
  const auto logger = loggerFor();
  const auto category = log4cxx::Logger::getLogger(kWireCategory);
  const auto failing = std::make_shared<FailingAppender>();
  // Loggers of a name are shared in log4cxx, so this appender also receives what the logger under
  // test writes to the wire category.
  category->addAppender(failing);
  const auto s1f1 = message("S1F1");
  const auto frame = linktestRequest();
  // From here each entry point is tried in turn: messages and bytes in both directions, then an
  // event, since each must hold back the failure itself.
  EXPECT_NO_THROW(logger->received(s1f1));
  EXPECT_NO_THROW(logger->sent(s1f1));
  EXPECT_NO_THROW(receiveFrame(*logger, frame));
  EXPECT_NO_THROW(logger->sent(frame));
  EXPECT_NO_THROW(logger->secsEvent(validSession()));
  // Without this, the throwing appender would stay on the shared category and be met by later
  // tests in the process.
  category->removeAppender(failing);
}

TEST_F(WireLog, ItsTextFormNamesTheWireLogsLevel) {
  const auto logger = loggerFor();
  // Set after the logger was made, so the text form has to read the current level and not one kept
  // from creation.
  log.setLevel(Level::getWarn());
  EXPECT_EQ(logger->toString(), "Log4JLogger: WARN");
  EXPECT_TRUE(logger->isEnabledFor(Level::getError()));
  EXPECT_FALSE(logger->isEnabledFor(Level::getInfo()));
}

}  // namespace
}  // namespace corvane::runtime::test
