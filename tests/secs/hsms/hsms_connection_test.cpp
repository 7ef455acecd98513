/*
 * Drives real HSMS connections over loopback sockets, with a raw peer at the other end that reads
 * and writes frames byte by byte. Active tests accept the front's connection on a RawServer and
 * answer its Select.req by hand; passive tests dial the port the front listens on. Each test then
 * checks two things: what the peer saw, as a frame or a close, and which event reached the shared
 * recorder. Calls that block until the peer answers run in std::async, so the test thread is free
 * to play the peer, and their futures are collected only after the answer or the close.
 */
#include <gtest/gtest.h>

#include "engine/secs/hsms/hsms_listener.h"
#include "engine/secs/hsms/link_test.h"
#include "engine/secs/secs_exception.h"
#include "tests/secs/hsms/hsms_link_fixture.h"
#include "tests/secs/wire_recorder.h"

namespace corvane::secs::hsms::test {
namespace {

// The first six header bytes are session id 0xFFFF, two zero bytes, PType 0 and SType 1, which is
// Select.req. The remaining four are system bytes, which vary and are therefore left out of the
// comparison.
TEST_F(HsmsLinkTest, ActiveHostSelectsWithTheGoldenSelectRequestAndExchangesS1F1) {
  RawServer server;
  std::optional<RawPeer> equipment;
  Bytes selectReq;
  auto front = connectActive(server, equipment, 0, &selectReq);
  EXPECT_EQ(Bytes(selectReq.begin(), selectReq.begin() + 6), (Bytes{0xFF, 0xFF, 0, 0, 0, 1}));
  auto session = front->getSessionManager();
  ASSERT_TRUE(session && session->isSelected());
  ASSERT_TRUE(events->waitFor(SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE));

  // sendMessageAndWait blocks until the reply comes, so it runs on another thread while this one
  // reads the primary and answers it.
  auto waiting = std::async(std::launch::async,
                            [session] { return session->sendMessageAndWait(SecsMsg::make("S1F1")); });
  const auto s1f1 = equipment->expectFrame();
  // Device id 1, then 0x81, which is stream 1 with the wait bit 0x80 set, function 1, and zero
  // PType and SType for a data message.
  EXPECT_EQ(Bytes(s1f1.begin(), s1f1.begin() + 6), (Bytes{0x00, 0x01, 0x81, 0x01, 0, 0}));
  // A list of two ASCII items: 0x01 0x02 opens the list, 0x41 0x04 announces four characters and
  // 0x41 0x03 three.
  const Bytes body{0x01, 0x02, 0x41, 0x04, 'M', 'D', 'L', 'N', 0x41, 0x03, 'R', 'E', 'V'};
  // The reply must carry the primary's system bytes, since they are what pairs it with the waiting
  // transaction.
  equipment->send(data(1, 1, 2, false, systemBytesOf(s1f1), body));
  const auto reply = waiting.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->getFunction(), 2);

  // Disconnecting closes at once, without a Separate.req.
  front->disconnect();
  Bytes frame;
  // A Separate.req would be read here as a frame, so Closed proves that none was sent before the
  // socket ended.
  EXPECT_EQ(equipment->readFrame(frame), RawPeer::Read::Closed);
  EXPECT_TRUE(events->waitFor(SecsEvent::CONNECTION_CLOSING, "Closing Connection"));
}

using secs::test::WireRecorder;

TEST_F(HsmsLinkTest, WireLoggerSeesEveryBlockAndMessage) {
  RawServer server;
  auto wire = std::make_shared<WireRecorder>();
  auto front = std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), 1);
  // The logger is set before connecting, so that the Select.req is the first block it records.
  front->setLogger(wire);
  auto connecting = std::async(std::launch::async, [front] { front->connect(); });
  auto equipment = server.accept();
  ASSERT_TRUE(equipment);
  const auto request = equipment->expectFrame();
  equipment->send(control(2, systemBytesOf(request)));
  connecting.get();
  auto session = front->getSessionManager();
  auto waiting = std::async(std::launch::async,
                            [session] { return session->sendMessageAndWait(SecsMsg::make("S1F1")); });
  const auto s1f1 = equipment->expectFrame();
  equipment->send(data(1, 1, 2, false, systemBytesOf(s1f1)));
  ASSERT_TRUE(waiting.get());
  front->destroy();
  // The recorder is written from the link's threads, so its lists are read under its mutex even
  // after destroy.
  const std::lock_guard lock(wire->mutex);
  ASSERT_GE(wire->sentBlocks.size(), 2u);
  // Blocks include control traffic and the length prefix, while the message lists below hold data
  // messages only: the select exchange appears in the blocks but not among S1F1 and S1F2.
  EXPECT_EQ(wire->sentBlocks[0], control(1, systemBytesOf(request)));
  EXPECT_EQ(wire->sentMessages, std::vector<std::string>{"S1F1"});
  EXPECT_EQ(wire->receivedMessages, std::vector<std::string>{"S1F2"});
  ASSERT_FALSE(wire->receivedBlocks.empty());
  // The four length bytes are logged as a block of their own, ahead of the ten-byte header they
  // announce (0x0A).
  EXPECT_EQ(wire->receivedBlocks[0], (Bytes{0, 0, 0, 0x0A}));
}

