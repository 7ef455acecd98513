#include "engine/bridge/topic_write_queue.h"

#include <exception>

#include <log4cxx/logger.h>

#include "engine/common/platform.h"

namespace corvane::bridge {

TopicWriteQueue::TopicWriteQueue(std::size_t workers, std::size_t maxPending, std::string threadName)
    : maxWorkers_(workers == 0 ? 1 : workers), maxPending_(maxPending), threadName_(std::move(threadName)) {}

TopicWriteQueue::~TopicWriteQueue() {
  std::vector<std::jthread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  for (std::jthread& worker : workers) worker.request_stop();
  ready_.notify_all();
  // Joined here, before the tables they use are destroyed.
  workers.clear();
}

bool TopicWriteQueue::submit(const std::string& topic, std::function<void()> write) {
  std::lock_guard lock(mutex_);
  if (stopping_ || pending_ >= maxPending_) return false;
  auto [entry, created] = strands_.try_emplace(topic);
  entry->second.writes.push_back(std::move(write));
  ++pending_;
  if (created) {
    runnable_.push_back(topic);
    if (idle_ == 0 && workers_.size() < maxWorkers_) {
      workers_.emplace_back([this](std::stop_token stop) { work(stop); });
    } else {
      ready_.notify_one();
    }
  }
  return true;
}

void TopicWriteQueue::work(std::stop_token stop) {
  platform::setCurrentThreadName(threadName_);
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    const bool woken = ready_.wait(lock, stop, [this] { return !runnable_.empty(); });
    --idle_;
    if (!woken || stop.stop_requested()) return;
    const std::string topic = std::move(runnable_.front());
    runnable_.pop_front();
    Strand& strand = strands_.at(topic);
    std::function<void()> write = std::move(strand.writes.front());
    strand.writes.pop_front();
    --pending_;
    lock.unlock();
    try {
      write();
    } catch (const std::exception& failure) {
      LOG4CXX_ERROR(log4cxx::Logger::getLogger("NativeLogger"), "Write to \"" << topic << "\" failed: " << failure.what());
    } catch (...) {
      LOG4CXX_ERROR(log4cxx::Logger::getLogger("NativeLogger"), "Write to \"" << topic << "\" failed");
    }
    lock.lock();
    // Unordered-map references stay valid across other insertions and erasures.
    if (strands_.at(topic).writes.empty()) {
      strands_.erase(topic);
    } else {
      runnable_.push_back(topic);
    }
  }
}

}  // namespace corvane::bridge
