/*
 * Keeps one flag and a list of weakly held listeners behind one mutex, and carries each change of
 * the flag to the listeners that are still alive. A change is made in two steps: strong pointers
 * are collected under the lock, then the callbacks run with the mutex free, so a listener may call
 * back into the manager. The names of non-sharable resources share the mutex but play no part in
 * the notifications.
 */
#include "engine/dataflow/simulation_manager.h"

#include <algorithm>
#include <exception>

#include "engine/dataflow/framework_log.h"

namespace corvane::dataflow {
namespace {

void tell(SimulationListener& listener, const SimulationEvent& event) {
  try {
    listener.simulationStateChanged(event);
  } catch (const std::exception& failure) {
    FrameworkLog::logException(failure);
  }
}

}  // namespace

SimulationManager& SimulationManager::getSimulationManager() {
  static SimulationManager manager;
  return manager;
}

void SimulationManager::setSimulating(bool simulating) {
  std::vector<std::shared_ptr<SimulationListener>> listeners;
  {
    std::lock_guard lock(mutex_);
    simulating_ = simulating;
    for (const auto& weak : listeners_) {
      // Owning the listener from here on keeps it alive until its callback is over; one that is
      // already destroyed is skipped.
      if (auto listener = weak.lock()) listeners.push_back(std::move(listener));
    }
  }
  SimulationEvent event{simulating};
  if (simulating) {
    for (const auto& listener : listeners) tell(*listener, event);
    return;
  }
  for (const auto& listener : listeners) {
    if (listener->isConstant() && !listener->firesLate()) tell(*listener, event);
  }
  for (const auto& listener : listeners) {
    if (!listener->isConstant()) tell(*listener, event);
  }
  for (const auto& listener : listeners) {
    if (listener->isConstant() && listener->firesLate()) tell(*listener, event);
  }
}

bool SimulationManager::getCurrentSimulationState() const {
  std::lock_guard lock(mutex_);
  return simulating_;
}

void SimulationManager::addSimulationListener(const std::shared_ptr<SimulationListener>& listener) {
  bool simulating = false;
  {
    std::lock_guard lock(mutex_);
    // Sweeps out expired entries so that the list does not keep growing. Duplicates are not
    // checked: a listener added twice is told twice.
    std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
    listeners_.push_back(listener);
    // Read in the same critical section as the insertion, so another thread's change is either
    // already in this value or finds the listener in the list.
    simulating = simulating_;
  }
  tell(*listener, SimulationEvent{simulating});
}

void SimulationManager::removeSimulationListener(const std::shared_ptr<SimulationListener>& listener) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const auto& weak) {
    auto held = weak.lock();
    return !held || held == listener;
  });
}

void SimulationManager::addNonSharableResource(const std::string& resource) {
  std::lock_guard lock(mutex_);
  resources_.push_back(resource);
}

void SimulationManager::removeNonSharableResource(const std::string& resource) {
  std::lock_guard lock(mutex_);
  auto found = std::find(resources_.begin(), resources_.end(), resource);
  // Erases one occurrence only, so a name added twice has to be removed twice. An unknown name
  // changes nothing.
  if (found != resources_.end()) resources_.erase(found);
}

bool SimulationManager::hasNonSharableResource() const {
  std::lock_guard lock(mutex_);
  return !resources_.empty();
}

}  // namespace corvane::dataflow
