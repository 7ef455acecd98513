/*
 * Takes numbers from one atomic counter created on first use, so concurrent callers get different
 * values until it wraps from 4294967295 to 0.
 */
#include "engine/secs/system_bytes.h"

#include <atomic>
#include <chrono>

namespace corvane::secs {
namespace {

std::atomic<std::uint32_t>& counter() {
  static std::atomic<std::uint32_t> value{static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count())};
  return value;
}

}  // namespace

std::uint32_t getUniqueSystemBytes() {
  return counter().fetch_add(1);
}

}  // namespace corvane::secs
