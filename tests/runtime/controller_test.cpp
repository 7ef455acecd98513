// The runtime controller against a scripted equipment on 127.0.0.1: sending and waiting, the
// reply statuses, the dispatch of received primaries, the primaries the application answers,
// pass-through, and the setters that create, keep or move the equipment link.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "engine/secs/hsms/hsms_passive_front.h"
#include "engine/secs/transaction_settings.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

// Directions are seen from the tool: it sends the Out beans and decodes received messages into the
// In beans. S1F1 has no body, hence no item.
std::shared_ptr<BeanDescription> areYouThere() {
  return describe("AreYouThere", 1, 1, true, BeanDirection::Out, std::nullopt);
}
std::shared_ptr<BeanDescription> onLineData() {
  return describe("OnLineData", 1, 2, false, BeanDirection::In,
                  ItemField::list("S1F2", {ItemField::item("MDLN", a("")), ItemField::item("SOFTREV", a(""))}));
}
// The fixture has no bean for the S1F4 that answers this, so its tests look at statuses and
// connections instead of a decoded reply.
std::shared_ptr<BeanDescription> statusRequest() {
  return describe("StatusRequest", 1, 3, true, BeanDirection::Out,
                  ItemField::list("S1F3", {ItemField::item("SVID", u4(1))}));
}
std::shared_ptr<BeanDescription> alarmReport() {
  return describe("AlarmReport", 5, 1, true, BeanDirection::In,
                  ItemField::list("S5F1", {ItemField::item("ALCD", b(0)), ItemField::item("ALID", u4(0)),
                                           ItemField::item("ALTX", a(""))}));
}
// An even function makes this a secondary. It can be sent just while a received S5F1 waits for its
// answer.
std::shared_ptr<BeanDescription> alarmAck() {
  return describe("AlarmAck", 5, 2, false, BeanDirection::Out, ItemField::item("ACKC5", b(0)));
}

// Gives each test a tool with five beans that is not yet started, so that a test can still add
// beans or choose other settings before the link is made. `equipment` is constructed before SetUp
// runs and outlives the tool, which TearDown releases.
class LinkedTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted after `equipment` was constructed, so threads it has started by then belong to the
    // baseline and are not waited for in TearDown.
    baselineThreads = threadCount();
    // These settings are shared by the whole process. The tests use a T3 as short as 50 ms, which
    // a tick of 10 ms is fine enough to notice soon.
    secs::TransactionSettings::instance().setTimeoutTick(10ms);
    secs::TransactionSettings::instance().setTimeoutResolution(10ms);
    ORVOMessageBean::resetAutoResponseTable();
    ClassRegistry<ORVOMessageBean>::instance().add(
        "test.EventReportAck", [] { return makeDescribedBean("EventReportAck", eventReportAck()); });
    tool = std::make_shared<TestTool>();
    tool->setClassPackage("test");
    tool->setControllerName(uniqueToolName());
    ping = tool->add(areYouThere());
    online = tool->add(onLineData());
    request = tool->add(statusRequest());
    alarm = tool->add(alarmReport());
    ack = tool->add(alarmAck());
    // Set before any link exists, so the first S1F1 already finds its reply.
    equipment.answer(1, 1, CannedReply::reply(l({a("EQ"), a("1.0")})));
  }
  void TearDown() override {
    tool->stop();
    tool->destroy();
    // The fixture's own reference is dropped before the threads are counted, so that the tool is
    // not kept alive by it during the wait.
    tool.reset();
    // The transport's threads end by themselves once their connection closed; the test ends
    // with them, so none is still at work while the process exits.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (threadCount() > baselineThreads && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_LE(threadCount(), baselineThreads);
  }
  static std::size_t threadCount() {
    // On Linux this directory has one entry per thread of the process. Where it does not exist the
    // count is 0 both before and after, and the check in TearDown passes.
    const std::filesystem::path tasks("/proc/self/task");
    if (!std::filesystem::exists(tasks)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(tasks),
                                                  std::filesystem::directory_iterator()));
  }
  // Points the tool at `peer` and starts it; the first send makes the link.
  void start(ScriptedEquipment& peer) {
    tool->setLinkTimeout(&LinkTimeouts::t3, 5.0);
    tool->setDeviceId(1);
    tool->setEquipmentHostName("127.0.0.1");
    tool->setActivePort(peer.port());
    tool->init();
    tool->start();
  }
  // Register before causing the event to be observed, or its status may be missed. EXPECT is used
  // because a failing ASSERT cannot return from a function with a result.
  std::shared_ptr<StatusRecorder> record(const std::string& bean) {
    auto recorder = std::make_shared<StatusRecorder>();
    EXPECT_TRUE(tool->registerForReceiveNotification(bean, recorder));
    return recorder;
  }
  // Also takes the S1F1 out of the equipment's record, so that a later next() or take(1, 1) finds
  // a message the test itself caused.
  void connectWithOneExchange() {
    ASSERT_EQ(ping->sendMessageAndWait(), online);
    ASSERT_TRUE(equipment.take(1, 1));
  }
  // A port nobody listens on now.
  static std::uint16_t freePort() {
    // The scratch equipment gets a port by listening on it. Its destructor gives the port up after
    // the return value has been read.
    ScriptedEquipment scratch;
    return scratch.port();
  }

  ScriptedEquipment equipment;
  std::shared_ptr<TestTool> tool;
  MessageBeanPtr ping, online, request, alarm, ack;
  std::size_t baselineThreads = 0;
};

