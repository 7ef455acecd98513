// The controller's equipment role: a plain controller (one without a link to an equipment of its
// own, so not a host) with GEM switched on is the equipment of the host that connects to its
// passive link (or that it connects to, when the settings name the host), and that link is
// served by the equipment side of GEM under the tool's name.
// The host controllers never take this role. Called by the controller when it makes its passive
// link and when it is destroyed; any thread.
#pragma once

#include <memory>
#include <string>

#include "engine/runtime/link_settings.h"
#include "engine/secs/secs_link.h"

namespace corvane::runtime {

class CorvaneController;

// Whether the controller plays the equipment with these settings.
bool actsAsEquipment(const CorvaneController& controller, const LinkSettings& settings);
// The link of a tool playing the equipment that connects to its host itself (hostToConnect set,
// a TCP port): an active HSMS front that keeps trying while it has no session. Null when the
// tool listens.
secs::SecsLinkPtr connectingEquipmentLink(const CorvaneController& controller, const LinkSettings& settings);
// Before the passive link listens: a tool playing the equipment is reached from this machine
// only (127.0.0.1) unless the settings give an address; a host's link listens as given.
void chooseListenAddress(const CorvaneController& controller, const LinkSettings& settings,
                         const secs::SecsLinkPtr& passive);
// Serves the new passive link as the tool's equipment (GEM on, waiting for the host), or, for a
// controller without the role, drops an entry left from before.
void followEquipmentRole(const CorvaneController& controller, const LinkSettings& settings,
                         const secs::SecsLinkPtr& passive);
// The tool's equipment entry goes with the tool.
void endEquipmentRole(const std::string& toolName);

}  // namespace corvane::runtime
