/*
 * Keeps weakly held listeners under a mutex and tells the live ones of a new model. An update
 * gathers strong handles under the lock and makes the calls after releasing it, so a callback may
 * add or remove listeners. All calls of one update share one copy of the model.
 */
#include "engine/gem/gem_model_changed.h"

#include <algorithm>
#include <exception>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"

namespace corvane::gem {
namespace {

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

}  // namespace

void GemModelChangedListeners::addGemModelChangedListener(
    const std::shared_ptr<GemModelChangedListener>& listener) {
  if (!listener) return;
  std::scoped_lock lock(mutex_);
  // A destroyed listener's address may be reused by the one being added.
  std::erase_if(registrations_, [](const Registration& r) { return r.listener.expired(); });
  const bool known = std::any_of(registrations_.begin(), registrations_.end(),
                                 [&](const Registration& r) { return r.key == listener.get(); });
  if (!known) registrations_.push_back({listener.get(), listener});
}

void GemModelChangedListeners::removeGemModelChangedListener(const GemModelChangedListener* listener) {
  std::scoped_lock lock(mutex_);
  // Only the address is compared, so the pointer is never dereferenced.
  std::erase_if(registrations_, [&](const Registration& r) { return r.key == listener; });
}

void GemModelChangedListeners::updateGemModelChangedListeners(const GemHostModel& current) {
  // Strong handles keep each listener alive through its call; one removed after this point is
  // still called this time.
  std::vector<std::shared_ptr<GemModelChangedListener>> listeners;
  {
    std::scoped_lock lock(mutex_);
    std::erase_if(registrations_, [](const Registration& r) { return r.listener.expired(); });
    for (const Registration& registration : registrations_) {
      // Can still fail after the clean-up above, as the last owner may let go in between.
      if (auto listener = registration.listener.lock()) listeners.push_back(std::move(listener));
    }
  }
  if (listeners.empty()) return;
  // A copy, so events that outlive the call do not depend on the caller's model.
  const auto model = std::make_shared<const GemHostModel>(current);
  std::exception_ptr firstFailure;
  for (const auto& listener : listeners) {
    try {
      listener->gemModelChanged(GemModelChangedEvent(model));
    } catch (const std::exception& failure) {
      LOG4CXX_ERROR(logger(), "A model-changed listener failed: " << failure.what());
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace corvane::gem
