// The GEMHost project started as the library starts it, against a scripted equipment on
// 127.0.0.1: its start line and tool name, the connection states with and without an equipment,
// and the project beans that take the equipment's messages or send the host's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deploy/GEMHost/equipment_controller.h"
#include "engine/broker/topic_broker.h"
#include "engine/broker/topic_inputs.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/embedding/engine_properties.h"
#include "engine/configuration/persistent_config.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/transaction_settings.h"
#include "tests/runtime/test_tool.h"

namespace corvane::deploy::GEMHost {
namespace {

using runtime::test::a;
using runtime::test::b;
using runtime::test::CannedReply;
using runtime::test::kDeadline;
using runtime::test::l;
using runtime::test::ScriptedEquipment;
using runtime::test::StatusRecorder;
using runtime::test::u4;
using runtime::test::uniqueToolName;
using State = std::pair<std::int32_t, std::string>;

// The three numbers the tests look for in a connection status: -1 arrives first with the comment
// "Start Up", -10 follows an attempt to connect that failed, and 0 means the start-up was answered
// in full.
constexpr std::int32_t kDisconnected = -1;
constexpr std::int32_t kConnectFailed = -10;
constexpr std::int32_t kOperational = 0;

// Compares the number alone and ignores the comment. The cast turns count_if's signed result into
// the unsigned type that waitFor and the tests compare with.
std::size_t countOf(const std::vector<State>& states, std::int32_t state) {
  return static_cast<std::size_t>(
      std::count_if(states.begin(), states.end(), [&](const State& each) { return each.first == state; }));
}

// Keeps the states in the order they arrive, from whatever thread reports them, while the test's
// thread waits. The mutex guards seen_ on both sides.
class StateRecorder : public runtime::ConnectionStatusListener {
 public:
  void connectionStatusChanged(std::int32_t state, const std::string& comment) override {
    const std::lock_guard lock(mutex_);
    seen_.emplace_back(state, comment);
    changed_.notify_all();
  }
  // The states seen once `count` of them have the number `state`, or at the deadline.
  std::vector<State> waitFor(std::int32_t state, std::size_t count = 1) {
    // The predicate is checked before the first sleep, so a state recorded before the call counts
    // at once. A timeout is not reported: the caller gets a copy of what was seen and has to check
    // it.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] { return countOf(seen_, state) >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> seen_;
};

// The values published under one topic, from the one it holds when subscribed on.
class TopicRecorder : public broker::TopicListener {
 public:
  void topicValueChanged(const std::string&, const dataflow::ValueObjectPtr& value) override {
    const std::lock_guard lock(mutex_);
    // Keeps the value's text rather than the object, so a number published as 0 is matched by "0".
    texts_.push_back(value->getStringValue());
    changed_.notify_all();
  }
  // Searches everything received so far, not just the latest value, so a text that has since been
  // replaced still matches. False means the deadline passed.
  bool waitFor(const std::string& text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); });
  }
  // The first text published, or none by the deadline.
  std::optional<std::string> first() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kDeadline, [&] { return !texts_.empty(); })) return std::nullopt;
    return texts_.front();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

