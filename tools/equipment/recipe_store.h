// The equipment's process programs: the host's S7F3 (store), S7F5 (request), S7F17 (delete) and
// S7F19 (list), kept as one file per PPID in a directory of the equipment's own, made private to
// the user when missing. The engine's file recipe manager does the work, so a PPID only ever
// names a plain file inside that directory; an empty S7F17 deletes nothing. A further message
// handler of the equipment; any thread.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/runtime/recipes/file_recipe_manager.h"
#include "engine/secs/message_handler.h"

namespace corvane::equipment {

class RecipeStore final : public secs::MessageHandler {
 public:
  explicit RecipeStore(const std::filesystem::path& directory);

  const secs::MessageHandlerTable& operations() const override { return operations_; }
  std::string name() const override { return "RecipeStore"; }

 private:
  std::shared_ptr<runtime::recipes::FileRecipeManager> manager_;
  secs::MessageHandlerTable operations_;
};

}  // namespace corvane::equipment
