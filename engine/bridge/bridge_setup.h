// The process-wide set-up that comes before the first bridge: the data-flow framework logs to the
// "NativeWrapper" category, SECS lists read as text are their JSON form, the entries of the file
// "QuintaraConfiguration.properties" in the working directory (the engine property "user.dir",
// "." by default) become engine properties, the bridge's settings are read, and simulation is
// switched off. Called once, by the first getWrapper.
#pragma once

#include "engine/bridge/bridge_settings.h"

namespace corvane::bridge {

BridgeSettings setUpBridgeProcess();

}  // namespace corvane::bridge
