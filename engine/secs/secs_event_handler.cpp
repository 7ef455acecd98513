#include "engine/secs/secs_event_handler.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <log4cxx/logger.h>

namespace corvane::secs {

namespace {
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("SecsEventHandler");
  return instance;
}

bool wants(const std::vector<std::int32_t>& ids, std::int32_t id) {
  return std::find_if(ids.begin(), ids.end(), [id](std::int32_t wanted) {
           return wanted == id || wanted == SecsEvent::ALL_EVENTS;
         }) != ids.end();
}
}  // namespace

SecsEventHandler& SecsEventHandler::defaultHandler() {
  // Transport threads may still post while the process exits, so the bus is never destroyed.
  static SecsEventHandler* const handler = std::make_unique<SecsEventHandler>().release();
  return *handler;
}

// The caller must hold mutex_, and the iterator is good only until the list changes. Addresses are
// compared and never dereferenced, so a pointer to a destroyed listener is acceptable.
std::vector<SecsEventHandler::Subscription>::iterator SecsEventHandler::findLocked(
    const SecsEventListener* listener) {
  return std::find_if(subscriptions_.begin(), subscriptions_.end(),
                      [listener](const Subscription& s) { return s.key == listener; });
}

void SecsEventHandler::addListener(const std::shared_ptr<SecsEventListener>& listener) {
  if (!listener) return;
  const std::lock_guard lock(mutex_);
  if (auto it = findLocked(listener.get()); it != subscriptions_.end()) {
    // Renewing the weak pointer matters when the entry was left by a destroyed object at the same
    // address; reusing the entry keeps a listener from being called twice per post.
    it->listener = listener;
    it->ids = {SecsEvent::ALL_EVENTS};
    return;
  }
  subscriptions_.push_back({listener.get(), listener, {SecsEvent::ALL_EVENTS}});
}

void SecsEventHandler::addListenerForId(const std::shared_ptr<SecsEventListener>& listener,
                                        std::int32_t id) {
  if (!listener) return;
  const std::lock_guard lock(mutex_);
  auto it = findLocked(listener.get());
  if (it == subscriptions_.end()) {
    subscriptions_.push_back({listener.get(), listener, {id}});
    return;
  }
  // A new object at the address of a destroyed listener starts afresh.
  if (it->listener.expired()) {
    *it = {listener.get(), listener, {id}};
    return;
  }
  if (!wants(it->ids, id)) it->ids.push_back(id);
}

void SecsEventHandler::removeListenerForId(const SecsEventListener* listener, std::int32_t id) {
  const std::lock_guard lock(mutex_);
  auto it = findLocked(listener);
  if (it == subscriptions_.end()) return;
  // Only the exact number goes: a listener holding just ALL_EVENTS still receives this id
  // afterwards.
  std::erase(it->ids, id);
  if (it->ids.empty()) subscriptions_.erase(it);
}

void SecsEventHandler::removeListener(const SecsEventListener* listener) {
  const std::lock_guard lock(mutex_);
  if (auto it = findLocked(listener); it != subscriptions_.end()) subscriptions_.erase(it);
}

void SecsEventHandler::post(const SecsEvent& event) {
  std::vector<std::shared_ptr<SecsEventListener>> receivers;
  {
    const std::lock_guard lock(mutex_);
    std::erase_if(subscriptions_, [](const Subscription& s) { return s.listener.expired(); });
    for (const auto& subscription : subscriptions_) {
      if (!wants(subscription.ids, event.id)) continue;
      if (auto listener = subscription.listener.lock()) receivers.push_back(std::move(listener));
    }
  }
  for (const auto& listener : receivers) {
    try {
      listener->secsEvent(event);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(textLog(), "Event listener failed on " << event.toString() << ": " << error.what());
    }
  }
}

}  // namespace corvane::secs
