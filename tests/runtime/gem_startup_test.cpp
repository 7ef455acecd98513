// The GEM host controller's connection thread and start-up against a scripted equipment on
// 127.0.0.1: the messages in their order and their bodies for each kind of model, the state,
// comment and log level each answer of the equipment leads to, the failures that are only
// logged, retrying, configuring again for a new model, and the answers to the equipment's own
// S1F13 and S1F1.
#include <gtest/gtest.h>

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/common/log_categories.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/data_id_counter.h"
#include "engine/secs/transaction_settings.h"
#include "tests/gem/gem_model_documents.h"
#include "tests/runtime/gem_host_fixture.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

using State = std::pair<std::int32_t, std::string>;

// Collects the states the tool reports on its own threads, so the test thread can wait for them.
// Both waits return a copy of the whole history, not only the states waited for. Comparing that
// copy with an exact list therefore also catches a state too many.
class StateRecorder : public ConnectionStatusListener {
 public:
  void connectionStatusChanged(std::int32_t state, const std::string& comment) override {
    const std::lock_guard lock(mutex_);
    seen_.emplace_back(state, comment);
    changed_.notify_all();
  }
  // Gives up after kDeadline and returns what has arrived by then. A tool that stays quiet thus
  // fails the caller's comparison instead of hanging the run. The result can be shorter or longer
  // than `count`.
  std::vector<State> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] { return seen_.size() >= count; });
    return seen_;
  }
  // Until `count` of the states seen are `state`.
  std::vector<State> waitFor(std::int32_t state, std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate counts over the whole history with the mutex held. States that arrived before
    // the call count too, and no notification can slip in between the check and the wait.
    changed_.wait_for(lock, kDeadline, [&] {
      return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(),
                                                    [&](const State& seen) { return seen.first == state; })) >= count;
    });
    return seen_;
  }

 private:
  // Guards seen_, which the tool's threads append to while the test thread waits and copies.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> seen_;
};

constexpr const char* kStartUp = "Start Up";

// What the start-up logs, with the level of each line.
class StartupLog {
 public:
  using Line = std::pair<log4cxx::LevelPtr, std::string>;
  StartupLog() : logger_(log4cxx::Logger::getLogger(std::string(logcat::kGemController))), appender_(std::make_shared<Lines>()) {
    logger_->addAppender(appender_);
  }
  ~StartupLog() { logger_->removeAppender(appender_); }
  StartupLog(const StartupLog&) = delete;
  StartupLog& operator=(const StartupLog&) = delete;

  // The level of the first line with exactly that text; null when there is none.
  log4cxx::LevelPtr levelOf(const std::string& text) const {
    // lines() returns a copy, so the search runs without the appender's mutex and logging can go
    // on meanwhile.
    for (const auto& [level, message] : appender_->lines()) {
      if (message == text) return level;
    }
    return nullptr;
  }

 private:
  // Keeps each event as its level and rendered text. append() runs on whichever thread logs, while
  // the test thread reads, hence the mutex around both.
  class Lines : public log4cxx::AppenderSkeleton {
   public:
    std::vector<Line> lines() const {
      const std::lock_guard lock(mutex_);
      return lines_;
    }
    void close() override {}
    bool requiresLayout() const override { return false; }

   protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      const std::lock_guard lock(mutex_);
      lines_.emplace_back(event->getLevel(), event->getRenderedMessage());
    }

   private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
  };

  log4cxx::LoggerPtr logger_;
  std::shared_ptr<Lines> appender_;
};

// The digits in these class names are the octal SECS-II format code. On the wire that code is
// shifted left by two bits, with the number of length bytes in the low bits: 51 octal is 101001,
// so a U1 with one length byte starts with 0xA5, and a U2 (52) with 0xA9.
secs::SecsFormatPtr u1(std::uint8_t v) { return std::make_shared<secs::SecsFormat51>(v); }
secs::SecsFormatPtr u2(std::uint16_t v) { return std::make_shared<secs::SecsFormat52>(v); }
secs::SecsFormatPtr u8(std::uint64_t v) { return std::make_shared<secs::SecsFormat50>(v); }
secs::SecsFormatPtr i4(std::int32_t v) { return std::make_shared<secs::SecsFormat34>(v); }
secs::SecsFormatPtr ceed(bool on) { return std::make_shared<secs::SecsFormat11>(on); }

