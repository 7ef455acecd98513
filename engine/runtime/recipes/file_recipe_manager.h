// FileRecipeManager keeps the equipment's process programs as files, one per PPID, in a base
// directory: it carries out S7F3 (upload), S7F5 (request), S7F17 (delete) and S7F19 (list) and
// answers them. Its base directory and extension are properties ("BaseDirectory",
// "FileExtension") that the tool's broadcast components feed from their topics; an empty base
// directory switches it off. Shared by the controller and the connectors that feed it; messages
// come on the transports' dispatch threads while the properties change on others.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/dataflow/connection_target.h"
#include "engine/runtime/recipes/recipe_directory.h"
#include "engine/runtime/recipes/recipe_manager_interface.h"
#include "engine/runtime/recipes/recipe_settings.h"

namespace corvane::runtime::recipes {

class FileRecipeManager : public RecipeManagerInterface, public dataflow::ConnectionTarget {
 public:
  // With the process-wide defaults; the dedicated default directory is made (private to this
  // user) when missing.
  FileRecipeManager();
  explicit FileRecipeManager(const RecipeSettings& settings);

  std::string getBaseDirectory() const;
  void setBaseDirectory(std::string directory);
  std::string getFileExtension() const;
  void setFileExtension(std::string extension);

  // Acts on the message and sends its reply when it asked for one. False for a message that is
  // not one of the four, while the base directory is empty, for an S7F5 or S7F19 that asks for
  // no reply, and when the reply could not be sent.
  bool processMessage(const secs::SecsMsgPtr& message) override;
  // Acts on the message and answers its reply (without W bit, not yet tied to the message);
  // null for a message the manager does not take.
  secs::SecsMsgPtr getResponse(secs::SecsMsg& message);
  std::vector<std::string> getPPIDList() const;

  std::string getTargetName() const override { return "FileRecipeManager"; }
  const dataflow::PropertyTable& getPropertyTable() const override;

 private:
  RecipeDirectory directory() const;
  Ackc7 upload(secs::SecsMsg& message) const;
  secs::SecsFormatPtr request(secs::SecsMsg& message) const;
  Ackc7 remove(secs::SecsMsg& message) const;

  const bool allowDeleteAll_;
  const std::uint64_t maxBodyLength_;
  mutable std::mutex mutex_;
  std::string baseDirectory_;
  std::string fileExtension_;
};

}  // namespace corvane::runtime::recipes