TEST_F(HsmsLinkTest, SimulationStopsAndRestartsListening) {
  auto front = listenPassive();
  const auto port = front->listeningPort();
  // The switch is static and so not tied to this front. It has to be turned off again before the
  // test ends, and the non-fatal EXPECT_THROW lets that happen even when the check fails.
  HsmsListener::setSimulation(true);
  EXPECT_THROW(RawPeer::connectTo(port), std::runtime_error);
  HsmsListener::setSimulation(false);
  // The port is asked for again, so the test does not depend on the listener coming back on the
  // earlier one.
  auto host = RawPeer::connectTo(front->listeningPort());
  EXPECT_TRUE(answersLinktest(host));
}

TEST_F(HsmsLinkTest, RefusedSelectClosesAndALaterSendSaysWhy) {
  RawServer server;
  std::optional<RawPeer> equipment;
  // The last argument is the select status the peer answers with; 1 refuses the select, and the
  // error text of the later send has to carry that reason.
  auto front = connectActive(server, equipment, 1);
  EXPECT_TRUE(equipment->waitClosed());
  auto session = front->getSessionManager();
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->isSelected());
  try {
    session->sendMessage(SecsMsg::make("S1F1"));
    FAIL() << "sent on an unselected session";
  } catch (const SecsException& error) {
    EXPECT_EQ(std::string(error.what()),
              "Attempt to send message on unselected session - The target reported \"Communication "
              "Already Active\" - a connection has already been made by another host/application.");
  }
}

TEST_F(HsmsLinkTest, UnansweredSelectTimesOutAfterT6AndBreaksTheLink) {
  RawServer server;
  auto front = std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), 1);
  // A short T6 keeps the test quick. It is set before connect, because the select transaction it
  // limits starts there.
  front->setTimers(front->timers().with(&HsmsTimers::t6, 100ms));
  auto connecting = std::async(std::launch::async, [front] { front->connect(); });
  auto equipment = server.accept();
  ASSERT_TRUE(equipment);
  equipment->expectFrame();  // Select.req, never answered
  const auto separate = equipment->expectFrame();
  // Byte 5 of the header is the SType, and 9 is Separate.req: unlike a plain disconnect, a T6
  // timeout announces the end before closing.
  EXPECT_EQ(separate[5], 9);
  EXPECT_TRUE(equipment->waitClosed());
  connecting.get();
  const auto timeout = events->waitFor(SecsEvent::T6_TIMEOUT_ERROR, "Response timed out");
  ASSERT_TRUE(timeout);
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the rest
  // of the text open.
  EXPECT_EQ(std::any_cast<std::string>(timeout->userObject).rfind("Message Failed: ", 0), 0u);
  front->destroy();
}

TEST_F(HsmsLinkTest, SelectResponseWithAnotherSessionIdClosesTheConnection) {
  RawServer server;
  auto front = std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), 1);
  auto connecting = std::async(std::launch::async, [front] { front->connect(); });
  auto equipment = server.accept();
  ASSERT_TRUE(equipment);
  const auto request = equipment->expectFrame();
  // Everything matches the request except the session id, 1 where the request carried 0xFFFF, so
  // the mismatch alone must close the link.
  equipment->send(control(2, systemBytesOf(request), 0, 0x0001));
  EXPECT_TRUE(equipment->waitClosed());
  connecting.get();
  EXPECT_TRUE(events->waitFor(SecsEvent::HSMS_MSG_FORMAT_ERROR, "Session IDs do not match"));
  front->destroy();
}

