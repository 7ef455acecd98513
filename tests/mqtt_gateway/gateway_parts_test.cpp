// The gateway's parts without a broker: where topics go, which are kept, how payloads read and
// are written, what the command line and the settings file accept, and the outgoing buffer's
// count, order and cap.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "tests/mqtt_gateway/mqtt_test_support.h"
#include "tools/mqtt-gateway/command_line.h"
#include "tools/mqtt-gateway/gateway_settings.h"
#include "tools/mqtt-gateway/outgoing_buffer.h"
#include "tools/mqtt-gateway/payload_json.h"
#include "tools/mqtt-gateway/topic_map.h"

namespace corvane::mqtt {
namespace {

using nlohmann::json;

// The two directions are checked apart: brokerTopicOf swaps the root gemhost/ for prefix and tool,
// and libraryTopicOfCommand undoes that for topics with a set level right after the tool. Both
// give nullopt for a topic they can't map.
TEST(TopicMap, MirrorsLibraryTopicsUnderTheToolAndTakesCommandsOnlyUnderSet) {
  const TopicMap map("fab/area1", "etch01");
  struct Case {
    const char* library;
    std::optional<std::string> broker;
  };
  // The rest of the topic is carried over unchanged, spaces included. Besides the wildcard
  // characters, a foreign root and a bare "gemhost/" with nothing after it have no broker topic.
  for (const Case& each : std::vector<Case>{
           {"gemhost/variables/vid/temp", "fab/area1/etch01/variables/vid/temp"},
           {"gemhost/enable all alarms/responsestatus", "fab/area1/etch01/enable all alarms/responsestatus"},
           {"gemhost/variables/vid/a+b", std::nullopt},  // no broker topic can hold "+"
           {"gemhost/variables/vid/#x", std::nullopt},
           {"other/variables/vid/temp", std::nullopt},
           {"gemhost/", std::nullopt},
       }) {
    EXPECT_EQ(map.brokerTopicOf(each.library), each.broker) << each.library;
  }
  EXPECT_EQ(map.libraryTopicOfCommand("fab/area1/etch01/set/hostcommand/sendmessage"),
            "gemhost/hostcommand/sendmessage");
  // Each of these misses by one thing: no set level, nothing after set, another tool's name, and
  // set standing after model instead of right after the tool.
  for (const char* notCommand : {"fab/area1/etch01/hostcommand/sendmessage", "fab/area1/etch01/set/",
                                 "fab/area1/etch02/set/hostcommand/sendmessage", "fab/area1/etch01/model/set"}) {
    EXPECT_EQ(map.libraryTopicOfCommand(notCommand), std::nullopt) << notCommand;
  }
  // An empty prefix must leave out its separator too, or the topic would begin with an empty
  // level.
  EXPECT_EQ(TopicMap("", "etch01").statusTopic(), "etch01/gateway/status");
}

// Retention and JSON content are separate answers: vid/alid is not retained and yet carries no
// JSON, so neither can be derived from the other.
TEST(TopicMap, KeepsStateAndNotNews) {
  struct Case {
    const char* topic;
    Retention retention;
    bool json;
  };
  // The pair alid and alidcount pins whole-name matching: a test on the beginning of the name
  // would wrongly leave alidcount unretained.
  for (const Case& each : std::vector<Case>{
           {"gemhost/variables/ceid/waferprocessed", Retention::NotRetained, true},
           {"gemhost/variables/rptid/waferreport", Retention::NotRetained, true},
           {"gemhost/variables/trid/trace1", Retention::NotRetained, true},
           {"gemhost/eventmessage/json", Retention::NotRetained, true},
           {"gemhost/variables/vid/alid", Retention::NotRetained, false},
           {"gemhost/variables/vid/alarmset", Retention::NotRetained, false},
           {"gemhost/hostcommand/responsestatus", Retention::NotRetained, false},
           {"gemhost/variables/vid/waferseq", Retention::Retained, false},
           {"gemhost/configuration/connectionstatus", Retention::Retained, false},
           {"gemhost/variables/vid/alidcount", Retention::Retained, false},
       }) {
    EXPECT_EQ(retentionOf(each.topic), each.retention) << each.topic;
    EXPECT_EQ(carriesJson(each.topic), each.json) << each.topic;
  }
}

// Both functions return the fault, so nullopt means usable. A tool is exactly one non-empty level,
// while a prefix may be empty or have several levels, none of them empty and none with a wildcard.
TEST(TopicMap, RefusesToolAndPrefixThatAreNoTopicLevels) {
  EXPECT_EQ(topicLevelFault("etch01"), std::nullopt);
  for (const char* bad : {"", "a/b", "a+", "#", "x#y"}) EXPECT_TRUE(topicLevelFault(bad)) << bad;
  EXPECT_EQ(topicPrefixFault(""), std::nullopt);
  EXPECT_EQ(topicPrefixFault("fab/area 1"), std::nullopt);
  for (const char* bad : {"/fab", "fab/", "fab//area", "fab/+", "fab/#"}) EXPECT_TRUE(topicPrefixFault(bad)) << bad;
}

TEST(CommandLine, ReadsTheBrokerUrl) {
  struct Case {
    const char* url;
    std::string host;
    int port;
    bool tls;
  };
  // Without a port the scheme decides: 1883 for mqtt, 8883 for mqtts. An IPv6 host loses its
  // brackets, which keep its colons apart from the port's, and a lone trailing slash is accepted.
  for (const Case& each : std::vector<Case>{{"mqtt://broker.fab:1884", "broker.fab", 1884, false},
                                            {"mqtt://broker.fab", "broker.fab", 1883, false},
                                            {"mqtts://broker.fab", "broker.fab", 8883, true},
                                            {"mqtt://[::1]:1890/", "::1", 1890, false}}) {
    const auto address = parseBrokerUrl(each.url);
    EXPECT_EQ(address.host, each.host) << each.url;
    EXPECT_EQ(address.port, each.port) << each.url;
    EXPECT_EQ(address.tls, each.tls) << each.url;
  }
  // Ports must be whole numbers from 1 to 65535, so 0, 70000 and 12x all throw. A login inside the
  // URL and a path after the host are refused as well.
  for (const char* bad : {"tcp://broker:1883", "mqtt://:1883", "mqtt://broker:0", "mqtt://broker:70000",
                          "mqtt://broker:12x", "mqtt://user:pw@broker", "mqtt://broker/topic"}) {
    EXPECT_THROW(parseBrokerUrl(bad), std::invalid_argument) << bad;
  }
}

TEST(CommandLine, TakesTheToolAndRefusesWhatItCannotUse) {
  const auto good = parseCommandLine({"--tool", "etch01", "--broker", "mqtt://b:1", "--prefix", "fab/a",
                                      "--read-only", "gw.properties"});
  ASSERT_TRUE(good.options);
  EXPECT_EQ(good.options->tool, "etch01");
  EXPECT_EQ(good.options->prefix, "fab/a");
  EXPECT_TRUE(good.options->readOnly);
  EXPECT_EQ(good.options->settingsFile, std::filesystem::path("gw.properties"));
  // Capturing has to start before the first refused parse and last until after --help, since the
  // checks at the end read what all these calls printed.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // Each line is usable but for one fault, so a refusal can be traced to it: no tool, a tool of
  // two levels, a prefix with a leading slash, a foreign scheme, an option that doesn't exist.
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--broker", "mqtt://b:1"},
           {"--tool", "a/b", "--broker", "mqtt://b:1"},
           {"--tool", "t", "--broker", "mqtt://b:1", "--prefix", "/fab"},
           {"--tool", "t", "--broker", "http://b"},
           {"--tool", "t", "--broker", "mqtt://b:1", "gw.properties", "--password", "hidden-secret"}}) {
    const auto outcome = parseCommandLine(bad);
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, 2);
  }
  EXPECT_EQ(parseCommandLine({"--help"}).exitCode, 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  const std::string help = testing::internal::GetCapturedStdout();
  // The value after the unknown --password must not be echoed in the error text, where a log could
  // keep it.
  EXPECT_EQ(errors.find("hidden-secret"), std::string::npos) << errors;
  EXPECT_NE(help.find("Example:"), std::string::npos) << help;
}