// The engine's settings and its table of controllers are shared by the whole process, while the
// fixture is new for each test. SetUp therefore puts the shared settings back to known values, and
// TearDown stops whatever tools the test left.
class GEMHostProject : public ::testing::Test {
 protected:
  void SetUp() override {
    secs::TransactionSettings::instance().setTimeoutTick(std::chrono::milliseconds(10));
    secs::TransactionSettings::instance().setTimeoutResolution(std::chrono::milliseconds(10));
    runtime::ORVOMessageBean::resetAutoResponseTable();
    dataflow::SimulationManager::getSimulationManager().setSimulating(false);
    embedding::EngineProperties::global().set("corvane.deployOPC", "true");
    // The tools' settings files go to a directory of the test's own.
    const auto unique = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock count together with a unique tool name keeps the directories of tests apart, so no
    // test reads a settings file another one wrote.
    settingsDirectory = std::filesystem::temp_directory_path() /
                        ("gemhost_project_" + std::to_string(unique) + "_" + uniqueToolName());
    std::filesystem::create_directories(settingsDirectory);
    // Has to be set before a tool is created or started, as the file named after the tool plus
    // "Properties.xml" is expected in this directory.
    embedding::EngineProperties::global().set("user.dir", settingsDirectory.string());
  }
  void TearDown() override {
    // Some tests stop and destroy a tool themselves and leave it in this list, so both calls must
    // bear being repeated. Stopping comes before the directory is removed, since the tools keep
    // their files there.
    for (const auto& each : started) {
      each->stop();
      each->destroy();
    }
    std::filesystem::remove_all(settingsDirectory);
  }

  // A created tool that talks to `port` on 127.0.0.1, with a listener that sees every state.
  std::shared_ptr<EquipmentController> tool(std::uint16_t port) {
    auto made = EquipmentController::create(uniqueToolName());
    // Listed before it is configured, so TearDown also stops a tool whose set-up or test ends
    // early.
    started.push_back(made);
    made->setEquipmentHostName("127.0.0.1");
    made->setActivePort(port);
    // T3 is the wait for a reply. The project sets 45 seconds; half a second keeps a missing reply
    // from holding up the test.
    made->setLinkTimeout(&runtime::LinkTimeouts::t3, 0.5);
    made->setStartupSettings({.spoolingPause = std::chrono::milliseconds(1)});
    // Added before anyone calls run(), because the first state, "Start Up", would otherwise be
    // missed.
    made->listeners().addConnectionStatusListener(states);
    return made;
  }
  std::shared_ptr<EquipmentController> operationalTool() {
    // The answers are in place before run(), so the first request of the start-up already finds
    // its reply.
    answerWholeStartUp(equipment);
    auto made = tool(equipment.port());
    // One start-up per test.
    made->setActiveConnectionRetryInterval(60.0);
    made->run();
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // After a failure the test goes on with a tool that is not operational.
    const auto seen = states->waitFor(kOperational);
    EXPECT_EQ(countOf(seen, kOperational), 1U) << "not operational";
    return made;
  }

  // Members are destroyed in reverse order: the tools' pointers in started go first, then the
  // recorder, then the equipment, so the equipment outlives the fixture's hold on the tools that
  // talk to it.
  std::filesystem::path settingsDirectory;
  ScriptedEquipment equipment;
  std::shared_ptr<StateRecorder> states = std::make_shared<StateRecorder>();
  std::vector<std::shared_ptr<EquipmentController>> started;
};

TEST_F(GEMHostProject, MainStartsTheToolItsArgumentNamesAndPrintsTheStartLine) {
  struct Case {
    std::vector<std::string> args;
    std::string tool;
  };
  // No argument and a blank one both fall back to "GEMHost", and "  Tool2 " loses its blanks. The
  // first and third cases share a name, so each tool must be gone before the next case starts.
  const std::vector<Case> cases = {
      {{}, "GEMHost"},
      {{"  Tool2 "}, "Tool2"},
      {{"   "}, "GEMHost"},
  };
  for (const auto& [args, name] : cases) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStdout();
    EquipmentController::main(args);
    // main() returns once the tool is started, so the captured text is complete here. Host, port
    // and device id are the project's own settings, as no test value has been applied.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Started " + name + " connecting to localhost on port 5010 with device id 1\n");
    const auto running = std::dynamic_pointer_cast<EquipmentController>(runtime::CorvaneController::findController(name));
    ASSERT_TRUE(running);
    started.push_back(running);
    EXPECT_EQ(running->getEquipmentName(), name);
    EXPECT_TRUE(running->isRunning());
    EXPECT_TRUE(std::filesystem::exists(settingsDirectory / (name + "Properties.xml")));
    // The beans sit in the tool's container under their names, blanks and all.
    const auto container = dataflow::DataSourceContainer::getRootContainer()->getContainer(name);
    for (const char* bean : {"Enable All Alarms", "Request OffLine", "Request OnLine", "RequestedEventMessage"}) {
      EXPECT_TRUE(container->getInstance(bean)) << bean;
    }
    // Frees the name within the loop: the third case starts "GEMHost" again, and findController
    // must then find the new tool rather than the first one.
    running->stop();
    running->destroy();
  }
}

