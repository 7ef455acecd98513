// A numbered notification of the SECS layers: what happened on a port, connection or session
// (opened, closed, selected, timed out, failed). Plain value, copied to every listener; the
// source is only an identity (never dereferenced by the bus) with its text for logs. Any
// thread may create and post one.
#pragma once

#include <any>
#include <cstdint>
#include <string>

namespace corvane::secs {

// Defines the event value that the layers post, with its numbers and the ranges they fall into. A
// poster fills in the id, name and source, and one of the post methods hands the event to a
// SecsEventHandler. The number carries the severity through its range, while the level is a
// separate field that starts at one default for every event. The handler is only declared here,
// which is enough for a reference parameter and keeps its header out of this one.
class SecsEventHandler;

// Copying an event also copies the value inside userObject: a byte vector is duplicated, while a
// shared pointer still refers to the same object. Reading it with std::any_cast needs the exact
// stored type. A string literal is stored as const char*, so a poster must build a std::string for
// listeners that expect one.
struct SecsEvent {
  // The level of an event whose poster sets none; postSecsEvent does not change it.
  static constexpr std::int32_t DEFAULTLEVEL = 100;

  // Zero lies below all the ranges, so an event whose id was never set falls into none of them.
  static constexpr std::int32_t EVENT_UNKNOWN = 0;
  // Both ends of a range belong to it. The id 10002 is a warning because it lies between 10000 and
  // 19999; a new number must be chosen from the range of its severity.
  static constexpr std::int32_t MIN_INFORMATION_EVENT = 1000;
  static constexpr std::int32_t MAX_INFORMATION_EVENT = 9999;
  static constexpr std::int32_t MIN_WARNING_EVENT = 10000;
  static constexpr std::int32_t MAX_WARNING_EVENT = 19999;
  static constexpr std::int32_t MIN_ERROR_EVENT = 20000;
  static constexpr std::int32_t MAX_ERROR_EVENT = 29999;
  // No upper bound is named for this range; it ends at 99999, just before the next one starts.
  static constexpr std::int32_t MIN_GEM_EVENT = 30000;
  static constexpr std::int32_t MIN_OTHER_EVENT = 100000;
  // The largest 32-bit signed value, so it lies above the start of the last range and must not be
  // used as the id of an actual event.
  static constexpr std::int32_t ALL_EVENTS = 0x7FFFFFFF;

