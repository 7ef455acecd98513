/*
 * Finds a resource by name in a list of directories, in order, then among the builtin resources,
 * then among those added at run time; the first hit wins. A file therefore overrides a builtin
 * resource, and an added one is seen only when neither has the name. Added resources are shared by
 * all ResourcePath objects of the process.
 */
#include "engine/embedding/resource_path.h"

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

namespace corvane::embedding {

namespace {
#ifdef _WIN32
constexpr char kPathListSeparator = ';';
#else
constexpr char kPathListSeparator = ':';
#endif

struct AddedResources {
  std::mutex mutex;
  // std::less<> lets find take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> bytes;
};

AddedResources& addedResources() {
  // Built on first use, so static initializers of other files can add resources in any order.
  static AddedResources resources;
  return resources;
}

std::optional<std::string> addedResource(std::string_view name) {
  auto& added = addedResources();
  const std::lock_guard lock(added.mutex);
  const auto found = added.bytes.find(name);
  if (found == added.bytes.end()) return std::nullopt;
  return found->second;
}
}  // namespace

void addBuiltinResource(std::string name, std::string bytes) {
  auto& added = addedResources();
  const std::lock_guard lock(added.mutex);
  added.bytes.insert_or_assign(std::move(name), std::move(bytes));
}

ResourcePath::ResourcePath(std::vector<std::filesystem::path> directories)
    : directories_(std::move(directories)) {}

ResourcePath ResourcePath::fromClassPath(std::string_view classPath) {
  std::vector<std::filesystem::path> directories;
  while (!classPath.empty()) {
    const size_t end = classPath.find(kPathListSeparator);
    // Without a further separator `end` is npos and substr takes the whole rest. Empty entries are
    // dropped: with ':' as separator, "a::b" gives a and b.
    const std::string_view entry = classPath.substr(0, end);
    if (!entry.empty()) directories.emplace_back(std::string(entry));
    if (end == std::string_view::npos) break;
    classPath.remove_prefix(end + 1);
  }
  return ResourcePath(std::move(directories));
}

std::optional<std::filesystem::path> ResourcePath::findFile(const std::filesystem::path& name) const {
  for (const auto& directory : directories_) {
    std::error_code error;
    const auto candidate = directory / name;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> ResourcePath::read(const std::string& name) const {
  if (const auto file = findFile(name)) {
    std::ifstream in(*file, std::ios::binary);
    // A file that is found but cannot be opened does not end the search; the builtin and added
    // resources are still tried.
    if (in) {
      std::ostringstream content;
      content << in.rdbuf();
      return content.str();
    }
  }
  if (const auto text = builtinResource(name)) return std::string(*text);
  return addedResource(name);
}

}  // namespace corvane::embedding
