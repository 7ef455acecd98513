/*
 * Holds the single settings object, created on first use, and parses the configured length limit
 * from kilobytes into bytes.
 */
#include "engine/secs/hsms/hsms_settings.h"

#include <charconv>
#include <iostream>

namespace corvane::secs::hsms {

HsmsSettings& HsmsSettings::instance() {
  static HsmsSettings settings;
  return settings;
}

bool HsmsSettings::applyProperty(std::string_view key, std::string_view value) {
  if (key != "secs.maxmessagelength") return false;
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  std::int64_t kilobytes = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kilobytes);
  // The whole value must be a number: "64KB" parses as 64 but stops at the K and is rejected. The
  // result is still true, as the key was recognised.
  if (error != std::errc() || end != value.data() + value.size() || kilobytes < 0) {
    std::cout << "Format type for \"secs.maxmessagelength\" is not valid.  Length will not be "
                 "limited."
              << std::endl;
    return true;
  }
  const auto bytes = kilobytes * 1024;
  // 2097152 KB would be 2147483648 bytes, one above kNoLengthLimit, and is capped to it.
  maxMessageLength_ = bytes > kNoLengthLimit ? kNoLengthLimit : static_cast<std::uint32_t>(bytes);
  return true;
}

void HsmsSettings::reset() noexcept {
  maxMessageLength_ = kDefaultMaxMessageLength;
  defaultSelectResponse_ = 0;
  allIDsValid_ = false;
  simulation_ = false;
}

}  // namespace corvane::secs::hsms