class Settings : public testing::Test {
 protected:
  // Each call overwrites the same gw.properties, so one test can load several texts in turn.
  GatewaySettings load(const std::string& text, std::map<std::string, std::string> environment = {}) {
    test::writeFile(dir_.path() / "gw.properties", text);
    // The lookup answers from the given map and not from the process environment, so variables set
    // on the build machine can't change a result.
    return loadSettings(dir_.path() / "gw.properties", [environment](const char* name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    });
  }
  // The message of the refusal of `text`, which must be refused.
  std::string refusal(const std::string& text) {
    // Only std::invalid_argument counts as a refusal; an exception of another type leaves this
    // method and fails the test.
    try {
      load(text);
    } catch (const std::invalid_argument& error) {
      return error.what();
    }
    // ADD_FAILURE records the failure and carries on, so an accepted text fails the test even
    // where the caller merely checks that something is absent from the message.
    ADD_FAILURE() << "accepted: " << text;
    return "";
  }
  test::TempDir dir_;
};

TEST_F(Settings, ReadsTheFileAndTheEnvironmentWins) {
  // The text mixes both comment signs, # and !, and has keys with and without spaces around the
  // equals sign. Only the password is in the environment as well, so the user name must still come
  // from the file.
  const auto settings = load(
      "# broker login\nmqtt.username = etch\nmqtt.password = from-file\nmqtt.buffer=50\n"
      "mqtt.reconnect.min = 20\nmqtt.reconnect.max = 40\n! TLS\nmqtt.cafile = /etc/ca.pem\n",
      {{"CORVANE_MQTT_PASSWORD", "from-env"}});
  EXPECT_EQ(settings.username, "etch");
  EXPECT_EQ(settings.password.reveal(), "from-env");
  EXPECT_EQ(settings.bufferCapacity, 50U);
  EXPECT_EQ(settings.reconnectMin, std::chrono::milliseconds(20));
  EXPECT_EQ(settings.reconnectMax, std::chrono::milliseconds(40));
  EXPECT_EQ(settings.caFile, "/etc/ca.pem");
}