TEST_F(LinkedTool, ABeanSendsWaitsAndFindsItsReplyDecoded) {
  start(equipment);
  const auto statuses = record("AreYouThere");
  // No link yet: start() stores the settings and starts the tool, and the send on the next line
  // connects.
  EXPECT_EQ(tool->activeLink(), nullptr);
  // The result is the tool's own OnLineData bean, not a copy, so the decoded values can be read
  // from `online` afterwards.
  EXPECT_EQ(ping->sendMessageAndWait(), online);
  EXPECT_EQ(online->getDataSource("MDLN")->getStringValue(), "EQ");
  EXPECT_EQ(online->getDataSource("SOFTREV")->getStringValue(), "1.0");
  // 0 is the status of a send whose reply arrived. The recorder must be told the same value.
  EXPECT_EQ(ping->getDataSource("responseStatus")->getIntValue(), 0);
  EXPECT_TRUE(statuses->waitFor(0));
  EXPECT_EQ(tool->getUnhandledPrimaries().size(), 0u);
  EXPECT_EQ(equipment.connections(), 1);
  EXPECT_EQ(CorvaneController::getWrapperDescription(tool->activeLink()),
            "HSMS://127.0.0.1:" + std::to_string(equipment.port()));
}

TEST(ControllerText, NamesTheToolItsSettingsAndItsLinks) {
  const auto tool = std::make_shared<EquipmentLinkController>();
  EXPECT_EQ(tool->toString(), "CorvaneVoyeur: \"\" Port 0 Device ID -1 Host (null) Not Connected.\n");
  EXPECT_EQ(CorvaneController::getWrapperDescription(nullptr), "Wrapper not initialized.");
  EXPECT_FALSE(tool->getAutoConnect());
  tool->setAutoConnect(true);
  EXPECT_FALSE(tool->getAutoConnect());
}

TEST_F(LinkedTool, ReplyStatusesOfTimeOutAndStreamNineAndLateReplies) {
  start(equipment);
  connectWithOneExchange();
  // Shortened after the first exchange, so making the link still had the five seconds, while the
  // silent request below gives up after 200 ms.
  tool->setActiveT3(0.2);
  const auto statuses = record("StatusRequest");

  equipment.answer(1, 3, CannedReply::silent());
  EXPECT_EQ(request->sendMessageAndWait(), nullptr);
  EXPECT_TRUE(statuses->waitFor(1));
  // Seeing the S1F3 arrive shows that status 1 came from a missing reply and not from a failed
  // send.
  const auto unanswered = equipment.take(1, 3);
  ASSERT_TRUE(unanswered);
  // The reply that comes after the time-out is taken by nobody and changes nothing.
  equipment.send(1, 4, false, l({u4(5)}));

  // The equipment now answers with an S9F5 instead of an S1F4. That ends the wait as well, but
  // with status 2 where the time-out gave 1.
  equipment.answer(1, 3, CannedReply::s9f5());
  EXPECT_EQ(request->sendMessageAndWait(), nullptr);
  EXPECT_TRUE(statuses->waitFor(2));
  EXPECT_EQ(tool->getUnhandledPrimaries().size(), 0u);
  // Neither the time-out, the late reply nor the S9F5 may spoil the link: an ordinary exchange
  // still works.
  EXPECT_EQ(ping->sendMessageAndWait(), online);
}

