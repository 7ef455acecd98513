// The deployed projects the library carries, keyed by the controller class path that names them
// ("deploy/{project}/EquipmentController"). Starting a project runs its start function on the
// calling thread; the project's own threads go on after it returns. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::embedding {

class ProjectRegistry {
 public:
  using StartMain = std::function<void()>;

  // The process's registry.
  static ProjectRegistry& global();

  // "deploy/" + project + "/EquipmentController".
  static std::string controllerClassName(const std::string& project);

  // Deploys a project under its name; a later deployment of the same name replaces it.
  void add(const std::string& project, StartMain startMain);

  // The start function of the project with that controller class name, if one is deployed.
  [[nodiscard]] std::optional<StartMain> find(const std::string& controllerClassName) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, StartMain> projects_;
};

}  // namespace corvane::embedding
