/*
 * Maps controller class paths to start functions; add builds the path from the project name, while
 * find expects the finished path.
 */
#include "engine/embedding/project_registry.h"

namespace corvane::embedding {

ProjectRegistry& ProjectRegistry::global() {
  static ProjectRegistry registry;
  return registry;
}

std::string ProjectRegistry::controllerClassName(const std::string& project) {
  return "deploy/" + project + "/EquipmentController";
}

void ProjectRegistry::add(const std::string& project, StartMain startMain) {
  std::lock_guard lock(mutex_);
  projects_[controllerClassName(project)] = std::move(startMain);
}

std::optional<ProjectRegistry::StartMain> ProjectRegistry::find(const std::string& controllerClassName) const {
  std::lock_guard lock(mutex_);
  const auto it = projects_.find(controllerClassName);
  if (it == projects_.end()) return std::nullopt;
  // A copy, so the caller runs it without the lock and the start function may itself use the
  // registry.
  return it->second;
}

}  // namespace corvane::embedding