TEST_F(Settings, RefusesFaultsByLineAndKeyWithoutQuotingValues) {
  EXPECT_NE(refusal("mqtt.username = a\nmqtt.pasword = hidden-secret\n").find("line 2: unknown key mqtt.pasword"),
            std::string::npos);
  EXPECT_NE(refusal("mqtt.buffer = many\n").find("mqtt.buffer must be a whole number"), std::string::npos);
  EXPECT_NE(refusal("mqtt.password hidden-secret\n").find("line 1: expected key = value"), std::string::npos);
  // Settings that are well formed one by one are also checked together: a password needs a user
  // name, a certificate needs its key file, and the longest reconnect wait may not be below the
  // shortest, as 10 is below 50.
  EXPECT_NE(refusal("mqtt.password = hidden-secret\n").find("needs a user name"), std::string::npos);
  EXPECT_NE(refusal("mqtt.certfile = c.pem\n").find("needs mqtt.keyfile"), std::string::npos);
  EXPECT_NE(refusal("mqtt.reconnect.min = 50\nmqtt.reconnect.max = 10\n").find("reconnect.max"), std::string::npos);
  // These are the texts above that hold a secret, loaded again to show that the message leaves it
  // out, even when the line can't be split into key and value.
  for (const char* text : {"mqtt.username = a\nmqtt.pasword = hidden-secret\n", "mqtt.password hidden-secret\n",
                           "mqtt.password = hidden-secret\n"}) {
    EXPECT_EQ(refusal(text).find("hidden-secret"), std::string::npos) << text;
  }
}

// A value object made through the C interface, released at the end.
struct Made {
  // Takes over the value: it is freed as soon as the object is made, so a caller must not use or
  // free it again. The default time is in milliseconds since 1970 and reads
  // 2025-12-31T23:59:59.123Z.
  explicit Made(Value* value, std::int64_t time = 1767225599123, std::int32_t quality = 0)
      : object(new_value_object(value, time, quality)) {
    free_value(value);
  }
  ~Made() { free_value_object(object); }
  ValueObject* object;
};

