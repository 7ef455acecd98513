// The bounded pool of "Value Update Thread" workers that runs deliveries whose caller waits for
// an update response. A few threads and a bounded queue replace a thread per value; a task
// offered while the queue is full, or by a worker itself, runs on the offering thread, so the
// pool never deadlocks and never grows. Process-wide; any thread may submit.
#pragma once

#include <functional>

namespace corvane::dataflow {

class UpdateWorkers {
 public:
  static void submit(std::function<void()> task);
};

}  // namespace corvane::dataflow
