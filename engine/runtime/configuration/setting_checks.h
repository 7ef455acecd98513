// The ranges a connection setting must lie in before it reaches a controller or the settings
// file: a TCP port 1 to 65535 (a passive port may also be -1, no passive link), a device id 0 to
// 32767, counts and whole seconds from 0, time-outs in seconds finite and not negative. A value
// outside fails with dataflow::ORVOUpdateFailedException (the connector's update failure), whose
// text names the setting, the value and the range. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::runtime {

std::int32_t checkedPort(std::string_view setting, std::int64_t port);
std::int32_t checkedPassivePort(std::string_view setting, std::int64_t port);
std::int32_t checkedDeviceId(std::string_view setting, std::int64_t id);
std::int32_t checkedCount(std::string_view setting, std::int64_t value);
double checkedSeconds(std::string_view setting, double seconds);
// The check of a text setting, which takes any text.
inline std::string anyText(std::string_view, std::string text) { return text; }

}  // namespace corvane::runtime
