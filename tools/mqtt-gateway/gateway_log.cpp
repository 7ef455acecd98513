/*
 * Puts a log line together in memory, then writes it to standard error with one call under a lock.
 */
#include "tools/mqtt-gateway/gateway_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace corvane::mqtt {

void logLine(std::string_view text) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  // Fills the caller's own struct; plain localtime shares one between threads.
  localtime_r(&seconds, &local);
  char stamp[32];
  const auto length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line(stamp, length);
  line += '.';
  // Three digits with leading zeros: 47 ms gives 0, 4 and 7, hence ".047".
  line += static_cast<char>('0' + millis / 100);
  line += static_cast<char>('0' + millis / 10 % 10);
  line += static_cast<char>('0' + millis % 10);
  line += ' ';
  line += text;
  line += '\n';
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace corvane::mqtt
