// The process-wide settings of the file recipe manager, read from the engine properties when the
// manager is first used: the default base directory and extension (which the topics of a running
// tool may change), whether an empty S7F17 may delete every program, and the largest PPBODY an
// upload may carry. Immutable after that first reading; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvane::runtime::recipes {

struct RecipeSettings {
  static constexpr std::uint64_t kDefaultMaxBodyLength = 16 * 1024 * 1024;

  // "corvane.recipemanager.basedir", trimmed, else the "recipes" directory under "user.dir" (or
  // the working directory): never the working directory itself, where an empty S7F17 would
  // delete the process's own files.
  std::filesystem::path baseDirectory;
  // True when baseDirectory is that dedicated default, which the manager creates, private.
  bool dedicatedDirectory = true;
  // "corvane.recipemanager.extension", trimmed, else "rcp"; without the point.
  std::string fileExtension = "rcp";
  // "corvane.recipemanager.allowdeleteall"; an empty S7F17 deletes nothing unless it is true.
  bool allowDeleteAll = false;
  // "corvane.recipemanager.maxbodylength", in bytes.
  std::uint64_t maxBodyLength = kDefaultMaxBodyLength;

  static const RecipeSettings& instance();
  // Reads the properties now, printing what cannot be read.
  static RecipeSettings read();
};

}  // namespace corvane::runtime::recipes
