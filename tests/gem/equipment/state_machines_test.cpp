// The two GEM state machines of the equipment over a loopback link: tables of (state, input)
// -> (next state, answer, control-state events sent), the message filters of each control
// state, and the equipment-initiated connect with its delay.
#include <optional>

#include "tests/gem/equipment/equipment_fixture.h"

namespace corvane::gem::equipment::test {
namespace {

class StateMachineTest : public EquipmentTest {
 protected:
  // The six control-state events, as offsets from ControlStateChanged.
  std::vector<std::int64_t> events(const std::vector<std::int64_t>& offsets) {
    // The base must have a value, as it is dereferenced unchecked. With a base of 10, the offsets
    // 0, 2 and 4 give 10, 12 and 14.
    const auto base = equipment->online().controlStateEventBase();
    std::vector<std::int64_t> ids;
    for (const auto offset : offsets) ids.push_back(*base + offset);
    return ids;
  }
  // The CEIDs the host received, waiting for `n` of them.
  std::vector<std::int64_t> received(std::size_t n) {
    std::vector<std::int64_t> ids;
    for (const auto& report : hostHandler->waitFor(6, 11, n)) ids.push_back(ceidOf(report));
    return ids;
  }
};

// Unscoped on purpose of use: the names convert to std::int64_t and can stand directly in the
// tables' offset lists. The numbers are added to the event base, so they must follow the order of
// the event ids.
enum Offset : std::int64_t { kChanged = 0, kOffline = 1, kOnline = 2, kLocal = 3, kRemote = 4, kAttempt = 5 };

TEST_F(StateMachineTest, CommunicationStatesAnswerTheHostsEstablishRequest) {
  connect(false);
  struct Row {
    CommunicationState state;
    int stream, function;
    std::optional<std::string> answer;  // the reply's class, or none
    CommunicationState next;
  };
  // The loop forces the state before each request, so the rows do not depend on each other.
  // Outside DISABLED, the host's S1F13 is answered and leads to COMMUNICATING, even while the
  // equipment waits for the answer to its own.
  const Row rows[] = {
      {CommunicationState::DISABLED, 1, 13, std::nullopt, CommunicationState::DISABLED},
      {CommunicationState::DISABLED, 1, 3, std::nullopt, CommunicationState::DISABLED},
      {CommunicationState::NOT_COMMUNICATING, 1, 3, std::nullopt, CommunicationState::NOT_COMMUNICATING},
      {CommunicationState::NOT_COMMUNICATING, 1, 13, "S1F14", CommunicationState::COMMUNICATING},
      {CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY, 1, 1, std::nullopt,
       CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY},
      {CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY, 1, 13, "S1F14", CommunicationState::COMMUNICATING},
      {CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA, 1, 13, "S1F14", CommunicationState::COMMUNICATING},
      {CommunicationState::COMMUNICATING, 1, 13, "S1F14", CommunicationState::COMMUNICATING},
      {CommunicationState::COMMUNICATING, 1, 1, "S1F2", CommunicationState::COMMUNICATING},
  };
  // Four rows expect no answer and wait this timeout out, so a short one keeps the test quick.
  host->getSessionManager()->setReplyTimeout(150ms);
  // Off line, the control state's filter would answer S1F1 or S1F3 by itself; on line, what is
  // tested is the communication state alone.
  ASSERT_TRUE(equipment->online().changeState(ControlState::REMOTE_ONLINE));
  for (const auto& row : rows) {
    SCOPED_TRACE(to_string(row.state) + " S" + std::to_string(row.stream) + "F" + std::to_string(row.function));
    ASSERT_TRUE(equipment->communications().changeState(row.state));
    const auto reply = request(row.stream, row.function, row.function == 13 ? l() : nullptr);
    // A null reply becomes an empty optional, so silence and a reply of the wrong class both fail
    // the same comparison.
    EXPECT_EQ(reply ? std::optional(reply->className()) : std::nullopt, row.answer);
    EXPECT_TRUE(waitCommunication(row.next));
  }
  // The answer to S1F13 names the equipment.
  EXPECT_EQ(text(request(1, 13, l())->getDataFormats()), text(l({b(0), l({a("EQUIPMENT"), a("1.0")})})));
}

TEST_F(StateMachineTest, OutgoingMessagesFollowTheCommunicationState) {
  connect();
  communicate();
  ASSERT_TRUE(equipment->online().changeState(ControlState::REMOTE_ONLINE));
  // Going on line sends control-state events, which are S6F11 too. They must have arrived before
  // the clear, or they would be counted at the end.
  sync();
  hostHandler->clear();
  struct Row {
    CommunicationState state;
    SendOutcome outcome;
    const char* detail;
  };
  const Row rows[] = {
      {CommunicationState::DISABLED, SendOutcome::BLOCKED, "ERROR: Attempted to send a message when DISABLED"},
      {CommunicationState::NOT_COMMUNICATING, SendOutcome::BLOCKED,
       "ERROR: Attempted to send a message other then S1F13/S1F14 or S9Fx when NOT_COMMUNICATING"},
      {CommunicationState::HOST_INITIATED_CONNECT, SendOutcome::BLOCKED,
       "ERROR: Attempted to send a message other then S1F13/S1F14 or S9Fx when NOT_COMMUNICATING"},
      {CommunicationState::COMMUNICATING, SendOutcome::SENT, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(to_string(row.state));
    ASSERT_TRUE(equipment->communications().changeState(row.state));
    const auto result = equipment->sendCollectionEvent(300);
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_EQ(result.detail, row.detail);
  }
  sync();
  // One message for four attempts: the three blocked events were not kept back and sent once
  // communication returned.
  EXPECT_EQ(hostHandler->count(6, 11), 1u);
}

TEST_F(StateMachineTest, ADroppedLinkEndsCommunicationAndANewOneIsEstablishedAgain) {
  connect();
  communicate();
  host->destroy();
  EXPECT_TRUE(waitCommunication(CommunicationState::NOT_COMMUNICATING));
  connectHost();
  communicate();
}

TEST_F(StateMachineTest, ARefusedChangeLeavesTheStateAsItWas) {
  // A notifier refuses a change by throwing from changeStateProposed, which is called before the
  // change is made; changeState() turns that into false. This one objects to LOCAL_ONLINE alone,
  // so the later change to REMOTE_ONLINE shows that a refusal does not block the machine.
  struct Refuse : StateChangeNotifier<ControlState> {
    void changeStateProposed(ControlState, ControlState to) override {
      if (to == ControlState::LOCAL_ONLINE) throw DeclinedStateChangeException("not now");
    }
  };
  auto refuse = std::make_shared<Refuse>();
  equipment->online().addStateChangeNotifier(refuse);
  EXPECT_FALSE(equipment->online().changeState(ControlState::LOCAL_ONLINE));
  EXPECT_EQ(equipment->online().getCurrentState(), ControlState::EQUIPMENT_OFFLINE);
  EXPECT_TRUE(equipment->online().changeState(ControlState::REMOTE_ONLINE));
  equipment->online().removeStateChangeNotifier(refuse.get());
}

TEST_F(StateMachineTest, ControlStatesAnswerTheHostAndSendTheirEvents) {
  connect();
  communicate();
  struct Row {
    const char* what;
    ControlState state;
    bool remote;  // the operator's local/remote switch
    int function;  // the host's S1F15 or S1F17
    const char* answer;
    std::vector<std::int64_t> offsets;  // control-state events, in order
    ControlState next;
  };
  // The event order differs by direction: going on line sends kChanged first, then kOnline and
  // kLocal or kRemote; going off line sends kOffline before kChanged. S1F17 gives 0 for accepted,
  // 1 for refused and 2 for already on line. S1F15 while off line is aborted with S1F0, not
  // answered with a code.
  const Row rows[] = {
      {"host offline goes on line", ControlState::HOST_OFFLINE, true, 17, "S1F18 <B 0x0>",
       {kChanged, kOnline, kRemote}, ControlState::REMOTE_ONLINE},
      {"host offline goes on line locally", ControlState::HOST_OFFLINE, false, 17, "S1F18 <B 0x0>",
       {kChanged, kOnline, kLocal}, ControlState::LOCAL_ONLINE},
      {"already on line", ControlState::REMOTE_ONLINE, true, 17, "S1F18 <B 0x2>", {}, ControlState::REMOTE_ONLINE},
      {"equipment offline refuses", ControlState::EQUIPMENT_OFFLINE, true, 17, "S1F18 <B 0x1>", {},
       ControlState::EQUIPMENT_OFFLINE},
      {"remote goes off line", ControlState::REMOTE_ONLINE, true, 15, "S1F16 <B 0x0>", {kOffline, kChanged},
       ControlState::HOST_OFFLINE},
      {"local goes off line", ControlState::LOCAL_ONLINE, false, 15, "S1F16 <B 0x0>", {kOffline, kChanged},
       ControlState::HOST_OFFLINE},
      {"off line already", ControlState::HOST_OFFLINE, true, 15, "S1F0", {}, ControlState::HOST_OFFLINE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The switch decides where S1F17 leads: from the same HOST_OFFLINE, remote gives REMOTE_ONLINE
    // and local gives LOCAL_ONLINE.
    row.remote ? equipment->online().setRemote() : equipment->online().setLocal();
    ASSERT_TRUE(equipment->online().changeState(row.state));
    // Forcing the start state can send events of its own; they are let through and dropped, so
    // that what is received below comes from the host's request.
    sync();
    hostHandler->clear();
    const auto transaction = transact(1, row.function, nullptr);
    const auto reply = transaction->response();
    ASSERT_TRUE(reply);
    EXPECT_EQ(text(reply).substr(0, std::string(row.answer).size()), row.answer) << text(reply);
    EXPECT_EQ(received(row.offsets.size()), events(row.offsets));
    EXPECT_EQ(equipment->online().getCurrentState(), row.next);
    // The variable holds the state's number as a U1 item and must follow the machine, whoever
    // caused the change.
    EXPECT_EQ(text(equipment->model().value("ControlState")),
              text(std::make_shared<secs::SecsFormat51>(static_cast<int>(row.next))));
  }
}

TEST_F(StateMachineTest, OperatorInputsThroughTheStateVariables) {
  connect();
  communicate();
  struct Row {
    const char* what;
    ControlState state;
    const char* variable;
    SecsFormatPtr value;
    ControlState next;
    std::vector<std::int64_t> offsets;
  };
  const auto u1 = [](int v) -> SecsFormatPtr { return std::make_shared<secs::SecsFormat51>(v); };
  // Switching on line passes through the attempt, so it sends kChanged and kAttempt and then the
  // three events of going on line. Writing the state's number to ControlState skips the attempt: 5
  // goes straight to REMOTE_ONLINE. Going up that way works from EQUIPMENT_OFFLINE but not from
  // HOST_OFFLINE, and 2, the attempt itself, and 9, no state at all, are refused.
  const Row rows[] = {
      {"switched on line", ControlState::EQUIPMENT_OFFLINE, "OnlineOfflineState", boolean(true),
       ControlState::REMOTE_ONLINE, {kChanged, kAttempt, kChanged, kOnline, kRemote}},
      {"switched off line", ControlState::REMOTE_ONLINE, "OnlineOfflineState", boolean(false),
       ControlState::EQUIPMENT_OFFLINE, {kOffline, kChanged}},
      {"switched local", ControlState::REMOTE_ONLINE, "LocalRemoteState", boolean(false), ControlState::LOCAL_ONLINE,
       {kChanged, kOnline, kLocal}},
      {"switched remote", ControlState::LOCAL_ONLINE, "LocalRemoteState", boolean(true), ControlState::REMOTE_ONLINE,
       {kChanged, kOnline, kRemote}},
      {"set directly up from equipment offline", ControlState::EQUIPMENT_OFFLINE, "ControlState", u1(5),
       ControlState::REMOTE_ONLINE, {kChanged, kOnline, kRemote}},
      {"set directly down", ControlState::REMOTE_ONLINE, "ControlState", u1(3), ControlState::HOST_OFFLINE,
       {kOffline, kChanged}},
      {"set directly up from host offline is refused", ControlState::HOST_OFFLINE, "ControlState", u1(4),
       ControlState::HOST_OFFLINE, {}},
      {"attempt online is never set directly", ControlState::EQUIPMENT_OFFLINE, "ControlState", u1(2),
       ControlState::EQUIPMENT_OFFLINE, {}},
      {"no control state", ControlState::EQUIPMENT_OFFLINE, "ControlState", u1(9), ControlState::EQUIPMENT_OFFLINE, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The row that switches to local would otherwise carry over into those after it, which expect
    // REMOTE_ONLINE.
    equipment->online().setRemote();
    ASSERT_TRUE(equipment->online().changeState(row.state));
    sync();
    hostHandler->clear();
    // True even for the refused rows: the write itself succeeds, and the refusal shows in the
    // unchanged state and in the variable, which reads the old state again.
    ASSERT_TRUE(equipment->setValue(row.variable, row.value));
    EXPECT_TRUE(waitControl(row.next));
    EXPECT_EQ(received(row.offsets.size()),
              events(row.offsets));
    // A refused input leaves the variable telling the truth.
    EXPECT_EQ(text(equipment->model().value("ControlState")), text(u1(static_cast<int>(row.next))));
  }
}

// The attempt sends S1F1 and needs the host's answer. Without one the equipment ends in
// HOST_OFFLINE, not in the EQUIPMENT_OFFLINE it started from, and does not try again by itself:
// one S1F1 is counted.
TEST_F(StateMachineTest, AnUnansweredAttemptOnLineEndsHostOffline) {
  connect();
  communicate();
  // The short timeout is set on the front's timers and also on the session that is already open,
  // so the unanswered S1F1 ends soon.
  front->setTimers(front->timers().with(&secs::hsms::HsmsTimers::t3, 100ms));
  equipment->link()->session()->setReplyTimeout(100ms);
  hostHandler->answering = false;
  equipment->online().setOnline(true);
  EXPECT_TRUE(waitControl(ControlState::HOST_OFFLINE));
  EXPECT_EQ(hostHandler->count(1, 1), 1u);
  // setOnline() reports failure through the state alone, while attemptOnlineAndWait() throws. The
  // state is put back first, because the failed attempt above left HOST_OFFLINE.
  EXPECT_THROW(
      {
        equipment->online().changeState(ControlState::EQUIPMENT_OFFLINE);
        equipment->online().attemptOnlineAndWait();
      },
      std::runtime_error);
  EXPECT_EQ(equipment->online().getCurrentState(), ControlState::HOST_OFFLINE);
  hostHandler->answering = true;
  equipment->online().changeState(ControlState::EQUIPMENT_OFFLINE);
  equipment->online().attemptOnlineAndWait();
  EXPECT_EQ(equipment->online().getCurrentState(), ControlState::REMOTE_ONLINE);
}

TEST_F(StateMachineTest, EachControlStateFiltersTheHostsRequests) {
  connect();
  communicate();
  struct Row {
    ControlState state;
    int stream, function;
    SecsFormatPtr body;
    const char* answer;  // the start of the answer's text
  };
  const auto command = l({a("START"), l()});
  // Off line, a request is aborted with function 0 of its own stream, S1F0 or S2F0, but S1F13
  // still gets through so that communication can be established. Local on line answers questions
  // and refuses a command with code 2 in S2F42, while remote on line lets it pass the filter, so
  // the code there is 1.
  const Row rows[] = {
      {ControlState::EQUIPMENT_OFFLINE, 1, 3, l(), "S1F0"},
      {ControlState::EQUIPMENT_OFFLINE, 1, 13, l(), "S1F14"},
      {ControlState::HOST_OFFLINE, 1, 3, l(), "S1F0"},
      {ControlState::HOST_OFFLINE, 2, 41, command, "S2F0"},
      {ControlState::LOCAL_ONLINE, 1, 3, l({u4(100)}), "S1F4"},
      {ControlState::LOCAL_ONLINE, 2, 41, command, "S2F42 <L[2]\n  <B 0x2>"},
      {ControlState::REMOTE_ONLINE, 1, 3, l({u4(100)}), "S1F4"},
      // Admitted, and left to the program's handlers: without one the link refuses the command.
      {ControlState::REMOTE_ONLINE, 2, 41, command, "S2F42 <L[2]\n  <B 0x1>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(to_string(row.state) + " S" + std::to_string(row.stream) + "F" + std::to_string(row.function));
    ASSERT_TRUE(equipment->online().changeState(row.state));
    const auto reply = transact(row.stream, row.function, row.body)->response();
    // Just the start is compared, as long as the expected text; the rows name a message class or
    // the class and its first code.
    EXPECT_EQ(text(reply).substr(0, std::string(row.answer).size()), row.answer) << text(reply);
  }
  // Local on line with "SxF0InOnlineLocal" set, a command is aborted instead.
  ASSERT_TRUE(equipment->online().changeState(ControlState::LOCAL_ONLINE));
  equipment->setValue("SxF0InOnlineLocal", std::make_shared<secs::SecsFormat51>(1));
  EXPECT_EQ(text(transact(2, 41, command)->response()).substr(0, 4), "S2F0");
  // A table for remote on line admits only what it lists.
  ASSERT_TRUE(equipment->online().changeState(ControlState::REMOTE_ONLINE));
  // Until now this state had no table and admitted both requests tried. The first entry turns that
  // round: S1F3 is listed and answered, while S2F13, served elsewhere, gets S9F5.
  equipment->online().registerIncomingMsg(ControlState::REMOTE_ONLINE, "S1F3");
  EXPECT_EQ(text(transact(1, 3, l())->response()).substr(0, 4), "S1F4");
  EXPECT_EQ(text(transact(2, 13, l())->response()).substr(0, 4), "S9F5");
}

TEST_F(StateMachineTest, EachControlStateFiltersWhatTheEquipmentSends) {
  connect();
  communicate();
  struct Row {
    ControlState state;
    SendOutcome outcome;
    const char* detail;
  };
  const Row rows[] = {
      {ControlState::EQUIPMENT_OFFLINE, SendOutcome::BLOCKED, "Trying to send invalid message in EQUIPMENT_OFFLINE state"},
      {ControlState::HOST_OFFLINE, SendOutcome::BLOCKED, "Trying to send invalid message in HOST_OFFLINE state"},
      {ControlState::LOCAL_ONLINE, SendOutcome::SENT, ""},
      {ControlState::REMOTE_ONLINE, SendOutcome::SENT, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(to_string(row.state));
    ASSERT_TRUE(equipment->online().changeState(row.state));
    // Events (S6F11) and alarms (S5F1) must meet the same filter, with the same outcome and the
    // same detail text in each state.
    for (const bool alarm : {false, true}) {
      const auto result = alarm ? equipment->setAlarm(5, true) : equipment->sendCollectionEvent(300);
      EXPECT_EQ(result.outcome, row.outcome);
      EXPECT_EQ(result.detail, row.detail);
    }
  }
  // A state's table lets a message out.
  ASSERT_TRUE(equipment->online().changeState(ControlState::EQUIPMENT_OFFLINE));
  // The table works per message: listing S5F1 lets the alarm out while the event is still blocked
  // in the same state.
  equipment->online().registerOutgoingMsg(ControlState::EQUIPMENT_OFFLINE, "S5F1");
  EXPECT_EQ(equipment->setAlarm(5, false).outcome, SendOutcome::SENT);
  EXPECT_EQ(equipment->sendCollectionEvent(300).outcome, SendOutcome::BLOCKED);
}

// The front is built by hand instead of through connect(), because the refusing host, the delay
// and the short t3 must be in place before the equipment is enabled and makes its first attempt.
TEST_F(StateMachineTest, EquipmentInitiatedConnectRepeatsAfterItsDelayUntilAccepted) {
  hostHandler->commack = 1;
  equipment->setValue("EstablishCommunicationsTimeout", std::make_shared<secs::SecsFormat52>(2));
  front = secs::hsms::HsmsPassiveFront::create(0, 1);
  front->setTimers(front->timers().with(&secs::hsms::HsmsTimers::t3, 100ms));
  equipment->registerWrapperForEquipmentControl(front);
  front->connect();
  equipment->setEnabled(true);
  // Without a host the attempts fail and wait their delay; a new session starts the next one.
  connectHost();
  // Two requests are needed: the first is refused by commack 1, and the second shows that the
  // equipment waited its delay and asked again without being told to.
  const auto refused = hostHandler->waitFor(1, 13, 2);
  ASSERT_GE(refused.size(), 2u) << "the refused request is repeated";
  EXPECT_EQ(text(refused[0]->getDataFormats()), text(l({a("EQUIPMENT"), a("1.0")})));
  EXPECT_NE(equipment->communications().getCurrentState(), CommunicationState::COMMUNICATING);
  // The host just changes its answer; the equipment's next repeated attempt is what brings
  // COMMUNICATING.
  hostHandler->commack = 0;
  EXPECT_TRUE(waitCommunication(CommunicationState::COMMUNICATING));
  // A lost link starts the attempts again.
  const auto before = hostHandler->count(1, 13);
  host->destroy();
  connectHost();
  // Compared with the number taken before the loss, so that the earlier requests cannot satisfy
  // the wait.
  EXPECT_GT(hostHandler->waitFor(1, 13, before + 1).size(), before);
  EXPECT_TRUE(waitCommunication(CommunicationState::COMMUNICATING));
  // A delay of 0 stops the thread: the state no longer moves on its own.
  equipment->setValue("EstablishCommunicationsTimeout", std::make_shared<secs::SecsFormat52>(0));
  host->destroy();
  EXPECT_TRUE(waitCommunication(CommunicationState::NOT_COMMUNICATING));
}

}  // namespace
}  // namespace corvane::gem::equipment::test
