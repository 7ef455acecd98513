/*
 * Holds the one settings object of the process and fills it from the engine properties on first
 * use. instance() feeds each property through applyProperty, which ignores unknown keys and keeps
 * the old value when a number cannot be parsed. Later changes go through the same method or the
 * setters.
 */
#include "engine/secs/secs_settings.h"

#include <log4cxx/logger.h>

#include <cctype>
#include <string>

#include "engine/embedding/engine_properties.h"
#include "engine/secs/secs_format_detail.h"
#include "engine/secs/secs_number_text.h"

namespace corvane::secs {
namespace {

// Accepts 0 to 100 after trimming; anything else, such as "6.5" or "101", leaves the precision
// untouched.
void applyPrecision(std::atomic<int>& precision, std::string_view key, std::string_view value) {
  const auto digits = detail::parseDecimalInteger(detail::trim(value), 0, 100);
  if (!digits) {
    LOG4CXX_ERROR(log4cxx::Logger::getLogger("SecsSettings"),
                  "Could not parse " << std::string(key) << " value \"" << std::string(value)
                                     << "\", keeping " << precision.load());
    return;
  }
  precision = static_cast<int>(*digits);
}

}  // namespace

SecsSettings& SecsSettings::instance() {
  // Engine properties are read once, when the settings are first used.
  static SecsSettings& settings = [] () -> SecsSettings& {
    // The object exists before the properties are applied to it. applyProperty must not call
    // instance(), since that would re-enter the initialization still running here. Other threads
    // wait until it is done.
    static SecsSettings loaded;
    embedding::EngineProperties::global().applyEach(
        [](std::string_view key, std::string_view value) { loaded.applyProperty(key, value); });
    return loaded;
  }();
  return settings;
}

// Keys are compared exactly, in lower case.
bool SecsSettings::applyProperty(std::string_view key, std::string_view value) {
  if (key == "secs.f8logprecision") {
    applyPrecision(f8LogPrecision_, key, value);
  } else if (key == "secs.f4logprecision") {
    applyPrecision(f4LogPrecision_, key, value);
  } else if (key == "secs.maxloggedtext") {
    // An upper limit of 1 GiB in bytes, so the multiplication by 1024 cannot overflow: 64 becomes
    // 65536.
    constexpr std::int64_t kLargestKilobytes = 1024 * 1024;
    if (const auto kilobytes = detail::parseDecimalInteger(detail::trim(value), 0, kLargestKilobytes)) {
      maxLoggedText_ = static_cast<std::size_t>(*kilobytes) * 1024;
    } else {
      LOG4CXX_ERROR(log4cxx::Logger::getLogger("SecsSettings"),
                    "Could not parse " << std::string(key) << " value \"" << std::string(value) << "\", keeping "
                                       << maxLoggedText_.load() / 1024 << " kilobytes");
    }
  } else if (key == "secsmsg.allowbrokenmessages") {
    const std::string_view trimmed = detail::trim(value);
    const char first =
        trimmed.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(trimmed[0])));
    // "Yes" and " true" switch on; "1", "on" and an empty value switch off.
    const bool on = first == 'y' || first == 't';
    allowBrokenMessages_ = on;
    legacyCompatibility_ = on;
  } else {
    return false;
  }
  return true;
}

// Returns to the built-in defaults; the engine properties are not applied again.
void SecsSettings::reset() noexcept {
  json_ = false;
  f8LogPrecision_ = kDefaultLogPrecision;
  f4LogPrecision_ = kDefaultLogPrecision;
  allowBrokenMessages_ = false;
  legacyCompatibility_ = false;
  maxListDepth_ = kDefaultMaxListDepth;
  maxLoggedText_ = kDefaultMaxLoggedText;
}

}  // namespace corvane::secs
