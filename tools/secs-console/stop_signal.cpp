/*
 * Signals reach waiting code through one atomic flag: the handler sets it and the waits poll it
 * between short naps. Nothing here clears it, so a stop once requested holds.
 */
#include "tools/secs-console/stop_signal.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

namespace corvane::console {
namespace {

std::atomic<bool> stopFlag{false};
// A locking atomic could deadlock if the signal struck while its lock was held.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void requestStop(int) { stopFlag.store(true); }

// How often a waiting thread looks at the flag: a handler may do next to nothing else.
constexpr std::chrono::milliseconds kPollInterval{20};

}  // namespace

void catchStopSignals() {
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
}

bool stopRequested() { return stopFlag.load(); }

bool sleepUnlessStopped(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    if (stopRequested()) return false;
    // The last nap is cut to the time left: 50 ms becomes about 20, 20 and 10.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollInterval, end - now));
  }
  // Catches a stop raised during the last nap, or before a zero duration.
  return !stopRequested();
}

void waitForStopSignal() {
  while (!stopRequested()) std::this_thread::sleep_for(kPollInterval);
}

}  // namespace corvane::console