TEST_F(HsmsLinkTest, ActiveGeneralSessionSelectsWithItsOwnSessionId) {
  RawServer server;
  // The connection is built directly, without a front, to select with a session id of its own. The
  // TCP connect succeeds before accept is called because the listening socket queues it.
  auto connection = std::make_shared<HsmsConnection>(HsmsSocket::connect("127.0.0.1", server.port()),
                                                     server.port(), "127.0.0.1", true, nullptr);
  connection->start();
  auto equipment = server.accept();
  ASSERT_TRUE(equipment);
  auto selecting = std::async(std::launch::async, [connection] { return connection->createSession(1, 1); });
  const auto request = equipment->expectFrame();
  // The expected header borrows the request's own system bytes, so only the six bytes before them
  // are really compared.
  EXPECT_EQ(request, header(1, 0, 0, 0, 1, systemBytesOf(request)));
  equipment->send(control(2, systemBytesOf(request), 0, 1));
  const auto session = selecting.get();
  EXPECT_TRUE(session->isSelected());
  EXPECT_FALSE(connection->isSingleSession());
  EXPECT_TRUE(events->waitFor(SecsEvent::HSMS_GS_VALID_SELECT_RESPONSE));
  connection->closeConnection();
  EXPECT_TRUE(equipment->waitClosed());
}

TEST_F(HsmsLinkTest, PassiveEquipmentSelectsAndEchoesLinktestInAnyState) {
  auto front = listenPassive();
  auto host = RawPeer::connectTo(front->listeningPort());
  // The link test comes before any select, and its distinct system bytes keep its answer apart
  // from the one after the select.
  EXPECT_TRUE(answersLinktest(host, 0xABCD0001));  // before select
  host.send(control(1, 0x11));
  EXPECT_EQ(host.expectFrame(), header(0xFFFF, 0, 0, 0, 2, 0x11));
  EXPECT_TRUE(answersLinktest(host, 0xABCD0002));
  EXPECT_TRUE(events->waitFor(SecsEvent::HSMS_SS_INFO_VALID_SELECT_REQUEST));
  EXPECT_TRUE(events->waitFor(SecsEvent::CHANGING_TO_SS, "Converting to Single Session"));
}

// One control rule: the bytes sent, whether the connection must close, and the event it must
// raise. With selectFirst the host selects before sending.
struct RuleRow {
  const char* name;
  bool selectFirst;
  Bytes sent;
  bool closes;
  // 0 means that no event is checked for the row.
  std::int32_t event;
};

class ControlRules : public HsmsLinkTest, public ::testing::WithParamInterface<RuleRow> {};

TEST_P(ControlRules, CloseOrKeepTheConnection) {
  const auto& row = GetParam();
  auto front = listenPassive();
  auto host = row.selectFirst ? selectedHost(*front) : RawPeer::connectTo(front->listeningPort());
  host.send(row.sent);
  if (row.closes) {
    EXPECT_TRUE(host.waitClosed());
  } else {
    // Staying open is proved by a link test that is still answered, since the mere absence of a
    // close would need an arbitrary wait.
    EXPECT_TRUE(answersLinktest(host));
  }
  if (row.event != 0) {
    EXPECT_TRUE(events->waitFor(row.event));
  }
}

// Appends bytes to a complete frame and corrects its length. Only the lowest length byte is
// rewritten, so the content must stay below 256 bytes: a 14-byte control frame with two extra
// bytes gives 16 - 4 = 12.
Bytes withBody(Bytes frameBytes, const Bytes& extra) {
  frameBytes.insert(frameBytes.end(), extra.begin(), extra.end());
  frameBytes[3] = static_cast<std::uint8_t>(frameBytes.size() - 4);
  return frameBytes;
}

