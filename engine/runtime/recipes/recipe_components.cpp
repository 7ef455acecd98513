#include "engine/runtime/recipes/recipe_components.h"

#include <log4cxx/logger.h>

#include "engine/dataflow/connector.h"
#include "engine/runtime/controller_properties.h"

namespace corvane::runtime::recipes {
namespace {

log4cxx::LoggerPtr recipeLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("FileRecipeManager");
  return instance;
}

}  // namespace

bool RecipeComponents::enabled() { return ControllerProperties::instance().recipeManager == 1; }

std::shared_ptr<RecipeComponents> RecipeComponents::install(
    const std::string& tool, const std::shared_ptr<dataflow::DataSourceContainer>& container) {
  auto manager = std::make_shared<FileRecipeManager>();
  auto components = std::make_shared<RecipeComponents>(manager);
  components->extension_ = components->feed(tool, container, &extensionName, "FileExtension",
                                            manager->getFileExtension());
  components->baseDirectory_ = components->feed(tool, container, &baseDirectoryName, "BaseDirectory",
                                                manager->getBaseDirectory());
  return components;
}

RecipeComponents::Setting RecipeComponents::feed(const std::string& tool,
                                                 const std::shared_ptr<dataflow::DataSourceContainer>& container,
                                                 std::string (*nameFor)(const std::string&),
                                                 const std::string& inPort, const std::string& value) {
  const std::string name = nameFor(tool);
  try {
    auto component = std::make_shared<dataflow::SimpleManipulator>(name);
    component->init();
    component->start();
    container->addComponent(component, name);
    component->setStringValue(value);
    component->addConnector(dataflow::DataSourceContainer::getConnectorFor(manager_, inPort), true);
    return {std::move(component), nameFor};
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(recipeLog(), "The recipe setting \"" << name << "\" was not installed: " << error.what());
    return {nullptr, nameFor};
  }
}

void RecipeComponents::rename(const std::string& tool) {
  const std::lock_guard lock(mutex_);
  move(extension_, tool);
  move(baseDirectory_, tool);
}

void RecipeComponents::move(const Setting& setting, const std::string& tool) {
  if (!setting.component) return;
  const std::string name = setting.nameFor(tool);
  try {
    const auto container = setting.component->getContainer();
    // Out and in again, so the container finds it, and the bridge names it, by the new name.
    if (container) container->removeComponent(setting.component->getName());
    setting.component->setName(name);
    if (container) container->addComponent(setting.component, name);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(recipeLog(), "The recipe setting \"" << name << "\" did not follow the new name: " << error.what());
  }
}

}  // namespace corvane::runtime::recipes
