// The GEM host controller's own behaviour: its connection states, the listeners it tells about
// them, about model replacements and about received values, the model's JSON form in both
// directions, its standing as the model controller the application's model calls reach, the host
// ID bean across names and models, and, against a scripted equipment, keep-alive and the
// connection events of its own links (and only those).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/dataflow/long_value_object.h"
#include "engine/embedding/engine_properties.h"
#include "engine/embedding/model_controller.h"
#include "engine/gem/gem_model_json.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/hsms/hsms_header.h"
#include "tests/gem/gem_model_documents.h"
#include "tests/runtime/gem_host_fixture.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {
namespace {

using gem::testing::kExampleDocument;

// The numbers are written out as literals because other tests in this file compare against them
// directly, such as -1, -10, -20 and 0. Renumbering a state fails here first, with the name of the
// row in the message.
TEST(ConnectionStates, NumbersAndNamesAreThoseListenersAndLogsShow) {
  const std::vector<std::pair<ConnectionStates, std::pair<int, std::string_view>>> table = {
      {ConnectionStates::ENABLE_ALL_EVENTS_FAILED, {-80, "ENABLE_ALL_EVENTS_FAILED"}},
      {ConnectionStates::ENABLE_EVENTS_FAILED, {-70, "ENABLE_EVENTS_FAILED"}},
      {ConnectionStates::LINK_REPORTS_FAILED, {-60, "LINK_REPORTS_FAILED"}},
      {ConnectionStates::CREATE_REPORTS_FAILED, {-50, "CREATE_REPORTS_FAILED"}},
      {ConnectionStates::ENABLE_ALARMS_FAILED, {-40, "ENABLE_ALARMS_FAILED"}},
      {ConnectionStates::ONLINE_FAILED, {-30, "ONLINE_FAILED"}},
      {ConnectionStates::COMMUNICATION_FAILED, {-20, "COMMUNICATION_FAILED"}},
      {ConnectionStates::CONNECT_FAILED, {-10, "CONNECT_FAILED"}},
      {ConnectionStates::DISCONNECTED, {-1, "DISCONNECTED"}},
      {ConnectionStates::OPERATIONAL, {0, "OPERATIONAL"}},
      {ConnectionStates::CONNECTED, {10, "CONNECTED"}},
  };
  for (const auto& [state, expected] : table) {
    EXPECT_EQ(stateNumber(state), expected.first) << expected.second;
    EXPECT_EQ(to_string(state), expected.second);
  }
}

// Records the states it is told and waits for a count of them with a deadline.
class StateRecorder : public ConnectionStatusListener {
 public:
  // Takes the lock because the state may be reported on a thread other than the one waiting in
  // waitFor().
  void connectionStatusChanged(std::int32_t state, const std::string& comment) override {
    const std::lock_guard lock(mutex_);
    seen_.emplace_back(state, comment);
    changed_.notify_all();
  }
  // Returns a copy of everything recorded so far, which can be more than `count` entries, or fewer
  // when the deadline runs out. Callers therefore have to check the size or the contents
  // themselves. If enough states are already there, it returns at once.
  std::vector<std::pair<std::int32_t, std::string>> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::int32_t, std::string>> seen_;
};

class ModelRecorder : public gem::GemModelChangedListener {
 public:
  // Keeps the model as JSON text, so a later change to the model cannot alter what was recorded.
  // There is no lock and no wait here: the tests read `documents` right after the setter, so they
  // rely on the listener being called before the setter returns.
  void gemModelChanged(const gem::GemModelChangedEvent& event) override {
    documents.push_back(gem::writeGemHostModelJSON(event.getModel()));
  }
  std::vector<std::string> documents;
};

class GemTool : public ::testing::Test {
 protected:
  // The controller's name is also the name of its container under the process-wide root container,
  // so each test takes a fresh one.
  void SetUp() override { tool->setControllerName(uniqueToolName()); }
  // Also runs after the test that destroys the tool itself, so destroy() has to tolerate a second
  // call.
  void TearDown() override { tool->destroy(); }

