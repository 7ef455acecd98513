// What the host changed in an equipment's model, as a JSON document the equipment keeps across
// restarts: the constants' values, the report definitions, the events' links and enable flags,
// the alarms' enable flags and the limits the host defined (S2F45). Values are kept as the item's
// wire bytes (hex), so every format and array survives exactly. Stateless; the caller serialises
// access to the model.
#pragma once

#include <string>
#include <string_view>

#include "engine/gem/equipment/equipment_model.h"

namespace corvane::gem::equipment {

std::string modelSnapshotJSON(const EquipmentModel& model);
// Applies a snapshot to the model. A document that cannot be read throws EquipmentModelError
// with the reason, and the model is left as it was; ids the model no longer has are skipped.
void restoreModelSnapshot(EquipmentModel& model, std::string_view text);

}  // namespace corvane::gem::equipment
