// The GEM host controller's connection thread and start-up against a scripted equipment on
// 127.0.0.1: the messages in their order, the state and comment each answer of the equipment
// leads to, retrying, and configuring again for a new model.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/transaction_settings.h"
#include "tests/gem/gem_model_documents.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

using State = std::pair<std::int32_t, std::string>;

class StateRecorder : public ConnectionStatusListener {
 public:
  void connectionStatusChanged(std::int32_t state, const std::string& comment) override {
    const std::lock_guard lock(mutex_);
    seen_.emplace_back(state, comment);
    changed_.notify_all();
  }
  std::vector<State> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> seen_;
};

constexpr const char* kStartUp = "Start Up";

class StartupTool : public ::testing::Test {
 protected:
  void SetUp() override {
    baselineThreads = threadCount();
    secs::TransactionSettings::instance().setTimeoutTick(10ms);
    secs::TransactionSettings::instance().setTimeoutResolution(10ms);
    ORVOMessageBean::resetAutoResponseTable();
    simulatingBefore = dataflow::SimulationManager::getSimulationManager().getCurrentSimulationState();
    dataflow::SimulationManager::getSimulationManager().setSimulating(false);
    tool->setControllerName(uniqueToolName());
    tool->setGemCompliant(true);
    tool->setStartupSettings({.spoolingPause = 1ms});
    tool->addConnectionStatusListener(states);
    // One attempt per test unless a test asks for retries.
    tool->setActiveConnectionRetryInterval(60.0);
    answerAll();
  }
  void TearDown() override {
    tool->stop();
    tool->destroy();
    tool.reset();
    dataflow::SimulationManager::getSimulationManager().setSimulating(simulatingBefore);
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (threadCount() > baselineThreads && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_LE(threadCount(), baselineThreads);
  }
  static std::size_t threadCount() {
    const std::filesystem::path tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(tasks),
                                                  std::filesystem::directory_iterator()));
  }
  void answerAll() {
    equipment.answer(1, 13, CannedReply::reply(l({b(0), l({a("EQ"), a("1.0")})})));
    equipment.answer(1, 17, CannedReply::reply(b(0)));
    equipment.answer(2, 43, CannedReply::reply(l({})));
    equipment.answer(6, 23, CannedReply::reply(b(0)));
    equipment.answer(5, 3, CannedReply::reply(b(0)));
    equipment.answer(1, 1, CannedReply::reply(l({a("EQ"), a("2.0")})));
  }
  static std::vector<std::uint8_t> bytes(const secs::SecsFormatPtr& item) {
    return item ? item->getFormattedBytes() : std::vector<std::uint8_t>{};
  }
  // `beforeStart` runs on the initialised tool, before its connection thread starts.
  void start(std::uint16_t port, const std::function<void()>& beforeStart = [] {}) {
    tool->setT3(0.3);
    tool->setDeviceId(1);
    tool->setEquipmentHostName("127.0.0.1");
    tool->setActivePort(port);
    tool->init();
    beforeStart();
    tool->start();
  }
  std::string operational() const {
    return "Tool IP Address:\"127.0.0.1\" Port:" + std::to_string(equipment.port()) + " Device ID:1";
  }

  ScriptedEquipment equipment;
  std::shared_ptr<CorvaneGEMController> tool = std::make_shared<CorvaneGEMController>();
  std::shared_ptr<StateRecorder> states = std::make_shared<StateRecorder>();
  bool simulatingBefore = true;
  std::size_t baselineThreads = 0;
};

TEST_F(StartupTool, BringsTheEquipmentOnLineInOrderAndReportsOperational) {
  const auto askedWhoItIs = std::make_shared<StatusRecorder>();
  start(equipment.port(),
        [&] { ASSERT_TRUE(tool->registerForReceiveNotification("AreYouThereFromHost", askedWhoItIs)); });

  EXPECT_EQ(states->waitFor(2), (std::vector<State>{{-1, kStartUp}, {0, operational()}}));
  for (const auto& [stream, function] : std::vector<std::pair<int, int>>{{1, 13}, {1, 17}, {2, 43}, {6, 23}, {5, 3}, {1, 1}}) {
    const auto received = equipment.next();
    ASSERT_TRUE(received);
    EXPECT_EQ(std::pair(received->header.stream(), received->header.function()), std::pair(stream, function));
    // A model without alarms enables them all: L[2] <B 0x80> <U4> with no value.
    if (stream == 5) {
      EXPECT_EQ(bytes(received->body), (std::vector<std::uint8_t>{0x01, 0x02, 0x21, 0x01, 0x80, 0xB1, 0x00}));
    }
  }
  EXPECT_TRUE(tool->isInitializationFlag());
  // The last reply arrived; stopping waits until the start-up has read it.
  ASSERT_TRUE(askedWhoItIs->waitFor(0));
  tool->stop();
  EXPECT_EQ(tool->getMDLN(), "EQ");
  EXPECT_EQ(tool->getSoftRev(), "2.0");
}

struct StepCase {
  const char* name;
  int stream, function;
  CannedReply reply;
  State outcome;
};

