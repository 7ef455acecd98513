#include "engine/configuration/persistent_config.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <string_view>
#include <vector>

#include <log4cxx/logger.h>

#include "engine/dataflow/dataflow_errors.h"
#include "engine/embedding/runtime.h"
#include "engine/configuration/model_file.h"
#include "engine/configuration/setting_checks.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/hsms/hsms_settings.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr configLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("PersistentConfig");
  return instance;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// The resource holding the project's build time: "deploy/{tool}/EquipmentControllerCreationDate",
// where a dotted tool name stands for the folders before its last point.
std::string creationDateResource(const std::string& tool) {
  const auto dot = tool.rfind('.');
  if (dot == std::string::npos) return "deploy/" + tool + "/EquipmentControllerCreationDate";
  std::string folders;
  std::istringstream parts(tool.substr(0, dot));
  for (std::string part; std::getline(parts, part, '.');) {
    if (!part.empty()) folders += part + "/";
  }
  return folders + "EquipmentControllerCreationDate";
}

std::int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The project's build time in milliseconds, read as a big-endian 64-bit number; now when the
// resource is missing or unreadable.
std::int64_t projectDate(const std::string& tool) {
  const auto* runtime = embedding::Runtime::instance();
  const auto bytes = runtime ? runtime->resourcePath().read(creationDateResource(tool)) : std::nullopt;
  if (!bytes || bytes->size() != 8) return nowMillis();
  std::uint64_t date = 0;
  for (const char byte : *bytes) date = date << 8 | static_cast<unsigned char>(byte);
  return static_cast<std::int64_t>(date);
}

XMLPropertyValue textValue(const std::optional<std::string>& text) {
  if (text) return *text;
  return std::monostate{};
}

// One setting of the file: how the controller's value is written and how a saved value is
// applied. `apply` answers false when the saved value is not of the setting's type; it throws
// the update failure of setting_checks.h for a value out of range.
template <class Controller>
struct Setting {
  std::string_view key;
  std::function<XMLPropertyValue(const Controller&)> value;
  std::function<bool(Controller&, const XMLPropertyValue&)> apply;
};

template <class Controller>
Setting<Controller> seconds(std::string_view key, double (Controller::*get)() const,
                            void (Controller::*set)(double)) {
  return {key, [get](const Controller& c) { return XMLPropertyValue((c.*get)()); },
          [key, set](Controller& c, const XMLPropertyValue& saved) {
            const auto* v = std::get_if<double>(&saved);
            if (v) (c.*set)(checkedSeconds(key, *v));
            return v != nullptr;
          }};
}

// An interval may be negative: the transport's own default then holds.
template <class Controller>
Setting<Controller> interval(std::string_view key, double (Controller::*get)() const,
                             void (Controller::*set)(double)) {
  return {key, [get](const Controller& c) { return XMLPropertyValue((c.*get)()); },
          [set](Controller& c, const XMLPropertyValue& saved) {
            const auto* v = std::get_if<double>(&saved);
            const bool usable = v != nullptr && std::isfinite(*v);
            if (usable) (c.*set)(*v);
            return usable;
          }};
}

template <class Controller>
Setting<Controller> integer(std::string_view key, std::int32_t (Controller::*get)() const,
                            void (Controller::*set)(std::int32_t),
                            std::int32_t (*check)(std::string_view, std::int64_t)) {
  return {key, [get](const Controller& c) { return XMLPropertyValue((c.*get)()); },
          [key, set, check](Controller& c, const XMLPropertyValue& saved) {
            const auto* v = std::get_if<std::int32_t>(&saved);
            if (v) (c.*set)(check(key, *v));
            return v != nullptr;
          }};
}

template <class Controller>
Setting<Controller> flag(std::string_view key, std::function<bool(const Controller&)> get,
                         std::function<void(Controller&, bool)> set) {
  return {key, [get](const Controller& c) { return XMLPropertyValue(std::int32_t{get(c) ? 1 : 0}); },
          [set](Controller& c, const XMLPropertyValue& saved) {
            const auto* v = std::get_if<std::int32_t>(&saved);
            if (v) set(c, *v != 0);
            return v != nullptr;
          }};
}