// Events and reports of every kind the start-up tells apart, each id kind in a format of its own
// (DATAID U2, CEID U8, RPTID I4, VID U1): 300 links a report to define and a configured one, 301
// is configured, 302 names only a report without variables, 303 names none; 400 is to be
// defined, 401 is configured, 402 has no variables.
constexpr std::string_view kReportsModel = R"({
  "dataIdSecsFormat": 52, "ceidSecsFormat": 50, "rptidSecsFormat": 34, "vidSecsFormat": 51,
  "ceids": [
    {"variableType": "CEID", "name": "LotStarted", "id": 300, "associatedIDs": [400, 401]},
    {"variableType": "CEID", "name": "LotEnded", "id": 301, "configured": true, "associatedIDs": [400]},
    {"variableType": "CEID", "name": "Idle", "id": 302, "associatedIDs": [402]},
    {"variableType": "CEID", "name": "Alarmed", "id": 303}],
  "rptids": [
    {"variableType": "RPTID", "name": "LotReport", "id": 400, "associatedIDs": [12, 13]},
    {"variableType": "RPTID", "name": "Held", "id": 401, "configured": true, "associatedIDs": [14]},
    {"variableType": "RPTID", "name": "Empty", "id": 402, "associatedIDs": []}]})";

// Neither event names a report, so the start-up sends no S2F33 or S2F35 for this model. Event 301
// is enabled along with 300 although it is marked configured; that mark only spares it the report
// steps.
constexpr std::string_view kEventsOnly = R"({"ceidSecsFormat": 52, "ceids": [
    {"variableType": "CEID", "name": "LotStarted", "id": 300},
    {"variableType": "CEID", "name": "LotEnded", "id": 301, "configured": true}]})";

// The only report is already on the equipment, so it is neither deleted nor defined, yet event 300
// is still unlinked and linked to it. No id format is given here, and the ids go out as U4.
constexpr std::string_view kAllReportsConfigured = R"({
  "ceids": [{"variableType": "CEID", "name": "LotStarted", "id": 300, "associatedIDs": [400]}],
  "rptids": [{"variableType": "RPTID", "name": "LotReport", "id": 400, "configured": true, "associatedIDs": [12]}]})";

// Report 402 has no variables: it is deleted but not defined again, and event 302 ends up with
// nothing to be linked to.
constexpr std::string_view kNoReportToLink = R"({
  "ceids": [{"variableType": "CEID", "name": "Idle", "id": 302, "associatedIDs": [402]}],
  "rptids": [{"variableType": "RPTID", "name": "Empty", "id": 402, "associatedIDs": []}]})";

// With no events listed there is nothing to disable first; a single S2F37 with an empty event list
// enables them all.
constexpr std::string_view kEnableAllOnly = R"({"enableAllEvents": true})";

constexpr std::string_view kEventsAndEnableAll = R"({"enableAllEvents": true,
  "ceids": [{"variableType": "CEID", "name": "LotStarted", "id": 300}]})";

// The DATAID the first S2F33 or S2F35 of a test carries (see firstDataId).
constexpr std::uint16_t kFirstDataId = 42;

