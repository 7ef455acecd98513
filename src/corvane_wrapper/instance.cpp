/*
 * Keeps the lookups that lead from a broker delivery to an application callback: instance id to
 * state, then handle to callback. Each table has its own mutex, held only for the lookup or change
 * itself, and results leave as copies or shared pointers, so callers work on them without a lock.
 */
#include "src/corvane_wrapper/instance.h"

#include <algorithm>
#include <vector>

#include "engine/common/topic_text.h"

namespace corvane::front {

Handle handleFromUuid(const Uuid& uuid) {
  Handle handle;
  // Reversal is its own inverse, so uuidFromHandle restores the exact UUID: bytes 00 01 … 0F
  // become 0F … 01 00 and back.
  std::reverse_copy(uuid.begin(), uuid.end(), handle.begin());
  return handle;
}

Uuid uuidFromHandle(const Handle& handle) {
  Uuid uuid;
  std::reverse_copy(handle.begin(), handle.end(), uuid.begin());
  return uuid;
}

void CallbackTable::add(const Handle& handle, Entry entry) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(handle, std::move(entry));
}

std::optional<TopicCallback> CallbackTable::find(const Handle& handle) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(handle);
  if (it == entries_.end()) return std::nullopt;
  return it->second.callback;
}

std::optional<CallbackTable::Entry> CallbackTable::take(const Handle& handle) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(handle);
  if (it == entries_.end()) return std::nullopt;
  Entry entry = std::move(it->second);
  entries_.erase(it);
  return entry;
}

InstanceRegistry& InstanceRegistry::global() {
  static InstanceRegistry registry;
  return registry;
}

void InstanceRegistry::add(const InstanceRecord& record) {
  std::lock_guard lock(mutex_);
  records_[record.id] = record;
}

std::shared_ptr<InstanceState> InstanceRegistry::find(int32_t id) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  if (it == records_.end()) return nullptr;
  return it->second.state;
}

// Takes the second part of a slash-separated name. "com/Demo/Main" has slashes at 3 and 8, so four
// characters from 4 give "demo"; "com/Demo" gives "demo" too, and a name without a slash gives "".
std::string topicPrefix(const std::optional<std::string>& controllerClassName) {
  if (!controllerClassName) return "";
  const std::string lower = common::javaLowerCase(*controllerClassName);
  const size_t first = lower.find('/');
  if (first == std::string::npos) return "";
  const size_t second = lower.find('/', first + 1);
  return lower.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

}  // namespace corvane::front

namespace corvane::front {

CorvaneWrapper* keepForProcessLife(std::unique_ptr<CorvaneWrapper> record) {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<CorvaneWrapper>> records;
  std::lock_guard lock(mutex);
  // The vector may move its pointers as it grows, but the records stay in place, so addresses
  // returned earlier remain valid.
  records.push_back(std::move(record));
  return records.back().get();
}

}  // namespace corvane::front
