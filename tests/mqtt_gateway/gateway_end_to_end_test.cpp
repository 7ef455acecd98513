// corvane-mqtt as a fab runs it: Debian's mosquitto on a free 127.0.0.1 port, the gateway program
// in a working directory of its own, and the test as both the equipment (a raw HSMS link) and an
// MQTT client. Events must reach the client with their values, once and in order, also across a
// broker restart; a command must reach the equipment once and its status come back; a read-only
// gateway and malformed commands write nothing; a killed gateway is shown offline by its last
// will; the broker password appears in no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/mqtt_gateway/mqtt_test_support.h"
#include "tests/support/streaming_equipment.h"
#include "tests/support/third_party_equipment.h"

namespace corvane::mqtt::test {
namespace {

using corvane::test::EventStreamer;
using corvane::test::numberedWaferReport;
using secs::hsms::test::RawPeer;
using secs::hsms::test::RawServer;
using nlohmann::json;

constexpr std::uint16_t kDevice = 1;  // the project's
const std::string kBase = "fab/area1/etch01";
const std::string kEventTopic = kBase + "/variables/ceid/waferprocessed";

// The wafer number in an event's payload: its WaferID "W" + seven digits; -1 without one.
long long waferOf(const std::string& payload) {
  static const std::regex id("W([0-9]{7})");
  std::smatch found;
  return std::regex_search(payload, found, id) ? std::stoll(found[1]) : -1;
}

// The wafers of the good event payloads, in arrival order (the start publishes a value of bad
// quality before any event).
std::vector<long long> wafersOf(const std::vector<std::string>& payloads) {
  std::vector<long long> wafers;
  for (const auto& payload : payloads) {
    const json event = json::parse(payload, nullptr, false);
    if (event.is_object() && event.value("quality", -1) == 0) wafers.push_back(waferOf(payload));
  }
  return wafers;
}

// The tool's settings as the library reads them: the equipment's port, a short retry, and the
// model file when one is given.
// The wafer of the last event received, -1 before one; cheap, since it runs under the client's lock
// on every message.
long long lastEvent(const std::vector<Received>& all) {
  for (auto each = all.rbegin(); each != all.rend(); ++each) {
    if (each->topic == kEventTopic) return waferOf(each->payload);
  }
  return -1;
}

// The operational host's keep-alive link test goes out once per retry interval: a second keeps
// the link still for the quiet times the tests wait for.
std::string settingsXml(std::uint16_t port, const std::string& modelFile = "") {
  return mqtt::test::toolSettingsXml(port, modelFile, 1.0);
}

// Quick reconnects, so a broker restart is over in milliseconds.
const std::string kQuickSettings = "mqtt.reconnect.min = 20\nmqtt.reconnect.max = 100\n";

// Names the parameters in the test names' output instead of dumping their bytes.
struct RefusedCommand;
void PrintTo(const RefusedCommand& command, std::ostream* out);

class Gateway : public testing::Test {
 protected:
  void SetUp() override {
    if (!broker_.unavailable().empty()) GTEST_SKIP() << broker_.unavailable();
  }

  // Starts corvane-mqtt for the tool etch01 in area fab/area1 with the test's equipment in its
  // settings; `settings` becomes its settings file when not empty.
  void startGateway(std::vector<std::string> options = {}, std::vector<std::string> environment = {},
                    const std::string& settings = kQuickSettings) {
    const fs::path model = work_.path() / "etch01Model.json";
    writeFile(model, corvane::test::kWaferModel);
    startGatewayFor(server_.port(), std::move(options), std::move(environment), settings, model.string());
  }