TEST_F(GEMHostProject, CreateAppliesTheProjectSettings) {
  const auto made = EquipmentController::create(uniqueToolName());
  started.push_back(made);
  EXPECT_EQ(made->getClassPackage(), "deploy.GEMHost");
  EXPECT_EQ(runtime::CorvaneController::findController(made->getControllerName()), made);
  EXPECT_TRUE(made->getGemCompliant());
  EXPECT_EQ(made->getDeviceId(), 1);
  EXPECT_EQ(made->getEquipmentHostName(), "localhost");
  EXPECT_EQ(made->getActivePort(), 5010);
  EXPECT_EQ(made->getBaudRate(), 19200);
  // The active and the plain timers are compared as one list, T1 to T4 of each, so a timer set on
  // one side alone shows up as a difference.
  EXPECT_EQ(std::vector<double>({made->getActiveT1(), made->getActiveT2(), made->getActiveT3(), made->getActiveT4(),
                                 made->getT1(), made->getT2(), made->getT3(), made->getT4()}),
            std::vector<double>({0.5, 10.0, 45.0, 45.0, 0.5, 10.0, 45.0, 45.0}));
  EXPECT_EQ(std::vector<int>({made->getActiveT5(), made->getActiveT6(), made->getActiveT7(), made->getActiveT8(),
                              made->getT5(), made->getT6(), made->getT7(), made->getT8()}),
            std::vector<int>({1, 5, 10, 5, 1, 5, 10, 5}));
  // Nothing connects before the tool runs.
  EXPECT_FALSE(made->activeLink());
}

TEST_F(GEMHostProject, WithNothingListeningTheStartGoesOnAndTheToolKeepsFailingToConnect) {
  std::uint16_t closedPort = 0;
  {
    // Port 0 lets the system choose a free port. The listener goes out of scope with the block,
    // which leaves a port number that nothing listens on.
    secs::hsms::TcpListener probe(0);
    closedPort = probe.localPort();
  }
  const auto made = tool(closedPort);
  // The second failure needs a retry, so the pause between attempts is cut to 50 milliseconds.
  made->setActiveConnectionRetryInterval(0.05);
  testing::internal::CaptureStdout();
  made->run();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Started " + made->getControllerName() +
                                                        " connecting to 127.0.0.1 on port " +
                                                        std::to_string(closedPort) + " with device id 1\n");
  // One failure would show just the first attempt; two show that the tool tries again. The ASSERT
  // below guards front() against an empty list after a timeout.
  const auto seen = states->waitFor(kConnectFailed, 2);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), State(kDisconnected, "Start Up"));
  EXPECT_GE(countOf(seen, kConnectFailed), 2U);
  EXPECT_EQ(countOf(seen, kOperational), 0U);
}

TEST_F(GEMHostProject, AScriptedEquipmentIsBroughtToOperationalAndTheStatusTopicFollows) {
  const auto made = operationalTool();
  // Returns at once, as operationalTool() has already waited for this state in the same recorder.
  const auto seen = states->waitFor(kOperational);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), State(kDisconnected, "Start Up"));
  EXPECT_EQ(seen.back().first, kOperational);
  EXPECT_TRUE(made->isInitializationFlag());
  const auto status = std::make_shared<TopicRecorder>();
  const std::string topic = made->getControllerName() + "/configuration/connectionstatus";
  // The tool became operational before this subscription. The wait can still succeed because a new
  // listener is given the value the topic holds.
  broker::TopicBroker::getInstance().subscribe(topic, status);
  EXPECT_TRUE(status->waitFor(std::to_string(kOperational)));
  broker::TopicBroker::getInstance().removeListener(topic, status);
}

