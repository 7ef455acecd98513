// corvane-mqtt: one tool's GEM host on an MQTT broker. Runs until SIGINT or SIGTERM, then sends
// what is buffered, says "offline" and exits 0; 1 when the library does not start, 2 for a bad
// command line or settings file.
#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "tools/mqtt-gateway/command_line.h"
#include "tools/mqtt-gateway/gateway.h"
#include "tools/mqtt-gateway/gateway_log.h"
#include "tools/mqtt-gateway/gateway_settings.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int number) { stopSignal = number; }

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::mqtt;
  const auto outcome = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!outcome.options) return outcome.exitCode;
  GatewaySettings settings;
  try {
    settings = loadSettings(outcome.options->settingsFile, processEnvironment);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "corvane-mqtt: %s\n", error.what());
    return 2;
  }
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  mosquitto_lib_init();
  int exitCode = 0;
  {
    Gateway gateway(*outcome.options, settings);
    if (const std::string failure = gateway.start(); !failure.empty()) {
      logLine(failure);
      exitCode = 1;
    } else {
      // A signal handler may do next to nothing, so the main thread looks for the flag.
      while (stopSignal == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      logLine("stopping");
    }
  }
  mosquitto_lib_cleanup();
  return exitCode;
}
