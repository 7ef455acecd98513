/*
 * Checks how connection events become lines on the console. stateChangeText and linkTestText each
 * take a SecsEvent and give either the line to show or no value, and they divide the events
 * between them: a link test request has a line from the second and none from the first, an
 * accepted select the other way round.
 */
#include "tools/secs-console/connection_events.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace corvane::console {
namespace {

using secs::SecsEvent;

// The user object carries the detail of an event: the tests put in a string or an exception_ptr,
// or leave it empty.
SecsEvent event(std::int32_t id, std::string name, std::any userObject = {}) {
  SecsEvent made;
  made.id = id;
  made.name = std::move(name);
  made.userObject = std::move(userObject);
  return made;
}

TEST(ConnectionEvents, StateChangesAreShownAndChatterIsNot) {
  EXPECT_EQ(stateChangeText(event(SecsEvent::PORT_INFO, "Successful Open",
                                  std::string("Socket Port 5000 Opened to Host tool"))),
            "connection: connected: Socket Port 5000 Opened to Host tool");
  // PORT_INFO covers several happenings, so the event's name decides: an opened port is shown with
  // its detail, a closed one without the detail it carries, and an unknown name gives no line.
  EXPECT_EQ(stateChangeText(event(SecsEvent::PORT_INFO, "Close Complete", std::string("Socket Port 5000"))),
            "connection: closed");
  EXPECT_EQ(stateChangeText(event(SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE, "HSMS Protocol")),
            "connection: selected (Select.rsp accepted)");
  EXPECT_EQ(stateChangeText(event(SecsEvent::T7_TIMEOUT_ERROR, "T7 Timeout")),
            "connection: T7 time-out: not selected in time");
  // The exception travels as an exception_ptr, and its message ends up in brackets after the
  // event's name.
  EXPECT_EQ(stateChangeText(event(SecsEvent::PORT_ERROR, "Socket Error",
                                  std::make_exception_ptr(std::runtime_error("reset by peer")))),
            "connection: error: Socket Error (reset by peer)");
  // Link tests, other port information and the reply time-out (shown with its message) are not.
  EXPECT_FALSE(stateChangeText(event(SecsEvent::HSMS_SS_LINK_TEST_REQUEST, "HSMS Protocol")));
  EXPECT_FALSE(stateChangeText(event(SecsEvent::PORT_INFO, "Something Else")));
  EXPECT_FALSE(stateChangeText(event(SecsEvent::T3_TIMEOUT_ERROR, "Response T3 time out")));
}

TEST(LinkTestText, NamesEachLinkTestAndNothingElse) {
  EXPECT_EQ(linkTestText(event(SecsEvent::HSMS_SS_LINK_TEST_REQUEST, "HSMS Protocol")),
            "link test: Linktest.req received and answered");
  EXPECT_EQ(linkTestText(event(SecsEvent::HSMS_GS_LINK_TEST_RESPONSE, "HSMS Protocol")),
            "link test: Linktest.rsp received");
  // A response that matches no open request gets wording of its own, so it can be told from a
  // normal answer.
  EXPECT_EQ(linkTestText(event(SecsEvent::HSMS_SS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN, "HSMS Protocol")),
            "link test: Linktest.rsp received for no open request");
  EXPECT_FALSE(linkTestText(event(SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE, "HSMS Protocol")));
}

}  // namespace
}  // namespace corvane::console
