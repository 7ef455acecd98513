/*
 * Turns the program's arguments into GatewayOptions or an exit code. CLI11 first sorts the
 * arguments into plain strings; parseCommandLine then checks the tool and prefix with the topic
 * functions and hands the broker's text to parseBrokerUrl. Those later checks signal a fault with
 * std::invalid_argument, which parseCommandLine catches and turns into a line on standard error
 * and exit code 2. No state is kept between calls.
 */
#include "tools/mqtt-gateway/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <charconv>
#include <stdexcept>

#include "tools/mqtt-gateway/topic_map.h"

namespace corvane::mqtt {
namespace {

// Shown by --help below the options, with line breaks and quotes exactly as typed here. The
// settings keys repeat those that SettingsReader::apply accepts, so a key added there must be
// added here by hand.
constexpr const char* kExample = R"(
Every topic of the tool's GEM host appears under {prefix}/{tool}/ on the broker, for example
  fab/etch/etch01/variables/ceid/waferprocessed     events (QoS 1, not retained)
  fab/etch/etch01/configuration/connectionstatus     state (QoS 1, retained)
Commands:
  fab/etch/etch01/set/hostcommand/sendmessage        {"value": {"Command": {"value": "START", "type": 20}}}
  fab/etch/etch01/set/configuration/activet3         {"value": 30.0}
  fab/etch/etch01/model/set, .../model/get           the GEM model as JSON, answered on .../model
Command results on .../gateway/commandstatus, "online" or "offline" on .../gateway/status.

Example:
  CORVANE_MQTT_PASSWORD=... corvane-mqtt --tool etch01 --broker mqtt://broker.fab:1883 \
      --prefix fab/etch gateway.properties

The settings file holds "key = value" lines: mqtt.username, mqtt.password, mqtt.cafile,
mqtt.certfile, mqtt.keyfile, mqtt.clientid, mqtt.keepalive (seconds), mqtt.buffer (messages kept
while the broker is away), mqtt.reconnect.min and mqtt.reconnect.max (milliseconds).
CORVANE_MQTT_USERNAME and CORVANE_MQTT_PASSWORD take precedence over the file.
The tool's own settings (GEMHostProperties.xml) and model are read by the library as always.
)";

// The number must fill the whole text: "1883x" stops before the end and an empty text gives an
// error code, so both are refused. "0" and "65536" parse but fail the range check.
int parsePort(const std::string& text, const std::string& url) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
    throw std::invalid_argument("broker URL " + url + ": the port must be a number from 1 to 65535");
  }
  return port;
}

}  // namespace

BrokerAddress parseBrokerUrl(const std::string& url) {
  BrokerAddress address;
  std::string rest;
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
  } else if (url.starts_with("mqtts://")) {
    rest = url.substr(8);
    address.tls = true;
    // Set before the host is split, so that a port written in the URL overrides it.
    address.port = 8883;
  } else {
    throw std::invalid_argument("broker URL " + url + ": it must begin with mqtt:// or mqtts://");
  }
  // One final slash is tolerated; a second one stays and is refused by the next check.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.find_first_of("/?#@ ") != std::string::npos) {
    throw std::invalid_argument("broker URL " + url + ": only a host and a port may follow the scheme");
  }
  std::string host = rest;
  if (rest.starts_with('[')) {  // an IPv6 address
    const auto close = rest.find(']');
    if (close == std::string::npos) throw std::invalid_argument("broker URL " + url + ": unclosed [");
    // In "[::1]:8884" the bracket closes at index 4, so the host is the 3 characters from index 1
    // and ":8884" is left for the port.
    host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') throw std::invalid_argument("broker URL " + url + ": expected : after ]");
      address.port = parsePort(after.substr(1), url);
    }
  } else if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    address.port = parsePort(rest.substr(colon + 1), url);
  }
  if (host.empty()) throw std::invalid_argument("broker URL " + url + ": no host");
  address.host = host;
  return address;
}

CommandLineOutcome parseCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app("corvane-mqtt: the GEM host of one tool, mirrored on an MQTT broker", "corvane-mqtt");
  app.footer(kExample);
  std::string tool;
  std::string broker;
  std::string prefix;
  bool readOnly = false;
  std::string settings;
  app.add_option("--tool", tool, "the tool's name, one topic level")->required();
  app.add_option("--broker", broker, "mqtt://host:port or mqtts://host:port")->required();
  app.add_option("--prefix", prefix, "topic levels before the tool, for example fab/area");
  app.add_flag("--read-only", readOnly, "refuse every command");
  app.add_option("settings", settings, "settings file (key = value lines)");
  // CLI11 takes a vector of arguments from the back, so the order has to be turned round before
  // the call.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ExtrasError&) {
    // CLI11 would quote the arguments, and one may be a password typed where it does not belong.
    std::string options;
    for (const auto& argument : app.remaining()) {
      // An option is named without its value, "--password=abc" as "--password"; an argument
      // without a leading dash is left out of the message.
      if (argument.starts_with("-")) options += " " + argument.substr(0, argument.find('='));
    }
    std::fprintf(stderr,
                 "corvane-mqtt: unexpected arguments%s%s; see --help (the broker password is read only from "
                 "the settings file or CORVANE_MQTT_PASSWORD)\n",
                 options.empty() ? "" : ":", options.c_str());
    return {std::nullopt, 2};
  } catch (const CLI::ParseError& error) {
    // exit() prints the help or the error and returns CLI11's own code; anything but 0 becomes 2,
    // the code for a bad command line.
    const int code = app.exit(error);
    return {std::nullopt, code == 0 ? 0 : 2};
  }
  try {
    GatewayOptions options;
    if (auto fault = topicLevelFault(tool)) throw std::invalid_argument("--tool: " + *fault);
    if (auto fault = topicPrefixFault(prefix)) throw std::invalid_argument("--prefix: " + *fault);
    options.tool = tool;
    options.prefix = prefix;
    options.broker = parseBrokerUrl(broker);
    options.readOnly = readOnly;
    // Without a file the optional stays empty, which loadSettings takes as "use the defaults".
    if (!settings.empty()) options.settingsFile = settings;
    return {options, 0};
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "corvane-mqtt: %s\n", error.what());
    return {std::nullopt, 2};
  }
}

}  // namespace corvane::mqtt
