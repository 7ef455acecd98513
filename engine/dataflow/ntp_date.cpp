/*
 * Formats time points as local-time text from a letter pattern and reads a clock shifted by a
 * stored offset. Formatting splits the date once into calendar fields, then walks the pattern from
 * left to right: a run of one letter becomes a field, quoted text is literal, and other characters
 * are copied. The last converted second is cached per thread, so the cache needs no lock.
 */
#include "engine/dataflow/ntp_date.h"

#include <ctime>
#include <optional>
#include <stdexcept>

#include "engine/common/platform.h"

namespace corvane::dataflow {
namespace {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond, weekday;
};

LocalTime toLocalTime(Date date) {
  using namespace std::chrono;
  // Rounding down rather than toward zero keeps the remainder non-negative before 1970: 1 ms
  // before the epoch is second -1 with 999 ms.
  const sys_seconds seconds = floor<std::chrono::seconds>(date);
  const std::time_t time = system_clock::to_time_t(seconds);
  // Most date texts of a thread fall into the second of the one before; a zone's offset only
  // changes on a whole second, so the fields of that second are reused.
  thread_local std::optional<std::time_t> cachedTime;
  thread_local std::tm cachedFields{};
  // An empty cache compares unequal to any time, so a thread's first call converts. The key is
  // stored after the fields, so a conversion that throws cannot leave it naming fields it does not
  // match.
  if (time != cachedTime) {
    cachedFields = platform::localTime(time);
    cachedTime = time;
  }
  const std::tm& fields = cachedFields;
  // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
  return {fields.tm_year + 1900,
          fields.tm_mon + 1,
          fields.tm_mday,
          fields.tm_hour,
          fields.tm_min,
          fields.tm_sec,
          static_cast<int>((date - seconds).count()),
          fields.tm_wday};
}

// The width is a minimum and does not count the sign: 7 at width 3 gives "007", 2024 at width 1
// "2024", and -5 at width 2 "-05".
void appendPadded(std::string& out, int64_t value, size_t width) {
  // Digits written backwards into a local buffer: no allocation per field.
  char digits[24];
  size_t count = 0;
  // Negating as unsigned keeps the smallest int64_t from overflowing.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out += '-';
  if (count < width) out.append(width - count, '0');
  while (count > 0) out += digits[--count];
}

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// A name written in full from four letters on, else by its first three letters.
void appendName(std::string& out, std::string_view name, size_t count) {
  out += count >= 4 ? name : name.substr(0, 3);
}

void appendField(std::string& out, char letter, size_t count, const LocalTime& t) {
  switch (letter) {
    case 'y':
      if (count == 2) appendPadded(out, t.year % 100, 2);
      else appendPadded(out, t.year, count);
      break;
    case 'M':
      if (count >= 3) appendName(out, kMonths[t.month - 1], count);
      else appendPadded(out, t.month, count);
      break;
    case 'E': appendName(out, kWeekdays[t.weekday], count); break;
    case 'd': appendPadded(out, t.day, count); break;
    case 'H': appendPadded(out, t.hour, count); break;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case 'h': appendPadded(out, t.hour % 12 == 0 ? 12 : t.hour % 12, count); break;
    case 'a': out += t.hour < 12 ? "AM" : "PM"; break;
    case 'm': appendPadded(out, t.minute, count); break;
    case 's': appendPadded(out, t.second, count); break;
    case 'S': appendPadded(out, t.millisecond, count); break;
    // A letter meant as plain text must therefore be quoted in the pattern, such as 'T'.
    default: throw std::invalid_argument(std::string("Illegal pattern character '") + letter + "'");
  }
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

int64_t NTPDate::currentTimeMillis() {
  using namespace std::chrono;
  int64_t system = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return system + offset.load(std::memory_order_relaxed);
}

std::string NTPDate::toString(Date date) { return format(date, "yyyy-MM-dd HH:mm:ss.SSS"); }

std::string NTPDate::format(Date date, std::string_view pattern) {
  LocalTime t = toLocalTime(date);
  std::string out;
  out.reserve(pattern.size() + 8);
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      // Quoted literal text up to the closing quote, with '' standing for one quote.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != '\'') {
          out += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          break;
        }
      }
      // Steps past the closing quote. Without one, the text runs literally to the end of the
      // pattern and i goes beyond its size, which still ends the loop.
      ++i;
    } else if (isLetter(c)) {
      size_t count = 1;
      while (i + count < pattern.size() && pattern[i + count] == c) ++count;
      appendField(out, c, count, t);
      i += count;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace corvane::dataflow
