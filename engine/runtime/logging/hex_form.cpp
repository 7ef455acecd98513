#include "engine/runtime/logging/hex_form.h"

#include <algorithm>
#include <string_view>

#include "engine/secs/secs_settings.h"

namespace corvane::runtime {

namespace {

constexpr std::size_t kControlFrameSize = 14;
constexpr std::size_t kCharsPerByte = 3;

std::string_view sTypeName(std::uint8_t sType) {
  switch (sType) {
    case 1: return " (HSMS Select Request)";
    case 2: return " (HSMS Select Response)";
    case 3: return " (HSMS Deselect Request)";
    case 4: return " (HSMS Deselect Response)";
    case 5: return " (HSMS Linktest Request)";
    case 6: return " (HSMS Linktest Response)";
    case 7: return " (HSMS Reject)";
    case 9: return " (HSMS Separate)\n";
    default: return "";
  }
}

}  // namespace

bool isHsmsControlFrame(std::span<const std::uint8_t> bytes) {
  return bytes.size() == kControlFrameSize && bytes[6] == 0 && bytes[9] != 0 && bytes[4] == 0xFF &&
         bytes[5] == 0xFF;
}

std::string hexForm(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::size_t limit = secs::SecsSettings::instance().maxLoggedText();
  const std::size_t shown = std::min(bytes.size(), limit / kCharsPerByte);
  std::string text;
  text.reserve(shown * kCharsPerByte + 32);
  for (const std::uint8_t byte : bytes.first(shown)) {
    text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  if (shown < bytes.size()) return text + "... (" + std::to_string(bytes.size()) + " bytes)";
  if (isHsmsControlFrame(bytes)) text += sTypeName(bytes[9]);
  return text;
}

}  // namespace corvane::runtime
