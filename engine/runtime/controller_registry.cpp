/*
 * Keeps name and controller pairs in a vector that is searched front to back under one mutex, and
 * mirrors new and removed names in the simulation manager's non-sharable resources. Writers change
 * the vector in an inner scope and call the logger and the simulation manager after it, so neither
 * runs while mutex_ is held. Lookups answer a shared_ptr, which keeps a controller alive even if
 * its entry is removed meanwhile.
 */
#include "engine/runtime/controller_registry.h"

#include <algorithm>

#include "engine/common/log_categories.h"
#include "engine/dataflow/framework_log.h"
#include "engine/dataflow/simulation_manager.h"

namespace corvane::runtime {
namespace {

// The first registered controller gives the framework its console log, until the topic
// bridge installs its own.
void offerConsoleLogger(const std::string& toolName) {
  // Saves building a logger that would be dropped; setConsoleLoggerIfAbsent settles the case of
  // two threads passing this check together.
  if (dataflow::FrameworkLog::getConsoleLogger()) return;
  dataflow::FrameworkLog::setConsoleLoggerIfAbsent(
      std::make_shared<dataflow::Log4JLogger>(toolName + std::string(logcat::kControllerConsoleSuffix)));
}

}  // namespace

ControllerRegistry& ControllerRegistry::instance() {
  static ControllerRegistry registry;
  return registry;
}

void ControllerRegistry::add(const std::string& name, const std::shared_ptr<CorvaneController>& controller) {
  if (name.empty() || !controller) return;
  bool isNew = false;
  {
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (found == entries_.end()) {
      entries_.emplace_back(name, controller);
      isNew = true;
    } else {
      // The entry keeps its place in the order. Its name was marked as a resource when it was
      // first entered, so isNew stays false.
      found->second = controller;
    }
  }
  offerConsoleLogger(name);
  if (isNew) dataflow::SimulationManager::getSimulationManager().addNonSharableResource(name);
}

bool ControllerRegistry::addIfAbsent(const std::string& name,
                                     const std::shared_ptr<CorvaneController>& controller) {
  if (name.empty() || !controller) return false;
  {
    const std::lock_guard lock(mutex_);
    // Search and insertion share one lock, so of two threads offering the same new name exactly
    // one gets true.
    if (std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; })) {
      return false;
    }
    entries_.emplace_back(name, controller);
  }
  offerConsoleLogger(name);
  dataflow::SimulationManager::getSimulationManager().addNonSharableResource(name);
  return true;
}

void ControllerRegistry::remove(const std::string& name) {
  bool removed = false;
  {
    const std::lock_guard lock(mutex_);
    removed = std::erase_if(entries_, [&](const auto& entry) { return entry.first == name; }) > 0;
  }
  if (removed) dataflow::SimulationManager::getSimulationManager().removeNonSharableResource(name);
}

std::shared_ptr<CorvaneController> ControllerRegistry::find(const std::string& name) const {
  const std::lock_guard lock(mutex_);
  for (const auto& entry : entries_) {
    if (entry.first == name) return entry.second;
  }
  return nullptr;
}

std::shared_ptr<CorvaneController> ControllerRegistry::first() const {
  const std::lock_guard lock(mutex_);
  return entries_.empty() ? nullptr : entries_.front().second;
}

}  // namespace corvane::runtime
