/*
 * Runs submitted tasks on worker threads that share one State: a queue, a stopped flag, and a
 * single mutex and condition variable on which both producers and workers wait. The first submit
 * starts the workers, and stop ends them for good, because the flag is never cleared. A task that
 * throws is logged and its worker goes on to the next one.
 */
#include "engine/secs/dispatch_executor.h"

#include <exception>

#include <log4cxx/logger.h>

namespace corvane::secs {

namespace {
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("HSMSSessionManager");
  return instance;
}
std::atomic<std::uint64_t> threadCounter{0};
}  // namespace

DispatchExecutor::DispatchExecutor(std::string namePrefix, std::size_t threads,
                                   std::size_t capacity)
    : namePrefix_(std::move(namePrefix)), threads_(threads), capacity_(capacity) {}

DispatchExecutor::~DispatchExecutor() { stop(); }

bool DispatchExecutor::submit(std::function<void()> task) {
  // Workers start with the first task: most sessions of the default model never need them.
  std::call_once(started_, [this] {
    for (std::size_t i = 0; i < threads_; ++i) {
      auto worker = std::make_unique<StoppableThread>();
      // The lambda copies the shared pointer and not `this`, so a worker still finishing its task
      // needs only State, even if the executor is gone.
      worker->start(namePrefix_ + std::to_string(++threadCounter),
                    [state = state_](std::stop_token token) { work(state, token); });
      workers_.push_back(std::move(worker));
    }
  });
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->stopped || state_->tasks.size() < capacity_; });
  if (state_->stopped) return false;
  state_->tasks.push_back(std::move(task));
  // Producers and workers wait on the same variable, so waking a single waiter could pick another
  // producer and leave the new task lying.
  state_->changed.notify_all();
  return true;
}

void DispatchExecutor::stop() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->tasks.clear();
  }
  state_->changed.notify_all();
  // Spends the once flag, so a later submit starts no workers, and waits for a start in progress,
  // so workers_ is complete before the loop reads it.
  std::call_once(started_, [] {});
  for (auto& worker : workers_) worker->stop();
}

void DispatchExecutor::work(const std::shared_ptr<State>& state, std::stop_token token) {
  while (!token.stop_requested()) {
    std::function<void()> task;
    {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->stopped || !state->tasks.empty(); });
      if (state->stopped) return;
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    state->changed.notify_all();
    try {
      task();
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(textLog(), "Dispatch failed: " << error.what());
    } catch (...) {
      LOG4CXX_ERROR(textLog(), "Dispatch failed");
    }
  }
}

}  // namespace corvane::secs
