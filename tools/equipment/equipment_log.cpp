/*
 * Builds a line with its time in front and writes it out: line() does the formatting before any
 * lock is taken, and plain() does the writing, newline and flush under the mutex.
 */
#include "tools/equipment/equipment_log.h"

#include <chrono>
#include <ctime>
#include <string>

namespace corvane::equipment {
namespace {

std::string localTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const auto length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
  return text;
}

}  // namespace

void EquipmentLog::line(std::string_view topic, std::string_view text) {
  std::string whole = localTime();
  whole.append(" ").append(topic).append(": ").append(text).append("\n");
  // plain() writes a newline of its own, so the one appended above is cut off here; passing it on
  // would leave an empty line after each entry.
  plain(std::string_view(whole).substr(0, whole.size() - 1));
}

void EquipmentLog::plain(std::string_view text) {
  const std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace corvane::equipment
