// The log category of the controller's wire logger: every message and byte block of a link, and
// the SECS events, go to it. A user's logging configuration selects the wire log by this name.
#pragma once

#include <string_view>

namespace corvane::logcat {

inline constexpr std::string_view kWireLogger = "corvane.runtime.logging.Log4JLogger";

}  // namespace corvane::logcat
