/*
 * Prepares the process for the bridge in a fixed order: the properties file is applied before the
 * bridge settings are read from the engine properties, so an entry of the file can still shape
 * those settings.
 */
#include "engine/bridge/bridge_setup.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/dataflow/framework_log.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/embedding/engine_properties.h"
#include "engine/embedding/properties_file.h"
#include "engine/secs/secs_settings.h"

namespace corvane::bridge {
namespace {

constexpr std::string_view kConfigurationFile = "QuintaraConfiguration.properties";

log4cxx::LoggerPtr wrapperLog() { return log4cxx::Logger::getLogger("NativeWrapper"); }

// Any standard exception of the load is logged and goes no further, so set-up carries on with the
// engine properties that are already there. An unset "user.dir" makes the path relative to the
// current directory.
void loadConfigurationFile() {
  const std::string dir = embedding::EngineProperties::global().get("user.dir").value_or(".");
  try {
    embedding::applyPropertiesFile(std::filesystem::path(dir) / kConfigurationFile, true);
  } catch (const std::exception& failure) {
    LOG4CXX_ERROR(wrapperLog(), "Loading " << kConfigurationFile << " failed: " << failure.what());
  }
}

}  // namespace

BridgeSettings setUpBridgeProcess() {
  dataflow::FrameworkLog::setConsoleLogger(std::make_shared<dataflow::Log4JLogger>(std::string(logcat::kBridgeConsole)));
  secs::SecsSettings::instance().setJson(true);
  loadConfigurationFile();
  BridgeSettings settings = BridgeSettings::fromEngineProperties();
  dataflow::SimulationManager::getSimulationManager().setSimulating(false);
  return settings;
}

}  // namespace corvane::bridge
