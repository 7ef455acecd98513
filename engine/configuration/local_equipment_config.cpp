/*
 * Turns property reads and writes into calls on a controller that is looked up by name each time.
 * A setter passes its name, value, check and a small apply function to change, which checks, finds
 * the controller, applies and saves, in that order; a getter goes through read, which falls back
 * to a zero value. The property table exposes these pairs by name, and the check table repeats the
 * setters' checks so that a value can be tested without being written.
 */
#include "engine/configuration/local_equipment_config.h"

#include <log4cxx/logger.h>

#include "engine/common/ascii_case.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr configLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("LocalEquipmentConfig");
  return instance;
}

using Self = LocalEquipmentConfig;
using C = CorvaneController;


}  // namespace

// No lookup happens here, so the controller need not be registered yet when this object is built.
LocalEquipmentConfig::LocalEquipmentConfig(std::shared_ptr<PersistentConfig> persistence, std::string controllerName)
    : dataflow::Manipulator("configuration"), persistence_(std::move(persistence)),
      controllerName_(std::move(controllerName)) {
  // The object's settings are its outputs and in-ports; it has no value of its own.
  removeDataSource(std::string(PRIMARY_OUT_PORT));
}

std::shared_ptr<CorvaneController> LocalEquipmentConfig::getCorvaneController() const {
  return CorvaneController::findController(controllerName_);
}

// Runs after each applied change and looks the controller up again; if it is gone by then, nothing
// is stored. The whole set of settings is handed over, not just the changed one.
void LocalEquipmentConfig::save() {
  const auto controller = getCorvaneController();
  if (persistence_ && controller) persistence_->storeCurrentValues(*controller);
}

// Reached when the name finds no controller or one of another type. The setter then returns
// normally without applying or saving, so this line is the only sign of it.
void LocalEquipmentConfig::logNoController(std::string_view setting) const {
  LOG4CXX_WARN(configLog(), std::string(setting) << " not applied: \"" << controllerName_
                                                 << "\" has no running controller of that kind");
}

void LocalEquipmentConfig::logRefused(const std::exception& failure) const {
  LOG4CXX_WARN(configLog(), "\"" << controllerName_ << "\": " << failure.what());
}

std::int32_t Self::getPort() const { return read(&C::getPort); }
// The parameter is wider than the controller's value so that a number too large for 32 bits can
// reach the check. Cut to 32 bits on the way in, 4294967301 would pass as 5.
void Self::setPort(std::int64_t port) {
  change<C>("Port", port, checkedPassivePort, [](C& c, std::int32_t v) { c.setPort(v); });
}
std::int32_t Self::getDeviceId() const { return read(&C::getDeviceId); }
void Self::setDeviceId(std::int64_t id) {
  change<C>("DeviceId", id, checkedDeviceId, [](C& c, std::int32_t v) { c.setDeviceId(v); });
}
std::int32_t Self::getBaudRate() const { return read(&C::getBaudRate); }
void Self::setBaudRate(std::int64_t rate) {
  change<C>("BaudRate", rate, checkedCount, [](C& c, std::int32_t v) { c.setBaudRate(v); });
}

double Self::getPassiveT1() const { return read(&C::getT1); }
double Self::getPassiveT2() const { return read(&C::getT2); }
double Self::getPassiveT3() const { return read(&C::getT3); }
double Self::getPassiveT4() const { return read(&C::getT4); }
std::int32_t Self::getPassiveT5() const { return read(&C::getT5); }
std::int32_t Self::getPassiveT6() const { return read(&C::getT6); }
std::int32_t Self::getPassiveT7() const { return read(&C::getT7); }
std::int32_t Self::getPassiveT8() const { return read(&C::getT8); }
// T1 to T4 are fractional and use checkedSeconds, T5 to T8 are whole numbers and use checkedCount.
// Keep each check the same as its entry in passiveLinkChecks, or checkSetting would accept a value
// that the setter then refuses.
void Self::setPassiveT1(double v) { change<C>("PassiveT1", v, checkedSeconds, [](C& c, double s) { c.setPassiveT1(s); }); }
void Self::setPassiveT2(double v) { change<C>("PassiveT2", v, checkedSeconds, [](C& c, double s) { c.setPassiveT2(s); }); }
void Self::setPassiveT3(double v) { change<C>("PassiveT3", v, checkedSeconds, [](C& c, double s) { c.setPassiveT3(s); }); }
void Self::setPassiveT4(double v) { change<C>("PassiveT4", v, checkedSeconds, [](C& c, double s) { c.setPassiveT4(s); }); }
void Self::setPassiveT5(std::int64_t v) { change<C>("PassiveT5", v, checkedCount, [](C& c, std::int32_t s) { c.setPassiveT5(s); }); }
void Self::setPassiveT6(std::int64_t v) { change<C>("PassiveT6", v, checkedCount, [](C& c, std::int32_t s) { c.setPassiveT6(s); }); }
void Self::setPassiveT7(std::int64_t v) { change<C>("PassiveT7", v, checkedCount, [](C& c, std::int32_t s) { c.setPassiveT7(s); }); }
void Self::setPassiveT8(std::int64_t v) { change<C>("PassiveT8", v, checkedCount, [](C& c, std::int32_t s) { c.setPassiveT8(s); }); }