template <class Controller>
Setting<Controller> text(std::string_view key, std::optional<std::string> (Controller::*get)() const,
                         void (Controller::*set)(std::optional<std::string>),
                         std::string (*check)(std::string_view, std::string) = anyText) {
  return {key, [get](const Controller& c) { return textValue((c.*get)()); },
          [key, set, check](Controller& c, const XMLPropertyValue& saved) {
            (c.*set)(check(key, textOf(saved)));
            return true;
          }};
}

using C = CorvaneController;
using V = EquipmentLinkController;

const std::vector<Setting<C>>& controllerSettings() {
  static const std::vector<Setting<C>> settings = {
      seconds<C>("passiveT1", &C::getT1, &C::setPassiveT1),
      seconds<C>("passiveT2", &C::getT2, &C::setPassiveT2),
      seconds<C>("passiveT3", &C::getT3, &C::setPassiveT3),
      seconds<C>("passiveT4", &C::getT4, &C::setPassiveT4),
      integer<C>("passiveT5", &C::getT5, &C::setPassiveT5, checkedCount),
      integer<C>("passiveT6", &C::getT6, &C::setPassiveT6, checkedCount),
      integer<C>("passiveT7", &C::getT7, &C::setPassiveT7, checkedCount),
      integer<C>("passiveT8", &C::getT8, &C::setPassiveT8, checkedCount),
      integer<C>("baudRate", &C::getBaudRate, &C::setBaudRate, checkedCount),
      integer<C>("deviceId", &C::getDeviceId, &C::setDeviceId, checkedDeviceId),
      flag<C>("allDeviceIdsValid", [](const C&) { return secs::hsms::HsmsSettings::instance().allIDsValid(); },
              [](C&, bool on) { secs::hsms::HsmsSettings::instance().setAllIDsValid(on); }),
      flag<C>("allowDuplicateSECSIMessages", [](const C& c) { return c.getAllowDuplicateSECSIMessages(); },
              [](C& c, bool on) { c.setAllowDuplicateSECSIMessages(on); }),
      text<C>("persistenceFileName", &C::getPersistenceFileName, &C::setPersistenceFileName),
      interval<C>("linkTestInterval", &C::getLinkTestInterval, &C::setLinkTestInterval),
      interval<C>("activeConnectionRetryInterval", &C::getActiveConnectionRetryInterval,
                  &C::setActiveConnectionRetryInterval),
      integer<C>("passivePort", &C::getPort, &C::setPort, checkedPassivePort),
  };
  return settings;
}

const std::vector<Setting<V>>& voyeurSettings() {
  static const std::vector<Setting<V>> settings = {
      text<V>("equipmentHostName", &V::getEquipmentHostName, &V::setEquipmentHostName, checkedHostName),
      integer<V>("activePort", &V::getActivePort, &V::setActivePort, checkedPort),
      seconds<V>("activeT1", &V::getActiveT1, &V::setActiveT1),
      seconds<V>("activeT2", &V::getActiveT2, &V::setActiveT2),
      seconds<V>("activeT3", &V::getActiveT3, &V::setActiveT3),
      seconds<V>("activeT4", &V::getActiveT4, &V::setActiveT4),
      integer<V>("activeT5", &V::getActiveT5, &V::setActiveT5, checkedCount),
      integer<V>("activeT6", &V::getActiveT6, &V::setActiveT6, checkedCount),
      integer<V>("activeT7", &V::getActiveT7, &V::setActiveT7, checkedCount),
      integer<V>("activeT8", &V::getActiveT8, &V::setActiveT8, checkedCount),
  };
  return settings;
}

template <class Controller>
void collect(const std::vector<Setting<Controller>>& settings, const Controller& controller,
             XMLPropertyEntries& entries) {
  for (const auto& setting : settings) entries.push_back({std::string(setting.key), setting.value(controller)});
}

