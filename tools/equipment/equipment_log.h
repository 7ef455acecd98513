// The program's own output: one line per state change, host request and scenario step, each
// with the local time to the millisecond and a word saying what it concerns, on standard output
// (which scripts read, "ready port=N" included), flushed line by line. Lines from the link's
// threads and the scenario's never interleave. Any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

namespace corvane::equipment {

class EquipmentLog {
 public:
  explicit EquipmentLog(std::FILE* out = stdout) : out_(out) {}

  // "2027-01-01 01:30:44.123 {topic}: {text}".
  void line(std::string_view topic, std::string_view text);
  // A line as it is, without time: the ready line and warnings, which scripts match whole.
  void plain(std::string_view text);

 private:
  std::FILE* out_;
  std::mutex mutex_;
};

}  // namespace corvane::equipment
