// The worker threads of the multi-threaded dispatch: a fixed number of named threads taking
// received messages from a bounded queue (a full queue makes the reading thread wait, so a
// slow handler slows the peer down instead of growing memory). Owned by its session; submit
// and stop may be called from any thread, stop also from a worker itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/secs/stoppable_thread.h"

namespace corvane::secs {

class DispatchExecutor {
 public:
  // `threads` workers named `namePrefix` + a process-wide counter.
  DispatchExecutor(std::string namePrefix, std::size_t threads, std::size_t capacity = 1024);
  ~DispatchExecutor();

  // False when the executor has stopped.
  [[nodiscard]] bool submit(std::function<void()> task);
  // Drops the waiting tasks and ends the workers (a worker calling it is left to finish).
  void stop();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    bool stopped = false;
  };
  static void work(const std::shared_ptr<State>& state, std::stop_token token);

  std::string namePrefix_;
  std::size_t threads_;
  std::size_t capacity_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::unique_ptr<StoppableThread>> workers_;
  std::once_flag started_;
};

}  // namespace corvane::secs