template <class Controller>
void applySaved(const std::vector<Setting<Controller>>& settings, const XMLProperty& table, Controller& controller) {
  for (const auto& setting : settings) {
    const std::string key(setting.key);
    const auto saved = table.getProperty(key);
    if (!saved) continue;
    try {
      if (!setting.apply(controller, *saved)) {
        LOG4CXX_WARN(configLog(), table.getFile().string() << ": \"" << key << "\" holds a value of another type; not applied");
      }
    } catch (const dataflow::ORVOUpdateFailedException& error) {
      LOG4CXX_WARN(configLog(), table.getFile().string() << ": " << error.what());
    }
  }
}

}  // namespace

std::shared_ptr<PersistentConfig> PersistentConfig::getPersistentConfig(const std::string& toolName) {
  auto config = std::make_shared<PersistentConfig>(toolName);
  config->findTool();
  return config;
}

std::shared_ptr<NativePersistentConfig> NativePersistentConfig::getPersistentConfig(const std::string& toolName) {
  auto config = std::make_shared<NativePersistentConfig>(toolName);
  config->findTool();
  return config;
}

PersistentConfig::PersistentConfig(std::string toolName) : controllerName_(trim(toolName)) {}

std::shared_ptr<CorvaneController> PersistentConfig::getController() const {
  return CorvaneController::findController(controllerName_);
}

std::shared_ptr<XMLProperty> PersistentConfig::getTable() const {
  const std::lock_guard lock(mutex_);
  return table_;
}

std::string PersistentConfig::getModelFile() const {
  const std::lock_guard lock(mutex_);
  return modelFile_;
}

void PersistentConfig::findTool() {
  if (controllerName_.empty()) return;
  const auto controller = getController();
  if (!controller) return;
  try {
    const auto table = XMLProperty::getPropertyObject(controllerName_);
    {
      const std::lock_guard lock(mutex_);
      table_ = table;
    }
    if (!table->fileSaved() || projectDate(controllerName_) > table->getFileDate()) table->requestRefresh(true);
    const bool readable = table->init();
    controller->enableAutoconnect();
    // A file that could not be read is written anew from the values in effect.
    if (!table->fileSaved() || !readable) {
      storeCurrentValues(*controller);
    } else {
      restorePersistedValues(*controller);
    }
    // A file that cannot be written is logged by the table; the values in effect stand.
    (void)table->encode();
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(configLog(), "Cannot open the settings of \"" << controllerName_ << "\": " << error.what());
    const std::lock_guard lock(mutex_);
    table_.reset();
  }
}

void PersistentConfig::storeCurrentValues(CorvaneController& controller) {
  const auto table = getTable();
  if (!table) {
    LOG4CXX_ERROR(configLog(), "The settings of \"" << controllerName_ << "\" cannot be saved: there is no settings table");
    return;
  }
  XMLPropertyEntries entries;
  collect(controllerSettings(), controller, entries);
  if (const auto* voyeur = dynamic_cast<const EquipmentLinkController*>(&controller)) collect(voyeurSettings(), *voyeur, entries);
  if (dynamic_cast<const CorvaneGEMController*>(&controller)) entries.push_back({"modelFile", getModelFile()});
  table->setProperties(entries);
}

void PersistentConfig::restorePersistedValues(CorvaneController& controller) {
  const auto table = getTable();
  if (!table) return;
  // The host, port and device id of a file name one equipment: the link goes there in one move.
  controller.changeSettingsTogether([&] {
    applySaved(controllerSettings(), *table, controller);
    if (auto* voyeur = dynamic_cast<EquipmentLinkController*>(&controller)) applySaved(voyeurSettings(), *table, *voyeur);
  });
  auto* gem = dynamic_cast<CorvaneGEMController*>(&controller);
  const auto modelFile = table->getProperty("modelFile");
  const std::string name = modelFile ? trim(textOf(*modelFile)) : std::string();
  if (!gem || name.empty()) return;
  try {
    gem->setGemHostModel(readModelFile(name));
    const std::lock_guard lock(mutex_);
    modelFile_ = name;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(configLog(), "The GEM host model file \"" << name << "\" is not applied: " << error.what());
  }
}

}  // namespace corvane::runtime
