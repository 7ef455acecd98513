// The item id of a component's port: the topic under which the bridge publishes the port and
// from which it writes into it. It is built from the container path, the component and the port,
// lower-cased, with the compatibility forms of alarm, event and variable components (an alarm's
// "trigger" port is ".../alids/{name}/set", an event's ".../ceids/{name}/trigger", a variable
// "VID.x" ".../vids/x"), and every "." finally a "/". Matching is linear in the name's length.
// Stateless apart from reading one engine property; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::bridge {

// `path` is the container path from the root ("GEMHost/"), `inPortCount` the component's number
// of in-ports (a component's own value is ".../value" when it has more than one).
std::string checkForCompatibilityChanges(std::string_view path, std::string_view componentName,
                                         std::string_view port, std::size_t inPortCount);

// The compatibility rules alone, on a lower-cased "{path}{component}.{port}" text; dots stay.
std::string applyCompatibilityRules(std::string_view itemText);

}  // namespace corvane::bridge
