// The event bus of the SECS layers: listeners subscribe to event numbers (or ALL_EVENTS) and are
// called on the posting thread, each post working on its own snapshot of the subscriptions, so
// listeners added or removed during a post take effect from the next one. The bus holds its
// listeners weakly: a listener that is destroyed simply stops being called. A handler is itself
// a listener, so buses can be chained. Any thread may post, subscribe and unsubscribe at any time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/secs/secs_event.h"

namespace corvane::secs {

class SecsEventListener {
 public:
  virtual ~SecsEventListener() = default;
  // Runs on the posting thread (a read, timer or sending thread): must not block for long.
  virtual void secsEvent(const SecsEvent& event) = 0;
};

class SecsEventHandler : public SecsEventListener {
 public:
  // The process-wide bus that exists from start.
  static SecsEventHandler& defaultHandler();

  // Subscribes to every event, replacing the listener's list by ALL_EVENTS.
  void addListener(const std::shared_ptr<SecsEventListener>& listener);
  // Adds one number, unless the list holds it or ALL_EVENTS already.
  void addListenerForId(const std::shared_ptr<SecsEventListener>& listener, std::int32_t id);
  // Removes one number; a listener whose list becomes empty is dropped.
  void removeListenerForId(const SecsEventListener* listener, std::int32_t id);
  void removeListener(const SecsEventListener* listener);

  // Calls every listener that wants the event; a listener that throws is logged and the next
  // one is called.
  void post(const SecsEvent& event);
  void secsEvent(const SecsEvent& event) override { post(event); }

  static void defaultAddListenerForId(const std::shared_ptr<SecsEventListener>& listener,
                                      std::int32_t id) {
    defaultHandler().addListenerForId(listener, id);
  }
  static void defaultRemoveListenerForId(const SecsEventListener* listener, std::int32_t id) {
    defaultHandler().removeListenerForId(listener, id);
  }
  static void defaultRemoveListenerForId(const SecsEventListener* listener) {
    defaultHandler().removeListener(listener);
  }

 private:
  struct Subscription {
    const SecsEventListener* key;
    std::weak_ptr<SecsEventListener> listener;
    std::vector<std::int32_t> ids;
  };

  std::vector<Subscription>::iterator findLocked(const SecsEventListener* listener);

  std::mutex mutex_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace corvane::secs
