#include "engine/runtime/equipment_role.h"

#include <chrono>
#include <string_view>

#include "engine/gem/equipment/gem_equipment.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/runtime/equipment_link_controller.h"
#include "engine/secs/hsms/hsms_passive_front.h"

namespace corvane::runtime {
namespace {

// Ids the equipment's own GEM variables take when the model has none of them yet.
constexpr std::int64_t kFirstGemVariableId = 1;
// A simulated equipment is not offered to the network unless asked to.
constexpr std::string_view kEquipmentListenAddress = "127.0.0.1";
// How often an equipment without a session tries its host again, unless the settings say.
constexpr std::chrono::seconds kHostRetryInterval{2};

}  // namespace

bool actsAsEquipment(const CorvaneController& controller, const LinkSettings& settings) {
  return settings.gemCompliant && !dynamic_cast<const EquipmentLinkController*>(&controller);
}

secs::SecsLinkPtr connectingEquipmentLink(const CorvaneController& controller, const LinkSettings& settings) {
  if (settings.hostToConnect.empty() || settings.port < kFirstTcpPort || !actsAsEquipment(controller, settings)) {
    return nullptr;
  }
  const auto retry = settings.activeConnectionRetryInterval > 0
                         ? std::chrono::milliseconds(static_cast<std::int64_t>(settings.activeConnectionRetryInterval * 1000))
                         : std::chrono::milliseconds(kHostRetryInterval);
  return gem::equipment::connectingFront(settings.hostToConnect, static_cast<std::uint16_t>(settings.port),
                                         static_cast<std::uint16_t>(settings.deviceId), retry);
}

void chooseListenAddress(const CorvaneController& controller, const LinkSettings& settings,
                         const secs::SecsLinkPtr& passive) {
  auto* front = dynamic_cast<secs::hsms::HsmsPassiveFront*>(passive.get());
  if (!front) return;
  if (!settings.passiveAddress.empty()) {
    front->setAddress(settings.passiveAddress);
  } else if (actsAsEquipment(controller, settings)) {
    front->setAddress(std::string(kEquipmentListenAddress));
  }
}

void followEquipmentRole(const CorvaneController& controller, const LinkSettings& settings,
                         const secs::SecsLinkPtr& passive) {
  const auto name = controller.getControllerName();
  if (!actsAsEquipment(controller, settings) || !passive) {
    endEquipmentRole(name);
    return;
  }
  const auto equipment = gem::equipment::GemEquipment::getGemEquipmentFor(name);
  gem::equipment::addMissingGemVariables(equipment->model(), kFirstGemVariableId);
  // The name is the tool's setting; nothing from the wire chooses the file.
  if (settings.persistenceFileName) equipment->setPersistenceFileName(*settings.persistenceFileName);
  equipment->registerWrapperForEquipmentControl(passive);
  equipment->setEnabled(true);
}

void endEquipmentRole(const std::string& toolName) { gem::equipment::GemEquipment::removeGemEquipment(toolName); }

}  // namespace corvane::runtime
