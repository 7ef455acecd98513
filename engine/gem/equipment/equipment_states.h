// The states of the equipment's two GEM state machines, communication and control, with their
// numbers (the values the state variables carry) and texts. Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::gem::equipment {

enum class CommunicationState : std::int32_t {
  DISABLED = 0,
  NOT_COMMUNICATING = 1,
  EQUIPMENT_INITIATED_CONNECT = 2,
  EQUIPMENT_INITIATED_CONNECT_WAIT_CRA = 3,
  EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY = 4,
  HOST_INITIATED_CONNECT = 5,
  WAIT_CR_FROM_HOST = 6,  // named by the standard; no transition enters it
  COMMUNICATING = 7,
};

// "DISABLED", "NOT_COMMUNICATING", ...
std::string to_string(CommunicationState state);

enum class ControlState : std::int32_t {
  EQUIPMENT_OFFLINE = 1,
  ATTEMPT_ONLINE = 2,
  HOST_OFFLINE = 3,
  LOCAL_ONLINE = 4,
  REMOTE_ONLINE = 5,
};

// "Local Offline", "Attempt Online", "Host Offline", "Local Online", "Remote Online"; any other
// number "Undefined Online State " + number.
std::string to_string(ControlState state);
// The control state of a number, EQUIPMENT_OFFLINE for a number outside 1 to 5.
ControlState controlStateOf(std::int64_t number) noexcept;
bool isControlState(std::int64_t number) noexcept;

}  // namespace corvane::gem::equipment
