/*
 * Builds the bridge settings from defaults, replacing the update period and payload limit when
 * their engine properties hold usable numbers. The worker count and the pending-write limit are
 * not read from properties here.
 */
#include "engine/bridge/bridge_settings.h"

#include <charconv>
#include <optional>
#include <string>

#include <log4cxx/logger.h>

#include "engine/embedding/engine_properties.h"

namespace corvane::bridge {
namespace {

std::optional<long long> positiveInteger(const std::string& key) {
  const std::optional<std::string> text = embedding::EngineProperties::global().get(key);
  if (!text) return std::nullopt;
  long long value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // The whole text must be one number: "500" passes, while "500ms" stops before the end, "0" is
  // not positive, and a number too large for long long sets the error.
  if (error == std::errc() && stop == end && value > 0) return value;
  LOG4CXX_WARN(log4cxx::Logger::getLogger("NativeWrapper"),
               "Engine property " << key << " is not a positive integer: \"" << *text << "\"; the default is kept");
  return std::nullopt;
}

}  // namespace

BridgeSettings BridgeSettings::fromEngineProperties() {
  BridgeSettings settings;
  if (auto rate = positiveInteger("SECSPeriodicUpdateRate")) settings.periodicUpdateRate = std::chrono::milliseconds(*rate);
  if (auto bytes = positiveInteger("corvane.bridge.maxpayloadbytes")) {
    settings.maxPayloadBytes = static_cast<std::size_t>(*bytes);
  }
  return settings;
}

}  // namespace corvane::bridge
