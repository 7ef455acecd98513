// The instance record behind the C interface's CorvaneWrapper pointer, and the process-wide
// registry the dispatcher finds instances in. The application's record and the registry's copy
// share one InstanceState (runtime lock and callback table); the controller class name lives only
// in the application's record. Records live until the process ends. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "corvane/corvane.h"

namespace corvane::front {

// A subscription handle: the listener's 16 UUID bytes in reverse order.
using Handle = std::array<uint8_t, 16>;
using Uuid = std::array<uint8_t, 16>;

Handle handleFromUuid(const Uuid& uuid);
Uuid uuidFromHandle(const Handle& handle);

// The callbacks of one instance, each with the pattern it was subscribed with so that
// unsubscribe can end the broker's subscription.
class CallbackTable {
 public:
  struct Entry {
    TopicCallback callback;
    std::string pattern;
  };

  // Enters a callback; an entry with an equal handle is replaced.
  void add(const Handle& handle, Entry entry);
  std::optional<TopicCallback> find(const Handle& handle) const;
  // Removes and returns the entry.
  std::optional<Entry> take(const Handle& handle);

 private:
  mutable std::mutex mutex_;
  std::map<Handle, Entry> entries_;
};

struct InstanceState {
  // Serialises project starts, and nothing else: topic operations are safe on their own, and a
  // callback run from inside a start may call any function of its instance (hence recursive).
  std::recursive_mutex runtimeLock;
  CallbackTable callbacks;
  // The project started on this instance, under runtimeLock: a project starts once, since a
  // second start would build a second controller of the same tool beside the running one.
  std::optional<std::string> startedProject;
};

// The instance id drawn from JVM_COUNTER, the first instance of a process has 0.
struct InstanceRecord {
  int32_t id = 0;
  std::shared_ptr<InstanceState> state;
};

// UID_WRAPPER_MAP: the registry copies, by instance id.
class InstanceRegistry {
 public:
  static InstanceRegistry& global();

  void add(const InstanceRecord& record);
  std::shared_ptr<InstanceState> find(int32_t id) const;

 private:
  mutable std::mutex mutex_;
  std::map<int32_t, InstanceRecord> records_;
};

// The topic prefix the instance's trigger and alarm topics start with: "" before a project
// start, else the lower-cased project part of the controller class name.
std::string topicPrefix(const std::optional<std::string>& controllerClassName);

}  // namespace corvane::front

// The application's record.
struct CorvaneWrapper {
  corvane::front::InstanceRecord record;

  void setControllerClassName(std::string name) {
    std::lock_guard lock(nameMutex);
    controllerClassName = std::move(name);
  }
  std::string topicPrefix() const {
    std::lock_guard lock(nameMutex);
    return corvane::front::topicPrefix(controllerClassName);
  }

 private:
  mutable std::mutex nameMutex;
  std::optional<std::string> controllerClassName;
};

namespace corvane::front {

// Hands an application record to the process, which keeps it (reachable) until the process
// ends: no C function destroys an instance.
CorvaneWrapper* keepForProcessLife(std::unique_ptr<CorvaneWrapper> record);

}  // namespace corvane::front