  // The same with the equipment at `port`: a free port when no equipment matters, so the host's
  // start does not wait for an equipment that never answers.
  void startGatewayFor(std::uint16_t port, std::vector<std::string> options = {},
                       std::vector<std::string> environment = {}, const std::string& settings = kQuickSettings,
                       const std::string& modelFile = "") {
    writeFile(work_.path() / "GEMHostProperties.xml", settingsXml(port, modelFile));
    std::vector<std::string> arguments{CORVANE_MQTT_GATEWAY, "--tool", "etch01", "--prefix", "fab/area1",
                                       "--broker", broker_.url()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (!settings.empty()) {
      writeFile(work_.path() / "gateway.properties", settings);
      arguments.push_back("gateway.properties");
    }
    environment.push_back("CORVANE_JVM_ARGS=-DUsePropertiesXML=true");
    environment.push_back("TMPDIR=" + work_.path().string());
    gateway_.emplace(arguments, environment, work_.path(), work_.path() / "gateway.out");
  }

  MqttClient& watch() {
    if (!watcher_) watcher_.emplace(broker_.port(), "watcher", std::vector<std::string>{kBase + "/#"});
    return *watcher_;
  }

  // The last payload on `topic`, once one has come that `accept` takes.
  std::optional<std::string> lastOn(const std::string& topic, const std::function<bool(const std::string&)>& accept,
                                    std::chrono::milliseconds timeout = kDeadline) {
    std::optional<std::string> found;
    watch().waitFor(
        [&](const std::vector<Received>& all) {
          for (auto each = all.rbegin(); each != all.rend(); ++each) {
            if (each->topic == topic && accept(each->payload)) {
              found = each->payload;
              return true;
            }
          }
          return false;
        },
        timeout);
    return found;
  }

  static bool valueIs(const std::string& payload, const json& value) {
    const json parsed = json::parse(payload, nullptr, false);
    return parsed.is_object() && parsed.contains("value") && parsed["value"] == value;
  }

  // The gateway started with the wafer model in the tool's settings, the equipment linked and
  // configured, the tool operational.
  void startOperationalTool(std::vector<std::string> options = {}) {
    ASSERT_TRUE(watch().connected());
    startGateway(std::move(options));
    acceptEquipment();
    ASSERT_TRUE(equipment_) << "the gateway's host never connected: " << gatewayOutput();
    ASSERT_TRUE(lastOn(kBase + "/gateway/status", [](const std::string& text) { return text == "online"; }))
        << gatewayOutput();
    EventStreamer streamer(*equipment_, kDevice);
    const auto operational = [&] {
      const auto status = watch().on(kBase + "/configuration/connectionstatus");
      return !status.empty() && valueIs(status.back(), 0);
    };
    ASSERT_TRUE(streamer.answerUntilQuiet(operational, 300ms)) << gatewayOutput();
  }

  void acceptEquipment() {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline && !equipment_) {
      auto link = server_.accept(1s);
      if (link && corvane::test::answerStartUp(*link, kDevice, 10s)) equipment_.emplace(std::move(*link));
    }
  }

  std::string gatewayOutput() const { return readFile(work_.path() / "gateway.out"); }

