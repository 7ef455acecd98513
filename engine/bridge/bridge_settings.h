// The bridge's process-wide settings, read once from the engine properties when the bridge is
// set up: the period of the republishing pass ("SECSPeriodicUpdateRate", milliseconds), the
// largest JSON payload a decoder reads ("corvane.bridge.maxpayloadbytes"), and the size of the
// pool that writes topic values into the engine. A value that is not a positive integer is logged
// and the default kept. A plain value: copy it freely.
#pragma once

#include <chrono>
#include <cstddef>

namespace corvane::bridge {

struct BridgeSettings {
  static constexpr std::chrono::milliseconds kDefaultPeriodicUpdateRate{1000};
  // Generous: a message's parameters or a report list fit many times over, a runaway text not.
  static constexpr std::size_t kDefaultMaxPayloadBytes = 4 * 1024 * 1024;

  std::chrono::milliseconds periodicUpdateRate = kDefaultPeriodicUpdateRate;
  std::size_t maxPayloadBytes = kDefaultMaxPayloadBytes;
  // Threads that write topic values into the engine; one topic's writes use one at a time.
  std::size_t writeWorkers = 8;
  // Writes waiting for a worker; more are dropped with a log line.
  std::size_t maxPendingWrites = 65536;

  static BridgeSettings fromEngineProperties();
};

}  // namespace corvane::bridge
