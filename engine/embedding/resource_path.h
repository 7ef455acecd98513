// Where the engine finds its resources ("log4j.properties", per-tool defaults and the like): an
// ordered list of directories, searched first to last, then the texts compiled into the library.
// Immutable once made; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::embedding {

class ResourcePath {
 public:
  ResourcePath() = default;
  explicit ResourcePath(std::vector<std::filesystem::path> directories);

  // Splits a class-path text at the platform's path-list separator (":" here, ";" on Windows);
  // empty entries are dropped.
  static ResourcePath fromClassPath(std::string_view classPath);

  const std::vector<std::filesystem::path>& directories() const { return directories_; }

  // The first file named `name` (a relative path) in the directories, if any.
  [[nodiscard]] std::optional<std::filesystem::path> findFile(const std::filesystem::path& name) const;

  // The content of the resource: the first file found, else the library's built-in text.
  [[nodiscard]] std::optional<std::string> read(const std::string& name) const;

 private:
  std::vector<std::filesystem::path> directories_;
};

// The text of a resource compiled into the library ("log4j.properties"), if there is one.
[[nodiscard]] std::optional<std::string_view> builtinResource(std::string_view name);

// Carries `bytes` as the built-in resource `name` from now on, for the resources a deployed
// project brings ("deploy/{project}/EquipmentControllerCreationDate"); a later call for the same
// name replaces it. Any thread.
void addBuiltinResource(std::string name, std::string bytes);

}  // namespace corvane::embedding
