// TopicWriteQueue runs the writes of topic values into the engine on a small pool of worker
// threads instead of a thread per value. Writes are keyed by topic: one topic's writes run one
// at a time, in the order they were submitted, while other topics' writes run on the other
// workers, so a write that waits for the equipment's reply holds up only its own topic. Workers
// start as they are needed, up to the limit; the number of waiting writes is bounded, and a write
// offered beyond it is refused (the caller logs it). Any thread may submit, a worker included;
// destruction stops the workers after their current write and drops what still waits.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace corvane::bridge {

class TopicWriteQueue {
 public:
  TopicWriteQueue(std::size_t workers, std::size_t maxPending, std::string threadName);
  ~TopicWriteQueue();
  TopicWriteQueue(const TopicWriteQueue&) = delete;
  TopicWriteQueue& operator=(const TopicWriteQueue&) = delete;

  // False when the queue is full or stopping: the write was not taken.
  [[nodiscard]] bool submit(const std::string& topic, std::function<void()> write);

 private:
  struct Strand {
    std::deque<std::function<void()>> writes;
  };

  void work(std::stop_token stop);

  const std::size_t maxWorkers_;
  const std::size_t maxPending_;
  const std::string threadName_;

  std::mutex mutex_;
  std::condition_variable_any ready_;
  // A topic has a strand while it has writes waiting or running; a strand is in `runnable_` only
  // while none of its writes runs, so a topic never has two at once.
  std::unordered_map<std::string, Strand> strands_;
  std::deque<std::string> runnable_;
  std::size_t pending_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;  // last: joined before the tables go
};

}  // namespace corvane::bridge
