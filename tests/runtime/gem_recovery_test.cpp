// How the GEM host's start-up recovers from faults of the equipment's link: a start-up cut off
// ends with its failure state and the next connection gets a whole one; one long-lived host lives
// through every fault at every step of the start-up; and an equipment that stays connected but
// falls silent is dropped each time and configured once it answers again. Link timers count in
// units of 100 ms, so each fault passes in a fraction of a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/hsms/hsms_connection.h"
#include "engine/secs/transaction_settings.h"
#include "tests/runtime/faulty_equipment.h"
#include "tests/runtime/gem_host_fixture.h"

namespace corvane::runtime::test {
namespace {

// Events, a report to define and link, no alarms and enable-all: the start-up sends every kind of
// step it has.
constexpr const char* kEveryStep = R"({"enableAllEvents": true,
  "ceids": [{"variableType": "CEID", "name": "LotStarted", "id": 300, "associatedIDs": [400]}],
  "rptids": [{"variableType": "RPTID", "name": "LotReport", "id": 400, "associatedIDs": [12, 13]}]})";

// What one connection carries for a whole start-up of that model, Select first, the closing S1F1
// last: going on line, spooling off, all alarms, events off, the report deleted and defined,
// events unlinked and linked, the model's events and then all events enabled.
const std::vector<Kind> kWholeStartUp{kSelect, {1, 13}, {1, 17}, {2, 43}, {6, 23}, {5, 3},  {2, 37},
                                      {2, 33}, {2, 33}, {2, 35}, {2, 35}, {2, 37}, {2, 37}, {1, 1}};
// The faulty steps: Select to the last S2F37.
constexpr int kSteps = 13;

constexpr std::int32_t kOperational = 0;

std::size_t countOf(const std::vector<State>& states, std::int32_t state) {
  return static_cast<std::size_t>(
      std::count_if(states.begin(), states.end(), [&](const State& seen) { return seen.first == state; }));
}

// The messages from the last S1F13 of a connection on.
std::vector<Kind> lastStartUp(const std::vector<Kind>& connection) {
  const auto last = std::find(connection.rbegin(), connection.rend(), Kind{1, 13});
  std::vector<Kind> tail(last == connection.rend() ? connection.begin() : std::prev(last.base()), connection.end());
  tail.insert(tail.begin(), kSelect);
  return tail;
}

class StartupRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    secs::TransactionSettings::instance().setTimeoutTick(10ms);
    secs::TransactionSettings::instance().setTimeoutResolution(10ms);
    ORVOMessageBean::resetAutoResponseTable();
    simulatingBefore = dataflow::SimulationManager::getSimulationManager().getCurrentSimulationState();
    dataflow::SimulationManager::getSimulationManager().setSimulating(false);
    tool->setControllerName(uniqueToolName());
    tool->setGemCompliant(true);
    tool->setStartupSettings({.spoolingPause = 1ms});
    tool->listeners().addConnectionStatusListener(states);
    tool->setActiveConnectionRetryInterval(0.1);
    tool->setLinkTimerUnit(100ms);
    tool->setLinkTimeout(&LinkTimeouts::t3, 0.3);
    tool->setLinkTimeout(&LinkTimeouts::t6, 2);
    tool->setLinkTimeout(&LinkTimeouts::t7, 2);
    tool->setLinkTimeout(&LinkTimeouts::t8, 2);
    tool->setDeviceId(1);
    tool->setEquipmentHostName("127.0.0.1");
    tool->setGemHostModelJSON(kEveryStep);
  }
  void TearDown() override {
    tool->stop();
    tool->destroy();
    dataflow::SimulationManager::getSimulationManager().setSimulating(simulatingBefore);
  }
  void start() {
    tool->setActivePort(equipment.port());
    tool->init();
    tool->start();
  }
  // Waits until OPERATIONAL was reported `count` times in all.
  bool operationalTimes(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (countOf(states->seen.values(), kOperational) < count && std::chrono::steady_clock::now() < deadline) {
      states->seen.waitFor(states->seen.values().size() + 1, 50ms);
    }
    return countOf(states->seen.values(), kOperational) >= count;
  }
  // The connection in use carried a whole start-up, which began with it or followed a failed one
  // on it, and nothing came on it before its first S1F13 but the Select.
  void expectWholeStartUpOnTheLinkInUse(const std::string& row, const std::vector<Kind>& whole = kWholeStartUp) {
    const auto current = equipment.waitForOnCurrent({1, 1});
    ASSERT_TRUE(current) << row << ": no start-up completed on the link in use";
    ASSERT_GE(current->size(), 2u) << row;
    EXPECT_EQ((*current)[0], kSelect) << row;
    EXPECT_EQ((*current)[1], (Kind{1, 13})) << row << ": the connection began in the middle of a start-up";
    EXPECT_EQ(lastStartUp(*current), whole) << row;
  }

  FaultyEquipment equipment;
  std::shared_ptr<CorvaneGEMController> tool = std::make_shared<CorvaneGEMController>();
  std::shared_ptr<StateLog> states = std::make_shared<StateLog>();
  bool simulatingBefore = true;
};

