// LocalHostConfig is the configuration object of a tool that connects to its equipment: on top
// of LocalEquipmentConfig it offers the active link's settings (equipment host, port and
// time-outs), each checked, applied to the tool's EquipmentLinkController (which creates or replaces the
// equipment link as its setters say) and then saved. Shared and threaded as LocalEquipmentConfig.
#pragma once

#include "engine/configuration/local_equipment_config.h"
#include "engine/runtime/equipment_link_controller.h"

namespace corvane::runtime {

class LocalHostConfig : public LocalEquipmentConfig {
 public:
  using LocalEquipmentConfig::LocalEquipmentConfig;

  std::string getClassName() const override { return "LocalHostConfig"; }

  std::int32_t getActivePort() const;
  void setActivePort(std::int64_t port);
  // "" when none is set.
  std::string getEquipmentHostName() const;
  void setEquipmentHostName(std::string host);
  double getActiveT1() const; double getActiveT2() const; double getActiveT3() const;
  double getActiveT4() const;
  std::int32_t getActiveT5() const; std::int32_t getActiveT6() const;
  std::int32_t getActiveT7() const; std::int32_t getActiveT8() const;
  void setActiveT1(double v); void setActiveT2(double v); void setActiveT3(double v);
  void setActiveT4(double v);
  void setActiveT5(std::int64_t v); void setActiveT6(std::int64_t v);
  void setActiveT7(std::int64_t v); void setActiveT8(std::int64_t v);

  const dataflow::PropertyTable& getPropertyTable() const override;

 protected:
  const std::vector<SettingCheck>& settingChecks() const override;
};

}  // namespace corvane::runtime
