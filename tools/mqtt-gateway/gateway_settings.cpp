/*
 * Builds the settings in layers: the defaults of GatewaySettings, then the file's lines, then the
 * environment. SettingsReader splits each line and stores its value under the key, and counts
 * lines so that a fault can name its place. Conditions that span several fields are checked last,
 * on the merged result. Faults are thrown as std::invalid_argument.
 */
#include "tools/mqtt-gateway/gateway_settings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace corvane::mqtt {
namespace {

// Also drops "\r", so a file with Windows line ends reads the same. A text of blanks alone gives
// an empty string.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Keeps references to the path and the settings, so both must outlive it; loadSettings uses it as
// a temporary for one read().
class SettingsReader {
 public:
  SettingsReader(const std::filesystem::path& file, GatewaySettings& settings) : file_(file), settings_(settings) {}

  void read() {
    std::ifstream in(file_);
    // A file that was asked for but cannot be opened is a fault, not a reason to fall back to
    // defaults.
    if (!in) throw std::invalid_argument("cannot read the settings file " + file_.string());
    std::string line;
    while (std::getline(in, line)) {
      ++number_;
      const std::string text = trim(line);
      // Comments are recognised just at the start of a line; a "#" further on belongs to the
      // value.
      if (text.empty() || text[0] == '#' || text[0] == '!') continue;
      // The first "=" splits the line, so "mqtt.password = a=b" gives the value "a=b".
      const auto equals = text.find('=');
      if (equals == std::string::npos) fail("expected key = value");
      apply(trim(text.substr(0, equals)), trim(text.substr(equals + 1)));
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument(file_.string() + ", line " + std::to_string(number_) + ": " + what);
  }

  // The digits must fill the value: "30s" is refused, as is a number outside low to high. The
  // message gives the key and the range but not the value.
  long long number(const std::string& key, const std::string& value, long long low, long long high) const {
    long long result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size() || result < low || result > high) {
      fail(key + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return result;
  }

  // A key given twice keeps its later value.
  void apply(const std::string& key, const std::string& value) {
    if (key == "mqtt.username") {
      settings_.username = value;
    } else if (key == "mqtt.password") {
      settings_.password = Secret(value);
    } else if (key == "mqtt.cafile") {
      settings_.caFile = value;
    } else if (key == "mqtt.certfile") {
      settings_.certFile = value;
    } else if (key == "mqtt.keyfile") {
      settings_.keyFile = value;
    } else if (key == "mqtt.clientid") {
      settings_.clientId = value;
    } else if (key == "mqtt.keepalive") {
      settings_.keepAlive = std::chrono::seconds(number(key, value, 5, 65535));
    } else if (key == "mqtt.buffer") {
      settings_.bufferCapacity = static_cast<std::size_t>(number(key, value, 1, 100000000));
    } else if (key == "mqtt.reconnect.min") {
      settings_.reconnectMin = std::chrono::milliseconds(number(key, value, 1, 3600000));
    } else if (key == "mqtt.reconnect.max") {
      settings_.reconnectMax = std::chrono::milliseconds(number(key, value, 1, 3600000));
    } else {
      // Refused so that a misspelt key does not pass unnoticed.
      fail("unknown key " + key);
    }
  }

  const std::filesystem::path& file_;
  GatewaySettings& settings_;
  int number_ = 0;
};

}  // namespace

// A variable that is set but empty gives an empty string, not none.
std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

GatewaySettings loadSettings(const std::optional<std::filesystem::path>& file, const Environment& environment) {
  GatewaySettings settings;
  if (file) SettingsReader(*file, settings).read();
  // The test is for presence, so a variable set to nothing still replaces the file's value.
  if (auto username = environment("CORVANE_MQTT_USERNAME")) settings.username = *username;
  if (auto password = environment("CORVANE_MQTT_PASSWORD")) settings.password = Secret(*password);
  // Compares the merged values: a file that sets just mqtt.reconnect.min = 40000 is refused, as
  // the default maximum is 30000. Equal values pass.
  if (settings.reconnectMax < settings.reconnectMin) {
    throw std::invalid_argument("mqtt.reconnect.max must not be below mqtt.reconnect.min");
  }
  if (!settings.keyFile.empty() && settings.certFile.empty()) {
    throw std::invalid_argument("mqtt.keyfile needs mqtt.certfile");
  }
  if (!settings.certFile.empty() && settings.keyFile.empty()) {
    throw std::invalid_argument("mqtt.certfile needs mqtt.keyfile");
  }
  // Checked after the merge, so the password may come from the environment and the user name from
  // the file.
  if (!settings.password.empty() && settings.username.empty()) {
    throw std::invalid_argument("a broker password needs a user name (mqtt.username or CORVANE_MQTT_USERNAME)");
  }
  return settings;
}

}  // namespace corvane::mqtt
