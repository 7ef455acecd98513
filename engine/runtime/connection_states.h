// The states a GEM host controller reports about its link to the equipment, each with a comment
// text, and the listener that receives them. Failure states are negative and name the start-up
// step that failed; OPERATIONAL (0) means the equipment is configured and reporting. Plain
// values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::runtime {

enum class ConnectionStates : std::int32_t {
  ENABLE_ALL_EVENTS_FAILED = -80,
  ENABLE_EVENTS_FAILED = -70,
  LINK_REPORTS_FAILED = -60,
  CREATE_REPORTS_FAILED = -50,
  ENABLE_ALARMS_FAILED = -40,
  ONLINE_FAILED = -30,
  COMMUNICATION_FAILED = -20,
  CONNECT_FAILED = -10,
  DISCONNECTED = -1,
  OPERATIONAL = 0,
  // Kept so the numbering stays complete; no path reports it.
  CONNECTED = 10,
};

// The state's name, e.g. "OPERATIONAL".
std::string_view to_string(ConnectionStates state) noexcept;

constexpr std::int32_t stateNumber(ConnectionStates state) noexcept { return static_cast<std::int32_t>(state); }

class ConnectionStatusListener {
 public:
  virtual ~ConnectionStatusListener() = default;
  // Runs on the controller's connection-status notification thread, one state after the other.
  virtual void connectionStatusChanged(std::int32_t state, const std::string& comment) = 0;
};

}  // namespace corvane::runtime
