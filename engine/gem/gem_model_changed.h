// Telling others that the GEM host model is replaced. The owner of the model keeps a
// GemModelChangedListeners and calls updateGemModelChangedListeners once for every replacement
// (never for changes of single items); each listener then gets an event with the new model, which
// the GEM host controller passes once the model's data sources exist and just before the model
// takes effect, so that its topics are in place when the first report decoded by it arrives. Listeners are held weakly: one that is destroyed is no longer called. Any
// thread may add, remove and update; listeners run on the updating thread, with no lock held,
// so they may read the model or register listeners themselves.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/gem/gem_host_model.h"

namespace corvane::gem {

class GemModelChangedEvent {
 public:
  explicit GemModelChangedEvent(std::shared_ptr<const GemHostModel> model) : model_(std::move(model)) {}

  // The new model.
  const GemHostModel& getModel() const noexcept { return *model_; }

 private:
  std::shared_ptr<const GemHostModel> model_;
};

class GemModelChangedListener {
 public:
  virtual ~GemModelChangedListener() = default;
  // Runs on the thread that replaced the model, which waits for it: keep it short. May throw
  // to report a failure to that thread.
  virtual void gemModelChanged(const GemModelChangedEvent& event) = 0;
};

class GemModelChangedListeners {
 public:
  // Ignored when the listener is registered already.
  void addGemModelChangedListener(const std::shared_ptr<GemModelChangedListener>& listener);
  void removeGemModelChangedListener(const GemModelChangedListener* listener);

  // Calls every listener in registration order with `current`. A listener that throws is
  // logged and the others are still called; then the first failure is rethrown, so the
  // replacement that caused it reports it.
  void updateGemModelChangedListeners(const GemHostModel& current);

 private:
  struct Registration {
    const GemModelChangedListener* key;
    std::weak_ptr<GemModelChangedListener> listener;
  };

  std::mutex mutex_;
  std::vector<Registration> registrations_;
};

}  // namespace corvane::gem