// These control frames use session id 0xFFFF. Once selected, nearly every unexpected one closes
// the link; a stray Linktest.rsp is only reported. The format rows each break one header rule: a
// body, a non-zero stream byte, a status on a request, or a PType other than 0.
INSTANTIATE_TEST_SUITE_P(
    SingleSession, ControlRules,
    ::testing::Values(
        RuleRow{"DeselectReq", true, control(3, 1), true, SecsEvent::HSMS_SS_DESLECT},
        RuleRow{"DeselectRsp", true, control(4, 1), true, SecsEvent::HSMS_SS_DESLECT},
        RuleRow{"RejectReq", true, control(7, 1, 1), true, SecsEvent::HSMS_SS_REJECT_REQUEST},
        RuleRow{"SeparateReq", true, control(9, 1), true, SecsEvent::HSMS_SS_VALID_SEPARATE_REQUEST},
        RuleRow{"UnsupportedSType", true, control(8, 1), true, SecsEvent::HSMS_GS_INVALID_STYPE},
        RuleRow{"SelectWhenSelected", true, control(1, 1), true,
                SecsEvent::HSMS_SS_INVALID_SELECT_REQUEST},
        RuleRow{"SelectRspNothingOpen", true, control(2, 1), true,
                SecsEvent::HSMS_SS_SELECT_TRANSACTION_NOT_OPEN},
        RuleRow{"LinktestRspNothingOpen", true, control(6, 1), false,
                SecsEvent::HSMS_SS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN},
        RuleRow{"ControlWithBody", true, withBody(control(5, 1), {0x21, 0}), true,
                SecsEvent::HSMS_MSG_FORMAT_ERROR},
        RuleRow{"ControlWithStreamByte", true, frame(header(0xFFFF, 1, 0, 0, 5, 1)), true,
                SecsEvent::HSMS_MSG_FORMAT_ERROR},
        RuleRow{"StatusOnARequest", true, control(5, 1, 3), true, SecsEvent::HSMS_MSG_FORMAT_ERROR},
        RuleRow{"NotSecsII", true, frame(header(1, 0x81, 1, 1, 0, 1)), true, 0},
        RuleRow{"DataBeforeSelect", false, data(1, 1, 1, true, 1), true,
                SecsEvent::HSMS_SESSION_NOT_SELECTED},
        RuleRow{"DeselectBeforeSelect", false, control(3, 1), true, SecsEvent::HSMS_MSG_FORMAT_ERROR},
        RuleRow{"LinktestBeforeSelect", false, control(5, 1), false,
                SecsEvent::HSMS_SS_LINK_TEST_REQUEST}),
    [](const auto& info) { return std::string(info.param.name); });

// The last argument gives session id 1 instead of 0xFFFF, which brings in the general session
// rules. They are more lenient: a Deselect.req or Reject.req with nothing to act on is reported
// and the connection stays open.
INSTANTIATE_TEST_SUITE_P(
    GeneralSession, ControlRules,
    ::testing::Values(
        RuleRow{"SelectThenDeselect", false, control(1, 1, 0, 1), false,
                SecsEvent::HSMS_GS_INFO_VALID_SELECT_REQUEST},
        RuleRow{"DeselectNotSelected", false, control(3, 1, 0, 1), false,
                SecsEvent::HSMS_GS_INVALID_DESLECT_REQUEST},
        RuleRow{"RejectNothingOpen", false, control(7, 1, 1, 1), false,
                SecsEvent::HSMS_GS_INVALID_REJECT_REQUEST},
        RuleRow{"DeselectRspNothingOpen", false, control(4, 1, 0, 1), true,
                SecsEvent::HSMS_GS_INVALID_DESLECT_RESPONSE},
        RuleRow{"SeparateReq", false, control(9, 1, 0, 1), true,
                SecsEvent::HSMS_GS_VALID_SEPARATE_REQUEST},
        RuleRow{"UnsupportedSType", false, control(8, 1, 0, 1), true, SecsEvent::HSMS_GS_INVALID_STYPE}),
    [](const auto& info) { return std::string(info.param.name); });

// Each answer echoes its request's system bytes, and byte 3 holds the status: 0 for the first
// select, 6 for the repeated one. Deselecting the only session ends the connection, but only after
// the Deselect.rsp has gone out.
TEST_F(HsmsLinkTest, GeneralSessionSelectThenDeselectClosesTheConnection) {
  auto front = listenPassive();
  auto host = RawPeer::connectTo(front->listeningPort());
  host.send(control(1, 0x21, 0, 1));
  EXPECT_EQ(host.expectFrame(), header(1, 0, 0, 0, 2, 0x21));
  host.send(control(1, 0x22, 0, 1));
  EXPECT_EQ(host.expectFrame(), header(1, 0, 6, 0, 2, 0x22));  // already selected
  host.send(control(3, 0x23, 0, 1));
  EXPECT_EQ(host.expectFrame(), header(1, 0, 0, 0, 4, 0x23));
  EXPECT_TRUE(host.waitClosed());
}

// One broken stream: bytes that stop before the frame they announce is complete, and the length
// limit in force while they are read.
struct FaultRow {
  const char* name;
  Bytes sent;
  bool reset;  // reset the connection after sending instead of stalling
  std::uint32_t maxLength;
  std::int32_t event;
};

