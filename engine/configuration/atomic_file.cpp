/*
 * Writes the content to a temporary sibling and renames it over the target, with a guard that
 * removes the temporary when a step throws.
 */
#include "engine/configuration/atomic_file.h"

#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include "engine/common/platform.h"
#include "engine/common/scope_exit.h"

namespace corvane::runtime {
namespace {

std::string uniqueSuffix() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  // Each draw changes the generator all threads share, so it happens under the lock.
  const std::lock_guard lock(mutex);
  std::ostringstream suffix;
  suffix << std::hex << generator();
  return suffix.str();
}

}  // namespace

void replaceFile(const std::filesystem::path& file, std::string_view content) {
  std::filesystem::path temporary = file;
  temporary += "." + uniqueSuffix() + ".tmp";
  const common::ScopeFailure dropTemporary([&temporary] {
    // Taking the error code keeps a failed removal from replacing the exception already under way.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  });
  platform::writeFileNoFollow(temporary, content);
  std::filesystem::rename(temporary, file);
}

}  // namespace corvane::runtime
