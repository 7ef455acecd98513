/*
 * Counts under one mutex how many patterns have been met: received advances met_ by at most one
 * per primary, and waitMet sleeps until the count is reached.
 */
#include "tools/secs-console/primary_watch.h"

namespace corvane::console {

void PrimaryWatch::received(int stream, int function, const secs::SecsFormatPtr& body) {
  {
    const std::lock_guard lock(mutex_);
    if (met_ == patterns_.size() || !patterns_[met_].matches(stream, function, body)) return;
    ++met_;
  }
  changed_.notify_all();
}

bool PrimaryWatch::waitMet(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return met_ >= count; });
}

}  // namespace corvane::console
