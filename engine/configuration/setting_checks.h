// The ranges a connection setting must lie in before it reaches a controller or the settings
// file: an equipment port 0 to 65535 (below 128 the index of a serial line; a passive port may
// also be -1, no passive link), a device id 0 to
// 32767, counts and whole seconds from 0, time-outs in seconds finite and not negative, and an
// equipment host name that is not blank. A value outside fails with
// dataflow::ORVOUpdateFailedException (the connector's update failure), whose text names the
// setting, the value and the range; 64-bit values are checked whole, never narrowed first.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/dataflow/value_object_interface.h"

namespace corvane::runtime {

std::int32_t checkedPort(std::string_view setting, std::int64_t port);
std::int32_t checkedPassivePort(std::string_view setting, std::int64_t port);
std::int32_t checkedDeviceId(std::string_view setting, std::int64_t id);
std::int32_t checkedCount(std::string_view setting, std::int64_t value);
double checkedSeconds(std::string_view setting, double seconds);
std::string checkedHostName(std::string_view setting, std::string host);
// The check of a text setting, which takes any text.
inline std::string anyText(std::string_view, std::string text) { return text; }

// One in-port's check of a written value object, read the way the in-port's setter reads it.
struct SettingCheck {
  std::string_view inPort;
  void (*check)(std::string_view inPort, const dataflow::ValueObjectInterface& value);
};

template <std::int32_t (*Check)(std::string_view, std::int64_t)>
void asInteger(std::string_view inPort, const dataflow::ValueObjectInterface& value) {
  Check(inPort, value.getLongValue());
}

template <double (*Check)(std::string_view, double)>
void asSeconds(std::string_view inPort, const dataflow::ValueObjectInterface& value) {
  Check(inPort, value.getDoubleValue());
}

template <std::string (*Check)(std::string_view, std::string)>
void asText(std::string_view inPort, const dataflow::ValueObjectInterface& value) {
  Check(inPort, value.getStringValue());
}

}  // namespace corvane::runtime