  MosquittoBroker broker_;
  TempDir work_;
  RawServer server_;
  std::optional<RawPeer> equipment_;
  std::optional<MqttClient> watcher_;
  std::optional<ChildProcess> gateway_;
};

TEST_F(Gateway, EventsReachTheSubscriberWithTheirValuesOnceAndInOrder) {
  startOperationalTool();
  if (HasFatalFailure()) return;
  constexpr std::uint32_t kEvents = 500;
  EventStreamer streamer(*equipment_, kDevice);
  const auto failure = streamer.stream(1, kEvents, 8, numberedWaferReport);
  ASSERT_FALSE(failure) << *failure;
  watch().waitFor([&](const auto& all) { return lastEvent(all) == kEvents; });
  std::vector<long long> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(wafersOf(watch().on(kEventTopic)), expected);

  // The event is a JSON object, not a text; the reported variables carry their kinds.
  const json event = json::parse(watch().on(kEventTopic).back());
  EXPECT_EQ(event["kind"], "Json");
  EXPECT_TRUE(event["value"].is_object()) << event.dump();
  const auto sequence = watch().on(kBase + "/variables/vid/waferseq");
  ASSERT_FALSE(sequence.empty());
  const json last = json::parse(sequence.back());
  EXPECT_EQ(last["value"], kEvents);
  EXPECT_EQ(last["quality"], 0);
  EXPECT_TRUE(std::regex_match(last["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));

  // Events are news, the connection status state: only the latter is kept for later subscribers.
  MqttClient late(broker_.port(), "late", {kEventTopic, kBase + "/configuration/connectionstatus"});
  ASSERT_TRUE(late.waitFor([](const auto& all) { return !all.empty(); }));
  late.waitFor([](const auto& all) { return all.size() > 1; }, 200ms);
  for (const auto& each : late.received()) {
    EXPECT_EQ(each.topic, kBase + "/configuration/connectionstatus");
    EXPECT_TRUE(each.retained);
  }
}

TEST_F(Gateway, BrokerRestartedMidFlowLosesNoEvent) {
  startOperationalTool();
  if (HasFatalFailure()) return;
  constexpr std::uint32_t kEvents = 600;
  EventStreamer streamer(*equipment_, kDevice);
  // The broker goes away after the first third and comes back once the equipment sent them all.
  ASSERT_FALSE(streamer.stream(1, kEvents / 3, 8, numberedWaferReport));
  ASSERT_TRUE(watch().waitFor([&](const auto& all) { return lastEvent(all) >= 1; }));
  broker_.stop();
  ASSERT_FALSE(streamer.stream(kEvents / 3 + 1, kEvents - kEvents / 3, 8, numberedWaferReport));
  ASSERT_TRUE(broker_.restart());
  watch().waitFor([&](const auto& all) { return lastEvent(all) == kEvents; });
  // QoS 1 may repeat a message whose acknowledgement the restart cut off, never lose or reorder one.
  const auto wafers = wafersOf(watch().on(kEventTopic));
  std::vector<long long> firstSeen;
  for (const long long wafer : wafers) {
    if (std::find(firstSeen.begin(), firstSeen.end(), wafer) == firstSeen.end()) firstSeen.push_back(wafer);
  }
  std::vector<long long> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 1);
  std::vector<long long> lost;
  std::set_difference(expected.begin(), expected.end(), firstSeen.begin(), firstSeen.end(), std::back_inserter(lost));
  EXPECT_EQ(firstSeen, expected) << wafers.size() << " event messages received, " << lost.size() << " lost, from "
                                 << (lost.empty() ? 0 : lost.front()) << "\n"
                                 << gatewayOutput();
  EXPECT_EQ(watch().on(kBase + "/gateway/dropped").back(), "0");
}

TEST_F(Gateway, CommandReachesTheEquipmentOnceAndItsStatusComesBack) {
  startOperationalTool();
  if (HasFatalFailure()) return;
  watch().publish(kBase + "/set/hostcommand/sendmessage",
                  R"({"value": {"Command": {"value": "START", "type": 20}}})");
  int commands = 0;
  secs::hsms::test::Bytes frame;
  // The host's S2F41 is answered; anything more (a second S2F41) would be counted in the quiet time.
  while (equipment_->readFrame(frame, commands == 0 ? kDeadline : 500ms) == RawPeer::Read::Frame) {
    if (frame[5] == 0 && (frame[2] & 0x7F) == 2 && frame[3] == 41) {
      ++commands;
      equipment_->send(secs::hsms::test::data(kDevice, 2, 42, false, secs::hsms::test::systemBytesOf(frame),
                                              {0x01, 0x02, 0x21, 0x01, 0x00, 0x01, 0x00}));
    } else {
      corvane::test::answerHost(*equipment_, kDevice, frame);
    }
  }
  EXPECT_EQ(commands, 1);
  const auto status = lastOn(kBase + "/gateway/commandstatus", [](const std::string& text) {
    return text.find("hostcommand/sendmessage") != std::string::npos;
  });
  ASSERT_TRUE(status);
  EXPECT_EQ(json::parse(*status)["status"], "done") << *status;
  EXPECT_TRUE(lastOn(kBase + "/hostcommand/responsestatus", [](const std::string& text) {
    return valueIs(text, 0) && json::parse(text)["quality"] == 0;
  })) << "no reply status on the library's response topic";
}

// What the gateway answers to a command it must not carry out; the equipment must hear nothing.
struct RefusedCommand {
  const char* name;
  std::vector<std::string> options;
  std::string topic;  // after the base
  std::string payload;
  std::string error;  // a part of the status's error
};

void PrintTo(const RefusedCommand& command, std::ostream* out) { *out << command.name; }

class RefusedCommands : public Gateway, public testing::WithParamInterface<RefusedCommand> {};

TEST_P(RefusedCommands, AreAnsweredWithTheReasonAndWriteNothing) {
  const RefusedCommand& command = GetParam();
  startOperationalTool(command.options);
  if (HasFatalFailure()) return;
  const auto before = json::parse(*lastOn(kBase + "/configuration/activet3", [](const auto&) { return true; }));
  watch().publish(kBase + command.topic, command.payload);
  const auto status = lastOn(kBase + "/gateway/commandstatus", [&](const std::string& text) {
    return text.find(command.topic) != std::string::npos;
  });
  ASSERT_TRUE(status) << gatewayOutput();
  const json answer = json::parse(*status);
  EXPECT_EQ(answer["status"], "refused") << *status;
  EXPECT_NE(answer.value("error", "").find(command.error), std::string::npos) << *status;
  secs::hsms::test::Bytes frame;
  while (equipment_->readFrame(frame, 300ms) == RawPeer::Read::Frame) {
    EXPECT_FALSE(frame[5] == 0 && (frame[2] & 0x7F) == 2) << "the equipment got a stream 2 message";
    corvane::test::answerHost(*equipment_, kDevice, frame);
  }
  const auto after = json::parse(*lastOn(kBase + "/configuration/activet3", [](const auto&) { return true; }));
  EXPECT_EQ(after["value"], before["value"]);
}

INSTANTIATE_TEST_SUITE_P(
    Gateway, RefusedCommands,
    testing::Values(
        RefusedCommand{"ReadOnly", {"--read-only"}, "/set/hostcommand/sendmessage",
                       R"({"value": {"Command": {"value": "START", "type": 20}}})", "read-only"},
        RefusedCommand{"ReadOnlyModel", {"--read-only"}, "/model/set", "{}", "read-only"},
        RefusedCommand{"NotJson", {}, "/set/configuration/activet3", "thirty", "not JSON"},
        RefusedCommand{"NoValue", {}, "/set/configuration/activet3", R"({"kind": "Double"})", "no \"value\""},
        RefusedCommand{"WrongKind", {}, "/set/configuration/activet3", R"({"value": "x", "kind": "Double"})",
                       "kind Double needs a number"},
        RefusedCommand{"UnknownTopic", {}, "/set/configuration/nosuchsetting", R"({"value": 1})",
                       "no topic gemhost/configuration/nosuchsetting"}),
    [](const testing::TestParamInfo<RefusedCommand>& info) { return std::string(info.param.name); });

// A command the broker kept would otherwise be carried out again on every connect of the gateway.
TEST_F(Gateway, RetainedCommandIsNotCarriedOutWhenTheGatewayConnects) {
  watch().publish(kBase + "/set/configuration/activet3", R"({"value": 12.0})", true);
  startOperationalTool();
  if (HasFatalFailure()) return;
  const auto status = lastOn(kBase + "/gateway/commandstatus", [](const auto&) { return true; });
  ASSERT_TRUE(status) << gatewayOutput();
  EXPECT_EQ(json::parse(*status)["status"], "refused") << *status;
  EXPECT_NE(status->find("retained"), std::string::npos) << *status;
  const auto t3 = lastOn(kBase + "/configuration/activet3", [](const auto&) { return true; });
  ASSERT_TRUE(t3);
  EXPECT_FALSE(valueIs(*t3, 12.0)) << *t3;
}

TEST_F(Gateway, WritesASettingAndAnswersTheModel) {
  startOperationalTool();
  if (HasFatalFailure()) return;
  watch().publish(kBase + "/set/configuration/activet3", R"({"value": 30.0})");
  EXPECT_TRUE(lastOn(kBase + "/configuration/activet3", [](const std::string& text) { return valueIs(text, 30.0); }));
  watch().publish(kBase + "/model/get", "");
  const auto model = lastOn(kBase + "/model", [](const std::string& text) {
    return text.find("WaferProcessed") != std::string::npos;
  });
  ASSERT_TRUE(model);
  EXPECT_TRUE(json::parse(*model, nullptr, false).is_object());
  // A new model over MQTT is the tool's, and answered on .../model.
  std::string wider = corvane::test::kWaferModel;
  const std::string last = R"({"vidType": 2, "valueType": 54, "name": "ProcessedCount", "id": 1004})";
  wider.replace(wider.find(last), last.size(),
                last + R"(, {"vidType": 2, "valueType": 54, "name": "LotCount", "id": 1005})");
  watch().publish(kBase + "/model/set", wider);
  // The tool configures the equipment for it meanwhile.
  EventStreamer streamer(*equipment_, kDevice);
  EXPECT_TRUE(streamer.answerUntilQuiet(
      [&] {
        const auto models = watch().on(kBase + "/model");
        return !models.empty() && models.back().find("LotCount") != std::string::npos;
      },
      300ms));
  EXPECT_TRUE(lastOn(kBase + "/gateway/commandstatus", [](const std::string& text) {
    return text.find("model/set") != std::string::npos && text.find("done") != std::string::npos;
  }));
  // A malformed model is refused by the tool, which keeps the one it has.
  watch().publish(kBase + "/model/set", "{not a model");
  const auto status = lastOn(kBase + "/gateway/commandstatus", [](const std::string& text) {
    return text.find("failed") != std::string::npos;
  });
  ASSERT_TRUE(status);
  EXPECT_EQ(json::parse(*status)["topic"], kBase + "/model/set");
}

TEST_F(Gateway, KilledGatewayIsShownOfflineByItsLastWill) {
  ASSERT_TRUE(watch().connected());
  startGatewayFor(freePort());
  ASSERT_TRUE(lastOn(kBase + "/gateway/status", [](const std::string& text) { return text == "online"; }))
      << gatewayOutput();
  gateway_->signal(SIGKILL);
  ASSERT_TRUE(gateway_->waitExit(kDeadline));
  EXPECT_TRUE(lastOn(kBase + "/gateway/status", [](const std::string& text) { return text == "offline"; }));
  // Retained: a client that comes later sees it too.
  MqttClient late(broker_.port(), "late", {kBase + "/gateway/status"});
  EXPECT_TRUE(late.waitFor([](const auto& all) { return !all.empty() && all.back().payload == "offline"; }));
}

TEST_F(Gateway, StoppedGatewaySaysOfflineAndExitsCleanly) {
  ASSERT_TRUE(watch().connected());
  startGatewayFor(freePort());
  ASSERT_TRUE(lastOn(kBase + "/gateway/status", [](const std::string& text) { return text == "online"; }));
  gateway_->signal(SIGTERM);
  EXPECT_EQ(gateway_->waitExit(kDeadline), 0) << gatewayOutput();
  EXPECT_TRUE(lastOn(kBase + "/gateway/status", [](const std::string& text) { return text == "offline"; }));
}

// A broker that wants a login, for the secret's tests.
class GatewayLogin : public Gateway {
 protected:
  static constexpr const char* kPassword = "s3cret-Wafer-42";
};

TEST_F(GatewayLogin, PasswordFromTheEnvironmentLogsInAndAppearsInNoOutput) {
  MosquittoBroker guarded(MosquittoBroker::Login{"etch", kPassword});
  if (!guarded.unavailable().empty()) GTEST_SKIP() << guarded.unavailable();
  writeFile(work_.path() / "GEMHostProperties.xml", settingsXml(freePort()));
  const auto run = [&](const std::string& password, const std::string& output) {
    return ChildProcess({CORVANE_MQTT_GATEWAY, "--tool", "etch01", "--broker",
                         "mqtt://127.0.0.1:" + std::to_string(guarded.port())},
                        {"CORVANE_MQTT_USERNAME=etch", "CORVANE_MQTT_PASSWORD=" + password,
                         "CORVANE_JVM_ARGS=-DUsePropertiesXML=true", "TMPDIR=" + work_.path().string()},
                        work_.path(), work_.path() / output);
  };
  {
    ChildProcess good = run(kPassword, "good.out");
    EXPECT_TRUE(eventually([&] { return readFile(work_.path() / "good.out").find("connected to the broker") !=
                                        std::string::npos; }))
        << readFile(work_.path() / "good.out");
    good.signal(SIGTERM);
    EXPECT_EQ(good.waitExit(kDeadline), 0);
  }
  {
    ChildProcess wrong = run(std::string(kPassword) + "-wrong", "wrong.out");
    EXPECT_TRUE(eventually([&] { return readFile(work_.path() / "wrong.out").find("did not accept") !=
                                        std::string::npos; }))
        << readFile(work_.path() / "wrong.out");
    wrong.signal(SIGTERM);
    EXPECT_EQ(wrong.waitExit(kDeadline), 0);
  }
  for (const auto& entry : fs::recursive_directory_iterator(work_.path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(readFile(entry.path()).find(kPassword), std::string::npos) << entry.path() << " holds the password";
  }
}

TEST_F(GatewayLogin, PasswordHasNoCommandLineOption) {
  TempDir dir;
  ChildProcess attempt({CORVANE_MQTT_GATEWAY, "--tool", "etch01", "--broker", "mqtt://127.0.0.1:1",
                        "gateway.properties", "--password", kPassword},
                       {}, dir.path(), dir.path() / "out");
  EXPECT_EQ(attempt.waitExit(kDeadline), 2);
  EXPECT_EQ(readFile(dir.path() / "out").find(kPassword), std::string::npos) << readFile(dir.path() / "out");
}

}  // namespace
}  // namespace corvane::mqtt::test