TEST_F(GEMHostProject, RequestedEventMessageTakesOnlyTheEventReportOfCEID7502) {
  const auto made = operationalTool();
  const auto received = std::make_shared<StatusRecorder>();
  ASSERT_TRUE(made->registerForReceiveNotification("RequestedEventMessage", received));
  // The two reports differ in DataId and CEID: 41 with 7501 must be passed over, 42 with 7502 must
  // be taken. The values checked below therefore tell which one reached the bean.
  equipment.send(6, 16, false, l({u4(41), u4(7501), l({})}));
  equipment.send(6, 16, false, l({u4(42), u4(7502), l({l({u4(100), l({a("x")})})})}));
  // Both arrive on one read thread in order: once the second is taken, the first was offered.
  ASSERT_TRUE(received->waitFor(0));
  // A single status shows that the first report gave no notification of its own; had it been taken
  // as well, the list would be {0, 0}.
  EXPECT_EQ(received->statuses(), std::vector<std::int32_t>{0});
  const auto bean = made->getMessageBean("RequestedEventMessage");
  EXPECT_EQ(bean->getDataSource("DataId")->getLongValue(), 42);
  EXPECT_EQ(bean->getDataSource("CEID")->getLongValue(), 7502);
  // Linked at the start, so the application sees them too; the bean's own value lists the
  // published items.
  const auto topic = broker::TopicBroker::getInstance().get(made->getControllerName() + "/requestedeventmessage/dataid");
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->getLongValue(), 42);
  const auto json = std::make_shared<TopicRecorder>();
  const std::string jsonTopic = made->getControllerName() + "/requestedeventmessage/json";
  broker::TopicBroker::getInstance().subscribe(jsonTopic, json);
  // The message also carries report 100 with the text "x", but the expected text holds just the
  // two registered items, DataId and CEID, in that order.
  EXPECT_TRUE(json->waitFor("{\n\"DataId\":" + secs::JSONEncodeDecode::secsFormatToJSON(*u4(42)) + ",\n\"CEID\":" +
                            secs::JSONEncodeDecode::secsFormatToJSON(*u4(7502)) + "\n}\n"));
  broker::TopicBroker::getInstance().removeListener(jsonTopic, json);
}

TEST_F(GEMHostProject, AnEventTheModelLacksIsAcknowledgedAndReachesTheTopicOfItsId) {
  const auto made = operationalTool();
  const auto event = std::make_shared<TopicRecorder>();
  const std::string topic = made->getControllerName() + "/variables/ceid/999";
  broker::TopicBroker::getInstance().subscribe(topic, event);
  // The true asks for a reply, so the equipment must get an S6F12 although 999 is not in the
  // model. The listener was subscribed before sending and so cannot miss the value.
  equipment.send(6, 11, true, l({u4(1), u4(999), l({})}));
  EXPECT_TRUE(equipment.take(6, 12));
  const auto json = event->first();
  ASSERT_TRUE(json) << "nothing published to " << topic;
  EXPECT_NE(json->find("999"), std::string::npos) << *json;
  broker::TopicBroker::getInstance().removeListener(topic, event);
}

TEST_F(GEMHostProject, EventReportRequestIsSentWithoutReplyBitAndSucceedsAtOnce) {
  const auto made = operationalTool();
  const auto status = std::make_shared<StatusRecorder>();
  ASSERT_TRUE(made->registerForReceiveNotification("EventReportRequest", status));
  made->getMessageBean("EventReportRequest")->sendMessage();
  // With no reply bit there is no answer to wait for. The status 0 thus arrives without the
  // scripted equipment sending anything back.
  ASSERT_TRUE(status->waitFor(0));
  EXPECT_EQ(status->statuses(), std::vector<std::int32_t>{0});
  const auto sent = equipment.take(6, 15);
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->header.wBit());
  ASSERT_TRUE(sent->body);
  // Nothing was written to the bean, so the body is its default CEID, 7501.
  EXPECT_TRUE(sent->body->equals(*u4(7501)));
}

