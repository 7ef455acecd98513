/*
 * Converts between clock times and fixed-width digit texts in local time. Writing splits the time
 * into whole seconds and a remainder, then formats the calendar fields; parsing cuts the text into
 * fields from left to right and lets mktime rebuild the time. Both directions use C library calls
 * with shared state, so these run under one mutex.
 */
#include "engine/secs/secs_time_text.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace corvane::secs::detail {
namespace {

// std::localtime and std::mktime share one static buffer and the time-zone state.
std::mutex& clockMutex() {
  // The mutex is not recursive: localTime must not be called by code that already holds it.
  static std::mutex mutex;
  return mutex;
}

std::tm localTime(std::time_t seconds) {
  std::lock_guard lock(clockMutex());
  // The result is copied out while the lock is held, because the next localtime call may overwrite
  // the static buffer.
  return *std::localtime(&seconds);
}

std::optional<int> digits(std::string_view text, std::size_t offset, std::size_t count) {
  int value = 0;
  const char* begin = text.data() + offset;
  // Success needs all count characters consumed, so "1x" is refused although from_chars reads the
  // 1. The caller must make sure that offset plus count lies within the text.
  const auto [ptr, error] = std::from_chars(begin, begin + count, value);
  if (error != std::errc{} || ptr != begin + count) return std::nullopt;
  return value;
}

}  // namespace

std::string timeText(Clock::time_point time, bool twelveCharacters) {
  const auto sinceEpoch = time.time_since_epoch();
  // floor keeps the remainder non-negative before 1970 too: -0.25 s gives second -1 and 75
  // centiseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const auto centis =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count() / 10;
  const std::tm tm = localTime(static_cast<std::time_t>(seconds.count()));
  char buffer[96];
  if (twelveCharacters) {
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d%02d%02d%02d", tm.tm_year % 100,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(centis));
  }
  return buffer;
}

std::optional<Clock::time_point> parseTimeText(std::string_view received) {
  std::string text(received);
  const bool twelve = text.size() == 12;
  // The added zero turns centiseconds into milliseconds: a final "45" is read as 450. With the
  // length check below, only 16 received characters pass on this path.
  if (!twelve) text += '0';
  if (!twelve && text.size() != 17) return std::nullopt;
  std::size_t pos = 0;
  // Each call advances pos, so the fields must be read in text order.
  const auto field = [&](std::size_t count) {
    auto value = digits(text, pos, count);
    pos += count;
    return value;
  };
  const auto year = field(twelve ? 2 : 4);
  const auto month = field(2), day = field(2), hour = field(2), minute = field(2), second = field(2);
  const auto millis = twelve ? std::optional<int>(0) : field(3);
  if (!year || !month || !day || !hour || !minute || !second || !millis) return std::nullopt;

  std::tm tm{};
  tm.tm_year = *year - 1900;
  if (twelve) {
    const int now = localTime(Clock::to_time_t(Clock::now())).tm_year + 1900;
    // The two-digit year starts in the current century and is then moved into the window. If now
    // is 2025, 50 gives 2050, which is past 2045 and becomes 1950; if now is 2090, 05 gives 2005,
    // which is not after 2010 and becomes 2105.
    int full = now / 100 * 100 + *year;
    if (full > now + 20) full -= 100;
    if (full <= now - 80) full += 100;
    tm.tm_year = full - 1900;
  }
  tm.tm_mon = *month - 1;
  tm.tm_mday = *day;
  tm.tm_hour = *hour;
  tm.tm_min = *minute;
  tm.tm_sec = *second;
  // A negative value lets mktime work out whether daylight saving time applies.
  tm.tm_isdst = -1;
  std::time_t seconds;
  {
    std::lock_guard lock(clockMutex());
    seconds = std::mktime(&tm);
  }
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return Clock::from_time_t(seconds) + std::chrono::milliseconds(*millis);
}

}  // namespace corvane::secs::detail