TEST_F(LinkedTool, FailedSendsReportCannotSend) {
  // The port was released again, so the connection attempt made by the send is refused and the
  // bean reports status 4.
  const std::uint16_t closedPort = freePort();
  tool->setLinkTimeout(&LinkTimeouts::t3, 5.0);
  tool->setDeviceId(1);
  tool->setEquipmentHostName("127.0.0.1");
  tool->setActivePort(closedPort);
  tool->init();
  tool->start();
  const auto statuses = record("AreYouThere");
  EXPECT_EQ(ping->sendMessageAndWait(), nullptr);
  EXPECT_TRUE(statuses->waitFor(4));
}

TEST_F(LinkedTool, ANegativeDeviceIdEndsTheSendWithCannotSend) {
  start(equipment);
  const auto statuses = record("AreYouThere");
  // The argument is the device id of this one send; the tool itself keeps id 1. The send must end
  // before anything reaches the equipment, which is watched for 100 ms.
  ping->sendMessage(-1);
  EXPECT_TRUE(statuses->waitFor(4));
  EXPECT_FALSE(equipment.take(1, 1, 100ms));
}

TEST_F(LinkedTool, AReceivedPrimaryReachesTheFirstBeanThatRecognisesItAndIsAnswered) {
  // The order of adding decides. EventFive comes first and takes event id 5; AnyEvent names no id
  // and gets what EventFive declines, such as id 0 below.
  const auto five = tool->add(eventReport("EventFive", 5), true);
  const auto any = tool->add(eventReport("AnyEvent", std::nullopt), true);
  start(equipment);
  connectWithOneExchange();
  const auto fiveStatuses = record("EventFive");
  const auto anyStatuses = record("AnyEvent");

  // The body is the DATAID, the event id and an empty list of reports. The DATAIDs 1 and 2 later
  // tell which event each bean decoded.
  const auto first = equipment.send(6, 11, true, l({u4(1), u4(5), l({})}));
  const auto answer = equipment.take(6, 12);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->header.systemBytes, first);
  EXPECT_TRUE(answer->body->equals(*b(0)));
  // -1 is the status that a received primary gives its bean, unlike the 0 of a completed send.
  EXPECT_TRUE(fiveStatuses->waitFor(-1));

  const auto second = equipment.send(6, 11, true, l({u4(2), u4(0), l({})}));
  const auto secondAnswer = equipment.take(6, 12);
  ASSERT_TRUE(secondAnswer);
  EXPECT_EQ(secondAnswer->header.systemBytes, second);
  EXPECT_TRUE(anyStatuses->waitFor(-1));
  // The first message was dispatched whole before the second one was sent.
  EXPECT_EQ(five->getDataSource("goodStatus")->getIntValue(), -1);
  // Still 1 after the second event: a bean that declines a message must keep what it decoded
  // before.
  EXPECT_EQ(five->getItem("DATAID")->getLongValue(), 1);
  EXPECT_EQ(any->getItem("DATAID")->getLongValue(), 2);
}

