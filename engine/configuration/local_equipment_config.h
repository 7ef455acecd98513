// LocalEquipmentConfig is the configuration object of a tool (the component "configuration" of
// its container): it reaches the tool's registered controller by name and offers the controller's
// passive-link settings as properties, so that each becomes a topic. Every setter checks its
// value's range first (a value outside changes neither the controller nor the file and fails as
// an update failure), applies it to the controller, then saves all settings through the
// persistence object. The same checks answer checkSetting, so the bridge can refuse a topic
// write before anything is stored. LocalHostConfig adds the active link, LocalGemHostConfig the
// GEM host model.
//
// Shared (std::shared_ptr) like every component; it holds the persistence object it was given
// and no controller, which it looks up on each use. Setters run on the thread that wrote the
// topic; the controller and the settings table serialise what they change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dataflow/manipulator.h"
#include "engine/runtime/checked_settings.h"
#include "engine/configuration/persistent_config.h"
#include "engine/configuration/setting_checks.h"

namespace corvane::runtime {

class LocalEquipmentConfig : public dataflow::Manipulator, public CheckedSettings {
 public:
  LocalEquipmentConfig(std::shared_ptr<PersistentConfig> persistence, std::string controllerName);

  std::string getClassName() const override { return "LocalEquipmentConfig"; }

  const std::string& getControllerName() const { return controllerName_; }
  // The registered controller of the tool, or null.
  std::shared_ptr<CorvaneController> getCorvaneController() const;
  // Hands the controller to the persistence object to store every setting; nothing without
  // either.
  void save();

  std::int32_t getPort() const;
  void setPort(std::int64_t port);
  std::int32_t getDeviceId() const;
  void setDeviceId(std::int64_t id);
  std::int32_t getBaudRate() const;
  void setBaudRate(std::int64_t rate);
  double getPassiveT1() const; double getPassiveT2() const; double getPassiveT3() const;
  double getPassiveT4() const;
  std::int32_t getPassiveT5() const; std::int32_t getPassiveT6() const;
  std::int32_t getPassiveT7() const; std::int32_t getPassiveT8() const;
  void setPassiveT1(double v); void setPassiveT2(double v); void setPassiveT3(double v);
  void setPassiveT4(double v);
  void setPassiveT5(std::int64_t v); void setPassiveT6(std::int64_t v);
  void setPassiveT7(std::int64_t v); void setPassiveT8(std::int64_t v);
  // "" when none is set.
  std::string getPersistenceFileName() const;
  void setPersistenceFileName(std::string name);

  // Stops, or destroys, the controller as well.
  void stop() override;
  void destroy() override;

  const dataflow::PropertyTable& getPropertyTable() const override;
  // The check each setter makes, made on a value before it is written.
  void checkSetting(std::string_view inPort, const dataflow::ValueObjectInterface& value) const override;

 protected:
  // The in-ports with a range and their checks, the same the setters make.
  virtual const std::vector<SettingCheck>& settingChecks() const { return passiveLinkChecks(); }
  static const std::vector<SettingCheck>& passiveLinkChecks();

  // The controller as `Controller`, or null (logged, naming `setting`) when there is none of
  // that kind.
  template <class Controller>
  std::shared_ptr<Controller> controllerFor(std::string_view setting) const;
  // Checks `value`, applies it to the controller and saves; a value out of range is logged and
  // rethrown before anything changes.
  template <class Controller, class Value, class Check, class Apply>
  void change(std::string_view setting, Value value, Check check, Apply apply);
  // The controller's value, or a zero value without a controller of that kind.
  template <class Controller, class Value>
  Value read(Value (Controller::*getter)() const) const;

  const std::shared_ptr<PersistentConfig>& persistence() const { return persistence_; }

 private:
  void logNoController(std::string_view setting) const;
  void logRefused(const std::exception& failure) const;

  const std::shared_ptr<PersistentConfig> persistence_;
  const std::string controllerName_;
};

template <class Controller>
std::shared_ptr<Controller> LocalEquipmentConfig::controllerFor(std::string_view setting) const {
  auto controller = std::dynamic_pointer_cast<Controller>(getCorvaneController());
  if (!controller) logNoController(setting);
  return controller;
}

template <class Controller, class Value, class Check, class Apply>
void LocalEquipmentConfig::change(std::string_view setting, Value value, Check check, Apply apply) {
  decltype(check(setting, value)) checked;
  try {
    checked = check(setting, value);
  } catch (const std::exception& failure) {
    logRefused(failure);
    throw;
  }
  const auto controller = controllerFor<Controller>(setting);
  if (!controller) return;
  apply(*controller, std::move(checked));
  save();
}

template <class Controller, class Value>
Value LocalEquipmentConfig::read(Value (Controller::*getter)() const) const {
  const auto controller = std::dynamic_pointer_cast<const Controller>(getCorvaneController());
  return controller ? ((*controller).*getter)() : Value{};
}

}  // namespace corvane::runtime
