/*
 * Hands link states to the registered listeners on a single worker thread. The mutex covers the
 * list and the executor pointer, but the worker calls the listeners without it, so a listener may
 * itself add or remove. The first add creates the executor and stop takes it away; while there is
 * none, updates are dropped.
 */
#include "engine/runtime/connection_status_listeners.h"

#include <algorithm>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr listenerLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

}  // namespace

void ConnectionStatusListeners::add(const std::shared_ptr<ConnectionStatusListener>& listener) {
  if (!listener) return;
  const std::lock_guard lock(mutex_);
  if (std::any_of(registrations_->begin(), registrations_->end(),
                  [&](const Registration& each) { return each.key == listener.get(); })) {
    return;
  }
  auto changed = std::make_shared<Registrations>(*registrations_);
  changed->push_back({listener.get(), listener});
  registrations_ = std::move(changed);
  if (!service_) {
    service_ = std::make_unique<secs::DispatchExecutor>("Connection Status Listener Notification", 1);
  }
}

// Notices already posted keep the earlier list, so a listener that is still alive may be called
// after this returns.
void ConnectionStatusListeners::remove(const ConnectionStatusListener* listener) {
  const std::lock_guard lock(mutex_);
  auto changed = std::make_shared<Registrations>(*registrations_);
  std::erase_if(*changed, [&](const Registration& each) { return each.key == listener; });
  registrations_ = std::move(changed);
}

void ConnectionStatusListeners::update(ConnectionStates state, const std::string& comment) {
  const std::lock_guard lock(mutex_);
  if (!service_) return;
  // Refused only by a stopped executor, and stop takes it away first, under this lock.
  (void)service_->submit([registrations = registrations_, number = stateNumber(state), comment] {
    for (const auto& each : *registrations) {
      // The strong reference keeps the listener alive for the length of its call.
      const auto listener = each.listener.lock();
      if (!listener) continue;
      // A std::exception from one listener is logged and the loop goes on to the next.
      try {
        listener->connectionStatusChanged(number, comment);
      } catch (const std::exception& error) {
        LOG4CXX_ERROR(listenerLog(), "Connection status listener failed: " << error.what());
      }
    }
  });
}

void ConnectionStatusListeners::stop() {
  std::unique_ptr<secs::DispatchExecutor> service;
  {
    const std::lock_guard lock(mutex_);
    // Taken under the lock but stopped outside it, so a listener still running can call add or
    // remove without waiting for this thread.
    service = std::move(service_);
  }
  if (service) service->stop();
}

}  // namespace corvane::runtime
