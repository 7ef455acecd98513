#include "src/corvane_wrapper/unpack.h"

#include <mutex>
#include <optional>
#include <variant>

#include "engine/common/platform.h"
#include "engine/embedding/resource_path.h"
#include "src/corvane_wrapper/siphash.h"
#include "src/error/error.h"

namespace corvane::front {
namespace {

constexpr const char* kVersion = "1.3.0";
constexpr const char* kCarriedResources[] = {"log4j.properties"};

std::filesystem::path unpack() {
  std::error_code error;
  const auto temp = std::filesystem::temp_directory_path(error);
  if (error) throw Failure::internal("Failed to create directory: " + error.message());
  const auto directory = temp / unpackDirectoryName(kVersion);
  // A directory another user owns or may write to could feed us a configuration, or turn our
  // writes into writes elsewhere through symbolic links.
  try {
    platform::ensurePrivateDirectory(directory);
    for (const char* name : kCarriedResources) {
      platform::writeFileNoFollow(directory / name, *embedding::builtinResource(name));
    }
  } catch (const std::runtime_error& failure) {
    throw Failure::internal(failure.what());
  }
  return directory;
}

}  // namespace

std::string unpackDirectoryName(const std::string& version) {
  std::string bytes = version;
  bytes.push_back('\xff');
  return "GEMHostRuntime_" + std::to_string(sipHash13(0, 0, bytes));
}

std::filesystem::path unpackOnce() {
  // JAR_PATH and UNPACK_ONCE: the outcome of the one unpack, kept for every later creation.
  static std::mutex mutex;
  static std::optional<std::variant<std::filesystem::path, Failure>> outcome;
  std::lock_guard lock(mutex);
  if (!outcome) {
    try {
      outcome = unpack();
    } catch (const Failure& failure) {
      outcome = failure;
    }
  }
  if (const auto* failure = std::get_if<Failure>(&*outcome)) throw *failure;
  return std::get<std::filesystem::path>(*outcome);
}

}  // namespace corvane::front
