// The process's resident memory, read from /proc/self/statm, for the tests and benchmarks that
// show memory returning after a large message or staying flat under load (Linux only).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace corvane::test {

// 0 where /proc is not there.
inline std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

inline double residentMiB() { return static_cast<double>(residentBytes()) / (1024.0 * 1024.0); }

}  // namespace corvane::test