class StartupAnswers : public StartupTool, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StartupAnswers, EachAnswerEndsInItsStateAndComment) {
  equipment.answer(GetParam().stream, GetParam().function, GetParam().reply);
  start(equipment.port());
  auto outcome = GetParam().outcome;
  if (outcome.first == 0) outcome.second = operational();
  EXPECT_EQ(states->waitFor(2), (std::vector<State>{{-1, kStartUp}, outcome}));
  EXPECT_EQ(tool->isInitializationFlag(), outcome.first == 0);
}

constexpr const char* kNoCommunication = "No response establish communications.  Check the tool configuration.";
constexpr const char* kNoOnline = "No response request online.  Check the tool configuration.";

INSTANTIATE_TEST_SUITE_P(
    Table, StartupAnswers,
    ::testing::Values(
        StepCase{"CommAckRefused", 1, 13, CannedReply::reply(l({b(1), l({a("EQ"), a("1.0")})})),
                 {-20, "COM ACK non zero in establish communications.  Check the tool configuration.Error Status 1 "
                       "expected 0 "}},
        StepCase{"CommSilent", 1, 13, CannedReply::silent(), {-20, kNoCommunication}},
        StepCase{"CommStreamNine", 1, 13, CannedReply::s9f5(), {-20, kNoCommunication}},
        StepCase{"CommWrongStructure", 1, 13, CannedReply::reply(a("EQ")), {-20, kNoCommunication}},
        StepCase{"OnlineAlready", 1, 17, CannedReply::reply(b(2)), {0, ""}},
        StepCase{"OnlineRefused", 1, 17, CannedReply::reply(b(1)),
                 {-30, "Online ACK error in request online.  Check the tool configuration.Error Status 1 expected 0 "
                       "or 2 "}},
        StepCase{"OnlineSilent", 1, 17, CannedReply::silent(), {-30, kNoOnline}},
        StepCase{"SpoolingRefused", 2, 43, CannedReply::s9f5(), {0, ""}},
        StepCase{"AreYouThereSilent", 1, 1, CannedReply::silent(), {0, ""}}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr std::string_view kTwoAlarms = R"({"alidSecsFormat": 52, "alids": [
    {"enabled": true, "name": "DoorOpen", "id": 5}, {"enabled": false, "name": "Smoke", "id": 6}]})";

TEST_F(StartupTool, EachAlarmIsEnabledOrDisabledAsTheModelSaysInItsFormat) {
  tool->setGemHostModelJSON(std::string(kTwoAlarms));
  start(equipment.port());
  EXPECT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  const auto u2 = [](std::uint16_t id) { return std::make_shared<secs::SecsFormat52>(id); };
  // 0x80 enables: equipment reads bit 8 of ALED, so 0x01 would leave the alarm off.
  for (const auto& expected : {l({b(0x80), u2(5)}), l({b(0x00), u2(6)})}) {
    const auto received = equipment.take(5, 3);
    ASSERT_TRUE(received);
    EXPECT_EQ(bytes(received->body), bytes(expected));
  }
}

TEST_F(StartupTool, ARefusedAlarmEndsTheStartUp) {
  tool->setGemHostModelJSON(std::string(kTwoAlarms));
  equipment.answer(5, 3, CannedReply::reply(b(1)));
  start(equipment.port());
  EXPECT_EQ(states->waitFor(2).back(),
            (State{-40, "Alarm ACK error in alarm enable.  Check the tool configuration.Error Status 1 expected 0"}));
  ASSERT_TRUE(equipment.take(5, 3));
  EXPECT_FALSE(tool->isInitializationFlag());
}

TEST_F(StartupTool, UnreachableEquipmentIsRetriedEveryInterval) {
  const std::uint16_t nobody = [] {
    ScriptedEquipment scratch;
    return scratch.port();
  }();
  tool->setActiveConnectionRetryInterval(0.05);
  start(nobody);
  EXPECT_EQ(states->waitFor(3), (std::vector<State>{{-1, kStartUp}, {-20, kNoCommunication}, {-20, kNoCommunication}}));
}

TEST_F(StartupTool, ANewModelWhileOperationalRunsTheStartUpAgainAtOnce) {
  start(equipment.port());
  ASSERT_EQ(states->waitFor(2).size(), 2u);
  ASSERT_TRUE(equipment.take(1, 1));
  ASSERT_TRUE(equipment.take(1, 13));

  tool->setGemHostModelJSON(std::string(gem::testing::kExampleDocument));

  EXPECT_TRUE(equipment.take(1, 13));
  EXPECT_EQ(states->waitFor(3).back(), (State{0, operational()}));
}

TEST_F(StartupTool, WhileSimulatingNothingIsSentAndTheEndOfSimulationConfiguresAtOnce) {
  auto& manager = dataflow::SimulationManager::getSimulationManager();
  manager.setSimulating(true);
  start(equipment.port());
  ASSERT_EQ(states->waitFor(1), (std::vector<State>{{-1, kStartUp}}));
  // Can only miss a fault, never invent one.
  EXPECT_FALSE(equipment.next(100ms));

  // The retry interval is a minute: only the wake-up can start the sequence this soon.
  manager.setSimulating(false);

  EXPECT_TRUE(equipment.take(1, 13));
  EXPECT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  EXPECT_EQ(equipment.connections(), 1);
}

}  // namespace
}  // namespace corvane::runtime::test
