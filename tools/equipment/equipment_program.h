// One run of corvane-equipment: the engine's GEM equipment made from the model and the options,
// its link (an HSMS passive front on the port), the further handlers that answer remote
// commands and recipes, the printer of its state changes and host requests, and the scenario.
// start() listens and serves; the destructor stops the scenario, releases the link and takes
// the equipment out of the engine's registry. Used from the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/gem/equipment/gem_equipment.h"
#include "engine/secs/hsms/hsms_passive_front.h"
#include "tools/equipment/equipment_log.h"
#include "tools/equipment/equipment_options.h"
#include "tools/equipment/scenario_player.h"
#include "tools/equipment/tool_model.h"

namespace corvane::equipment {

class EquipmentProgram {
 public:
  EquipmentProgram(EquipmentOptions options, ToolModel model, EquipmentLog& log);
  ~EquipmentProgram();
  EquipmentProgram(const EquipmentProgram&) = delete;
  EquipmentProgram& operator=(const EquipmentProgram&) = delete;

  // Listens and serves; the reason when it cannot listen.
  std::optional<std::string> start();
  // The port listened on, once started.
  std::uint16_t port() const;

 private:
  void prepareEquipment();

  const EquipmentOptions options_;
  const ToolModel model_;
  EquipmentLog& log_;
  std::shared_ptr<gem::equipment::GemEquipment> equipment_;
  std::shared_ptr<secs::hsms::HsmsPassiveFront> front_;
  std::unique_ptr<ScenarioPlayer> scenario_;
};

}  // namespace corvane::equipment