  // Equal to the lower end of the information range; WARNING and ERROR sit at the start of their
  // ranges in the same way.
  static constexpr std::int32_t INFORMATION = 1000;
  static constexpr std::int32_t CONNECTION_ACCEPTED = 1002;
  static constexpr std::int32_t CONNECTION_DROPPED = 1004;
  static constexpr std::int32_t CONNECTION_CLOSING = 1005;
  static constexpr std::int32_t SESSION_CREATED = 1006;
  static constexpr std::int32_t PORT_INFO = 1007;
  static constexpr std::int32_t CONTENTION = 1008;
  static constexpr std::int32_t CHANGING_TO_SS = 1009;
  // The GS numbers run from 1010 to 1025, the SS ones from 1030 to 1045. Many pairs differ by 20,
  // such as link test request 1019 and 1039, but not all: 1018 is an invalid response, while 1038
  // is HSMS_SS_DESLECT. Do not compute one from the other.
  static constexpr std::int32_t HSMS_GS_INFO_VALID_SELECT_REQUEST = 1010;
  // Names with INVALID are still information events by number, so a listener that selects by range
  // does not get them among the warnings or errors.
  static constexpr std::int32_t HSMS_GS_INVALID_SELECT_REQUEST = 1011;
  static constexpr std::int32_t HSMS_GS_VALID_SELECT_RESPONSE = 1012;
  static constexpr std::int32_t HSMS_GS_INVALID_SELECT_RESPONSE = 1013;
  static constexpr std::int32_t HSMS_GS_SELECT_TRANSACTION_NOT_OPEN = 1014;
  static constexpr std::int32_t HSMS_GS_VALID_DESLECT_REQUEST = 1015;
  static constexpr std::int32_t HSMS_GS_INVALID_DESLECT_REQUEST = 1016;
  static constexpr std::int32_t HSMS_GS_VALID_DESLECT_RESPONSE = 1017;
  static constexpr std::int32_t HSMS_GS_INVALID_DESLECT_RESPONSE = 1018;
  static constexpr std::int32_t HSMS_GS_LINK_TEST_REQUEST = 1019;
  static constexpr std::int32_t HSMS_GS_LINK_TEST_RESPONSE = 1020;
  static constexpr std::int32_t HSMS_GS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN = 1021;
  static constexpr std::int32_t HSMS_GS_VALID_REJECT_REQUEST = 1022;
  static constexpr std::int32_t HSMS_GS_INVALID_REJECT_REQUEST = 1023;
  static constexpr std::int32_t HSMS_GS_VALID_SEPARATE_REQUEST = 1024;
  static constexpr std::int32_t HSMS_GS_INVALID_STYPE = 1025;
  static constexpr std::int32_t HSMS_SS_INFO_VALID_SELECT_REQUEST = 1030;
  static constexpr std::int32_t HSMS_SS_INVALID_SELECT_REQUEST = 1031;
  static constexpr std::int32_t HSMS_SS_VALID_SELECT_RESPONSE = 1032;
  static constexpr std::int32_t HSMS_SS_INVALID_SELECT_RESPONSE = 1033;
  static constexpr std::int32_t HSMS_SS_SELECT_TRANSACTION_NOT_OPEN = 1034;
  static constexpr std::int32_t HSMS_SS_VALID_DESLECT_REQUEST = 1035;
  static constexpr std::int32_t HSMS_SS_INVALID_DESLECT_REQUEST = 1036;
  static constexpr std::int32_t HSMS_SS_VALID_DESLECT_RESPONSE = 1037;
  static constexpr std::int32_t HSMS_SS_DESLECT = 1038;
  static constexpr std::int32_t HSMS_SS_LINK_TEST_REQUEST = 1039;
  static constexpr std::int32_t HSMS_SS_LINK_TEST_RESPONSE = 1040;
  static constexpr std::int32_t HSMS_SS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN = 1041;
  static constexpr std::int32_t HSMS_SS_REJECT_REQUEST = 1043;
  static constexpr std::int32_t HSMS_SS_VALID_SEPARATE_REQUEST = 1044;
  static constexpr std::int32_t HSMS_SS_INVALID_STYPE = 1045;
  // Despite the word ERROR in its name, 1050 lies in the information range, as do the two numbers
  // after it.
  static constexpr std::int32_t HSMS_ERROR_INVALID_PROTOCOL = 1050;
  static constexpr std::int32_t HSMS_SESSION_NOT_SELECTED = 1051;
  static constexpr std::int32_t HSMS_MSG_FORMAT_ERROR = 1052;
  static constexpr std::int32_t WARNING = 10000;
  // A different number from T3_TIMEOUT_ERROR, so a listener for one does not receive the other by
  // id.
  static constexpr std::int32_t MESSAGE_TIMEOUT_WARNING = 10002;
  static constexpr std::int32_t INVALID_DEVICE_ID_WARNING = 10003;
  static constexpr std::int32_t GS_CONNECTION_IN_SS_MODE = 10004;
  static constexpr std::int32_t SS_CONNECTION_IN_GS_MODE = 10005;
  static constexpr std::int32_t TOO_MANY_CONNECTIONS = 10006;
  static constexpr std::int32_t CANNOT_CHANGE_TO_SS = 10007;
  static constexpr std::int32_t PORT_WARNING = 10008;
  static constexpr std::int32_t NAK_WARNING = 10008;
  static constexpr std::int32_t BLOCK_WARNING = 10009;
  static constexpr std::int32_t MULTI_BLOCK_REJECT = 10010;
  // The communication and control state numbers lie in the warning range, so a listener for all
  // warnings also sees ordinary state changes such as going online.
  static constexpr std::int32_t COMMUNICATION_STATE_NON_COMMUNICATING = 10022;
  static constexpr std::int32_t COMMUNICATION_STATE_DISABLED = 10023;
  static constexpr std::int32_t NOT_COMMUNICATION_MESSAGE_BLOCKED = 10024;
  static constexpr std::int32_t DISABLED_MESSAGE_BLOCKED = 10025;
  static constexpr std::int32_t CONTROL_STATE_LOCAL_ONLINE = 10026;
  static constexpr std::int32_t CONTROL_STATE_REMOTE_ONLINE = 10027;
  static constexpr std::int32_t CONTROL_STATE_ATTEMPT_ONLINE = 10028;
  static constexpr std::int32_t CONTROL_STATE_EQUIPMENT_OFFLINE = 10029;
  static constexpr std::int32_t CONTROL_STATE_HOST_OFFLINE = 10030;
  static constexpr std::int32_t ERROR = 20000;
  // The timer number is added to 20000: T3 gives 20003 and T8 gives 20008.
  static constexpr std::int32_t T1_TIMEOUT_ERROR = 20001;
  static constexpr std::int32_t T2_TIMEOUT_ERROR = 20002;
  static constexpr std::int32_t T3_TIMEOUT_ERROR = 20003;
  static constexpr std::int32_t T4_TIMEOUT_ERROR = 20004;
  static constexpr std::int32_t T5_TIMEOUT_ERROR = 20005;
  static constexpr std::int32_t T6_TIMEOUT_ERROR = 20006;
  static constexpr std::int32_t T7_TIMEOUT_ERROR = 20007;
  static constexpr std::int32_t T8_TIMEOUT_ERROR = 20008;
  // The remaining errors start at 20010, clear of the timer numbers.
  static constexpr std::int32_t OPEN_PORT_ERROR = 20010;
  static constexpr std::int32_t PORT_IN_USE_ERROR = 20011;
  static constexpr std::int32_t STREAM_ERROR = 20012;
  static constexpr std::int32_t PORT_ERROR = 20013;
  static constexpr std::int32_t DUPLICATE_MESSAGE = 20014;
  static constexpr std::int32_t BLOCK_SEND_ERROR = 20015;
  static constexpr std::int32_t BLOCK_RECEIVE_ERROR = 20016;
  static constexpr std::int32_t CHECKSUM_ERROR = 20017;
  static constexpr std::int32_t NAK_ERROR = 20018;
  static constexpr std::int32_t MESSAGE_SEND_ERROR = 20020;

