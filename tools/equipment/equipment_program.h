// One run of corvane-equipment: the engine's GEM equipment made from the model and the options,
// its link (an HSMS passive front on the port, or an active one that connects to the host), its
// spool when the options name streams to spool, the further handlers that answer remote
// commands and recipes, the printer of its state changes and host requests, and the scenario.
// start() listens (or starts connecting) and serves; the destructor stops the scenario, releases the link and takes
// the equipment out of the engine's registry. Used from the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/gem/equipment/gem_equipment.h"
#include "engine/secs/hsms/hsms_front.h"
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

  // Listens (or starts connecting) and serves; the reason when it cannot listen.
  std::optional<std::string> start();
  // The port listened on once started, or the host's port the equipment connects to.
  std::uint16_t port() const;

 private:
  void prepareEquipment();
  std::shared_ptr<secs::hsms::HsmsFront> makeFront() const;

  const EquipmentOptions options_;
  const ToolModel model_;
  EquipmentLog& log_;
  std::shared_ptr<gem::equipment::GemEquipment> equipment_;
  std::shared_ptr<secs::hsms::HsmsFront> front_;
  std::unique_ptr<ScenarioPlayer> scenario_;
};

}  // namespace corvane::equipment
