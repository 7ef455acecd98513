// RecipeComponents is a tool's recipe manager with the two broadcast components that feed it,
// "{tool}.recipe.extension" and "{tool}.recipe.basedir": each holds the manager's setting, so the
// topic bridge makes it a topic ("{tool}/recipe/extension", "{tool}/recipe/basedir") and a value
// written there changes the manager at once. Owned by its controller; installing and renaming
// come from the thread that names the controller, the manager runs on the dispatch threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/manipulator.h"
#include "engine/runtime/recipes/file_recipe_manager.h"

namespace corvane::runtime::recipes {

class RecipeComponents {
 public:
  // Whether the engine property "corvane.recipemanager" switched the feature on.
  static bool enabled();

  // A manager with its components in `container`, each holding its default. A component that
  // cannot be made or placed is logged; the manager works without it.
  static std::shared_ptr<RecipeComponents> install(const std::string& tool,
                                                   const std::shared_ptr<dataflow::DataSourceContainer>& container);

  // The manager alone; install() gives it its components.
  explicit RecipeComponents(std::shared_ptr<FileRecipeManager> manager) : manager_(std::move(manager)) {}

  // Both components take the tool's new name, in the container they are in.
  void rename(const std::string& tool);

  RecipeManagerInterface& manager() { return *manager_; }
  const std::shared_ptr<FileRecipeManager>& fileManager() const { return manager_; }

  static std::string extensionName(const std::string& tool) { return tool + ".recipe.extension"; }
  static std::string baseDirectoryName(const std::string& tool) { return tool + ".recipe.basedir"; }

 private:
  struct Setting {
    std::shared_ptr<dataflow::SimpleManipulator> component;
    std::string (*nameFor)(const std::string& tool);
  };

  Setting feed(const std::string& tool, const std::shared_ptr<dataflow::DataSourceContainer>& container,
               std::string (*nameFor)(const std::string&), const std::string& inPort, const std::string& value);
  static void move(const Setting& setting, const std::string& tool);

  std::shared_ptr<FileRecipeManager> manager_;
  std::mutex mutex_;
  Setting extension_;
  Setting baseDirectory_;
};

}  // namespace corvane::runtime::recipes
