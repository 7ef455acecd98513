// The gateway's settings: how it logs in to the broker, TLS files, its client id, and the timers
// and limits of the broker link. They come from a settings file of "key = value" lines ("#" or "!"
// begins a comment) and from the environment (CORVANE_MQTT_USERNAME, CORVANE_MQTT_PASSWORD, which
// win over the file), never from the command line. The password is held as a Secret, which has
// no way to be printed, so no log line or error message can carry it. A value type.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace corvane::mqtt {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}
  bool empty() const { return text_.empty(); }
  // Only for handing to the broker client.
  const std::string& reveal() const { return text_; }

 private:
  std::string text_;
};

struct GatewaySettings {
  std::string username;
  Secret password;
  std::string caFile;
  std::string certFile;
  std::string keyFile;
  std::string clientId;  // empty: "corvane-mqtt/{prefix}/{tool}"
  std::chrono::seconds keepAlive{30};
  std::size_t bufferCapacity = 100000;  // messages kept while the broker is away
  std::chrono::milliseconds reconnectMin{500};
  std::chrono::milliseconds reconnectMax{30000};
};

// Reads an environment variable; none when unset.
using Environment = std::function<std::optional<std::string>(const char*)>;
std::optional<std::string> processEnvironment(const char* name);

// The settings from `file` (none: defaults) and the environment; std::invalid_argument naming the
// file, the line and the key for a fault. A value is never quoted in the message.
GatewaySettings loadSettings(const std::optional<std::filesystem::path>& file, const Environment& environment);

}  // namespace corvane::mqtt
