/*
 * Runs posted tasks one at a time on its own thread, fed by a bounded queue. Posting, taking and
 * stopping change the queue under one mutex and then wake every waiter, because full-queue posters
 * and the worker wait on the same condition variable. Stopping is final: the flag is not cleared
 * again, and queued tasks are discarded.
 */
#include "engine/runtime/notification_service.h"

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr serviceLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

}  // namespace

NotificationService::NotificationService(std::string name, std::size_t capacity)
    : name_(std::move(name)), capacity_(capacity) {
  // The thread captures the shared queue and a copy of the name instead of this, so its loop
  // touches no member of the service.
  thread_.start(name_, [queue = queue_, name = name_](std::stop_token token) { run(queue, name, token); });
}

NotificationService::~NotificationService() { stop(); }

bool NotificationService::post(std::function<void()> task) {
  {
    std::unique_lock lock(queue_->mutex);
    // A listener that posts from the service's own thread would wait for itself.
    if (!thread_.onThisThread()) {
      queue_->changed.wait(lock, [&] { return queue_->stopped || queue_->tasks.size() < capacity_; });
    }
    if (queue_->stopped) return false;
    queue_->tasks.push_back(std::move(task));
  }
  queue_->changed.notify_all();
  return true;
}

void NotificationService::stop() {
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->stopped = true;
    queue_->tasks.clear();
  }
  queue_->changed.notify_all();
  thread_.stop();
}

void NotificationService::run(const std::shared_ptr<Queue>& queue, const std::string& name,
                              std::stop_token token) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue->mutex);
      queue->changed.wait(lock, token, [&] { return queue->stopped || !queue->tasks.empty(); });
      if (queue->stopped || token.stop_requested()) return;
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
    }
    // The slot is free before the task runs, so a waiting poster can go on during a slow task.
    queue->changed.notify_all();
    try {
      task();
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(serviceLog(), name << " failed: " << error.what());
    } catch (...) {
      LOG4CXX_ERROR(serviceLog(), name << " failed");
    }
  }
}

}  // namespace corvane::runtime