TEST_F(LinkedTool, PrimariesThatNoBeanTakesAreAnsweredWithStreamNineQuotingTheirHeader) {
  // With this bean S6F11 is a known message, so that a body it cannot decode is answered as
  // illegal data, S9F7.
  tool->add(eventReport("AnyEvent", std::nullopt), true);
  start(equipment);
  connectWithOneExchange();
  struct Case {
    const char* what;
    int stream, function;
    secs::SecsFormatPtr body;
    int answer;  // the S9 function
  };
  // No bean here has stream 10, yet the answer is S9F5, unknown function. Stream 99 gets S9F3,
  // unknown stream. So having no bean for a stream does not by itself make the stream unknown.
  const Case cases[] = {
      {"a message of a known stream", 10, 1, l({b(0), a("hello")}), 5},
      // A body that does not fit its message is illegal data, not an unknown function.
      {"an event report no bean decodes", 6, 11, a("not an event report"), 7},
      {"an event report without body", 6, 11, nullptr, 7},
      {"a message of an unknown stream", 99, 1, nullptr, 3},
  };
  for (const auto& c : cases) {
    const auto sent = equipment.send(c.stream, c.function, true, c.body);
    const auto answer = equipment.next();
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->header.stream(), 9) << c.what;
    EXPECT_EQ(answer->header.function(), c.answer) << c.what;
    EXPECT_FALSE(answer->header.wBit()) << c.what;
    // MHEAD: the received header, W bit, stream, function and system bytes included.
    ASSERT_TRUE(answer->body) << c.what;
    const auto mhead = answer->body->getFormattedBytes();
    // Two bytes of item head, format and length, come before the ten header bytes, so header byte
    // n is at n + 2. Index 4 is the stream with the W bit, 0x86 for S6, index 5 the function, and
    // 8 to 11 the system bytes, highest first.
    ASSERT_EQ(mhead.size(), 12u) << c.what;
    EXPECT_EQ(mhead[4], 0x80 | c.stream) << c.what;
    EXPECT_EQ(mhead[5], c.function) << c.what;
    EXPECT_EQ((std::uint32_t{mhead[8]} << 24) | (std::uint32_t{mhead[9]} << 16) | (std::uint32_t{mhead[10]} << 8) |
                  mhead[11],
              sent)
        << c.what;
  }
  // A primary that wants no reply gets none: the next message is the host's own.
  equipment.send(10, 1, false, l({b(0), a("hello")}));
  // If the S10F1 had been answered, that answer would have been sent first and next() would return
  // a stream 9 message instead of this S1F1.
  ping->sendMessage();
  const auto next = equipment.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->header.stream(), 1);
  EXPECT_EQ(next->header.function(), 1);
}

TEST_F(LinkedTool, APrimaryTheApplicationAnswersWaitsForItsSecondary) {
  start(equipment);
  connectWithOneExchange();
  const auto alarmStatuses = record("AlarmReport");
  const auto ackStatuses = record("AlarmAck");

  // Sending the acknowledge with no primary waiting must be reported in two ways, as text on
  // standard error and as status 4 to the recorder.
  testing::internal::CaptureStderr();
  ack->sendMessage();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("AlarmAck is a secondary, but there is no primary waiting. "),
            std::string::npos);
  EXPECT_TRUE(ackStatuses->waitFor(4));

  const auto primary = equipment.send(5, 1, true, l({b(0x81), u4(12), a("door open")}));
  // Wait for the status before reading the bean: the message arrives while the test runs on, and
  // the status tells that it was decoded.
  EXPECT_TRUE(alarmStatuses->waitFor(-1));
  EXPECT_EQ(alarm->getDataSource("ALTX")->getStringValue(), "door open");
  // No bean answers this S5F1 by itself, so the tool keeps it until the application sends the
  // secondary. Sending `ack` takes it out again, which brings the count back to 0.
  EXPECT_EQ(tool->danglingPrimaryCount(), 1u);
  ack->sendMessage();
  const auto reply = equipment.take(5, 2);
  ASSERT_TRUE(reply);
  // The reply carries the system bytes of the stored primary; by them the equipment matches it to
  // its S5F1.
  EXPECT_EQ(reply->header.systemBytes, primary);
  EXPECT_EQ(tool->danglingPrimaryCount(), 0u);
}

