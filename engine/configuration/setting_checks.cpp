#include "engine/configuration/setting_checks.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/common/number_text.h"
#include "engine/dataflow/connector.h"
#include "engine/dataflow/dataflow_errors.h"

namespace corvane::runtime {
namespace {

[[noreturn]] void refuse(std::string_view setting, const std::string& value, std::string_view range) {
  throw dataflow::ORVOUpdateFailedException(
      std::string(setting) + " " + value + " is out of range (" + std::string(range) + "); the setting is unchanged",
      dataflow::Connector::UPDATE_FAILED);
}

std::int32_t within(std::string_view setting, std::int64_t value, std::int64_t low, std::int64_t high,
                    std::string_view range) {
  if (value < low || value > high) refuse(setting, std::to_string(value), range);
  return static_cast<std::int32_t>(value);
}

}  // namespace

// Below 128 a port number is the index of a serial line.
std::int32_t checkedPort(std::string_view setting, std::int64_t port) {
  return within(setting, port, 0, 65535, "an equipment port is 0 to 65535; below 128 it names a serial line");
}

std::int32_t checkedPassivePort(std::string_view setting, std::int64_t port) {
  if (port == -1) return -1;
  return within(setting, port, 0, 65535, "a passive port is 0 to 65535 (below 128 a serial line), or -1 for none");
}

std::int32_t checkedDeviceId(std::string_view setting, std::int64_t id) {
  return within(setting, id, 0, 32767, "a device id is 0 to 32767");
}

std::int32_t checkedCount(std::string_view setting, std::int64_t value) {
  return within(setting, value, 0, std::numeric_limits<std::int32_t>::max(), "it is 0 or more");
}

std::string checkedHostName(std::string_view setting, std::string host) {
  if (host.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    refuse(setting, "\"" + host + "\"", "a host name is not blank");
  }
  return host;
}

double checkedSeconds(std::string_view setting, double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) {
    refuse(setting, common::javaDoubleText(seconds), "a time-out is 0 seconds or more");
  }
  return seconds;
}

}  // namespace corvane::runtime
