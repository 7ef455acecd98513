// One process-wide timer thread that calls registered tasks periodically (components with a
// timebase refresh their value this way), instead of a thread per component. A task runs on the
// timer thread and must not block for long; dropping the returned handle cancels it (a task
// that is running meanwhile finishes first).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace corvane::dataflow {

class PeriodicTimer {
 public:
  class Handle {
   public:
    virtual ~Handle() = default;
  };

  // Calls `task` every `period` (at least 1 ms), the first time one period from now.
  static std::unique_ptr<Handle> schedule(std::chrono::milliseconds period, std::function<void()> task);
};

}  // namespace corvane::dataflow