// The fallback covers two cases: the controller has no name set, or there is no controller and
// read returns an empty optional.
std::string Self::getPersistenceFileName() const { return read(&C::getPersistenceFileName).value_or(""); }
void Self::setPersistenceFileName(std::string name) {
  change<C>("PersistenceFileName", std::move(name), anyText,
            [](C& c, std::string text) { c.setPersistenceFileName(std::move(text)); });
}

// Built on the first call and shared by all objects. PersistenceFileName has no entry, so
// checkSetting lets it through unless a derived class lists it.
const std::vector<SettingCheck>& LocalEquipmentConfig::passiveLinkChecks() {
  static const std::vector<SettingCheck> checks = {
      {"Port", asInteger<checkedPassivePort>},     {"DeviceId", asInteger<checkedDeviceId>},
      {"BaudRate", asInteger<checkedCount>},       {"PassiveT1", asSeconds<checkedSeconds>},
      {"PassiveT2", asSeconds<checkedSeconds>},    {"PassiveT3", asSeconds<checkedSeconds>},
      {"PassiveT4", asSeconds<checkedSeconds>},    {"PassiveT5", asInteger<checkedCount>},
      {"PassiveT6", asInteger<checkedCount>},      {"PassiveT7", asInteger<checkedCount>},
      {"PassiveT8", asInteger<checkedCount>},
  };
  return checks;
}

// Asks the virtual settingChecks, so a derived class's longer list takes effect here. Case is
// ignored in the name: "port" finds the entry "Port", and the check receives the table's spelling.
// A refused value leaves as the check's exception, while an in-port without an entry returns
// quietly.
void LocalEquipmentConfig::checkSetting(std::string_view inPort, const dataflow::ValueObjectInterface& value) const {
  for (const SettingCheck& each : settingChecks()) {
    if (common::equalsIgnoreCase(each.inPort, inPort)) return each.check(each.inPort, value);
  }
}

void LocalEquipmentConfig::stop() {
  Manipulator::stop();
  if (const auto controller = getCorvaneController()) controller->stop();
}

// The local pointer keeps the controller alive until its own destroy returns, even if that call
// drops it from the registry.
void LocalEquipmentConfig::destroy() {
  Manipulator::destroy();
  if (const auto controller = getCorvaneController()) controller->destroy();
}

// Starts from a copy of the base table, so the inherited properties stay available. One table
// serves all objects because it holds member pointers, not bound instances.
const dataflow::PropertyTable& LocalEquipmentConfig::getPropertyTable() const {
  static const dataflow::PropertyTable table =
      dataflow::PropertyTable(Manipulator::getPropertyTable())
          .addProperty("Port", &Self::getPort, &Self::setPort)
          .addProperty("DeviceId", &Self::getDeviceId, &Self::setDeviceId)
          .addProperty("BaudRate", &Self::getBaudRate, &Self::setBaudRate)
          .addProperty("PassiveT1", &Self::getPassiveT1, &Self::setPassiveT1)
          .addProperty("PassiveT2", &Self::getPassiveT2, &Self::setPassiveT2)
          .addProperty("PassiveT3", &Self::getPassiveT3, &Self::setPassiveT3)
          .addProperty("PassiveT4", &Self::getPassiveT4, &Self::setPassiveT4)
          .addProperty("PassiveT5", &Self::getPassiveT5, &Self::setPassiveT5)
          .addProperty("PassiveT6", &Self::getPassiveT6, &Self::setPassiveT6)
          .addProperty("PassiveT7", &Self::getPassiveT7, &Self::setPassiveT7)
          .addProperty("PassiveT8", &Self::getPassiveT8, &Self::setPassiveT8)
          .addProperty("PersistenceFileName", &Self::getPersistenceFileName, &Self::setPersistenceFileName);
  return table;
}

}  // namespace corvane::runtime
