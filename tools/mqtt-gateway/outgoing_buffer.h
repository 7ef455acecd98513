// The messages on their way to the broker, in the order they came, until the broker acknowledged
// each (QoS 1). While the broker is away they wait here; past `capacity` the oldest is dropped and
// counted, so memory stays bounded and what is kept is the most recent. The library's callbacks
// add (any engine thread; never blocks for long); the broker link takes, acknowledges and, after a
// lost connection, starts again from the oldest unacknowledged one. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::mqtt {

struct OutgoingMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
};

class OutgoingBuffer {
 public:
  explicit OutgoingBuffer(std::size_t capacity);

  void push(OutgoingMessage message);

  // The next message not yet handed to the broker, with its sequence number; none when all are out.
  std::optional<std::pair<std::uint64_t, OutgoingMessage>> nextToSend();
  // The broker has the message `sequence`; it leaves the buffer (once those before it left too).
  void acknowledge(std::uint64_t sequence);
  // The connection was lost: every message not acknowledged goes out again, oldest first.
  void resendUnacknowledged();
  // Waits until a message is there to send, or `timeout`; whether one is.
  bool waitForUnsent(std::chrono::milliseconds timeout);

  std::uint64_t dropped() const;
  std::size_t size() const;

 private:
  struct Entry {
    OutgoingMessage message;
    bool acknowledged = false;
  };

  bool hasUnsent() const { return nextUnsent_ < firstSequence_ + entries_.size(); }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::deque<Entry> entries_;
  std::uint64_t firstSequence_ = 0;  // of entries_.front()
  std::uint64_t nextUnsent_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace corvane::mqtt