  std::shared_ptr<CorvaneGEMController> tool = std::make_shared<CorvaneGEMController>();
};

TEST_F(GemTool, ListenersGetTheStatesInOrderOnlyWhileRegistered) {
  const auto first = std::make_shared<StateRecorder>();
  const auto second = std::make_shared<StateRecorder>();
  // Nobody listens yet: dropped, not kept for the first listener.
  tool->listeners().updateConnectionStatusListeners(ConnectionStates::CONNECT_FAILED, "early");
  tool->listeners().addConnectionStatusListener(first);
  // Registered a second time on purpose: the list expected below holds each state once, so a
  // repeated registration must not double the calls.
  tool->listeners().addConnectionStatusListener(first);
  tool->listeners().addConnectionStatusListener(second);
  tool->listeners().updateConnectionStatusListeners(ConnectionStates::DISCONNECTED, "Start Up");
  tool->listeners().updateConnectionStatusListeners(ConnectionStates::COMMUNICATION_FAILED, "no reply");
  // Both states must have arrived before the listener is removed. Otherwise a delivery that lags
  // behind the update call could be lost to the removal, and the last check would fail for the
  // wrong reason.
  EXPECT_EQ(second->waitFor(2).size(), 2u);
  tool->listeners().removeConnectionStatusListener(second.get());
  tool->listeners().updateConnectionStatusListeners(ConnectionStates::OPERATIONAL, "up");

  using Seen = std::vector<std::pair<std::int32_t, std::string>>;
  // Waiting for the third state of `first` lets the OPERATIONAL update go out before `second` is
  // checked for not having it. The exact comparison also shows that "early" never arrived.
  EXPECT_EQ(first->waitFor(3), (Seen{{-1, "Start Up"}, {-20, "no reply"}, {0, "up"}}));
  EXPECT_EQ(second->waitFor(2), (Seen{{-1, "Start Up"}, {-20, "no reply"}}));
}

TEST_F(GemTool, ADestroyedListenerIsNoLongerCalled) {
  auto gone = std::make_shared<StateRecorder>();
  const auto kept = std::make_shared<StateRecorder>();
  tool->listeners().addConnectionStatusListener(gone);
  tool->listeners().addConnectionStatusListener(kept);
  // Drops the test's reference without removing the listener from the tool. The next update has to
  // get past this entry and still reach `kept`, which was added after it.
  gone.reset();
  tool->listeners().updateConnectionStatusListeners(ConnectionStates::OPERATIONAL, "up");
  EXPECT_EQ(kept->waitFor(1).size(), 1u);
}

TEST_F(GemTool, ANewModelIsServedAsJsonTellsItsListenersAndAsksForConfiguration) {
  const auto listener = std::make_shared<ModelRecorder>();
  tool->listeners().addGemModelChangedListener(listener);
  // Starts from true so that the false expected below can only come from the new model: replacing
  // it marks the equipment as not yet configured.
  tool->setInitializationFlag(true);

  tool->setGemHostModelJSON(std::string(kExampleDocument));

  // The comparison is character for character, so the example document must stay in exactly the
  // form the JSON writer produces.
  EXPECT_EQ(tool->getGemHostModelJSON(), kExampleDocument);
  EXPECT_FALSE(tool->isInitializationFlag());
  EXPECT_EQ(listener->documents, std::vector<std::string>{std::string(kExampleDocument)});
  EXPECT_EQ(tool->getGemHostModel().getALID(5)->getName(), "DoorOpen");
}

TEST_F(GemTool, ARejectedTextChangesNothingAndTellsNobody) {
  tool->setGemHostModelJSON(std::string(kExampleDocument));
  // Registered only after the valid document is in place, so anything it records comes from a
  // rejected text.
  const auto listener = std::make_shared<ModelRecorder>();
  tool->listeners().addGemModelChangedListener(listener);
  tool->setInitializationFlag(true);

  // The texts cover blank input, a cut-off object, and well-formed JSON whose top level is not an
  // object (null and []). Each must throw before the model, the flag or the listeners are touched,
  // which the three checks after the loop confirm for all of them together.
  for (const std::string text : {"", "  ", "null", "{\"vids\": [", "[]"}) {
    EXPECT_THROW(tool->setGemHostModelJSON(text), gem::GemModelJsonError) << '"' << text << '"';
  }
  EXPECT_EQ(tool->getGemHostModelJSON(), kExampleDocument);
  EXPECT_TRUE(tool->isInitializationFlag());
  EXPECT_TRUE(listener->documents.empty());
}

TEST_F(GemTool, IdFormatsAndEnableAllEventsAreTheModels) {
  tool->modelKeeper().setCeidSecsFormat(52);
  tool->modelKeeper().setAlidSecsFormat(20);
  tool->modelKeeper().setEnableAllEvents(true);
  // Taken after the setters, since this is a local copy of the model and would not show later
  // changes made through the keeper.
  const auto model = tool->getGemHostModel();
  EXPECT_EQ(model.getCeidSecsFormat(), 52);
  EXPECT_EQ(model.getAlidSecsFormat(), 20);
  EXPECT_TRUE(model.isEnableAllEvents());
  EXPECT_EQ(tool->modelKeeper().getVidSecsFormat(), gem::kDefaultIdFormat);
}

TEST_F(GemTool, TheInitialisedToolServesTheModelCallsUntilDestroyed) {
  // The registered controller is shared by the whole process. A controller left behind by an
  // earlier test would make the checks below meaningless, so the test stops here.
  ASSERT_EQ(embedding::singleModelController(), nullptr);
  tool->init();
  const auto second = std::make_shared<CorvaneGEMController>();
  second->setControllerName(uniqueToolName());
  // The first controller to initialise holds the place; a second init() must neither replace it
  // nor fail.
  second->init();

  const auto served = embedding::singleModelController();
  // Both sides are compared as ModelController pointers, because the address of a base part can
  // differ from that of the whole object.
  ASSERT_EQ(served.get(), static_cast<embedding::ModelController*>(tool.get()));
  served->setGemHostModelJSON(std::string(kExampleDocument));
  EXPECT_EQ(tool->getGemHostModelJSON(), kExampleDocument);
  EXPECT_THROW(served->characterize(), std::logic_error);

  // Destroying a controller that does not hold the place must leave the registration alone. Only
  // destroying the registered one clears it.
  second->destroy();
  EXPECT_EQ(embedding::singleModelController().get(), static_cast<embedding::ModelController*>(tool.get()));
  tool->destroy();
  EXPECT_EQ(embedding::singleModelController(), nullptr);
}

// ---- the host ID bean ----

gem::GemHostModel modelOf(std::vector<std::pair<std::string, std::int32_t>> vids) {
  gem::GemHostModel model;
  // IDs count up from 100 in list order, so {"Temp", "Gone"} become 100 and 101. Tests that refer
  // to variable 100 mean the first one in the list.
  std::int64_t id = 100;
  for (auto& [name, valueType] : vids) model.addVID(std::move(name), id++, 2, valueType);
  return model;
}

class HostIdBean : public GemTool {
 protected:
  void SetUp() override {
    GemTool::SetUp();
    embedding::EngineProperties::global().set("corvane.deployOPC", "true");
  }
  void TearDown() override {
    // The property is process-wide, so it is switched off again for the tests that follow. The
    // tool is then stopped before the base class destroys it, including in tests that never
    // started it.
    embedding::EngineProperties::global().set("corvane.deployOPC", "false");
    tool->stop();
    GemTool::TearDown();
  }
  std::shared_ptr<HostIDBean> bean() { return tool->getHostIDBean(); }
};

TEST_F(HostIdBean, EveryModelItemStartsWithTheZeroValueOfItsFormatOfBadQuality) {
  // The value formats 54, 20, 40 and 0 are expected below as long, string, double and array. The
  // report and the trace refer to ID 100, which is Count, and the event refers to report 200.
  gem::GemHostModel model = modelOf({{"Count", 54}, {"Name", 20}, {"Level", 40}, {"Table", 0}});
  model.addReport("Lot", 200, {100}, false);
  model.addCeid("LotStarted", 300, {200}, false);
  model.addAlarm("DoorOpen", 5);
  model.addTRID("Fast", 7, {100}, -1, -1, 10, 1.0);
  tool->setGemHostModel(std::move(model));
  tool->start();

  using dataflow::ValueObjectInterface;
  const std::vector<std::pair<std::string, char>> expected{
      {"VID.Count", ValueObjectInterface::LONGTYPE}, {"VID.Name", ValueObjectInterface::STRINGTYPE},
      {"VID.Level", ValueObjectInterface::DOUBLETYPE}, {"VID.Table", ValueObjectInterface::ARRAYTYPE},
      {"CEID.LotStarted", ValueObjectInterface::STRINGTYPE}, {"RPTID.Lot", ValueObjectInterface::STRINGTYPE},
      {"RPTID.Lot.database", ValueObjectInterface::STRINGTYPE}, {"TRID.Fast", ValueObjectInterface::STRINGTYPE},
      {"TRID.Fast.database", ValueObjectInterface::STRINGTYPE}, {"Alarm.ALCD", ValueObjectInterface::LONGTYPE},
      {"Alarm.AlarmSet", ValueObjectInterface::LONGTYPE}, {"Alarm.ALTX", ValueObjectInterface::STRINGTYPE},
      {"Alarm.ALID", ValueObjectInterface::LONGTYPE}, {"Alarm", ValueObjectInterface::STRINGTYPE},
      {"ALID.DoorOpen", ValueObjectInterface::LONGTYPE}};
  for (const auto& [name, type] : expected) {
    // Stops the test on a missing name, because the lines below use the data source without a
    // further check.
    ASSERT_TRUE(bean()->hasDataSource(name)) << name;
    const auto value = bean()->getDataSource(name)->getValueObject();
    EXPECT_EQ(value->getType(), type) << name;
    EXPECT_EQ(value->getQuality(), ValueObjectInterface::QUALITY_BAD) << name;
  }
  // The loop shows that each expected name exists; the equal count of 15 shows that the bean has
  // no others.
  EXPECT_EQ(bean()->getOutPortNames().size(), expected.size());
  // The model's variables hold an empty item of their type until a value comes.
  EXPECT_TRUE(tool->getGemHostModel().getVID(100)->getCurrentValue()->zeroLength());

  tool->stop();
  EXPECT_TRUE(bean()->getOutPortNames().empty());
}

TEST_F(HostIdBean, ANewModelRebuildsTheDataSourcesAndKeepsTheirConnections) {
  tool->setGemHostModel(modelOf({{"Temp", 54}, {"Gone", 54}}));
  tool->start();
  const auto temp = std::make_shared<ValueWatch>();
  temp->follow(bean()->getDataSource("VID.Temp"), temp);
  const auto gone = std::make_shared<ValueWatch>();
  gone->follow(bean()->getDataSource("VID.Gone"), gone);
  const auto feeder = dataflow::DataSource::Writable::create("feeder");
  // Together with the watch above, this puts VID.Temp in the middle of a chain: feeder to VID.Temp
  // to `temp`. The rebuild can thus be checked on the incoming and the outgoing side.
  feeder->addConnector(dataflow::DataSourceContainer::getConnectorFor(bean()->getDataSource("VID.Temp"), "valueInput"),
                       false);

  // Temp stays at ID 100, while New takes 101, the ID that Gone had. Gone's data source must
  // disappear even though its ID is still in use.
  tool->setGemHostModel(modelOf({{"Temp", 54}, {"New", 20}}));

  EXPECT_TRUE(bean()->hasDataSource("VID.New"));
  EXPECT_FALSE(bean()->hasDataSource("VID.Gone"));
  feeder->setValueObject(std::make_shared<dataflow::LongValueObject>(int64_t{5}));
  bean()->publishValue("VID.Temp", std::make_shared<dataflow::LongValueObject>(int64_t{6}));
  // The 5 comes in through the feeder and the 6 is published at the bean, so both directions are
  // needed to reach two values. A value passed on by the rebuild itself would land in seen[0] and
  // fail the check.
  const auto seen = temp->values.waitFor(2);
  ASSERT_EQ(seen.size(), 2u) << "the connections from and to VID.Temp survive the new model";
  EXPECT_EQ(seen[0]->getLongValue(), 5);
  EXPECT_EQ(seen[1]->getLongValue(), 6);
  EXPECT_TRUE(gone->values.values().empty());
}

TEST_F(HostIdBean, LivesInTheToolsContainerAndFollowsItsName) {
  const auto root = dataflow::DataSourceContainer::getRootContainer();
  const std::string first = tool->getControllerName();
  // The tool has been neither initialised nor started here: setting its name is enough to put the
  // bean into the container.
  EXPECT_EQ(root->getContainer(first)->getInstance("Variables"), bean());
  // A blank name is ignored and the current one stays, so the container does not move either.
  tool->setControllerName("   ");
  EXPECT_EQ(tool->getControllerName(), first);

  const std::string renamed = uniqueToolName();
  tool->setControllerName(renamed);
  EXPECT_EQ(root->getContainer(renamed)->getInstance("Variables"), bean());
  // Renaming moves the bean rather than adding a second entry, so looking up the old container has
  // to throw.
  EXPECT_THROW(root->getContainer(first), dataflow::BadParameterException);
  EXPECT_EQ(bean()->getControllerName(), renamed);
}

TEST_F(GemTool, OfItsOwnBeansOnlyTheEventAndTraceBeansJoinTheToolsContainer) {
  tool->init();
  const auto container = dataflow::DataSourceContainer::getRootContainer()->getContainer(tool->getControllerName());
  EXPECT_EQ(container->getInstance("EventMessage"), tool->getMessageBean("EventMessage"));
  EXPECT_EQ(container->getInstance("TraceData"), tool->getMessageBean("TraceData"));
  // Names a project may use for beans of its own.
  for (const std::string name : {"OnlineAck", "EventReportRequest", "IndividualReportData", "EstablishCommunications",
                                 "Alarm", "AlarmAck", "EventMessageACK"}) {
    // An unknown instance gives an empty result, whereas an unknown container throws. "Alarm" here
    // is a bean name, separate from the data source of that name inside the host ID bean.
    EXPECT_FALSE(container->getInstance(name)) << name;
  }
}

TEST_F(GemTool, SavesTheModelAsItsJsonFormAndOnlyLogsAFailure) {
  tool->setGemHostModelJSON(std::string(kExampleDocument));
  const auto dir = std::filesystem::temp_directory_path() / ("corvane-save-" + uniqueToolName());
  std::filesystem::create_directory(dir);
  const auto file = dir / "model.json";
  tool->saveGemHostModel(file.string());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kExampleDocument);
  // The directory "missing" is never created, so the file cannot be opened. The failure must not
  // reach the caller as an exception.
  EXPECT_NO_THROW(tool->saveGemHostModel((dir / "missing" / "model.json").string()));
  std::filesystem::remove_all(dir);
}