TEST_F(StartupRecovery, AStartUpCutOffEndsInItsFailureAndTheNextConnectionGetsAWholeOne) {
  // The equipment closes the link when spooling is switched off, after S1F13 and S1F17 were
  // answered.
  equipment.arm(Fault::Cut, 3);
  start();

  ASSERT_TRUE(operationalTimes(1));
  expectWholeStartUpOnTheLinkInUse("cut at S2F43");
  const auto connections = equipment.connections();
  ASSERT_GE(connections.size(), 2u);
  EXPECT_EQ(connections[0], (std::vector<Kind>(kWholeStartUp.begin(), kWholeStartUp.begin() + 4)));
  const auto seen = states->seen.values();
  // The lost link itself is a connect failure; the start-up's own failure follows.
  const auto firstFailure = std::find_if(seen.begin(), seen.end(), [](const State& state) {
    return state.first <= stateNumber(ConnectionStates::COMMUNICATION_FAILED);
  });
  const auto operational = std::find_if(seen.begin(), seen.end(), [](const State& state) { return state.first == 0; });
  ASSERT_NE(firstFailure, seen.end()) << "the cut start-up reported no failure";
  EXPECT_EQ(firstFailure->first, stateNumber(ConnectionStates::ENABLE_ALARMS_FAILED));
  EXPECT_LT(firstFailure, operational);
  EXPECT_EQ(countOf(seen, kOperational), 1u);
}

TEST_F(StartupRecovery, OneHostLivesThroughEveryFaultAtEveryStepOfTheStartUp) {
  start();
  ASSERT_TRUE(operationalTimes(1));
  std::size_t operational = 1;
  for (const auto fault : {Fault::Cut, Fault::Stall, Fault::BadLength, Fault::WrongSystemBytes, Fault::Separate}) {
    for (int step = 0; step < kSteps; ++step) {
      const std::string row = std::string(faultName(fault)) + " at step " + std::to_string(step);
      equipment.arm(fault, step);
      // The equipment restarts; the fault meets the start-up on its next connection.
      equipment.cut();
      ASSERT_TRUE(operationalTimes(++operational)) << row << ": the host did not recover";
      expectWholeStartUpOnTheLinkInUse(row);
      if (HasFailure()) return;
    }
  }
}

// Silent once on line, the equipment fails a start-up that checks its events, or lets one without
// events report OPERATIONAL, since an unanswered enable-all-alarms is only logged; either way its
// link must go.
struct SilentCase {
  const char* name;
  const char* model;
  std::vector<Kind> wholeStartUp;
};

class SilentEquipment : public StartupRecovery, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentEquipment, IsDroppedEachTimeAndConfiguredOnceItAnswers) {
  constexpr int kSilentConnections = 3;
  tool->setGemHostModelJSON(GetParam().model);
  // Answers Select, S1F13 and S1F17, then nothing at all, not even link tests.
  equipment.arm(Fault::Silent, 3, kSilentConnections);
  start();

  for (std::size_t connection = 0; connection < kSilentConnections; ++connection) {
    EXPECT_TRUE(equipment.waitForEndOf(connection)) << "silent connection " << connection << " was kept";
  }
  expectWholeStartUpOnTheLinkInUse("after the silent connections", GetParam().wholeStartUp);
  EXPECT_EQ(equipment.connections().size(), kSilentConnections + 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Models, SilentEquipment,
    ::testing::Values(SilentCase{"FailingStartUp", kEveryStep, kWholeStartUp},
                      SilentCase{"OperationalStartUp", "{}", {kSelect, {1, 13}, {1, 17}, {2, 43}, {6, 23}, {5, 3}, {1, 1}}}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

TEST_F(StartupRecovery, TheActiveLinkTimersReachEveryConnectionOfTheActiveLink) {
  // Set for the active link only, before it exists.
  tool->setActiveT6(3);
  start();
  ASSERT_TRUE(operationalTimes(1));
  equipment.cut();
  ASSERT_TRUE(operationalTimes(2));

  const auto link = tool->activeLink();
  const auto session = link ? std::dynamic_pointer_cast<secs::hsms::HsmsSession>(link->getSessionManager()) : nullptr;
  const auto connection = session ? session->getConnectionManager() : nullptr;
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->timers().t6, 300ms);
  EXPECT_EQ(connection->timers().t8, 200ms) << "a timer not set for the active link is the common one";
}

}  // namespace
}  // namespace corvane::runtime::test
