/*
 * Turns connection events into console texts, or into nothing for an event that is not covered.
 * Link tests are recognised by id in a switch; state changes are looked up in a table, where the
 * first matching row decides the text and the detail added to it. ConnectionEvents asks for the
 * state change first and for the link test only when there is none. Both functions work on the
 * event alone and keep no state between calls.
 */
#include "tools/secs-console/connection_events.h"

#include <any>
#include <array>
#include <exception>
#include <string_view>

namespace corvane::console {
namespace {

using secs::SecsEvent;

// How an event is shown: a fixed text, optionally followed by the event's name or its text.
enum class Detail { None, Name, UserText };

// One table row. The views point at string literals, which live as long as the program; a row
// built from a temporary string would dangle.
struct StateChange {
  std::int32_t id;
  std::string_view name;  // empty: any event of the id
  std::string_view text;
  Detail detail;
};

// Rows are searched from the top, so a row with a name must stand before one with the same id and
// no name. PORT_INFO has only named rows: under another name it gives no line.
constexpr std::array kStateChanges{
    StateChange{SecsEvent::PORT_INFO, "Successful Open", "connected", Detail::UserText},
    StateChange{SecsEvent::PORT_INFO, "Close Complete", "closed", Detail::None},
    StateChange{SecsEvent::CONNECTION_ACCEPTED, "", "connection accepted", Detail::None},
    StateChange{SecsEvent::CONNECTION_CLOSING, "", "closing", Detail::None},
    StateChange{SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE, "", "selected (Select.rsp accepted)", Detail::None},
    StateChange{SecsEvent::HSMS_GS_VALID_SELECT_RESPONSE, "", "selected (Select.rsp accepted)", Detail::None},
    StateChange{SecsEvent::HSMS_SS_INFO_VALID_SELECT_REQUEST, "", "selected (Select.req answered)",
                Detail::None},
    StateChange{SecsEvent::HSMS_GS_INFO_VALID_SELECT_REQUEST, "", "selected (Select.req answered)",
                Detail::None},
    StateChange{SecsEvent::HSMS_SS_INVALID_SELECT_REQUEST, "", "select refused", Detail::None},
    StateChange{SecsEvent::HSMS_GS_INVALID_SELECT_REQUEST, "", "select refused", Detail::None},
    StateChange{SecsEvent::HSMS_GS_INVALID_SELECT_RESPONSE, "", "select refused by the peer", Detail::None},
    StateChange{SecsEvent::HSMS_SS_DESLECT, "", "deselected", Detail::None},
    StateChange{SecsEvent::HSMS_GS_VALID_DESLECT_REQUEST, "", "deselected by the peer", Detail::None},
    StateChange{SecsEvent::HSMS_GS_VALID_DESLECT_RESPONSE, "", "deselected", Detail::None},
    StateChange{SecsEvent::HSMS_SS_VALID_SEPARATE_REQUEST, "", "separated by the peer", Detail::None},
    StateChange{SecsEvent::HSMS_GS_VALID_SEPARATE_REQUEST, "", "separated by the peer", Detail::None},
    StateChange{SecsEvent::HSMS_SS_REJECT_REQUEST, "", "rejected by the peer", Detail::None},
    StateChange{SecsEvent::HSMS_MSG_FORMAT_ERROR, "", "protocol error", Detail::Name},
    StateChange{SecsEvent::HSMS_SESSION_NOT_SELECTED, "", "data message before select", Detail::None},
    StateChange{SecsEvent::T6_TIMEOUT_ERROR, "", "T6 time-out: no control response", Detail::None},
    StateChange{SecsEvent::T7_TIMEOUT_ERROR, "", "T7 time-out: not selected in time", Detail::None},
    StateChange{SecsEvent::T8_TIMEOUT_ERROR, "", "T8 time-out: a message stalled", Detail::None},
    StateChange{SecsEvent::TOO_MANY_CONNECTIONS, "", "connection refused", Detail::UserText},
    StateChange{SecsEvent::PORT_ERROR, "", "error", Detail::Name},
    StateChange{SecsEvent::PORT_IN_USE_ERROR, "", "error", Detail::Name},
};

// Rethrowing is the way to reach the text behind an exception_ptr. The pointer must not be null,
// which stateChangeText checks first.
std::string causeText(const std::exception_ptr& cause) {
  try {
    std::rethrow_exception(cause);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown cause";
  }
}

}  // namespace

std::optional<std::string> linkTestText(const SecsEvent& event) {
  switch (event.id) {
    case SecsEvent::HSMS_SS_LINK_TEST_REQUEST:
    case SecsEvent::HSMS_GS_LINK_TEST_REQUEST: return "link test: Linktest.req received and answered";
    case SecsEvent::HSMS_SS_LINK_TEST_RESPONSE:
    case SecsEvent::HSMS_GS_LINK_TEST_RESPONSE: return "link test: Linktest.rsp received";
    case SecsEvent::HSMS_SS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN:
    case SecsEvent::HSMS_GS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN:
      return "link test: Linktest.rsp received for no open request";
    default: return std::nullopt;
  }
}

std::optional<std::string> stateChangeText(const SecsEvent& event) {
  for (const auto& change : kStateChanges) {
    if (change.id != event.id || (!change.name.empty() && change.name != event.name)) continue;
    std::string text = "connection: " + std::string(change.text);
    // A PORT_ERROR named "X" whose cause says "refused" reads "connection: error: X (refused)".
    // With an empty name neither branch adds anything, so the cause is left out too.
    if (change.detail == Detail::Name && !event.name.empty()) {
      text += ": " + event.name;
      // The pointer form of any_cast gives null when userObject holds another type or nothing,
      // where the value form would throw.
      if (const auto* cause = std::any_cast<std::exception_ptr>(&event.userObject); cause && *cause) {
        text += " (" + causeText(*cause) + ")";
      }
    } else if (const auto* userText = std::any_cast<std::string>(&event.userObject);
               change.detail == Detail::UserText && userText) {
      text += ": " + *userText;
    }
    return text;
  }
  return std::nullopt;
}

}  // namespace corvane::console
