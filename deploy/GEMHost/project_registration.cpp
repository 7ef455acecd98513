// Deploys the GEMHost project when the library loads: "GEMHost" for the C interface's project
// start, its creation date as a resource, its bean classes and its project class for the
// controller's creation by name.
#include <memory>
#include <string>

#include "deploy/GEMHost/creation_date.h"
#include "deploy/GEMHost/equipment_controller.h"
#include "deploy/GEMHost/project_bean_lists.h"
#include "deploy/GEMHost/project_beans.h"
#include "engine/embedding/project_registry.h"
#include "engine/embedding/resource_path.h"
#include "engine/runtime/class_registry.h"

namespace corvane::deploy::GEMHost {
namespace {

std::string inPackage(const std::string& className) { return std::string(kClassPackage) + "." + className; }

[[maybe_unused]] const bool deployed = [] {
  embedding::ProjectRegistry::global().add(kDefaultToolName, [] { EquipmentController::startMain(); });
  embedding::addBuiltinResource(kCreationDateResource, creationDateResource());
  for (const auto& row : projectBeans()) {
    runtime::ClassRegistry<runtime::ORVOMessageBean>::instance().add(inPackage(row.className),
                                                                     [&row] { return makeProjectBean(row); });
  }
  runtime::ClassRegistry<runtime::CorvaneController>::instance().add(
      inPackage("EquipmentController"), [] { return std::make_shared<ProjectBeanLists>(); });
  return true;
}();

}  // namespace
}  // namespace corvane::deploy::GEMHost