  // Identity of the poster, compared by listeners (a front finds its own session's events).
  const void* source = nullptr;
  // Given by the poster, because the text cannot be derived from an untyped pointer. It is the
  // only part of the source that toString shows.
  std::string sourceText;
  std::int32_t id = EVENT_UNKNOWN;
  // A further number for the poster's own use; toString leaves it out.
  std::int32_t subId = 0;
  std::int32_t level = DEFAULTLEVEL;
  // Nothing ties the name to the id, so the poster must pass a matching pair. Listeners should
  // compare the id.
  std::string name;
  // When empty, toString leaves out the second line.
  std::string description;
  // The raw message (std::vector<std::uint8_t>), a text (std::string), a message or an error
  // (std::exception_ptr), as the poster documents.
  std::any userObject;

  // "Event {id}  ({name}) : Source ({source})", with the description on a line of its own.
  std::string toString() const;

  // To the process-wide default handler, or to `handler`.
  void post() const;
  // For a handler other than the default one; the event itself is not changed by posting, so it
  // can be given to several handlers in turn.
  void post(SecsEventHandler& handler) const;
};

// Creates an event and gives it to the default handler: the usual way the layers report.
void postSecsEvent(const void* source, std::string sourceText, std::int32_t id, std::string name,
                   std::any userObject = {}, std::int32_t subId = 0);

}  // namespace corvane::secs
