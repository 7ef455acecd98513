/*
 * Queues messages between the threads that push them and the side that sends them, under one
 * mutex. Sequence numbers have no gaps, so an entry sits at its number minus firstSequence_, and
 * each removal from the front must raise firstSequence_ by one. nextUnsent_ is the send position
 * and is never left below firstSequence_.
 */
#include "tools/mqtt-gateway/outgoing_buffer.h"

#include <algorithm>

namespace corvane::mqtt {

OutgoingBuffer::OutgoingBuffer(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void OutgoingBuffer::push(OutgoingMessage message) {
  {
    const std::lock_guard lock(mutex_);
    entries_.push_back({std::move(message), false});
    // With capacity 3 and 5, 6, 7 held, pushing 8 drops 5; nextUnsent_ moves to 6 only if it was
    // still 5.
    if (entries_.size() > capacity_) {
      entries_.pop_front();
      ++firstSequence_;
      ++dropped_;
      nextUnsent_ = std::max(nextUnsent_, firstSequence_);
    }
  }
  added_.notify_one();
}

std::optional<std::pair<std::uint64_t, OutgoingMessage>> OutgoingBuffer::nextToSend() {
  const std::lock_guard lock(mutex_);
  while (hasUnsent()) {
    const std::uint64_t sequence = nextUnsent_++;
    const Entry& entry = entries_[sequence - firstSequence_];
    // After a resend the walk passes entries that were acknowledged out of order.
    if (!entry.acknowledged) return std::pair{sequence, entry.message};
  }
  return std::nullopt;
}

void OutgoingBuffer::acknowledge(std::uint64_t sequence) {
  const std::lock_guard lock(mutex_);
  // A message dropped while in flight has left already.
  if (sequence < firstSequence_ || sequence >= firstSequence_ + entries_.size()) return;
  entries_[sequence - firstSequence_].acknowledged = true;
  // With 5, 6, 7 held, acknowledging 6 only marks it; acknowledging 5 then removes both.
  while (!entries_.empty() && entries_.front().acknowledged) {
    entries_.pop_front();
    ++firstSequence_;
  }
  nextUnsent_ = std::max(nextUnsent_, firstSequence_);
}

void OutgoingBuffer::resendUnacknowledged() {
  const std::lock_guard lock(mutex_);
  nextUnsent_ = firstSequence_;
}

bool OutgoingBuffer::waitForUnsent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return added_.wait_for(lock, timeout, [this] { return hasUnsent(); });
}

std::uint64_t OutgoingBuffer::dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

std::size_t OutgoingBuffer::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace corvane::mqtt