std::string contentOf(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they are, so two readings compare exactly. A file that cannot
  // be opened gives an empty string.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST_F(GEMHostProject, SettingTopicsRefuseValuesOutOfRangeBeforeAnythingMoves) {
  const auto made = operationalTool();
  const std::string name = made->getControllerName();
  const auto file = settingsDirectory / (name + "Properties.xml");
  const std::string fileBefore = contentOf(file);
  // Shows that the file exists and already holds the port in effect. Without this, two empty
  // readings would also pass the later comparison with fileBefore.
  ASSERT_NE(fileBefore.find("<int>" + std::to_string(equipment.port()) + "</int>"), std::string::npos);
  auto& broker = broker::TopicBroker::getInstance();
  // The setting topics start with the settings in effect.
  EXPECT_EQ(broker.get(name + "/configuration/activeport")->getStringValue(), std::to_string(equipment.port()));
  EXPECT_EQ(broker.get(name + "/configuration/deviceid")->getStringValue(), "1");
  EXPECT_EQ(broker.get(name + "/configuration/equipmenthostname")->getStringValue(), "127.0.0.1");
  struct Case {
    std::string setting;
    std::function<void(const std::string&)> publish;
  };
  // The port cases cover both ends and two ways around them: 4294967297 is 2^32 + 1 and would
  // become the valid port 1 if cut to 32 bits, and "70000" arrives as text, so it has to be
  // checked after conversion.
  const std::vector<Case> cases = {
      // Port 0 is a serial line's index now; one past the highest TCP port is nothing.
      {"activeport", [&](const std::string& t) { broker.publish(t, std::int64_t{65536}); }},
      {"activeport", [&](const std::string& t) { broker.publish(t, std::int64_t{-1}); }},
      {"activeport", [&](const std::string& t) { broker.publish(t, std::int64_t{4'294'967'297}); }},
      {"activeport", [&](const std::string& t) { broker.publish(t, std::string("70000")); }},
      {"deviceid", [&](const std::string& t) { broker.publish(t, std::int64_t{-1}); }},
      {"equipmenthostname", [&](const std::string& t) { broker.publish(t, std::string()); }},
      {"activet3", [&](const std::string& t) { broker.publish(t, -1.0); }},
  };
  for (const auto& [setting, publish] : cases) {
    SCOPED_TRACE(setting);
    const std::string topic = name + "/configuration/" + setting;
    // Read before each attempt, since the topic must hold the same value after the refusal as it
    // did before.
    const auto before = broker.get(topic);
    EXPECT_THROW(publish(topic), broker::TopicWriteRefused);
    // Not stored either: the topic goes on telling the setting in effect.
    EXPECT_EQ(broker.get(topic), before);
  }
  EXPECT_EQ(made->getActivePort(), equipment.port());
  EXPECT_EQ(made->getDeviceId(), 1);
  EXPECT_EQ(made->getEquipmentHostName(), "127.0.0.1");
  EXPECT_EQ(made->getActiveT3(), 0.5);
  // A setting that took effect could have moved the link. One connection here and one operational
  // state below show that the link stayed up through all the refusals.
  EXPECT_EQ(equipment.connections(), 1);
  EXPECT_EQ(contentOf(file), fileBefore);
  EXPECT_EQ(countOf(states->waitFor(kOperational), kOperational), 1U);

  // The next start that reads the file back finds the good settings there.
  made->stop();
  made->destroy();
  // Turned on just around the reading and off again afterwards, because the property holds for the
  // whole process.
  embedding::EngineProperties::global().set("UsePropertiesXML", "true");
  const auto restarted = EquipmentController::create(name);
  started.push_back(restarted);
  // Called for its effect, not its result: it applies the file to the tool of that name. A newly
  // created tool has port 5010, so the port checked below can come from the file alone.
  runtime::PersistentConfig::getPersistentConfig(name);
  embedding::EngineProperties::global().set("UsePropertiesXML", "false");
  EXPECT_EQ(restarted->getActivePort(), equipment.port());
  EXPECT_EQ(restarted->getDeviceId(), 1);
  EXPECT_EQ(restarted->getEquipmentHostName(), "127.0.0.1");
}

// With UsePropertiesXML the file names the equipment of the very first attempt: nothing dials
// the address the tool had before the file was applied (on a PC serving several tools, another
// tool's), and the settings move the link once, not one by one.
TEST_F(GEMHostProject, TheSettingsFileMovesTheLinkOnceToTheEquipmentItNames) {
  answerWholeStartUp(equipment);
  ScriptedEquipment otherTool;
  answerWholeStartUp(otherTool);
  const std::string name = uniqueToolName();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool is created.
  std::ofstream(settingsDirectory / (name + "Properties.xml"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<java version=\"1.4.0\" class=\"java.beans.XMLDecoder\">\n"
         " <object class=\"java.util.Hashtable\">\n"
         "  <void method=\"put\"><string>equipmentHostName</string><string>127.0.0.1</string></void>\n"
         "  <void method=\"put\"><string>activePort</string><int>" << equipment.port() << "</int></void>\n"
         "  <void method=\"put\"><string>deviceId</string><int>7</int></void>\n"
         "  <void method=\"put\"><string>activeT3</string><double>0.5</double></void>\n"
         "  <void method=\"put\"><string>activeConnectionRetryInterval</string><double>60.0</double></void>\n"
         " </object>\n</java>\n";
  embedding::EngineProperties::global().set("UsePropertiesXML", "true");
  const auto made = EquipmentController::create(name);
  started.push_back(made);
  // The address in effect before the file is applied: the other tool.
  made->setEquipmentHostName("127.0.0.1");
  // A wrong order of steps would show here: a tool that dialled before applying the file would
  // reach this equipment, which is ready to answer and counts its connections.
  made->setActivePort(otherTool.port());
  made->setStartupSettings({.spoolingPause = std::chrono::milliseconds(1)});
  made->listeners().addConnectionStatusListener(states);
  made->run();
  embedding::EngineProperties::global().set("UsePropertiesXML", "false");
  const auto seen = states->waitFor(kOperational);
  // The whole list is compared, so a second "Disconnected" between the two states, as a link moved
  // setting by setting could cause, would fail. Device ID 7 comes from the file; the project's own
  // is 1.
  EXPECT_EQ(seen, (std::vector<State>{{kDisconnected, "Start Up"},
                                      {kOperational, "Tool IP Address:\"127.0.0.1\" Port:" +
                                                         std::to_string(equipment.port()) + " Device ID:7"}}));
  EXPECT_EQ(equipment.connections(), 1);
  const auto first = equipment.take(1, 13);
  ASSERT_TRUE(first);
  // The session id in an HSMS header carries the device id, so the first S1F13 was already sent
  // with the file's 7.
  EXPECT_EQ(first->header.sessionId, 7);
  EXPECT_EQ(otherTool.connections(), 0);
}

TEST_F(GEMHostProject, AStartUpPrintsOnlyTheStartLine) {
  // Capturing begins before the tool is created, so any extra line printed on the way to
  // operational breaks the exact comparison below.
  testing::internal::CaptureStdout();
  // Operational means every start-up reply, OnLineAck's among them, was taken and published.
  const auto made = operationalTool();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Started " + made->getControllerName() + " connecting to 127.0.0.1 on port " +
                         std::to_string(equipment.port()) + " with device id 1\n");
}

}  // namespace
}  // namespace corvane::deploy::GEMHost
