/*
 * Runs a body on a std::jthread and sees that the thread is joined by someone other than itself.
 * stop() normally takes the thread out of the object and joins it; called on the thread itself, it
 * hands it to a process-wide list instead. A shared flag, set after the body returns, tells that
 * list which threads can be joined without a real wait.
 */
#include "engine/secs/stoppable_thread.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/common/platform.h"

namespace corvane::secs {
namespace {

// How long the process's exit waits for threads that stopped themselves and are still ending.
constexpr auto kExitWait = std::chrono::seconds(2);

// Threads that stopped themselves, so their owner could not wait for them. Each new one joins
// those that have ended since; the process's exit waits for the rest (briefly), before the
// static objects they may still use are destroyed. Never destroyed itself, for the same reason.
class EndingThreads {
 public:
  static EndingThreads& instance() {
    static EndingThreads* const threads = [] {
      auto* made = new EndingThreads;
      // Registered once, on first use, so a process in which no thread ever stopped itself and
      // nobody called joinAll() has no such exit step.
      std::atexit([] { EndingThreads::instance().joinAll(); });
      return made;
    }();
    return *threads;
  }

  void add(std::jthread thread, std::shared_ptr<std::atomic<bool>> finished) {
    std::vector<Ending> ended;
    {
      const std::lock_guard lock(mutex_);
      std::erase_if(ending_, [&](Ending& each) {
        if (!each.finished->load()) return false;
        ended.push_back(std::move(each));
        return true;
      });
      ending_.push_back({std::move(thread), std::move(finished)});
    }
    // Joined after the lock is released, so other callers of add() and joinAll() are not held up.
    for (auto& each : ended) each.thread.join();
  }

  void joinAll() {
    std::vector<Ending> ending;
    {
      const std::lock_guard lock(mutex_);
      ending.swap(ending_);
    }
    // One deadline covers the whole list: three threads that hang cost two seconds together, not
    // six.
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    for (auto& each : ending) {
      while (!each.finished->load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (each.finished->load() && each.thread.get_id() != std::this_thread::get_id()) {
        each.thread.join();
      } else {
        // Needed because the destructor of a joinable std::jthread joins, which would make the
        // exit wait without limit or a thread wait for itself.
        each.thread.detach();
      }
    }
  }

 private:
  struct Ending {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  std::mutex mutex_;
  std::vector<Ending> ending_;
};

}  // namespace

void StoppableThread::start(std::string name, std::function<void(std::stop_token)> body) {
  // Comes before the lock because stop() takes the same non-recursive mutex.
  stop();
  const std::lock_guard lock(mutex_);
  finished_ = std::make_shared<std::atomic<bool>>(false);
  // The thread holds its own reference to the flag, since this object may give up finished_ or be
  // destroyed before the body returns. An exception that leaves the body ends the process through
  // std::terminate.
  thread_ = std::jthread([name = std::move(name), body = std::move(body), finished = finished_](std::stop_token token) {
    platform::setCurrentThreadName(name);
    body(token);
    finished->store(true);
  });
}

void StoppableThread::requestStop() {
  const std::lock_guard lock(mutex_);
  thread_.request_stop();
}

void StoppableThread::stop() {
  std::jthread finished;
  {
    const std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    thread_.request_stop();
    if (thread_.get_id() != std::this_thread::get_id()) {
      // Moving the thread out lets the join run without the mutex; a body that calls running() or
      // onThisThread() while ending would otherwise deadlock.
      finished = std::move(thread_);
    } else {
      EndingThreads::instance().add(std::move(thread_), std::move(finished_));
      return;
    }
  }
  finished.join();
}

void StoppableThread::joinThreadsEndingThemselves() { EndingThreads::instance().joinAll(); }

bool StoppableThread::running() const {
  const std::lock_guard lock(mutex_);
  return thread_.joinable();
}

bool StoppableThread::onThisThread() const {
  const std::lock_guard lock(mutex_);
  return thread_.get_id() == std::this_thread::get_id();
}

bool StoppableThread::sleepFor(std::stop_token token, std::chrono::steady_clock::duration duration) {
  std::mutex mutex;
  std::condition_variable_any wakeUp;
  std::unique_lock lock(mutex);
  // The predicate is always false, so only the time or the token ends the wait and a spurious
  // wake-up does not.
  return !wakeUp.wait_for(lock, token, duration, [] { return false; }) && !token.stop_requested();
}

}  // namespace corvane::secs
