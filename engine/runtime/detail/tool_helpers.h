// Small helpers the runtime classes share: the container named after a tool, and setting
// seconds as the transport's milliseconds. Stateless; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/dataflow_errors.h"

namespace corvane::runtime::detail {

// The root's child named `tool`, made when missing; the root itself for an empty name.
inline std::shared_ptr<dataflow::DataSourceContainer> toolContainer(const std::string& tool) {
  const auto root = dataflow::DataSourceContainer::getRootContainer();
  if (tool.empty()) return root;
  try {
    return root->getContainer(tool);
  } catch (const dataflow::BadParameterException&) {
    return root->createNewChildContainer(tool);
  }
}

// Seconds as whole milliseconds, truncated.
inline std::chrono::milliseconds fromSeconds(double seconds) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0));
}

}  // namespace corvane::runtime::detail
