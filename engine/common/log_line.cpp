/*
 * Hands finished texts to log4cxx, choosing the call by a scan for bytes past 0x7f.
 */
#include "engine/common/log_line.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace corvane::common {

static_assert(std::is_same_v<log4cxx::LogString, std::string>, "log4cxx keeps its texts in UTF-8");

bool isPlainAscii(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  for (; end - at >= 8; at += 8) {
    // Copied rather than read through a cast pointer, since the text may be unaligned. 19 bytes
    // take two words, then three single bytes.
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    // The mask holds the top bit of all eight bytes.
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; at != end; ++at) {
    if (static_cast<unsigned char>(*at) & 0x80) return false;
  }
  return true;
}

void writeLogLine(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const std::string& text,
                  const log4cxx::spi::LocationInfo& location) {
  if (isPlainAscii(text)) {
    logger->forcedLogLS(level, text, location);
  } else {
    logger->forcedLog(level, text, location);
  }
}

}  // namespace corvane::common