// ---- keep-alive and connection events, against a scripted equipment ----

// Counts the Linktest.req frames a link writes.
class LinkTestCounter : public secs::LoggerInterface {
 public:
  void received(const secs::SecsMsgPtr&) override {}
  void received(std::span<const std::uint8_t>) override {}
  void sent(const secs::SecsMsgPtr&) override {}
  void sent(std::span<const std::uint8_t> bytes) override {
    constexpr std::size_t kControlFrame = secs::hsms::kLengthSize + secs::hsms::kHeaderSize;
    constexpr std::size_t kSType = secs::hsms::kLengthSize + 5;
    // A control message is only the 4 length bytes and the 10-byte header, 14 in all, with the
    // SType in header byte 5, so at index 9. The size is compared first, which also keeps the
    // index within a shorter span.
    if (bytes.size() == kControlFrame && bytes[kSType] == static_cast<std::uint8_t>(secs::hsms::SType::LINKTEST_REQ)) {
      requests.add(true);
    }
  }
  void secsEvent(const secs::SecsEvent&) override {}
  Recorded<bool> requests;
};

class GemLink : public GemHostTest {};

gem::GemHostModel oneVariable() { return modelOf({{"Temp", 54}}); }

// A project holds the first start-up while it applies its settings: nothing reaches the equipment
// until it lets go, or until the bound runs out when it never does.
TEST_F(GemLink, AHeldFirstStartUpWaitsForItsReleaseOrItsBound) {
  struct Case {
    const char* name;
    std::chrono::milliseconds bound;
    bool released;
  };
  // With a minute as the bound, only the release can open the first case while the test watches.
  // With 50 ms and no release, only the bound can open the second.
  for (const auto& [name, bound, released] : {Case{"released", 60'000ms, true}, Case{"bound", 50ms, false}}) {
    SCOPED_TRACE(name);
    ScriptedEquipment at;
    answerWholeStartUp(at);
    const auto held = std::make_shared<CorvaneGEMController>();
    const auto seen = std::make_shared<StateLog>();
    prepareGemHost(*held, seen, at);
    // The hold has to be set before the start, since it applies to the first start-up only. Each
    // case therefore uses a controller of its own.
    held->holdFirstStartUp(bound);
    startAgainst(*held, oneVariable(), at.port());
    if (released) {
      // Spends 200 ms listening for silence; the next check shows that not even a connection was
      // opened. The bound case skips both, as its 50 ms would be over by then.
      EXPECT_FALSE(at.next(200ms)) << "a held start-up reached the equipment";
      EXPECT_EQ(at.connections(), 0);
      held->releaseFirstStartUp();
    }
    EXPECT_TRUE(seen->seen.waitFor([](const State& state) { return state.first == 0; }));
    EXPECT_EQ(at.connections(), 1);
    // The fixture only tears down `tool`, so this controller has to be stopped and destroyed here,
    // while its equipment still exists.
    held->stop();
    held->destroy();
  }
}

TEST_F(GemLink, AnOperationalToolSendsALinkTestEachInterval) {
  const auto counter = std::make_shared<LinkTestCounter>();
  tool->setLogger(counter);
  // The interval is in seconds, so 0.02 is 20 ms and two link tests are due after about 40 ms.
  tool->setActiveConnectionRetryInterval(0.02);
  startOperational(oneVariable());
  EXPECT_EQ(counter->requests.waitFor(2).size(), 2u);
  EXPECT_TRUE(tool->isInitializationFlag());
  EXPECT_FALSE(equipment.take(1, 1, 0ms)) << "no SECS transaction is spent on keep-alive";
}

TEST_F(GemLink, ANamedPeriodicMessageIsTheKeepAliveInstead) {
  embedding::EngineProperties::global().set("corvane.periodicmessage", "AreYouThereFromHost");
  tool->setActiveConnectionRetryInterval(0.02);
  startOperational(oneVariable());
  // Reset at once so that later tests do not inherit it. The S1F1 is still expected afterwards, so
  // the tool must have read the name by the time it is operational.
  embedding::EngineProperties::global().set("corvane.periodicmessage", "");
  EXPECT_TRUE(equipment.take(1, 1));
}

TEST_F(GemLink, ALostOperationalLinkIsReportedAndConfiguredAgainAtOnce) {
  auto lost = std::make_unique<ScriptedEquipment>();
  answerWholeStartUp(*lost);
  startOperational(oneVariable(), *lost);

  // Destroying the equipment drops the link and closes its port too, so the start-up that follows
  // finds nobody there and ends in -20.
  lost.reset();

  // The first two states are Start Up and OPERATIONAL, so the loss is the third. The size is
  // asserted before seen[2] is read, because waitFor() may return fewer.
  const auto seen = states->seen.waitFor(3);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[2], (State{-1, "Connection Closed"}));
  // The retry interval is a minute: only a start-up run at once fails within the deadline.
  EXPECT_TRUE(states->seen.waitFor([](const State& state) { return state.first == -20; }));
  EXPECT_FALSE(tool->isInitializationFlag());
}

TEST_F(GemLink, MovingTheLinkToAnotherPortConfiguresTheEquipmentThereAtOnce) {
  startOperational(oneVariable());
  ScriptedEquipment moved;
  answerWholeStartUp(moved);

  tool->setActivePort(moved.port());

  // The retry interval is a minute: only a start-up run at once reaches the new equipment in time.
  EXPECT_TRUE(moved.take(1, 13));
  // Compares the text as well as the number, because Start Up is reported with -1 too and would
  // match on the number alone.
  EXPECT_TRUE(states->seen.waitFor([](const State& state) { return state == State{-1, "Connection Closed"}; }));
  const auto operationalAgain = [](const std::vector<State>& seen) {
    return std::count_if(seen.begin(), seen.end(), [](const State& state) { return state.first == 0; });
  };
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  // The first OPERATIONAL came from the old link, so waiting for any state 0 would succeed at
  // once. The loop waits for one more state at a time, in slices of 100 ms, until two are counted
  // or the deadline passes.
  while (operationalAgain(states->seen.values()) < 2 && std::chrono::steady_clock::now() < deadline) {
    states->seen.waitFor(states->seen.values().size() + 1, 100ms);
  }
  EXPECT_EQ(operationalAgain(states->seen.values()), 2);
}

TEST_F(GemLink, ALinkMovedDuringTheStartUpEndsItAndTheEquipmentThereGetsAWholeOneAtOnce) {
  tool->setStartupSettings({.spoolingPause = 300ms});
  // Does not wait for OPERATIONAL, unlike startOperational(), because the link has to move while
  // the start-up is still running. The 300 ms pause gives the test that window.
  startAgainst(*tool, oneVariable(), equipment.port());
  ScriptedEquipment moved;
  answerWholeStartUp(moved);
  // The start-up pauses after switching spooling off; the link moves meanwhile.
  ASSERT_TRUE(equipment.take(2, 43));
  tool->setActivePort(moved.port());

  // The retry interval is a minute: only a start-up rerun at once reaches the moved link in time,
  // and the one that was cut off sends nothing there.
  const auto first = moved.next();
  ASSERT_TRUE(first);
  // A start-up opens with S1F13. Any other function here would mean that the interrupted start-up
  // had carried on over the new link.
  EXPECT_EQ(first->header.function(), 13);
  // The interrupted start-up is expected to report a failure of its own, ENABLE_ALARMS_FAILED
  // (-40), rather than end unnoticed.
  EXPECT_TRUE(states->seen.waitFor([](const State& state) {
    return state.first == stateNumber(ConnectionStates::ENABLE_ALARMS_FAILED);
  }));
}

TEST_F(GemLink, TheHostNameThenThePortWrittenInARowLeaveOneStartUpWhereTheyPoint) {
  tool->setStartupSettings({.spoolingPause = 200ms});
  startOperational(oneVariable());
  // Takes the S2F43 of the first start-up out of the way, so that the next one taken can only
  // belong to the start-up caused by the new host name.
  ASSERT_TRUE(equipment.take(2, 43));
  ScriptedEquipment moved;
  answerWholeStartUp(moved);

  // The new host name is the same equipment under another name: a start-up begins there...
  tool->setEquipmentHostName("localhost");
  ASSERT_TRUE(equipment.take(2, 43));
  // ...and the port written next moves the link on while that start-up pauses.
  tool->setActivePort(moved.port());

  const auto first = moved.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->header.function(), 13) << "the moved link began in the middle of a start-up";
  ASSERT_TRUE(moved.take(1, 1)) << "the start-up on the moved link did not complete";
  // next() has already taken the one S1F13 that is allowed, so another within this second would be
  // a repeated start-up. The wait also gives a surplus OPERATIONAL time to be recorded before the
  // count below.
  EXPECT_FALSE(moved.take(1, 13, 1s)) << "the equipment was configured a second time";
  const auto seen = states->seen.values();
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const State& state) { return state.first == 0; }), 2)
      << "OPERATIONAL once before the settings and once after";
}

