// NotificationService is one named thread that runs posted tasks in the order they were posted,
// so listeners of one kind hear their updates in order and a slow listener delays only its own
// kind. Its queue is bounded: a post while the queue is full waits until the listeners catch
// up, so an update of something the equipment was told is received is never dropped, and a
// listener that falls behind slows the receiving thread (and through it the equipment) down
// instead of growing memory. A post from the service's own thread never waits. Owned by the
// listener table that made it; any thread may post and stop, stop also from the service's own
// thread; stop wakes a waiting post.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/secs/stoppable_thread.h"

namespace corvane::runtime {

class NotificationService {
 public:
  static constexpr std::size_t kDefaultCapacity = 1024;

  explicit NotificationService(std::string name, std::size_t capacity = kDefaultCapacity);
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  // Queues the task, waiting while the queue is full; false when the service stopped (the task
  // is then dropped). A task that throws is logged and the next one runs.
  [[nodiscard]] bool post(std::function<void()> task);
  // Drops what waits and ends the thread.
  void stop();

  const std::string& name() const { return name_; }

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::function<void()>> tasks;
    bool stopped = false;
  };
  static void run(const std::shared_ptr<Queue>& queue, const std::string& name, std::stop_token token);

  const std::string name_;
  const std::size_t capacity_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  secs::StoppableThread thread_;
};

}  // namespace corvane::runtime