TEST(Payload, CarriesValueKindQualityAndTime) {
  struct Case {
    Value* value;
    bool jsonTopic;
    json expected;
    const char* kind;
  };
  // Declared before the array that refers to it, so it is destroyed after it.
  const Made element(long_value(5), 1000, 0);
  const std::uint8_t bytes[] = {0, 255};
  // JSON has no NaN, so it becomes null while the kind stays Double. Text is turned into JSON only
  // on a JSON topic and only when it parses to an object: "7" is valid JSON but stays a String.
  std::vector<Case> cases{
      {long_value(-7), false, -7, "Long"},
      {double_value(180.5), false, 180.5, "Double"},
      {double_value(std::nan("")), false, nullptr, "Double"},
      {boolean_value(true), false, true, "Boolean"},
      {binary_value(bytes, 2), false, json::array({0, 255}), "Binary"},
      {string_value("W0000001"), false, "W0000001", "String"},
      {string_value(R"({"CEID": 7501})"), false, R"({"CEID": 7501})", "String"},  // text where no JSON lives
      {string_value(R"({"CEID": 7501})"), true, json{{"CEID", 7501}}, "Json"},
      {string_value("{broken"), true, "{broken", "String"},  // not JSON after all: kept as the text
      {string_value("7"), true, "7", "String"},
  };
  // Made frees each value at the end of its turn, so a case can be used only once.
  for (auto& each : cases) {
    const Made made(each.value);
    const std::string text = payloadOf(made.object, each.jsonTopic);
    // The order of members is checked on the raw text, because nlohmann's json sorts keys when
    // parsing and would hide a change.
    EXPECT_TRUE(text.starts_with(R"({"value":)")) << text;  // value, kind, quality, time: as documented
    const json payload = json::parse(text);
    EXPECT_EQ(payload["value"], each.expected) << payload.dump();
    EXPECT_EQ(payload["kind"], each.kind) << payload.dump();
    EXPECT_EQ(payload["quality"], 0);
    EXPECT_EQ(payload["time"], "2025-12-31T23:59:59.123Z");
  }
  ValueObject* items[] = {element.object};
  const Made array(array_value(items, 1), 0, 1);
  const json payload = json::parse(payloadOf(array.object, false));
  EXPECT_EQ(payload["kind"], "Array");
  EXPECT_EQ(payload["quality"], 1);
  // An element inside an array is written as a full object with its own quality and time, here
  // 1000 ms, and doesn't inherit the array's quality of 1.
  EXPECT_EQ(payload["value"],
            json::array({json{{"value", 5}, {"kind", "Long"}, {"quality", 0}, {"time", "1970-01-01T00:00:01.000Z"}}}));
  // Times before 1970 must round down: -1 ms is 999 ms into the last second of 1969, where plain
  // division would give second 0 and a negative remainder.
  EXPECT_EQ(isoTime(-1), "1969-12-31T23:59:59.999Z");
}

TEST(Payload, ReadsCommandsAndNamesWhatIsWrong) {
  struct Good {
    const char* payload;
    CommandKind kind;
  };
  // Without a kind, the JSON type decides: 5010 is a Long and 30.5 a Double. A given kind takes
  // precedence, so 30 can be sent as a Double. Quality and time are accepted and not checked, as
  // the time "x" shows.
  for (const Good& each : std::vector<Good>{{R"({"value": "START"})", CommandKind::String},
                                            {R"({"value": 5010})", CommandKind::Long},
                                            {R"({"value": 30.5})", CommandKind::Double},
                                            {R"({"value": 30, "kind": "Double"})", CommandKind::Double},
                                            {R"({"value": false})", CommandKind::Boolean},
                                            {R"({"value": [1, 2], "kind": "Binary"})", CommandKind::Binary},
                                            {R"({"value": {"Command": {"value": "START"}}})", CommandKind::Json},
                                            {R"({"value": 1, "kind": "Long", "quality": 0, "time": "x"})",
                                             CommandKind::Long}}) {
    const auto parsed = parseCommand(each.payload);
    // The text after the assertion is evaluated only when it fails, which is when the variant
    // holds the fault; read on success, std::get would throw.
    ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << each.payload << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<Command>(parsed).kind, each.kind) << each.payload;
  }
  struct Bad {
    const char* payload;
    const char* fault;
  };
  for (const Bad& each : std::vector<Bad>{
           {"", "not JSON"},
           {"{\"value\": ", "not JSON"},
           {"5010", "must be a JSON object"},
           {R"({"kind": "Long"})", "no \"value\""},
           {R"({"value": null})", "null"},
           {R"({"value": 1, "kind": "Integer"})", "unknown kind \"Integer\""},
           {R"({"value": 1, "kind": 3})", "\"kind\" must be a text"},
           {R"({"value": 1.5, "kind": "Long"})", "whole number"},
           {R"({"value": 18446744073709551615})", "within 64 bits"},
           {R"({"value": "1", "kind": "Double"})", "needs a number"},
           {R"({"value": [1, 256], "kind": "Binary"})", "bytes from 0 to 255"},
           {R"({"value": "a\u0000b"})", "NUL"},
       }) {
    const auto parsed = parseCommand(each.payload);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << each.payload;
    EXPECT_NE(std::get<std::string>(parsed).find(each.fault), std::string::npos)
        << each.payload << ": " << std::get<std::string>(parsed);
  }
}

