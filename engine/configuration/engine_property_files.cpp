/*
 * Applies two property files in a fixed order, the first filling gaps and the second overriding,
 * and logs a failure of either so that the other is still applied.
 */
#include "engine/configuration/engine_property_files.h"

#include <exception>
#include <filesystem>
#include <mutex>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/embedding/engine_properties.h"
#include "engine/embedding/properties_file.h"

namespace corvane::runtime {
namespace {

namespace fs = std::filesystem;

log4cxx::LoggerPtr filesLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kControllerInfo));
  return instance;
}

void applyFile(const fs::path& file, bool replace) {
  try {
    embedding::applyPropertiesFile(file, replace);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(filesLog(), error.what());
  }
}

}  // namespace

void readEnginePropertyFiles() {
  applyFile(fs::current_path() / "corvaneruntime.properties", false);
  // Looked up after the first file is applied, so a "user.dir" entry there decides the directory
  // if the property was not set before.
  const auto userDir = embedding::EngineProperties::global().get("user.dir").value_or(".");
  applyFile(fs::path(userDir) / "QuintaraConfiguration.properties", true);
}

void loadEnginePropertyFiles() {
  static std::once_flag once;
  // Threads that arrive during the first reading wait until it is finished.
  std::call_once(once, readEnginePropertyFiles);
}

}  // namespace corvane::runtime
