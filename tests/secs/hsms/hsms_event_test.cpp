/*
 * Checks how events travel from SecsEventHandler::post to registered listeners, and how an event
 * is put into text. Counter stands in for a listener and counts its calls. Most tests register
 * one, post an event and read the count straight after, with no waiting, so they require delivery
 * to be complete when post returns.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/secs/secs_event.h"
#include "engine/secs/secs_event_handler.h"

namespace corvane::secs {
namespace {

struct Counter : SecsEventListener {
  int calls = 0;
  bool fail = false;
  void secsEvent(const SecsEvent&) override {
    // Counted before the throw, so a failing listener still shows that it was reached.
    ++calls;
    if (fail) throw std::runtime_error("listener failure");
  }
};

SecsEvent eventWithId(std::int32_t id) {
  SecsEvent event;
  event.id = id;
  return event;
}

TEST(SecsEventHandlerTest, ListenerOnOneIdAndAllEventsIsCalledOncePerEvent) {
  SecsEventHandler bus;
  auto listener = std::make_shared<Counter>();
  bus.addListenerForId(listener, SecsEvent::SESSION_CREATED);
  // Both registrations match the posted event; a count of 2 would mean delivery per registration
  // instead of per listener.
  bus.addListenerForId(listener, SecsEvent::ALL_EVENTS);
  bus.post(eventWithId(SecsEvent::SESSION_CREATED));
  EXPECT_EQ(listener->calls, 1);
}

TEST(SecsEventHandlerTest, RemovingTheLastIdDropsTheListener) {
  SecsEventHandler bus;
  auto listener = std::make_shared<Counter>();
  bus.addListenerForId(listener, 1006);
  bus.addListenerForId(listener, 1007);
  bus.removeListenerForId(listener.get(), 1006);
  bus.post(eventWithId(1007));
  // The first removal must leave 1007 in place, which gives the single call; after this one
  // neither id may add another.
  bus.removeListenerForId(listener.get(), 1007);
  bus.post(eventWithId(1007));
  bus.post(eventWithId(1006));
  EXPECT_EQ(listener->calls, 1);
}

TEST(SecsEventHandlerTest, FailingListenerDoesNotStopTheOthers) {
  SecsEventHandler bus;
  auto failing = std::make_shared<Counter>();
  failing->fail = true;
  auto healthy = std::make_shared<Counter>();
  bus.addListener(failing);
  bus.addListener(healthy);
  bus.post(eventWithId(20013));
  EXPECT_EQ(failing->calls, 1);
  EXPECT_EQ(healthy->calls, 1);
}

TEST(SecsEventHandlerTest, DestroyedListenerIsNoLongerCalled) {
  SecsEventHandler bus;
  auto listener = std::make_shared<Counter>();
  bus.addListener(listener);
  listener.reset();
  EXPECT_NO_THROW(bus.post(eventWithId(1000)));
}

TEST(SecsEventHandlerTest, AHandlerForwardsToItsOwnListeners) {
  auto inner = std::make_shared<SecsEventHandler>();
  auto listener = std::make_shared<Counter>();
  inner->addListenerForId(listener, 1005);
  SecsEventHandler outer;
  // A handler is itself a listener, so the event passes through inner's own id filter before it
  // reaches the counter.
  outer.addListener(inner);
  outer.post(eventWithId(1005));
  EXPECT_EQ(listener->calls, 1);
}

TEST(SecsEventTest, TextFormWithAndWithoutDescription) {
  SecsEvent event;
  event.id = 1005;
  event.name = "Closing Connection";
  event.sourceText = "conn";
  EXPECT_EQ(event.toString(), "Event 1005  (Closing Connection) : Source (conn)");
  event.description = "why";
  // With a description the text has two spaces before the colon, and a space and newline before
  // the description.
  EXPECT_EQ(event.toString(), "Event 1005  (Closing Connection)  : Source (conn) \nwhy");
  EXPECT_EQ(SecsEvent{}.name, "");
  EXPECT_EQ(SecsEvent{}.level, SecsEvent::DEFAULTLEVEL);
}

}  // namespace
}  // namespace corvane::secs
