/*
 * Runs the registered tasks one after another on a single thread, started by the first
 * registration. Scheduling puts a task into a table guarded by one mutex and returns a handle
 * whose destructor takes it out again. The loop picks the task due earliest, waits for its time
 * and calls it with the mutex released, so tasks may themselves schedule and cancel.
 */
#include "engine/dataflow/periodic_timer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/common/platform.h"
#include "engine/dataflow/framework_log.h"

namespace corvane::dataflow {
namespace {

using Clock = std::chrono::steady_clock;

class TimerThread {
 public:
  uint64_t add(std::chrono::milliseconds period, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    uint64_t id = ++lastId_;
    tasks_.emplace(id, Task{std::max(period, std::chrono::milliseconds{1}), Clock::now() + period,
                            std::move(task)});
    wake_.notify_all();
    return id;
  }

  // Erasing prevents further calls, but a call in progress works on its own copy, so this blocks
  // until it ends. The caller must not hold a lock that the task needs. On the timer thread the
  // wait is skipped, since it would wait for itself.
  void remove(uint64_t id) {
    std::unique_lock lock(mutex_);
    tasks_.erase(id);
    // A cancelled task is never running once remove returns, unless it cancels itself.
    idle_.wait(lock, [&] { return running_ != id || std::this_thread::get_id() == thread_.get_id(); });
  }

  ~TimerThread() {
    thread_.request_stop();
    wake_.notify_all();
  }

 private:
  struct Task {
    std::chrono::milliseconds period;
    Clock::time_point due;
    std::function<void()> call;
  };

  void run(std::stop_token stop) {
    platform::setCurrentThreadName("Periodic Timer");
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      auto next = tasks_.end();
      for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        // The strict comparison lets the lowest id, the task registered first, win a tie.
        if (next == tasks_.end() || it->second.due < next->second.due) next = it;
      }
      if (next == tasks_.end()) {
        wake_.wait(lock, stop, [&] { return !tasks_.empty(); });
        continue;
      }
      if (Clock::time_point due = next->second.due; due > Clock::now()) {
        // A copy: the task may be removed while the lock is released.
        wake_.wait_until(lock, stop, due, [] { return false; });
        continue;
      }
      uint64_t id = next->first;
      // Counted from the planned time, not from now, so delays do not add up. With a period of 100
      // ms and a due time of 1000, a call lasting until 1250 leaves 1100 as the next due time, and
      // the task is immediately due again.
      next->second.due += next->second.period;
      std::function<void()> call = next->second.call;
      // Set before the lock is released, so that remove sees the call. Ids start at 1, which
      // leaves 0 for "none running".
      running_ = id;
      lock.unlock();
      try {
        call();
      } catch (const std::exception& failure) {
        FrameworkLog::logException(failure);
      }
      lock.lock();
      running_ = 0;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::map<uint64_t, Task> tasks_;
  uint64_t lastId_ = 0;
  uint64_t running_ = 0;
  std::jthread thread_;  // last: joined before the tables go
};

// Shared with every registration, so that a component destroyed during the process's exit still
// finds the timer it registered with.
std::shared_ptr<TimerThread> timerThread() {
  static const std::shared_ptr<TimerThread> timer = std::make_shared<TimerThread>();
  return timer;
}

class Registration : public PeriodicTimer::Handle {
 public:
  Registration(std::shared_ptr<TimerThread> timer, uint64_t id) : timer_(std::move(timer)), id_(id) {}
  ~Registration() override { timer_->remove(id_); }

 private:
  std::shared_ptr<TimerThread> timer_;
  uint64_t id_;
};

}  // namespace

std::unique_ptr<PeriodicTimer::Handle> PeriodicTimer::schedule(std::chrono::milliseconds period,
                                                               std::function<void()> task) {
  std::shared_ptr<TimerThread> timer = timerThread();
  uint64_t id = timer->add(period, std::move(task));
  return std::make_unique<Registration>(std::move(timer), id);
}

}  // namespace corvane::dataflow