class StreamFaults : public HsmsLinkTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(StreamFaults, CloseTheConnectionAndLeakNothing) {
  const auto& row = GetParam();
  // The limit lives in a shared settings object, so every row sets its own before the front starts
  // listening and none inherits the previous row's.
  HsmsSettings::instance().setMaxMessageLength(row.maxLength);
  auto front = listenPassive();
  front->setTimers(front->timers().with(&HsmsTimers::t8, 100ms));
  // The front is closed and opened again after the timer change, so that the host below meets a
  // listener started with the short T8.
  front->disconnect();
  front->connect();
  auto host = selectedHost(*front);
  host.send(row.sent);
  // A reset is the peer's own doing, so there is no close to wait for; the events alone show that
  // the front noticed.
  if (row.reset) {
    host.reset();
  } else {
    EXPECT_TRUE(host.waitClosed());
  }
  EXPECT_TRUE(events->waitFor(row.event));
  EXPECT_TRUE(events->waitFor(SecsEvent::CONNECTION_CLOSING));
}

// The announced length decides the outcome. 0x07D0 is 2000, over the limit of 1024, and is refused
// as a port error. 0x7FFFFFF0 without a limit is accepted, and the stall after three bytes then
// ends in a T8 timeout, as it does when only two of the four length bytes arrive.
INSTANTIATE_TEST_SUITE_P(
    Faults, StreamFaults,
    ::testing::Values(
        FaultRow{"StallInLength", {0, 0}, false, HsmsSettings::kNoLengthLimit,
                 SecsEvent::T8_TIMEOUT_ERROR},
        FaultRow{"StallInBody", {0, 0, 0, 0x0C, 0, 1, 0x81, 1}, false, HsmsSettings::kNoLengthLimit,
                 SecsEvent::T8_TIMEOUT_ERROR},
        FaultRow{"HugeLengthThenStall", {0x7F, 0xFF, 0xFF, 0xF0, 0, 1, 0x86}, false,
                 HsmsSettings::kNoLengthLimit, SecsEvent::T8_TIMEOUT_ERROR},
        FaultRow{"LengthOverTheLimit", {0, 0, 0x07, 0xD0, 0, 1}, false, 1024, SecsEvent::PORT_ERROR},
        // Unless a setting lifts it, a length of gigabytes is refused before any of it is read.
        FaultRow{"HugeLengthOverTheDefaultLimit", {0x7F, 0xFF, 0xFF, 0xF0, 0, 1, 0x86}, false,
                 HsmsSettings::kDefaultMaxMessageLength, SecsEvent::PORT_ERROR},
        FaultRow{"ResetInTheMiddle", {0, 0, 0, 0x20, 0, 1, 0x86, 0x0B, 0}, true,
                 HsmsSettings::kNoLengthLimit, SecsEvent::PORT_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HsmsLinkTest, IdlePassiveConnectionIsClosedAfterT7) {
  auto front = listenPassive();
  front->setTimers(front->timers().with(&HsmsTimers::t7, 100ms));
  front->disconnect();
  front->connect();
  // The host connects and never selects, which is what T7 limits.
  auto host = RawPeer::connectTo(front->listeningPort());
  EXPECT_TRUE(host.waitClosed());
  EXPECT_TRUE(events->waitFor(SecsEvent::T7_TIMEOUT_ERROR, "T7 Timeout"));
}

TEST_F(HsmsLinkTest, SecondConnectionOverTheLimitIsRefusedAfterProbingTheFirst) {
  auto front = listenPassive();
  auto handler = std::make_shared<TableHandler>();
  front->addMessageHandler(handler);
  auto first = selectedHost(*front, 0x31);

  auto second = RawPeer::connectTo(front->listeningPort());
  second.send(control(1, 0x32));
  const auto probe = first.expectFrame();
  // The front checks the existing link with a Linktest.req, SType 5, before refusing the newcomer.
  // The first host leaves it unanswered here, and the second is still turned away with select
  // status 1.
  EXPECT_EQ(probe, header(0xFFFF, 0, 0, 0, 5, 0x0000FFFF));
  EXPECT_EQ(second.expectFrame(), header(0xFFFF, 0, 1, 0, 2, 0x32));
  EXPECT_TRUE(second.waitClosed());
  const auto exhausted = events->waitFor(SecsEvent::TOO_MANY_CONNECTIONS, "Connections Exhausted");
  ASSERT_TRUE(exhausted);
  EXPECT_EQ(std::any_cast<std::string>(exhausted->userObject),
            "Too many connections already.  Maximum Number is 1");

  // Once the first is gone, a new connection is accepted.
  first.close();
  // The place is free only once the first connection has finished closing; a third host dialling
  // earlier could still be counted as one too many.
  ASSERT_TRUE(events->waitFor(SecsEvent::PORT_INFO, "Close Complete"));
  auto third = selectedHost(*front, 0x33);
  EXPECT_TRUE(answersLinktest(third));
}

TEST_F(HsmsLinkTest, ActiveFrontReconnectsAfterTheEquipmentRestarts) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), 1);
  // A tiny retry interval makes the front dial again almost at once; the longer accept below
  // leaves room for a slow machine.
  front->setRetryInterval(1ms);
  auto connecting = std::async(std::launch::async, [front] { front->connect(); });
  equipment = server.accept();
  ASSERT_TRUE(equipment);
  auto request = equipment->expectFrame();
  equipment->send(control(2, systemBytesOf(request)));
  connecting.get();
  equipment->close();  // the equipment restarts
  ASSERT_TRUE(events->waitFor(SecsEvent::CONNECTION_CLOSING));

  auto restarted = server.accept(10s);
  ASSERT_TRUE(restarted);
  request = restarted->expectFrame();
  // SType 1 shows that the front selects anew on the new connection instead of assuming the old
  // selection.
  EXPECT_EQ(request[5], 1);
  restarted->send(control(2, systemBytesOf(request)));
  EXPECT_TRUE(answersLinktest(*restarted));
  front->destroy();
}

