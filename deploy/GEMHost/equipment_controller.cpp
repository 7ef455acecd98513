#include "deploy/GEMHost/equipment_controller.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "engine/bridge/native_wrapper.h"
#include "engine/common/scope_exit.h"
#include "engine/characterization/characterize.h"
#include "engine/dataflow/data_source_container.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/embedding/engine_properties.h"
#include "engine/embedding/log_configuration.h"
#include "engine/configuration/engine_property_files.h"
#include "engine/configuration/local_gem_host_config.h"
#include "engine/configuration/persistent_config.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::deploy::GEMHost {
namespace {

// Trimmed as the tool's texts always are: the blank and every control character count as white space.
std::string trimmed(const std::string& text) {
  const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string toolNameFrom(const std::vector<std::string>& args) {
  if (!args.empty()) {
    if (auto name = trimmed(args.front()); !name.empty()) return name;
  }
  return kDefaultToolName;
}

// A failing step of the start is told and the start goes on.
template <class Step>
void orPrint(const char* what, Step&& step) {
  try {
    step();
  } catch (const std::exception& failure) {
    std::cerr << what << ": " << failure.what() << std::endl;
  }
}

constexpr const char* kConfigurationName = "configuration";

// How long the first start-up waits for the settings object, which may read a large model file.
constexpr std::chrono::seconds kSettingsBound{30};

// The tools main started and their topic bridge. A started tool runs until the process ends, and
// its threads log; they are stopped as the process exits, before the logging library's objects
// are destroyed, so no thread writes into a logger that is gone.
struct StartedTools {
  std::mutex mutex;
  std::vector<std::weak_ptr<EquipmentController>> tools;
  std::weak_ptr<bridge::NativeWrapper> topics;
};

StartedTools& startedTools() {
  static StartedTools started;
  return started;
}

void stopStartedTools() {
  auto& started = startedTools();
  std::vector<std::weak_ptr<EquipmentController>> tools;
  std::shared_ptr<bridge::NativeWrapper> topics;
  {
    const std::lock_guard lock(started.mutex);
    tools.swap(started.tools);
    topics = started.topics.lock();
  }
  for (const auto& each : tools) {
    const auto tool = each.lock();
    if (tool && tool->isRunning()) {
      try {
        tool->stop();
        tool->destroy();
      } catch (const std::exception& failure) {
        std::cerr << "Stopping " << tool->getControllerName() << " failed: " << failure.what() << std::endl;
      }
    }
  }
  if (topics) topics->destroy();
  // Links that closed themselves while stopping end on their own threads: wait for those too.
  secs::StoppableThread::joinThreadsEndingThemselves();
}

void stopAtExit(const std::shared_ptr<EquipmentController>& tool, const std::shared_ptr<bridge::NativeWrapper>& topics) {
  static std::once_flag once;
  std::call_once(once, [] {
    // What the handler and the threads it stops use exists before it is registered, so it is
    // destroyed after it ran.
    embedding::makeLogLevels();
    startedTools();
    std::atexit(stopStartedTools);
  });
  auto& started = startedTools();
  const std::lock_guard lock(started.mutex);
  started.tools.push_back(tool);
  if (topics) started.topics = topics;
}

}  // namespace

EquipmentController::EquipmentController(Key, std::string toolName) : equipmentName_(std::move(toolName)) {}

std::shared_ptr<EquipmentController> EquipmentController::create(const std::string& toolName) {
  auto tool = std::make_shared<EquipmentController>(Key{}, toolName);
  tool->setClassPackage(kClassPackage);
  tool->setControllerName(toolName);
  tool->setDeviceId(kDeviceId);
  tool->setGemCompliant(true);
  tool->setEquipmentHostName(kEquipmentHostName);
  tool->setBaudRate(kBaudRate);
  tool->setLinkTimeouts({kT1, kT2, kT3, kT4, kT5, kT6, kT7, kT8});
  tool->setActivePort(kActivePort);
  characterization::installCharacterizer(*tool);
  return tool;
}

void EquipmentController::main(const std::vector<std::string>& args) {
  dataflow::SimulationManager::getSimulationManager().setSimulating(false);
  embedding::EngineProperties::global().set("corvane.deployOPC", "true");
  // Before the first controller exists, as the property files may set its modes.
  runtime::loadEnginePropertyFiles();
  create(toolNameFrom(args))->run();
}

void EquipmentController::run() {
  std::shared_ptr<runtime::NativePersistentConfig> persistence;
  std::shared_ptr<bridge::NativeWrapper> topics;
  std::string noTopics = "no topic bridge was made";
  try {
    persistence = runtime::NativePersistentConfig::getPersistentConfig(getControllerName());
    topics = bridge::NativeWrapper::getWrapper(persistence, getControllerName());
  } catch (const std::exception& failure) {
    noTopics = failure.what();
    std::cerr << "Opening the settings and topics of " << getControllerName() << " failed: " << noTopics << std::endl;
  }
  {
    // The settings object applies the settings file, and so names the equipment, only once the
    // controller runs: until it exists the first start-up waits, whatever fails on the way.
    holdFirstStartUp(kSettingsBound);
    const common::ScopeExit release([this] { releaseFirstStartUp(); });
    orPrint("Starting the controller failed", [&] {
      init();
      start();
      // Without effect (it answers false): the tool registered when it was named.
      (void)registerController();
      auto configuration = runtime::LocalGemHostConfig::make(persistence, getControllerName());
      toolContainer()->addComponent(configuration, kConfigurationName);
      const std::lock_guard lock(configurationMutex_);
      configuration_ = std::move(configuration);
    });
  }
  stopAtExit(std::static_pointer_cast<EquipmentController>(shared_from_this()), topics);
  std::cout << "Started " << getControllerName() << " connecting to " << getEquipmentHostName().value_or("null")
            << " on port " << getActivePort() << " with device id " << getDeviceId() << std::endl;
  if (!topics) throw std::runtime_error("The topics of " + getControllerName() + " cannot be made: " + noTopics);
  topics->populateServer();
}

std::shared_ptr<dataflow::DataSourceContainer> EquipmentController::toolContainer() const {
  return dataflow::DataSourceContainer::getRootContainer()->getContainer(getControllerName());
}

void EquipmentController::destroy() {
  CorvaneGEMController::destroy();
  // The tool's name is free again, so a new tool of that name can add its own.
  std::shared_ptr<dataflow::SimpleDataSource> configuration;
  {
    const std::lock_guard lock(configurationMutex_);
    configuration = std::move(configuration_);
  }
  if (configuration) {
    const auto container = toolContainer();
    if (container->getInstance(kConfigurationName) == configuration) container->removeComponent(kConfigurationName);
  }
  // Setting the package again forgets the project instance that holds the bean lists.
  setClassPackage(getClassPackage());
}

}  // namespace corvane::deploy::GEMHost
