/*
 * Maps each connection state to the spelling of its enumerator; the texts are literals, so a
 * returned view stays valid for the whole run.
 */
#include "engine/runtime/connection_states.h"

namespace corvane::runtime {

// The switch has no default, so a compiler can warn when a new state lacks its case.
std::string_view to_string(ConnectionStates state) noexcept {
  switch (state) {
    case ConnectionStates::ENABLE_ALL_EVENTS_FAILED: return "ENABLE_ALL_EVENTS_FAILED";
    case ConnectionStates::ENABLE_EVENTS_FAILED: return "ENABLE_EVENTS_FAILED";
    case ConnectionStates::LINK_REPORTS_FAILED: return "LINK_REPORTS_FAILED";
    case ConnectionStates::CREATE_REPORTS_FAILED: return "CREATE_REPORTS_FAILED";
    case ConnectionStates::ENABLE_ALARMS_FAILED: return "ENABLE_ALARMS_FAILED";
    case ConnectionStates::ONLINE_FAILED: return "ONLINE_FAILED";
    case ConnectionStates::COMMUNICATION_FAILED: return "COMMUNICATION_FAILED";
    case ConnectionStates::CONNECT_FAILED: return "CONNECT_FAILED";
    case ConnectionStates::DISCONNECTED: return "DISCONNECTED";
    case ConnectionStates::OPERATIONAL: return "OPERATIONAL";
    case ConnectionStates::CONNECTED: return "CONNECTED";
  }
  // Reached by a number that names no state, such as 5 cast to the enum.
  return "UNKNOWN";
}

}  // namespace corvane::runtime