TEST_F(HsmsLinkTest, ConnectFailureIsReportedAndConnectStillReturnsTrue) {
  // The port comes from a server that is already gone when the front dials, so nothing is
  // listening there.
  std::uint16_t unused = 0;
  { RawServer server; unused = server.port(); }
  HsmsActiveFront front("127.0.0.1", unused, 1);
  // The two entry points report failure differently: initializeConnection throws, while connect
  // returns true and leaves the failure to the event.
  EXPECT_THROW(front.initializeConnection(), SecsException);
  EXPECT_TRUE(front.connect());
  const auto failure = events->waitFor(SecsEvent::PORT_ERROR);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->name, "Cannot connect to \"127.0.0.1\" on port " + std::to_string(unused));
}

TEST_F(HsmsLinkTest, ListeningOnAPortInUseIsReported) {
  RawServer occupying;
  auto front = HsmsPassiveFront::create(occupying.port(), 1);
  EXPECT_THROW(front->initializeConnection(), SecsException);
  EXPECT_TRUE(front->connect());
  const auto inUse = events->waitFor(SecsEvent::PORT_IN_USE_ERROR);
  ASSERT_TRUE(inUse);
  // The event carries the port number as its subId, so a listener can tell which port was taken.
  EXPECT_EQ(inUse->subId, occupying.port());
  front->destroy();
}

TEST_F(HsmsLinkTest, LinkTestSendsAtItsSpacingAndStops) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  LinkTest linkTest(front->getSessionManager());
  linkTest.setSpacing(20ms);
  for (int i = 0; i < 3; ++i) {
    const auto request = equipment->expectFrame();
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 6), (Bytes{0xFF, 0xFF, 0, 0, 0, 5}));
    // Each request is answered, because an unanswered one would break the link instead of leading
    // to the next.
    equipment->send(control(6, systemBytesOf(request)));
  }
  linkTest.setSpacing(0ms);
  EXPECT_FALSE(linkTest.running());
  // The front's spacing rule raises anything between zero and a second to one second and keeps 0
  // as off. LinkTest itself applies no such floor, which is why 20 ms works above.
  EXPECT_EQ(HsmsFront::linkTestSpacing(500ms), 1000ms);
  EXPECT_EQ(HsmsFront::linkTestSpacing(0ms), 0ms);
  EXPECT_EQ(HsmsFront::linkTestSpacing(3000ms), 3000ms);
}

TEST_F(HsmsLinkTest, MissingLinktestResponseBreaksTheLink) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  LinkTest linkTest(front->getSessionManager());
  linkTest.setSpacing(1000ms);
  // The peer stays silent, so the next frame it sees is the Separate.req that follows the T6
  // timeout, not a second link test.
  EXPECT_EQ(equipment->expectFrame()[5], 5);  // never answered
  EXPECT_EQ(equipment->expectFrame()[5], 9);  // Separate.req
  EXPECT_TRUE(equipment->waitClosed());
  EXPECT_TRUE(events->waitFor(SecsEvent::T6_TIMEOUT_ERROR));
}

}  // namespace
}  // namespace corvane::secs::hsms::test
