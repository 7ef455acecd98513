/*
 * Routes four stream 7 messages to a file recipe manager set up on an absolute directory.
 */
#include "tools/equipment/recipe_store.h"

#include "engine/runtime/recipes/recipe_settings.h"

namespace corvane::equipment {

RecipeStore::RecipeStore(const std::filesystem::path& directory) {
  runtime::recipes::RecipeSettings settings;
  settings.baseDirectory = std::filesystem::absolute(directory);
  settings.dedicatedDirectory = true;
  manager_ = std::make_shared<runtime::recipes::FileRecipeManager>(settings);
  for (const int function : {3, 5, 17, 19}) {
    // Captures the shared manager instead of this, so the handler holds it by itself.
    operations_.on(7, function, [manager = manager_](const secs::SecsMsgPtr& request) {
      return manager->processMessage(request);
    });
  }
}

}  // namespace corvane::equipment