TEST_F(LinkedTool, UnansweredPrimariesArePurgedOnceTheyCanNoLongerBeAnswered) {
  start(equipment);
  connectWithOneExchange();
  // How long an unanswered primary is kept depends on T3, so 50 ms lets it run out quickly.
  tool->setActiveT3(0.05);
  const auto alarmStatuses = record("AlarmReport");
  equipment.send(5, 1, true, l({b(0x81), u4(12), a("door open")}));
  ASSERT_TRUE(alarmStatuses->waitFor(-1));
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  // A single purge could come too early and remove nothing, so it is repeated until the primary
  // has expired or the deadline passes.
  while (tool->danglingPrimaryCount() != 0 && std::chrono::steady_clock::now() < deadline) {
    tool->clearTimedOutMessages();
    std::this_thread::yield();
  }
  EXPECT_EQ(tool->danglingPrimaryCount(), 0u);
  // The late secondary finds nothing to answer.
  const auto ackStatuses = record("AlarmAck");
  ack->sendMessage();
  // Status 4, the same as when no primary had ever come.
  EXPECT_TRUE(ackStatuses->waitFor(4));
}

TEST_F(LinkedTool, TwoSendsOfOneBeanDoNotMixTheirReplies) {
  start(equipment);
  connectWithOneExchange();
  MessageBeanPtr otherReply;
  // Both threads send through the same bean object, so what a send waits for must not be stored in
  // the bean alone.
  std::thread other([&] { otherReply = ping->sendMessageAndWait(); });
  const auto reply = ping->sendMessageAndWait();
  // Join before reading `otherReply`, which the other thread writes without a lock.
  other.join();
  EXPECT_EQ(reply, online);
  EXPECT_EQ(otherReply, online);
  // Two S1F1 messages must have arrived: the second send may not simply share the reply to the
  // first.
  EXPECT_TRUE(equipment.take(1, 1));
  EXPECT_TRUE(equipment.take(1, 1));
  EXPECT_EQ(tool->getUnhandledPrimaries().size(), 0u);
}

TEST_F(LinkedTool, TwoSendersWithoutALinkMakeOneConnection) {
  start(equipment);
  // Setting this after start() is early enough, because no link exists until one of the two
  // threads sends.
  equipment.answer(1, 3, CannedReply::reply(l({u4(3)})));
  std::thread other([&] { request->sendMessageAndWait(); });
  ping->sendMessageAndWait();
  other.join();
  // Both threads may find no link at the same moment. One has to connect while the other uses that
  // connection.
  EXPECT_EQ(equipment.connections(), 1);
}

TEST_F(LinkedTool, ChangingTheActivePortMovesTheLink) {
  start(equipment);
  // With autoconnect on, the change of port opens the new link by itself: the test waits for the
  // connection to `moved` before it sends anything.
  tool->enableAutoconnect();
  connectWithOneExchange();
  ScriptedEquipment moved;
  moved.answer(1, 1, CannedReply::reply(l({a("MOVED"), a("2.0")})));
  tool->setActivePort(moved.port());
  EXPECT_TRUE(moved.waitForConnections(1));
  EXPECT_TRUE(equipment.waitForDisconnect());
  EXPECT_EQ(ping->sendMessageAndWait(), online);
  // The two equipments give different names, so "MOVED" proves which of them answered.
  EXPECT_EQ(online->getDataSource("MDLN")->getStringValue(), "MOVED");
}

// The open session answers only to the id it was made for: kept under a new id, its replies
// would be lost. A new link carries the new id and is answered.
TEST_F(LinkedTool, ChangingTheDeviceIdOpensALinkThatIsAnsweredUnderIt) {
  start(equipment);
  connectWithOneExchange();
  const auto link = tool->activeLink();
  tool->setDeviceId(2);
  EXPECT_TRUE(equipment.waitForDisconnect());
  // The next send connects, as after any move of the link.
  EXPECT_EQ(ping->sendMessageAndWait(), online);
  // The count includes the first connection, so 2 means exactly one new link was made.
  EXPECT_EQ(equipment.connections(), 2);
  ASSERT_TRUE(tool->activeLink());
  EXPECT_NE(tool->activeLink(), link);
  EXPECT_EQ(tool->activeLink()->getDeviceId(), 2);
  // The S1F1 of the first exchange was already taken, so this is the one sent after the change.
  // Its low 15 bits hold the device id, and the mask drops the top bit.
  const auto sent = equipment.take(1, 1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header.sessionId & 0x7FFF, 2);
}

