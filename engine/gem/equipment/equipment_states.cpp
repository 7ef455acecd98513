/*
 * Gives the texts of the two state enums and checks raw numbers before they become a control
 * state. Neither switch has a default branch: a number cast into an enum from outside its list
 * leaves the switch and reaches the last return, which spells the number out instead of failing.
 */
#include "engine/gem/equipment/equipment_states.h"

namespace corvane::gem::equipment {

std::string to_string(CommunicationState state) {
  switch (state) {
    case CommunicationState::DISABLED: return "DISABLED";
    case CommunicationState::NOT_COMMUNICATING: return "NOT_COMMUNICATING";
    case CommunicationState::EQUIPMENT_INITIATED_CONNECT: return "EQUIPMENT_INITIATED_CONNECT";
    case CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_CRA: return "EQUIPMENT_INITIATED_CONNECT_WAIT_CRA";
    case CommunicationState::EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY: return "EQUIPMENT_INITIATED_CONNECT_WAIT_DELAY";
    case CommunicationState::HOST_INITIATED_CONNECT: return "HOST_INITIATED_CONNECT";
    case CommunicationState::WAIT_CR_FROM_HOST: return "WAIT_CR_FROM_HOST";
    case CommunicationState::COMMUNICATING: return "COMMUNICATING";
  }
  return "UNKNOWN " + std::to_string(static_cast<std::int32_t>(state));
}

std::string to_string(ControlState state) {
  switch (state) {
    case ControlState::EQUIPMENT_OFFLINE: return "Local Offline";
    case ControlState::ATTEMPT_ONLINE: return "Attempt Online";
    case ControlState::HOST_OFFLINE: return "Host Offline";
    case ControlState::LOCAL_ONLINE: return "Local Online";
    case ControlState::REMOTE_ONLINE: return "Remote Online";
  }
  return "Undefined Online State " + std::to_string(static_cast<std::int32_t>(state));
}

bool isControlState(std::int64_t number) noexcept { return number >= 1 && number <= 5; }

// The range is checked in 64 bits, before the cast narrows to 32: 4294967301 is refused and gives
// EQUIPMENT_OFFLINE, where a bare cast would wrap to 5, REMOTE_ONLINE.
ControlState controlStateOf(std::int64_t number) noexcept {
  return isControlState(number) ? static_cast<ControlState>(number) : ControlState::EQUIPMENT_OFFLINE;
}

}  // namespace corvane::gem::equipment
