// The engine clock and the engine's date text. The clock is the system clock plus a process-wide
// correction offset (0 unless set); every value object takes its timestamp from it. Stateless
// apart from the offset, which is atomic: any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::dataflow {

// A point in time with millisecond resolution, as value objects carry it.
using Date = std::chrono::sys_time<std::chrono::milliseconds>;

class NTPDate {
 public:
  // Milliseconds added to the system clock.
  static inline std::atomic<int64_t> offset{0};

  static int64_t currentTimeMillis();
  static Date now() { return Date{std::chrono::milliseconds{currentTimeMillis()}}; }

  // Local time as "2024-03-05 14:07:09.042".
  static std::string toString(Date date);

  // Local time formatted with a date pattern: the letters y (year), M (month), d (day), H (hour
  // 0-23), h (hour 1-12), a (AM/PM), m (minute), s (second) and S (milliseconds), repeated for
  // width; text between single quotes ('' for a quote) and every non-letter stand for
  // themselves. Throws std::invalid_argument "Illegal pattern character 'x'" for other letters.
  static std::string format(Date date, std::string_view pattern);
};

}  // namespace corvane::dataflow