TEST_F(LinkedTool, AnActivePortOnOurOwnPassivePortIsRefused) {
  tool->setDeviceId(1);
  tool->setEquipmentHostName("localhost");
  // The tool's own passive port gets the number that is then tried as active port. Together with
  // the host "localhost" the tool would connect to itself.
  tool->setPort(equipment.port());
  testing::internal::CaptureStderr();
  tool->setActivePort(equipment.port());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Active port points to our passive port on localhost.  You cannot make this connection. "),
            std::string::npos);
  EXPECT_EQ(tool->activeLink(), nullptr);
}

TEST_F(LinkedTool, PassThroughRelaysTheHostsMessageAndTheReplyBack) {
  tool->setLinkTimeout(&LinkTimeouts::t3, 5.0);
  tool->setDeviceId(1);
  tool->setEquipmentHostName("127.0.0.1");
  tool->setActivePort(equipment.port());
  tool->init();
  tool->start();
  // With pass-through on and a passive port set, the tool connects to the equipment without a
  // send, as the wait for a connection below shows.
  tool->setPassThroughMode(true);
  const std::uint16_t passivePort = freePort();
  tool->setPort(passivePort);
  ASSERT_TRUE(std::dynamic_pointer_cast<secs::hsms::HsmsPassiveFront>(tool->passiveLink()));
  ASSERT_TRUE(equipment.waitForConnections(1));
  // Built with a plain port, this scripted peer connects to it instead of listening. It plays the
  // host on the tool's passive side.
  ScriptedEquipment upstream(passivePort);
  ASSERT_TRUE(upstream.waitSelected());

  const auto sent = upstream.send(1, 1, true, nullptr);
  const auto relayed = equipment.take(1, 1);
  ASSERT_TRUE(relayed);
  // The system bytes pass through unchanged in both directions, so the host can match the relayed
  // reply to its own request.
  EXPECT_EQ(relayed->header.systemBytes, sent);
  const auto reply = upstream.take(1, 2);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->header.systemBytes, sent);
  EXPECT_TRUE(reply->body->equals(*l({a("EQ"), a("1.0")})));
  // No relayed message is still waiting for its reply once the reply has gone back to the host.
  EXPECT_EQ(tool->relayedToActive(), 0u);
}

TEST_F(LinkedTool, PassThroughReopensTheHostsLinkOnceTheEquipmentIsBack) {
  const std::uint16_t equipmentPort = freePort();
  const std::uint16_t passivePort = freePort();
  // ListenOn makes the peer listen on a chosen port, so that the second equipment can later appear
  // at the address the tool already knows.
  auto first = std::make_unique<ScriptedEquipment>(ListenOn{equipmentPort});
  tool->setLinkTimeout(&LinkTimeouts::t3, 5.0);
  tool->setLinkTimeout(&LinkTimeouts::t6, 1);
  tool->setDeviceId(1);
  tool->setEquipmentHostName("127.0.0.1");
  tool->setActivePort(equipmentPort);
  tool->init();
  tool->start();
  tool->setPassThroughMode(true);
  tool->setPort(passivePort);
  ASSERT_TRUE(first->waitForConnections(1));
  auto upstream = std::make_unique<ScriptedEquipment>(passivePort);
  ASSERT_TRUE(upstream->waitSelected());

  // The equipment goes away; the next attempt to reach it fails and drops the host's link.
  first.reset();
  const auto link = tool->activeLink();
  const auto closedBy = std::chrono::steady_clock::now() + kDeadline;
  // Wait until the tool has noticed the closed session. Sent earlier, the ping could still go into
  // the old session and would not start the failing attempt this step needs.
  while (link->getSessionManager() && link->getSessionManager()->isValid() &&
         std::chrono::steady_clock::now() < closedBy) {
    std::this_thread::yield();
  }
  ping->sendMessage();
  EXPECT_TRUE(upstream->waitForDisconnect());
  upstream.reset();

  ScriptedEquipment second(ListenOn{equipmentPort});
  second.answer(1, 1, CannedReply::reply(l({a("BACK"), a("3.0")})));
  // The test sends nothing here, so this connection shows that the tool goes on trying to reach
  // the equipment by itself.
  ASSERT_TRUE(second.waitForConnections(1));
  std::unique_ptr<ScriptedEquipment> host;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  // The constructor throws while nothing accepts on the passive port, so it is tried again until
  // the tool listens there once more.
  while (!host && std::chrono::steady_clock::now() < deadline) {
    try {
      host = std::make_unique<ScriptedEquipment>(passivePort);
    } catch (const std::exception&) {
      std::this_thread::yield();  // the host's link is opened just after the equipment's
    }
  }
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->waitSelected());
  const auto sent = host->send(1, 1, true, nullptr);
  const auto reply = host->take(1, 2);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->header.systemBytes, sent);
  // The name "BACK" comes from the second equipment alone, so the reply was relayed over both
  // reopened links.
  EXPECT_TRUE(reply->body->equals(*l({a("BACK"), a("3.0")})));
}

