/*
 * Turns byte blocks into the hex text of the wire log, copying three ready-made characters per
 * byte from a table built at compile time. hexForm is appendHexForm on an empty text. A block cut
 * at the logged-text limit ends with its size, and a block shown whole is also tested for being an
 * HSMS control message and then named.
 */
#include "engine/runtime/logging/hex_form.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/secs/secs_settings.h"

namespace corvane::runtime {

namespace {

// Four length bytes and the ten bytes of an HSMS header.
constexpr std::size_t kControlFrameSize = 14;
constexpr std::size_t kCharsPerByte = 3;

// An SType without a case adds nothing, so the line then ends after the hex digits.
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
  // The size is tested first, which keeps the fixed indexes in range. The length field's own value
  // is not compared.
  return bytes.size() == kControlFrameSize && bytes[6] == 0 && bytes[9] != 0 && bytes[4] == 0xFF &&
         bytes[5] == 0xFF;
}

// " 00" to " ff", three characters a byte, so each byte is one copy.
constexpr auto kByteTexts = [] {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<std::array<char, kCharsPerByte>, 256> texts{};
  // The high half of the byte picks the first digit: 0x0A gives " 0a".
  for (std::size_t byte = 0; byte < texts.size(); ++byte) texts[byte] = {' ', kDigits[byte >> 4], kDigits[byte & 0x0F]};
  return texts;
}();

void appendHexForm(std::string& text, std::span<const std::uint8_t> bytes) {
  const std::size_t limit = secs::SecsSettings::instance().maxLoggedText();
  // Whole bytes only: a limit of 100 shows 33 bytes in 99 characters, and a block of 40 then ends
  // in "... (40 bytes)". The limit covers the hex digits alone; the ending comes on top.
  const std::size_t shown = std::min(bytes.size(), limit / kCharsPerByte);
  const std::size_t start = text.size();
  // Sized once, so the loop writes in place behind the text already there.
  text.resize(start + shown * kCharsPerByte);
  char* at = text.data() + start;
  for (const std::uint8_t byte : bytes.first(shown)) {
    std::memcpy(at, kByteTexts[byte].data(), kCharsPerByte);
    at += kCharsPerByte;
  }
  if (shown < bytes.size()) {
    text += "... (" + std::to_string(bytes.size()) + " bytes)";
  } else if (isHsmsControlFrame(bytes)) {
    text += sTypeName(bytes[9]);
  }
}

std::string hexForm(std::span<const std::uint8_t> bytes) {
  std::string text;
  appendHexForm(text, bytes);
  return text;
}

}  // namespace corvane::runtime
