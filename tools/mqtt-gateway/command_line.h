// The gateway's command line: which tool it serves, which broker it talks to, under which topic
// prefix, whether it takes commands, and its settings file. Secrets have no option here: a command
// line is visible to every user of the machine, so the broker password comes only from the
// settings file or the environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::mqtt {

// Where the broker listens: "mqtt://host:port" (port 1883 when absent) or "mqtts://host:port"
// (TLS, port 8883 when absent).
struct BrokerAddress {
  std::string host;
  int port = 1883;
  bool tls = false;
};

// The address in `url`; std::invalid_argument naming the fault for anything else.
BrokerAddress parseBrokerUrl(const std::string& url);

struct GatewayOptions {
  std::string tool;
  BrokerAddress broker;
  std::string prefix;
  bool readOnly = false;
  std::optional<std::filesystem::path> settingsFile;
};

// The options, or the exit code when the gateway must not run: 0 after --help, 2 for a bad command
// line (described on standard error). `arguments` excludes the program name.
struct CommandLineOutcome {
  std::optional<GatewayOptions> options;
  int exitCode = 0;
};

CommandLineOutcome parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace corvane::mqtt