std::uint16_t portNobodyListensOn() {
  ScriptedEquipment scratch;
  // The port number is read before `scratch` is destroyed; its destruction then closes the port,
  // leaving a number that was valid but has no listener.
  return scratch.port();
}

TEST_F(GemLink, UnreachableEquipmentIsAConnectFailureWithTheTransportsTextThenNoCommunication) {
  const std::uint16_t nobody = portNobodyListensOn();
  startAgainst(*tool, oneVariable(), nobody);
  // One failed attempt gives both -10 and -20 after Start Up. The minute between retries keeps a
  // second attempt from adding states to this exact comparison.
  const auto seen = states->seen.waitFor(3);
  EXPECT_EQ(seen, (std::vector<State>{
                      {-1, kStartUp},
                      {-10, "Cannot connect to \"127.0.0.1\" on port " + std::to_string(nobody) +
                                " - nothing accepted the connection there: start the equipment's HSMS port, or set "
                                "\"gemhost/configuration/equipmenthostname\" and \"gemhost/configuration/activeport\" "
                                "(equipmentHostName and activePort in the settings file) to the equipment's address."},
                      {-20, "No response establish communications.  Check the tool configuration. S1F13 was not sent: "
                            "the link to the equipment is not up."}}));
}

TEST_F(GemLink, AnotherControllersFailingLinkLeavesThisOneAlone) {
  startOperational(oneVariable());
  const auto other = std::make_shared<CorvaneGEMController>();
  other->setControllerName(uniqueToolName());
  other->setGemCompliant(true);
  other->setActiveConnectionRetryInterval(60.0);
  const auto otherStates = std::make_shared<StateLog>();
  other->listeners().addConnectionStatusListener(otherStates);
  startAgainst(*other, oneVariable(), portNobodyListensOn());

  // The other controller must really have failed before this one is checked; otherwise the checks
  // below would pass simply because nothing had happened yet.
  ASSERT_TRUE(otherStates->seen.waitFor([](const State& state) { return state.first == -10; }));
  EXPECT_TRUE(tool->isInitializationFlag());
  EXPECT_EQ(states->seen.values().size(), 2u) << "only Start Up and OPERATIONAL";
  other->stop();
  other->destroy();
}

}  // namespace
}  // namespace corvane::runtime::test