// Takes everything the buffer hands out, acknowledging it; the payloads in order.
std::vector<std::string> drain(OutgoingBuffer& buffer) {
  std::vector<std::string> out;
  // Ends when nothing is left to hand out. Messages handed out earlier and still unacknowledged
  // are not seen here unless resendUnacknowledged came first.
  while (auto next = buffer.nextToSend()) {
    out.push_back(next->second.payload);
    buffer.acknowledge(next->first);
  }
  return out;
}

// Both ends are included: numbers(61, 63) gives "61", "62", "63".
std::vector<std::string> numbers(int first, int last) {
  std::vector<std::string> out;
  for (int n = first; n <= last; ++n) out.push_back(std::to_string(n));
  return out;
}

TEST(OutgoingBuffer, HandsOutEveryMessageOnceInOrderAndAgainAfterALostConnection) {
  OutgoingBuffer buffer(1000);
  for (int n = 1; n <= 500; ++n) buffer.push({"t", std::to_string(n), false});
  // 100 go out and 60 of them are acknowledged before the connection is lost.
  std::vector<std::uint64_t> sent;
  // Handing out does not remove a message; it stays in the buffer until its id is acknowledged,
  // which is what makes sending it again possible.
  for (int n = 0; n < 100; ++n) sent.push_back(buffer.nextToSend()->first);
  for (int n = 0; n < 60; ++n) buffer.acknowledge(sent[n]);
  buffer.acknowledge(sent[80]);  // acknowledged out of turn: not sent again
  // Puts 61 to 100, without 81, back ahead of 101 to 500. Without this call the drain would begin
  // at 101.
  buffer.resendUnacknowledged();
  auto expected = numbers(61, 500);
  // sent[80] is the message "81", as ids are counted from 0 here and payloads from 1. In a list
  // that starts at 61 it stands at offset 20.
  expected.erase(expected.begin() + 20);
  EXPECT_EQ(drain(buffer), expected);
  EXPECT_EQ(buffer.size(), 0U);
  EXPECT_EQ(buffer.dropped(), 0U);
}

TEST(OutgoingBuffer, DropsTheOldestPastItsCapAndCountsThem) {
  OutgoingBuffer buffer(100);
  // Message "0" is handed out and left unacknowledged, so the oldest message is in flight when the
  // cap is reached.
  const auto inFlight = [&] {
    buffer.push({"t", "0", false});
    return buffer.nextToSend()->first;
  }();
  for (int n = 1; n <= 250; ++n) buffer.push({"t", std::to_string(n), false});
  EXPECT_EQ(buffer.size(), 100U);
  // 251 messages were pushed and 100 fit, so 151 went: "0" to "150". Being in flight did not
  // protect "0".
  EXPECT_EQ(buffer.dropped(), 151U);
  buffer.acknowledge(inFlight);  // dropped while in flight: its late acknowledgement changes nothing
  // An acknowledgement matched by position instead of id would have removed "151", the oldest one
  // left.
  EXPECT_EQ(drain(buffer), numbers(151, 250));
}

}  // namespace
}  // namespace corvane::mqtt
