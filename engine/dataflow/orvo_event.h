// Framework events that data sources, connectors, components and containers tell each other
// about (clients attached or removed, suspension, names, container changes), and the interface of
// those who listen. An event is a plain value; a listener is called on the thread that posts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dataflow/object_value.h"

namespace corvane::dataflow {

struct ORVOEvent {
  static constexpr int32_t CLIENT_ATTACHED = 1010;
  static constexpr int32_t CLIENT_REMOVED = 1020;
  static constexpr int32_t TAG_NAME_REMOVED = 1030;
  static constexpr int32_t TAG_NAME_CREATED = 1031;
  static constexpr int32_t SERVER_DISCONNECTING = 1040;
  static constexpr int32_t SERVER_SUSPENDED = 1060;
  static constexpr int32_t SERVER_RESUMED = 1070;
  static constexpr int32_t CONTAINER_CHANGED = 2010;
  // Sub-ids of CONTAINER_CHANGED.
  static constexpr int32_t REMOVED_FROM_CONTAINER = 1;
  static constexpr int32_t ADDED_TO_CONTAINER = 2;

  const void* source = nullptr;  // who posted it; for identity only
  int32_t id = 0;
  int32_t subId = 0;
  int32_t level = 0;
  std::string name;  // "New Client Attached", "Server Suspened", ...
  ObjectValue userObject;
};

class ORVOEventListener {
 public:
  virtual ~ORVOEventListener() = default;
  virtual void handleORVOEvent(const ORVOEvent& event) = 0;
};

}  // namespace corvane::dataflow