class StartupTool : public ::testing::Test {
 protected:
  void SetUp() override {
    baselineThreads = threadCount();
    simulatingBefore = prepareGemHost(*tool, states, equipment);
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
  // The next new DATAID is kFirstDataId.
  static void firstDataId() { secs::DataIdCounter::instance().continueAfter(kFirstDataId - 1); }
  void install(std::string_view model) {
    if (!model.empty()) tool->setGemHostModelJSON(std::string(model));
  }
  // The data messages of one start-up after its alarm step, up to its closing S1F1.
  std::vector<ReceivedMessage> eventAndReportMessages() {
    std::vector<ReceivedMessage> seen;
    while (const auto received = equipment.next()) {
      if (received->header.stream() == 1 && received->header.function() == 1) break;
      seen.push_back(*received);
    }
    // S1F13, S1F17, S2F43, S6F23 and the alarm step come first.
    const auto lastAlarm = std::find_if(seen.rbegin(), seen.rend(), [](const ReceivedMessage& m) {
      return m.header.stream() == 5 && m.header.function() == 3;
    });
    EXPECT_NE(lastAlarm, seen.rend());
    return std::vector<ReceivedMessage>(lastAlarm.base(), seen.end());
  }
  static std::vector<std::uint8_t> bytes(const secs::SecsFormatPtr& item) {
    return item ? item->getFormattedBytes() : std::vector<std::uint8_t>{};
  }
  // `beforeStart` runs on the initialised tool, before its connection thread starts.
  void start(std::uint16_t port, const std::function<void()>& beforeStart = [] {}) {
    tool->setLinkTimeout(&LinkTimeouts::t3, 0.3);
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

  // Declared before the tool, so it is destroyed after it and the tool never outlives the peer it
  // talks to.
  ScriptedEquipment equipment;
  std::shared_ptr<CorvaneGEMController> tool = std::make_shared<CorvaneGEMController>();
  std::shared_ptr<StateRecorder> states = std::make_shared<StateRecorder>();
  bool simulatingBefore = true;
  std::size_t baselineThreads = 0;
};

TEST_F(StartupTool, BringsTheEquipmentOnLineInOrderAndReportsOperational) {
  // Records the status of the host's own S1F1 transaction, so that the test can tell when its
  // reply is in. State 0 does not show that.
  const auto askedWhoItIs = std::make_shared<StatusRecorder>();
  start(equipment.port(),
        [&] { ASSERT_TRUE(tool->registerForReceiveNotification("AreYouThereFromHost", askedWhoItIs)); });

  // Without a model there are no event or report steps, and the six messages below are the whole
  // sequence.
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

// One row: the message whose answer is scripted, the answer, and the state it must lead to. For
// state 0 the text in `outcome` is ignored and filled in when the test runs.
struct StepCase {
  const char* name;
  std::string_view model;
  int stream, function;
  CannedReply reply;
  State outcome;
  // The level the comment of a failure is logged at.
  bool errorLevel = false;
};
void PrintTo(const StepCase& row, std::ostream* out) { *out << row.name; }

class StartupAnswers : public StartupTool, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StartupAnswers, EachAnswerEndsInItsStateAndComment) {
  const StartupLog log;
  install(GetParam().model);
  // The answer holds for every message of that kind. For kEventsOnly both S2F37 are refused: the
  // first disables all events and its failure is only logged, so the start-up goes on and it is
  // the second, the enabling, that ends it with -70.
  equipment.answer(GetParam().stream, GetParam().function, GetParam().reply);
  start(equipment.port());
  auto outcome = GetParam().outcome;
  if (outcome.first == 0) outcome.second = operational();
  // The exact comparison also shows that a failed start-up is not tried again at once, since a
  // further state seen by then would make the list longer.
  EXPECT_EQ(states->waitFor(2), (std::vector<State>{{-1, kStartUp}, outcome}));
  EXPECT_EQ(tool->isInitializationFlag(), outcome.first == 0);
  if (outcome.first != 0) {
    // A line that was never logged gives a null level, which equals neither level and fails here.
    // The level is looked up as soon as the state has arrived, so the comment must be logged
    // before the state is reported.
    EXPECT_EQ(log.levelOf(outcome.second), GetParam().errorLevel ? log4cxx::Level::getError() : log4cxx::Level::getInfo());
  }
}

constexpr const char* kNoCommunication = "No response establish communications.  Check the tool configuration.";
constexpr const char* kNoOnline = "No response request online.  Check the tool configuration.";
constexpr const char* kNoDefine = "No response create reports.  Check the tool configuration.";
constexpr const char* kNoLink = "No response link reports.  Check the tool configuration.";
constexpr const char* kNoEnable = "No response enable events.  Check the tool configuration.";
// The cause a comment names after the step's own text.
std::string refusedAt(std::uint16_t port) {
  return "Cannot connect to \"127.0.0.1\" on port " + std::to_string(port) +
         " - nothing accepted the connection there: start the equipment's HSMS port, or set "
         "\"gemhost/configuration/equipmenthostname\" and \"gemhost/configuration/activeport\" (equipmentHostName "
         "and activePort in the settings file) to the equipment's address.";
}
std::string t3On(const char* step, const char* message) {
  return std::string(step) + " T3 expired on " + message + ": the equipment did not reply in time.";
}
std::string unknownTo(const char* step, const char* message) {
  return std::string(step) + " The equipment does not know " + message + " (S9F5).";
}
constexpr std::string_view kNoModel;
constexpr std::string_view kOneReport = gem::testing::kExampleDocument;
// A binary acknowledge without its byte: there is no code to judge.
const auto kNoCode = CannedReply::reply(std::make_shared<secs::SecsFormat10>());

INSTANTIATE_TEST_SUITE_P(
    Table, StartupAnswers,
    ::testing::Values(
        StepCase{"CommAckRefused", kNoModel, 1, 13, CannedReply::reply(l({b(1), l({a("EQ"), a("1.0")})})),
                 {-20, "COM ACK non zero in establish communications.  Check the tool configuration.Error Status 1 "
                       "expected 0 "}, true},
        StepCase{"CommSilent", kNoModel, 1, 13, CannedReply::silent(), {-20, t3On(kNoCommunication, "S1F13")},
                 true},
        StepCase{"CommStreamNine", kNoModel, 1, 13, CannedReply::s9f5(),
                 {-20, unknownTo(kNoCommunication, "S1F13")}, true},
        // The link is up and the equipment answered: the comment names the device id to change.
        StepCase{"CommDeviceIdRejected", kNoModel, 1, 13, CannedReply::s9(1),
                 {-20, std::string(kNoCommunication) + " The equipment rejected device id 1 (S9F1 to S1F13): set "
                       "\"gemhost/configuration/deviceid\" to the equipment's device id."}, true},
        StepCase{"CommWrongStructure", kNoModel, 1, 13, CannedReply::reply(a("EQ")), {-20, kNoCommunication}, true},
        // Read from the reply itself: the bean that knows MDLN and SOFTREV did not take it.
        StepCase{"CommAckRefusedWithoutIdentity", kNoModel, 1, 13, CannedReply::reply(l({b(1), l({})})),
                 {-20, "COM ACK non zero in response to establish communications.  Check the tool "
                       "configuration.Error Status 1 expected 0 "}, true},
        StepCase{"CommAckWithoutIdentity", kNoModel, 1, 13, CannedReply::reply(l({b(0), l({})})), {0, ""}},
        StepCase{"CommAckWithoutCode", kNoModel, 1, 13, CannedReply::reply(l({std::make_shared<secs::SecsFormat10>(),
                                                                              l({a("EQ"), a("1.0")})})),
                 {-20, "Response to establish communications invalid. "}, true},
        StepCase{"OnlineAlready", kNoModel, 1, 17, CannedReply::reply(b(2)), {0, ""}},
        StepCase{"OnlineRefused", kNoModel, 1, 17, CannedReply::reply(b(1)),
                 {-30, "Online ACK error in request online.  Check the tool configuration.Error Status 1 expected 0 "
                       "or 2 "}, true},
        StepCase{"OnlineSilent", kNoModel, 1, 17, CannedReply::silent(), {-30, t3On(kNoOnline, "S1F17")}, true},
        StepCase{"SpoolingRefused", kNoModel, 2, 43, CannedReply::s9f5(), {0, ""}},
        StepCase{"DefineRefused", kOneReport, 2, 33, CannedReply::reply(b(3)),
                 {-50, "Online ACK error in create reports.  Check the tool configuration.Error Status 3 expected 0"}},
        StepCase{"DefineSilent", kOneReport, 2, 33, CannedReply::silent(), {-50, t3On(kNoDefine, "S2F33")}},
        StepCase{"DefineStreamNine", kOneReport, 2, 33, CannedReply::s9f5(), {-50, unknownTo(kNoDefine, "S2F33")}},
        StepCase{"DefineWithoutCode", kOneReport, 2, 33, kNoCode, {-50, "Response to create reports invalid. "}},
        StepCase{"LinkRefused", kOneReport, 2, 35, CannedReply::reply(b(5)),
                 {-60, "Error in link reports.  Check the tool configuration.Error Status 5 expected 0"}},
        StepCase{"LinkSilent", kOneReport, 2, 35, CannedReply::silent(), {-60, t3On(kNoLink, "S2F35")}},
        StepCase{"LinkStreamNine", kOneReport, 2, 35, CannedReply::s9f5(), {-60, unknownTo(kNoLink, "S2F35")}},
        StepCase{"LinkWithoutCode", kOneReport, 2, 35, kNoCode, {-60, "Response to link reports invalid. "}},
        StepCase{"EnableRefused", kEventsOnly, 2, 37, CannedReply::reply(b(1)),
                 {-70, "Online ACK error in enable events.  Check the tool configuration.Error Status 1 expected 0"}},
        StepCase{"EnableSilent", kEventsOnly, 2, 37, CannedReply::silent(), {-70, t3On(kNoEnable, "S2F37")}},
        StepCase{"EnableStreamNine", kEventsOnly, 2, 37, CannedReply::s9f5(), {-70, unknownTo(kNoEnable, "S2F37")}},
        StepCase{"EnableWithoutCode", kEventsOnly, 2, 37, kNoCode, {-70, "Response to enable events invalid. "}},
        StepCase{"EnableAllRefused", kEnableAllOnly, 2, 37, CannedReply::reply(b(1)),
                 {-80, "Online ACK error in enable all events.  Check the tool configuration.Error Status 1 "
                       "expected 0"}},
        StepCase{"EnableAllSilent", kEnableAllOnly, 2, 37, CannedReply::silent(), {-80, t3On(kNoEnable, "S2F37")}},
        StepCase{"EnableAllStreamNine", kEnableAllOnly, 2, 37, CannedReply::s9f5(), {-80, unknownTo(kNoEnable, "S2F37")}},
        StepCase{"EnableAllWithoutCode", kEnableAllOnly, 2, 37, kNoCode,
                 {-80, "Response to enable all events invalid. "}},
        StepCase{"AreYouThereSilent", kNoModel, 1, 1, CannedReply::silent(), {0, ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Sent {
  int stream, function;
  secs::SecsFormatPtr body;
};

// `events` holds just the messages between the alarm step and the closing S1F1; what comes before
// and after is the same for these models and is left out.
struct SequenceCase {
  const char* name;
  std::string_view model;
  std::vector<Sent> events;
};
void PrintTo(const SequenceCase& row, std::ostream* out) { *out << row.name; }

class StartupSequences : public StartupTool, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(StartupSequences, EachModelGetsItsEventAndReportMessagesInOrder) {
  install(GetParam().model);
  // The counter is shared by the process and moves on with every start-up, so it has to be set
  // just before this one for the numbers in the table to hold.
  firstDataId();
  start(equipment.port());
  EXPECT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  const auto sent = eventAndReportMessages();
  // Stops the test on a wrong count, because the loop below uses the index of the sent messages to
  // reach into the expected ones.
  ASSERT_EQ(sent.size(), GetParam().events.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto& expected = GetParam().events[i];
    EXPECT_EQ(std::pair(sent[i].header.stream(), sent[i].header.function()),
              std::pair(expected.stream, expected.function))
        << "message " << i;
    EXPECT_EQ(bytes(sent[i].body), bytes(expected.body)) << "message " << i;
  }
}

// False with an empty event list disables every event. It comes first for each model that lists
// events, so none is reported while its reports are being changed.
const Sent kDisableAll{2, 37, l({ceed(false), l({})})};

// Traced for EveryKindOfReport: 42 and 43 delete reports 400 and 402, one message each, and 401 is
// left alone as configured. 44 defines 400 only, since 402 has no variables. 45 unlinks 300, 302
// and 303 in one message, skipping the configured 301. 46 links 300 to both 400 and 401, because a
// configured report can still be linked. The closing S2F37 names all four events and takes no
// DATAID.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupSequences,
    ::testing::Values(
        SequenceCase{"NoEvents", kNoModel, {}},
        SequenceCase{"NoEventsButEnableAll", kEnableAllOnly, {{2, 37, l({ceed(true), l({})})}}},
        SequenceCase{"EventsWithoutReports", kEventsOnly, {kDisableAll, {2, 37, l({ceed(true), l({u2(300), u2(301)})})}}},
        SequenceCase{"EventsAndEnableAll",
                     kEventsAndEnableAll,
                     {kDisableAll, {2, 37, l({ceed(true), l({u4(300)})})}, {2, 37, l({ceed(true), l({})})}}},
        // Every DATAID is a new one; nothing is deleted, defined, unlinked or linked for what
        // the equipment holds; an event left without reports is not linked.
        SequenceCase{"EveryKindOfReport",
                     kReportsModel,
                     {kDisableAll,
                      {2, 33, l({u2(42), l({l({i4(400), l({})})})})},
                      {2, 33, l({u2(43), l({l({i4(402), l({})})})})},
                      {2, 33, l({u2(44), l({l({i4(400), l({u1(12), u1(13)})})})})},
                      {2, 35, l({u2(45), l({l({u8(300), l({})}), l({u8(302), l({})}), l({u8(303), l({})})})})},
                      {2, 35, l({u2(46), l({l({u8(300), l({i4(400), i4(401)})})})})},
                      {2, 37, l({ceed(true), l({u8(300), u8(301), u8(302), u8(303)})})}}},
        // Nothing to define is skipped, not failed, and takes no DATAID.
        SequenceCase{"AllReportsConfigured",
                     kAllReportsConfigured,
                     {kDisableAll,
                      {2, 35, l({u4(42), l({l({u4(300), l({})})})})},
                      {2, 35, l({u4(43), l({l({u4(300), l({u4(400)})})})})},
                      {2, 37, l({ceed(true), l({u4(300)})})}}},
        // The event names a report, so the link is sent, though without the event.
        SequenceCase{"NoReportToLink",
                     kNoReportToLink,
                     {kDisableAll,
                      {2, 33, l({u4(42), l({l({u4(402), l({})})})})},
                      {2, 35, l({u4(43), l({l({u4(302), l({})})})})},
                      {2, 35, l({u4(44), l({})})},
                      {2, 37, l({ceed(true), l({u4(302)})})}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The table above builds its expected bodies with the same item classes the controller uses, so a
// fault in the encoding would show on both sides. Here the bytes are written out by hand.
TEST_F(StartupTool, ReportDefinitionsAndLinksHaveTheirWireBytes) {
  install(kReportsModel);
  firstDataId();
  start(equipment.port());
  ASSERT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  // The deletions of 400 and 402 carry DATAID 42 and 43. With them taken, the next S2F33 is the
  // definition with 44, or 0x2C.
  for (int deleted = 0; deleted < 2; ++deleted) ASSERT_TRUE(equipment.take(2, 33));
  const auto define = equipment.take(2, 33);
  ASSERT_TRUE(define);
  // L[2] <U2 44> L[1] L[2] <I4 400> L[2] <U1 12> <U1 13>
  EXPECT_EQ(bytes(define->body), (std::vector<std::uint8_t>{0x01, 0x02, 0xA9, 0x02, 0x00, 0x2C, 0x01, 0x01, 0x01,
                                                             0x02, 0x71, 0x04, 0x00, 0x00, 0x01, 0x90, 0x01, 0x02,
                                                             0xA5, 0x01, 0x0C, 0xA5, 0x01, 0x0D}));
  // This is the unlinking with DATAID 45; the one after it is the link, with 46 or 0x2E.
  ASSERT_TRUE(equipment.take(2, 35));
  const auto link = equipment.take(2, 35);
  ASSERT_TRUE(link);
  // L[2] <U2 46> L[1] L[2] <U8 300> L[2] <I4 400> <I4 401>
  EXPECT_EQ(bytes(link->body),
            (std::vector<std::uint8_t>{0x01, 0x02, 0xA9, 0x02, 0x00, 0x2E, 0x01, 0x01, 0x01, 0x02, 0xA1, 0x08,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x01, 0x02, 0x71, 0x04,
                                       0x00, 0x00, 0x01, 0x90, 0x71, 0x04, 0x00, 0x00, 0x01, 0x91}));
}

TEST_F(StartupTool, NothingToDefineLeavesTheDefinitionWithStatusFour) {
  install(kAllReportsConfigured);
  start(equipment.port());
  ASSERT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  // No S2F33 goes out for this model, so the 4 is not an answer of the equipment but is set by the
  // host itself. The start-up takes it as nothing to do and still reaches state 0.
  EXPECT_EQ(tool->getMessageBean("CreateReports")->getDataSource("responseStatus")->getIntValue(), 4);
}

struct IgnoredCase {
  const char* name;
  int stream, function;
  const char* logged;
};
void PrintTo(const IgnoredCase& row, std::ostream* out) { *out << row.name; }

class IgnoredFailures : public StartupTool, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredFailures, AreLoggedAndTheStartUpGoesOn) {
  const StartupLog log;
  // This model needs all three steps, so the first S2F37, S2F33 and S2F35 are the disabling, a
  // deletion and the unlinking. Enabling, defining and linking use the same messages later and are
  // answered as usual.
  install(kReportsModel);
  // Only the first message of the kind goes unanswered.
  equipment.answerNext(GetParam().stream, GetParam().function, CannedReply::silent());
  start(equipment.port());
  EXPECT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  EXPECT_EQ(log.levelOf(GetParam().logged), log4cxx::Level::getInfo());
}

INSTANTIATE_TEST_SUITE_P(Table, IgnoredFailures,
                         ::testing::Values(IgnoredCase{"DisableEvents", 2, 37, "Error disabling events. Ignored."},
                                           IgnoredCase{"DeleteReport", 2, 33, "Error deleting reports. Ignored."},
                                           IgnoredCase{"UnlinkReports", 2, 35, "Error unlinking reports. Ignored."}),
                         [](const auto& info) { return std::string(info.param.name); });

// With alarms in the model each one gets an S5F3 of its own, in the order listed, in place of the
// single message that enables them all.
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

// Unlike a refused S2F43 or a failed disabling of events, a refused alarm is not passed over: the
// state becomes -40 and the tool does not count as initialised.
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
  // Each attempt's connection may be refused more than once before the start-up gives up.
  const auto seen = states->waitFor(-20, 2);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (State{-1, kStartUp}));
  const State refused{-10, refusedAt(nobody)};
  std::vector<State> attempts;
  std::copy_if(seen.begin() + 1, seen.end(), std::back_inserter(attempts), [&](const State& s) { return s != refused; });
  const State notSent{-20, std::string(kNoCommunication) + " S1F13 was not sent: the link to the equipment is not up."};
  EXPECT_EQ(attempts, (std::vector<State>{notSent, notSent}));
  EXPECT_EQ(seen.at(1), refused);
}

TEST_F(StartupTool, ARefusedSelectNamesTheEquipmentsReason) {
  equipment.answerSelect(1);
  start(equipment.port());
  const auto seen = states->waitFor(-20, 1);
  const auto failed = std::find_if(seen.begin(), seen.end(), [](const State& s) { return s.first == -20; });
  ASSERT_NE(failed, seen.end());
  EXPECT_EQ(failed->second,
            "Unknown error sending request establish communication message.  Check the tool configuration. (Attempt "
            "to send message on unselected session - The target reported \"Communication Already Active\" - a "
            "connection has already been made by another host/application.)");
}

TEST_F(StartupTool, ANewDeviceIdRunsTheStartUpAgainOnANewLinkUnderIt) {
  start(equipment.port());
  ASSERT_EQ(states->waitFor(0, 1).back(), (State{0, operational()}));
  ASSERT_TRUE(equipment.take(1, 13));
  ASSERT_TRUE(equipment.take(1, 1));
  tool->setDeviceId(2);
  // The equipment was configured for device 1: a new link sends everything again, under device 2.
  const auto again = equipment.take(1, 13);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->header.sessionId, 2);
  EXPECT_EQ(states->waitFor(0, 2).back(), (State{0, "Tool IP Address:\"127.0.0.1\" Port:" +
                                                        std::to_string(equipment.port()) + " Device ID:2"}));
  EXPECT_EQ(equipment.connections(), 2);
}

TEST_F(StartupTool, ANewModelWhileOperationalRunsTheWholeStartUpAgainAtOnce) {
  install(kEventsOnly);
  start(equipment.port());
  ASSERT_EQ(states->waitFor(2).size(), 2u);
  // The S1F13 came before the S1F1 and is still there to be taken, as take() leaves what it passes
  // over. Removing it now means that the S1F13 taken after the new model can only come from the
  // second start-up.
  ASSERT_TRUE(equipment.take(1, 1));
  ASSERT_TRUE(equipment.take(1, 13));
  // kEventsOnly has no reports, so the S2F33 messages read below all belong to the new model. No
  // waiting is needed, since the first start-up has already sent its last message.
  EXPECT_FALSE(equipment.take(2, 33, 0ms));

  install(kReportsModel);

  EXPECT_TRUE(equipment.take(1, 13));
  // The third state is the second "operational": a new model reports neither another "Start Up"
  // nor a lost connection in between.
  EXPECT_EQ(states->waitFor(3).back(), (State{0, operational()}));
  // The new model's reports are deleted and defined on the equipment.
  std::vector<std::vector<std::uint8_t>> reports;
  for (int i = 0; i < 3; ++i) {
    const auto defined = equipment.take(2, 33);
    ASSERT_TRUE(defined);
    // Only the second element, the list of reports, is compared. The DATAID in front of it depends
    // on how far the shared counter has come, as this test does not set it.
    reports.push_back(bytes(static_cast<const secs::SecsFormat00&>(*defined->body).elementAt(1)));
  }
  EXPECT_EQ(reports, (std::vector<std::vector<std::uint8_t>>{bytes(l({l({i4(400), l({})})})),
                                                             bytes(l({l({i4(402), l({})})})),
                                                             bytes(l({l({i4(400), l({u1(12), u1(13)})})}))}));
}

TEST_F(StartupTool, WhileSimulatingNothingIsSentAndTheEndOfSimulationConfiguresAtOnce) {
  auto& manager = dataflow::SimulationManager::getSimulationManager();
  // Set before the start, so the connection thread finds simulation on from its first look. The
  // state -1 is reported all the same.
  manager.setSimulating(true);
  start(equipment.port());
  ASSERT_EQ(states->waitFor(1), (std::vector<State>{{-1, kStartUp}}));
  // Can only miss a fault, never invent one.
  EXPECT_FALSE(equipment.next(100ms));

  // The retry interval is a minute: only the wake-up can start the sequence this soon.
  manager.setSimulating(false);

  EXPECT_TRUE(equipment.take(1, 13));
  EXPECT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  // One connection over the whole test, so the change out of simulation did not lead to a second
  // one.
  EXPECT_EQ(equipment.connections(), 1);
}

TEST_F(StartupTool, TheEquipmentsEstablishCommunicationsIsAnsweredAlsoDuringTheStartUp) {
  // The start-up waits for the equipment to go on line while the equipment asks for communication.
  equipment.answer(1, 17, CannedReply::silent());
  const auto taken = std::make_shared<StatusRecorder>();
  start(equipment.port(), [&] {
    ASSERT_TRUE(tool->registerForReceiveNotification("EstablishCommunicationsFromTool", taken));
  });
  // Once S1F17 is here, the host's own S1F13 exchange is over, so the two cannot be confused.
  ASSERT_TRUE(equipment.take(1, 17));

  const auto asked = equipment.send(1, 13, true, l({a("TOOL"), a("9.9")}));

  const auto answer = equipment.take(1, 14);
  ASSERT_TRUE(answer);
  // A reply is matched to its request by the system bytes, so the answer must repeat those of the
  // equipment's message. Its body accepts with code 0 and an empty list, as a host has no model
  // name to give.
  EXPECT_EQ(answer->header.systemBytes, asked);
  EXPECT_EQ(bytes(answer->body), bytes(l({b(0), l({})})));
  // The names are read only after the listener has been told of the message. They then hold what
  // the equipment sent here, in place of the identity from its earlier reply.
  ASSERT_TRUE(taken->waitFor(-1));
  EXPECT_EQ(tool->getMDLN(), "TOOL");
  EXPECT_EQ(tool->getSoftRev(), "9.9");
}

TEST_F(StartupTool, AnEstablishCommunicationsThatDoesNotNameTheEquipmentIsNotAnswered) {
  start(equipment.port());
  ASSERT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  // An empty list, one item too few, a revision that is not text and one item too many. Each asks
  // for a reply, so silence is the behaviour under test; only a list of exactly two texts is
  // accepted.
  for (const auto& body : {l({}), l({a("TOOL")}), l({a("TOOL"), u4(1)}), l({a("TOOL"), a("9.9"), a("x")})}) {
    equipment.send(1, 13, true, body);
  }
  const auto named = equipment.send(1, 13, true, l({a("TOOL"), a("9.9")}));
  // Messages are handled in turn, so an answer to any of the first would come first.
  const auto answer = equipment.take(1, 14);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->header.systemBytes, named);
}

TEST_F(StartupTool, TheEquipmentsAreYouThereIsAnsweredWithAnEmptyList) {
  start(equipment.port());
  ASSERT_EQ(states->waitFor(2).back(), (State{0, operational()}));
  // S1F1 consists of a header alone, hence the null body, whereas its answer does have a body: a
  // list with no elements, 0x01 0x00.
  const auto asked = equipment.send(1, 1, true, nullptr);
  const auto answer = equipment.take(1, 2);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->header.systemBytes, asked);
  EXPECT_EQ(bytes(answer->body), (std::vector<std::uint8_t>{0x01, 0x00}));
}

}  // namespace
}  // namespace corvane::runtime::test
