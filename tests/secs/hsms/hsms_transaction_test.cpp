/*
 * Runs the HSMS stack against a scripted raw peer and checks how transactions end: by reply,
 * timeout, S9 report, stream abort, refusal or a lost link. A front connects or listens, the peer
 * reads its frames with expectFrame and answers with frames built by data() and control(), and the
 * results come back through Outcomes listeners, message handlers and recorded events. Frames from
 * data() begin with four length bytes that expectFrame leaves out, so the same header byte sits
 * four places later in a built frame. To show that nothing was written, a test sends a linktest
 * request and expects its answer as the very next frame.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "engine/secs/s0f0.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format_binary.h"
#include "tests/secs/hsms/hsms_link_fixture.h"

namespace corvane::secs::hsms::test {
namespace {

// Needs at least 10 bytes that start at the header. A frame from expectFrame fits as it is; one
// built by data() would give its length field and only six header bytes.
Bytes headerOf(const Bytes& message) { return {message.begin(), message.begin() + 10}; }

// An S9 report about `quoted` (its first 10 bytes as the binary item MHEAD).
Bytes s9(int function, const Bytes& quoted, std::uint32_t system) {
  // 0x21 is the format byte of a binary item (octal 10 shifted left by two) with one length byte,
  // and 0x0A announces the 10 header bytes appended next.
  Bytes body{0x21, 0x0A};
  body.insert(body.end(), quoted.begin(), quoted.begin() + 10);
  return data(1, 9, function, false, system, body);
}

// The parameter is the ignore-all-timeouts setting. Both runs share one script and differ only in
// whether an S9F9 follows the timeout.
class TimeoutTest : public HsmsLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TimeoutTest, UnansweredPrimaryEndsOnceWithTimeoutAndS9F9OnlyWhenTimeoutsCount) {
  const bool ignoreAll = GetParam();
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  MessageSettings::instance().setIgnoreAllTimeouts(ignoreAll);
  // A T3 of 50 ms makes the unanswered primary expire quickly.
  front->setTimers(front->timers().with(&HsmsTimers::t3, 50ms));
  auto session = front->getSessionManager();
  auto outcomes = std::make_shared<Outcomes>();
  session->sendMessage(SecsMsg::make("S1F1"), outcomes);
  // Kept for two later steps: the S9F9 must quote this header, and the late reply must carry these
  // system bytes.
  const auto primary = equipment->expectFrame();
  EXPECT_EQ(outcomes->waitFor(1), std::vector{TransactionStatus::TIMEOUT_ERROR});
  // The event is expected in both modes, so ignoring timeouts silences the S9F9 but not the report
  // to the application.
  const auto event = events->waitFor(SecsEvent::T3_TIMEOUT_ERROR, "Response T3 time out");
  EXPECT_TRUE(event);

  Bytes next;
  if (ignoreAll) {
    equipment->send(control(5, 0x4747));  // the next frame is its answer: no S9F9
    EXPECT_EQ(equipment->expectFrame(), header(0xFFFF, 0, 0, 0, 6, 0x4747));
  } else {
    next = equipment->expectFrame();
    EXPECT_EQ(next[2], 9);
    EXPECT_EQ(next[3], 9);
    // The quoted header starts at offset 12: 10 bytes of the S9F9's own header, then the binary
    // item's format byte and length byte. Comparing up to the end also proves that nothing follows
    // it.
    EXPECT_EQ(Bytes(next.begin() + 12, next.end()), headerOf(primary));
  }

  // The late reply goes to the handlers; the listener hears nothing more.
  auto late = std::make_shared<std::promise<int>>();
  auto handler = std::make_shared<TableHandler>();
  handler->table.on(1, 2, [late](const SecsMsgPtr& m) {
    late->set_value(m->getFunction());
    return true;
  });
  session->addMessageHandler(handler);
  // The system bytes still match the primary, but its transaction has already ended, so the reply
  // has no waiting sender and must reach the handler instead.
  equipment->send(data(1, 1, 2, false, systemBytesOf(primary)));
  EXPECT_EQ(late->get_future().get(), 2);
  // Checked only after the handler has seen the late reply, so a second outcome caused by that
  // reply would make the size 2.
  EXPECT_EQ(outcomes->waitFor(1).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(IgnoreAllTimeouts, TimeoutTest, ::testing::Bool());

// The S9F5 carries system bytes of its own, 0x5151, so what ties it to the open S1F3 is the header
// quoted in its body. The waiting sender is released with a null reply.
TEST_F(HsmsLinkTest, S9F5QuotingAnOpenPrimaryEndsItWithS9Error) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  auto outcomes = std::make_shared<Outcomes>();
  auto message = SecsMsg::make("S1F3");
  // sendMessageAndWait blocks until the transaction ends, so it runs on a second thread while this
  // one plays the equipment.
  auto waiting = std::async(std::launch::async, [&] { return session->sendMessageAndWait(message); });
  const auto primary = equipment->expectFrame();
  equipment->send(s9(5, primary, 0x5151));
  EXPECT_EQ(waiting.get(), nullptr);
}

// Two stream 6 transactions and one of stream 1 are open when S6F0 arrives. Both stream 6
// listeners' entries must end as F0_ERROR, while the S1F1 stays open and is completed normally by
// its S1F2.
TEST_F(HsmsLinkTest, AbortOfAStreamEndsEveryOpenTransactionOfIt) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  auto outcomes = std::make_shared<Outcomes>();
  session->sendMessage(SecsMsg::make("S6F15"), outcomes);
  session->sendMessage(SecsMsg::make("S6F19"), outcomes);
  auto other = std::make_shared<Outcomes>();
  session->sendMessage(SecsMsg::make("S1F1"), other);
  equipment->expectFrame();
  equipment->expectFrame();
  // Frames arrive in the order they were sent, so the third is the S1F1, whose system bytes the
  // later reply needs.
  const auto s1f1 = equipment->expectFrame();
  // Function 0 aborts the stream. The system bytes 0x6060 are the abort's own, so the match is
  // made by stream and not by transaction.
  equipment->send(data(1, 6, 0, false, 0x6060));
  EXPECT_EQ(outcomes->waitFor(2),
            (std::vector{TransactionStatus::F0_ERROR, TransactionStatus::F0_ERROR}));
  equipment->send(data(1, 1, 2, false, systemBytesOf(s1f1)));
  EXPECT_EQ(other->waitFor(1), std::vector{TransactionStatus::NO_ERROR});
}

// The handler for S6F11 does not return until its own S1F3 is answered. The S1F4 must therefore be
// received and matched while that handler is still running; a stack that could read only after the
// handler returned would never deliver it.
TEST_F(HsmsLinkTest, HandlerOnTheReadThreadSendsAndWaitsForItsReply) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  auto replied = std::make_shared<std::promise<int>>();
  auto handler = std::make_shared<TableHandler>();
  // The handler's lambda holds the session weakly, so registering the handler does not make it an
  // owner of the session.
  std::weak_ptr<HsmsSession> weak = session;
  handler->table.on(6, 11, [replied, weak](const SecsMsgPtr&) {
    const auto reply = weak.lock()->sendMessageAndWait(SecsMsg::make("S1F3"));
    // A null reply becomes -1, so a failed wait shows up as a wrong number instead of a promise
    // that is never fulfilled.
    replied->set_value(reply ? reply->getFunction() : -1);
    return true;
  });
  front->addMessageHandler(handler);
  equipment->send(data(1, 6, 11, true, 0x1111));
  const auto request = equipment->expectFrame();
  EXPECT_EQ(request[3], 3);
  equipment->send(data(1, 1, 4, false, systemBytesOf(request)));
  EXPECT_EQ(replied->get_future().get(), 4);
}

// Each side picks its own system bytes, so both may use the same value at once. The S6F11 arrives
// with those of the open S1F1 and must go to the handler as a primary, not be taken for the reply.
TEST_F(HsmsLinkTest, EquipmentPrimaryReusingOpenSystemBytesIsHandledAsAPrimary) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  auto seen = std::make_shared<std::promise<int>>();
  auto handler = std::make_shared<TableHandler>();
  handler->table.on(6, 11, [seen](const SecsMsgPtr& m) {
    seen->set_value(m->getFunction());
    return true;
  });
  front->addMessageHandler(handler);
  auto outcomes = std::make_shared<Outcomes>();
  session->sendMessage(SecsMsg::make("S1F1"), outcomes);
  const auto primary = equipment->expectFrame();
  equipment->send(data(1, 6, 11, true, systemBytesOf(primary)));
  EXPECT_EQ(seen->get_future().get(), 11);
  // The S1F1 must still be waiting after the collision; the S1F2 sent next is what completes it.
  EXPECT_EQ(session->getWaitingMessages().size(), 1u);
  equipment->send(data(1, 1, 2, false, systemBytesOf(primary)));
  EXPECT_EQ(outcomes->waitFor(1), std::vector{TransactionStatus::NO_ERROR});
}

// Vetoes each outgoing message. systemHandler() returns the object itself, which is how the
// session gets from an ordinary message handler to verifyMessage().
struct RejectingHandler : TableHandler, SystemHandlerInterface {
  bool verifyMessage(const std::shared_ptr<SecsMsg>&) override { return false; }
  SystemHandlerInterface* systemHandler() override { return this; }
};

// A veto is neither an exception nor an outcome: both ways of sending return null at once, and the
// listener's list stays empty.
TEST_F(HsmsLinkTest, SystemHandlerRejectionSendsNothingAndNobodyWaits) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  session->addMessageHandler(std::make_shared<RejectingHandler>());
  auto outcomes = std::make_shared<Outcomes>();
  EXPECT_EQ(session->sendMessage(SecsMsg::make("S1F1"), outcomes), nullptr);
  EXPECT_EQ(session->sendMessageAndWait(SecsMsg::make("S1F1")), nullptr);
  equipment->send(control(5, 0x4646));  // the next frame is its answer: nothing was written
  EXPECT_EQ(equipment->expectFrame(), header(0xFFFF, 0, 0, 0, 6, 0x4646));
  EXPECT_TRUE(outcomes->statuses.empty());
}

// Covers both sides of a close: a transaction that was open ends by itself, and a later send is
// refused in three ways, by an exception, by CANNOT_SEND to the listener and by an event.
TEST_F(HsmsLinkTest, SendOnAClosedLinkReportsCannotSend) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  auto open = std::make_shared<Outcomes>();
  session->sendMessage(SecsMsg::make("S1F1"), open);
  // Reading the S1F1 first makes sure that it was written before the peer closes.
  equipment->expectFrame();
  equipment->close();
  // Closing ends the open transaction as timed out, without S9F9.
  EXPECT_EQ(open->waitFor(1), std::vector{TransactionStatus::TIMEOUT_ERROR});
  // Waiting for the close to finish matters, since a send during the closing could meet a link
  // that still looks usable.
  ASSERT_TRUE(events->waitFor(SecsEvent::PORT_INFO, "Close Complete"));
  auto refused = std::make_shared<Outcomes>();
  EXPECT_THROW(session->sendMessage(SecsMsg::make("S1F1"), refused), SecsException);
  EXPECT_EQ(refused->waitFor(1), std::vector{TransactionStatus::CANNOT_SEND});
  EXPECT_TRUE(events->waitFor(SecsEvent::MESSAGE_SEND_ERROR, "Send Error"));
}

TEST_F(HsmsLinkTest, PeerThatStopsReadingFailsTheSendWithinT8) {
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  const auto connection = session->getConnectionManager();
  connection->setTimers(connection->timers().with(&HsmsTimers::t8, 100ms));
  // The equipment reads nothing more; the send buffers fill up and the write must give up.
  const auto body = std::make_shared<SecsFormat10>(std::vector<std::uint8_t>(1 << 20, 0x55));
  bool failed = false;
  for (int i = 0; i < 256 && !failed; ++i) {
    auto message = std::make_shared<S0F0>(64, 1, false, body);
    try {
      session->sendMessage(message);
    } catch (const SecsException& error) {
      failed = true;
      // rfind with start 0 finds the text only at the very beginning, so this tests the prefix and
      // leaves the detail after it open.
      EXPECT_EQ(std::string(error.what()).rfind("HSMS Communications Failure: ", 0), 0u);
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(events->waitFor(SecsEvent::CONNECTION_CLOSING));
}

// The parameter is the grant byte that the equipment puts in its S6F6: 0 permits the large
// message, 1 refuses it.
class MultiBlockGrant : public HsmsLinkTest, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(MultiBlockGrant, LargeMessageFollowsOnlyAGrant) {
  const std::uint8_t grant = GetParam();
  // ALWAYS makes even this S6F11, created without an item, ask for permission first, so no large
  // body is needed.
  TransactionSettings::instance().setMultiBlockMode(MultiBlockMode::ALWAYS);
  RawServer server;
  std::optional<RawPeer> equipment;
  auto front = connectActive(server, equipment);
  auto session = front->getSessionManager();
  auto outcomes = std::make_shared<Outcomes>();
  session->sendMessage(SecsMsg::make("S6F11"), outcomes);
  const auto inquiry = equipment->expectFrame();
  // 0x86 is stream 6 with the W bit (0x80) set: the inquiry S6F5 expects an answer.
  EXPECT_EQ(inquiry[2], 0x86);
  EXPECT_EQ(inquiry[3], 5);
  equipment->send(data(1, 6, 6, false, systemBytesOf(inquiry), {0x21, 0x01, grant}));
  if (grant == 0) {
    const auto large = equipment->expectFrame();
    EXPECT_EQ(large[3], 11);
    // The S6F11 is answered under its own system bytes, taken from the second frame and not from
    // the inquiry. The listener hears one outcome for the whole exchange.
    equipment->send(data(1, 6, 12, false, systemBytesOf(large), {0x21, 0x01, 0x00}));
    EXPECT_EQ(outcomes->waitFor(1), std::vector{TransactionStatus::NO_ERROR});
  } else {
    EXPECT_EQ(outcomes->waitFor(1), std::vector{TransactionStatus::CANNOT_SEND});
    const auto refused = events->waitFor(SecsEvent::MULTI_BLOCK_REJECT, "Multi-block Error");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->subId, 1);
    equipment->send(control(5, 0x4545));  // the next frame is its answer: no S6F11 was sent
    EXPECT_EQ(equipment->expectFrame(), header(0xFFFF, 0, 0, 0, 6, 0x4545));
  }
}

INSTANTIATE_TEST_SUITE_P(Grants, MultiBlockGrant, ::testing::Values(0, 1));

struct UnhandledRow {
  const char* name;
  int stream;
  int function;
  Bytes body;
  int answer;  // S9 function
};

// Shared by the passive and the active tests, so that both roles must give the same S9 answer to
// the same primary.
class UnhandledPrimaries : public HsmsLinkTest, public ::testing::WithParamInterface<UnhandledRow> {
 protected:
  // The answer quotes the primary's header whole: device id, W bit, stream, function, system bytes.
  static void expectAnswered(RawPeer& peer, const UnhandledRow& row, const Bytes& sent) {
    const auto answer = peer.expectFrame();
    EXPECT_EQ(answer[2], 9);
    EXPECT_EQ(answer[3], row.answer);
    EXPECT_EQ(Bytes(answer.begin() + 10, answer.begin() + 12), (Bytes{0x21, 10}));
    // Offset 12 skips the answer's header and the item's two leading bytes; offsets 4 to 14 skip
    // the length field of the built frame and take its 10 header bytes.
    EXPECT_EQ(Bytes(answer.begin() + 12, answer.end()), Bytes(sent.begin() + 4, sent.begin() + 14));
  }
};

TEST_P(UnhandledPrimaries, EquipmentAnswersWithS9) {
  const auto& row = GetParam();
  auto front = listenPassive();
  auto host = selectedHost(*front);
  const auto sent = data(1, row.stream, row.function, true, 0x4242, row.body);
  host.send(sent);
  expectAnswered(host, row, sent);
}

TEST_P(UnhandledPrimaries, ActiveHostAnswersWithS9) {
  const auto& row = GetParam();
  RawServer server;
  std::optional<RawPeer> equipment;
  connectActive(server, equipment);
  const auto sent = data(1, row.stream, row.function, true, 0x4343, row.body);
  equipment->send(sent);
  expectAnswered(*equipment, row, sent);
}

// S2F99 has a known stream but no such function and gets S9F5; S99F1 has an unknown stream and
// gets S9F3. The last row sends S2F99 again with an unreadable body and gets S9F7, so the body
// fault takes precedence over the unknown function.
INSTANTIATE_TEST_SUITE_P(Rows, UnhandledPrimaries,
                         ::testing::Values(UnhandledRow{"KnownStream", 2, 99, {}, 5},
                                           UnhandledRow{"UnknownStream", 99, 1, {}, 3},
                                           // An ASCII item announcing 5 bytes with 2 there.
                                           UnhandledRow{"UnreadableBody", 2, 99, {0x41, 5, 'a', 'b'}, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends the S2F99 that earns an S9F5 in the rows above. With error sending off, the first frame
// back must already be the linktest answer.
TEST_F(HsmsLinkTest, NoPrimaryIsAnsweredWithS9WhenErrorsAreNotSent) {
  MessageSettings::instance().setSendErrors(false);
  RawServer server;
  std::optional<RawPeer> equipment;
  connectActive(server, equipment);
  equipment->send(data(1, 2, 99, true, 0x4343));
  equipment->send(control(5, 0x4444));
  EXPECT_EQ(equipment->expectFrame(), header(0xFFFF, 0, 0, 0, 6, 0x4444));
}

TEST_F(HsmsLinkTest, UnknownDeviceIdInSingleSessionGetsS9F1AndIsNotDispatched) {
  // Atomic because the handler may run on a different thread from the check at the end.
  auto dispatched = std::make_shared<std::atomic<bool>>(false);
  equipmentHandler->table.onAnyMessage([dispatched](const SecsMsgPtr&) {
    *dispatched = true;
    return true;
  });
  auto front = listenPassive();
  auto host = selectedHost(*front);
  // Device id 5 is not the one the session serves; otherwise this is an ordinary S1F1 with the W
  // bit set.
  const auto sent = data(5, 1, 1, true, 0x5555);
  host.send(sent);
  const auto answer = host.expectFrame();
  EXPECT_EQ(answer[2], 9);
  EXPECT_EQ(answer[3], 1);
  EXPECT_EQ(Bytes(answer.begin() + 12, answer.end()), Bytes(sent.begin() + 4, sent.begin() + 14));
  EXPECT_TRUE(events->waitFor(SecsEvent::INVALID_DEVICE_ID_WARNING, "Invalid Device ID"));
  EXPECT_FALSE(*dispatched);
}

TEST_F(HsmsLinkTest, MultiThreadedModelHandlesPrimariesOffTheReadThread) {
  // Set before the front is created, so the connection runs under this model from its start. The
  // promise then shows that the S1F1 still reaches the table handler.
  TransactionSettings::instance().setThreadingModel(1);
  auto handled = std::make_shared<std::promise<int>>();
  equipmentHandler->table.on(1, 1, [handled](const SecsMsgPtr& m) {
    handled->set_value(m->getFunction());
    return true;
  });
  auto front = listenPassive();
  auto host = selectedHost(*front);
  host.send(data(1, 1, 1, true, 0x6161));
  EXPECT_EQ(handled->get_future().get(), 1);
}

}  // namespace
}  // namespace corvane::secs::hsms::test
