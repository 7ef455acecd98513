/*
 * Keeps weak references to beans in lists keyed by controller name and bean name, under one mutex.
 * Adding a bean also clears dead entries from its list, and a lookup hands out strong references
 * to those still alive.
 */
#include "engine/runtime/bean_instances.h"

#include <algorithm>

#include "engine/runtime/orvo_message_bean.h"

namespace corvane::runtime {

BeanInstances& BeanInstances::instance() {
  static BeanInstances table;
  return table;
}

BeanInstances::Key BeanInstances::keyOf(const ORVOMessageBean& bean) {
  return {bean.getControllerName(), bean.getName()};
}

void BeanInstances::add(const std::shared_ptr<ORVOMessageBean>& bean) {
  const std::lock_guard lock(mutex_);
  auto& list = instances_[keyOf(*bean)];
  // Only the list being added to is swept; dead entries under other keys stay until a bean is
  // added there or the controller is removed.
  std::erase_if(list, [](const auto& weak) { return weak.expired(); });
  // A bean added again keeps its earlier place, so it is not listed, and not notified, twice.
  const bool present = std::any_of(list.begin(), list.end(),
                                   [&](const auto& weak) { return weak.lock() == bean; });
  if (!present) list.push_back(bean);
}

std::vector<std::shared_ptr<ORVOMessageBean>> BeanInstances::of(const ORVOMessageBean& bean) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<ORVOMessageBean>> live;
  const auto found = instances_.find(keyOf(bean));
  if (found == instances_.end()) return live;
  for (const auto& weak : found->second) {
    // Locking the weak reference tests and secures the bean in one step, so the caller can walk
    // the copy after the mutex is released.
    if (auto instance = weak.lock()) live.push_back(std::move(instance));
  }
  return live;
}

void BeanInstances::removeController(const std::string& controllerName) {
  const std::lock_guard lock(mutex_);
  std::erase_if(instances_, [&](const auto& entry) { return entry.first.first == controllerName; });
}

}  // namespace corvane::runtime
