// Which "--after" waits of a script the peer's primaries have met. It holds the waits' patterns
// in script order; every primary the peer sends is offered to the first pattern not yet met,
// so a primary counts even when it arrives before the script reaches its wait, and one primary
// meets at most one wait. The reply handler reports primaries on the read threads; the script
// runner waits on its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/secs/secs_format_interface.h"
#include "tools/secs-console/message_pattern.h"

namespace corvane::console {

class PrimaryWatch {
 public:
  explicit PrimaryWatch(std::vector<MessagePattern> patterns) : patterns_(std::move(patterns)) {}

  void received(int stream, int function, const secs::SecsFormatPtr& body);

  // True once the first `count` patterns have been met; false when `timeout` passes first.
  bool waitMet(std::size_t count, std::chrono::milliseconds timeout);

 private:
  const std::vector<MessagePattern> patterns_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t met_ = 0;
};

}  // namespace corvane::console
