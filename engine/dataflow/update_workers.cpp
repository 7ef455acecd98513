/*
 * Runs tasks on four threads that take them, oldest first, from one queue guarded by a mutex. The
 * pool is built at the first submit(); a task it refuses is run by submit() itself before
 * returning. On destruction the workers are told to stop, empty the queue and are then joined.
 */
#include "engine/dataflow/update_workers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/common/platform.h"
#include "engine/dataflow/framework_log.h"

namespace corvane::dataflow {
namespace {

constexpr size_t kWorkers = 4;
constexpr size_t kQueueLimit = 1024;

thread_local bool onWorker = false;

class Pool {
 public:
  Pool() {
    for (size_t i = 0; i < kWorkers; ++i) {
      threads_.emplace_back([this](std::stop_token stop) { work(stop); });
    }
  }

  ~Pool() {
    for (std::jthread& thread : threads_) thread.request_stop();
    ready_.notify_all();
  }

  // False when the task is to run on the caller's thread.
  bool offer(std::function<void()>& task) {
    if (onWorker) return false;
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kQueueLimit) return false;
    // Moved only after both refusals, so when offer() returns false the caller still holds a
    // callable task.
    queue_.push_back(std::move(task));
    ready_.notify_one();
    return true;
  }

 private:
  void work(std::stop_token stop) {
    onWorker = true;
    platform::setCurrentThreadName("Value Update Thread");
    while (true) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, stop, [this] { return !queue_.empty(); });
        // The wait ends with an empty queue only after a stop request, so tasks still queued at
        // that point are run first.
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      // An exception leaving a thread's function would end the process, so it is logged here and
      // the worker goes on.
      try {
        task();
      } catch (const std::exception& failure) {
        FrameworkLog::logException(failure);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::jthread> threads_;  // last: stopped and joined before the queue goes
};

}  // namespace

void UpdateWorkers::submit(std::function<void()> task) {
  static Pool pool;
  if (!pool.offer(task)) task();
}

}  // namespace corvane::dataflow