TEST(SimulationState, TheControllerFollowsItFromInitUntilDestroy) {
  class Following : public TestTool {
   public:
    std::vector<bool> states;

   protected:
    void simulationStateChanged(const dataflow::SimulationEvent& event) override {
      states.push_back(event.simulating);
    }
  };
  auto& manager = dataflow::SimulationManager::getSimulationManager();
  // The manager is shared by the process, so its state is remembered here and put back at the end
  // for other tests.
  const bool before = manager.getCurrentSimulationState();
  const auto tool = std::make_shared<Following>();
  tool->setControllerName(uniqueToolName());
  tool->init();
  // The second init() must not subscribe again: `states` still has one entry, the state at the
  // time of the first.
  tool->init();
  EXPECT_EQ(tool->states, std::vector<bool>{before});
  manager.setSimulating(!before);
  EXPECT_EQ(tool->states, (std::vector<bool>{before, !before}));
  tool->destroy();
  // This restores the state and is also the last check: after destroy() the change may not reach
  // the tool, so the two entries stay two.
  manager.setSimulating(before);
  EXPECT_EQ(tool->states.size(), 2u);
}

TEST(ControllerRegistry, FindsToolsByNameAndRegistersANameOnce) {
  auto first = std::make_shared<TestTool>();
  const std::string name = uniqueToolName();
  first->setControllerName(name);
  EXPECT_EQ(CorvaneController::findController(name), first);
  EXPECT_NE(CorvaneController::getSingleController(), nullptr);
  auto second = std::make_shared<TestTool>();
  second->setControllerName(uniqueToolName());
  // Setting the name has already registered the tool, so registering it again is refused.
  EXPECT_TRUE(second->registerController() == false);
  EXPECT_THROW(first->getMessageBean("Nothing"), dataflow::BadParameterException);
  first->destroy();
  second->destroy();
  // `first` still holds the object here, so it was destroy() that removed the name from the
  // registry, not the end of the tool.
  EXPECT_EQ(CorvaneController::findController(name), nullptr);
}

TEST(BeanRegistry, TheBaseAsksTheProjectClassOfItsPackageForItsBeans) {
  int made = 0;
  // The factory captures `made` by reference, so it must be removed before the test returns. The
  // count tells how often the base asked for a project object.
  ClassRegistry<CorvaneController>::instance().add("demo.EquipmentController", [&made] {
    ++made;
    auto project = std::make_shared<TestTool>();
    project->add(areYouThere());
    return project;
  });
  const auto tool = std::make_shared<EquipmentLinkController>();
  tool->setClassPackage("demo");
  ASSERT_EQ(tool->getAllMessages().size(), 1u);
  EXPECT_EQ(tool->getAllMessages().front()->getName(), "AreYouThere");
  // Two calls of getAllMessages() made one project object: the beans are kept after the first
  // call.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(tool->getMessageBean("AreYouThere"), tool->getAllMessages().front());
  // Setting the package drops the kept beans even when the name is the same, so the next call
  // builds the project object a second time.
  tool->setClassPackage("demo");
  tool->getAllMessages();
  EXPECT_EQ(made, 2);

  // A package without a registered class gives an empty list, and newBeanInstance() returns null
  // instead of throwing.
  tool->setClassPackage("nowhere");
  EXPECT_TRUE(tool->getAllMessages().empty());
  EXPECT_EQ(tool->newBeanInstance("AreYouThere"), nullptr);
  ClassRegistry<CorvaneController>::instance().remove("demo.EquipmentController");
}

}  // namespace
}  // namespace corvane::runtime::test
