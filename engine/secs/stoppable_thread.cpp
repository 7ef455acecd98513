#include "engine/secs/stoppable_thread.h"

#include "engine/common/platform.h"

namespace corvane::secs {

void StoppableThread::start(std::string name, std::function<void(std::stop_token)> body) {
  stop();
  const std::lock_guard lock(mutex_);
  thread_ = std::jthread([name = std::move(name), body = std::move(body)](std::stop_token token) {
    platform::setCurrentThreadName(name);
    body(token);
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
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
      return;
    }
    finished = std::move(thread_);
  }
  finished.join();
}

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
  return !wakeUp.wait_for(lock, token, duration, [] { return false; }) && !token.stop_requested();
}

}  // namespace corvane::secs
