// A wire logger that records what a link shows it: the byte blocks read and written and the
// class names of the messages sent and received. Any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/secs/wire_logger.h"

namespace corvane::secs::test {

struct WireRecorder : LoggerInterface {
  using Bytes = std::vector<std::uint8_t>;

  void received(const SecsMsgPtr& message) override { add(receivedMessages, message->className()); }
  void received(std::span<const std::uint8_t> bytes) override { add(receivedBlocks, Bytes(bytes.begin(), bytes.end())); }
  void sent(const SecsMsgPtr& message) override { add(sentMessages, message->className()); }
  void sent(std::span<const std::uint8_t> bytes) override { add(sentBlocks, Bytes(bytes.begin(), bytes.end())); }
  void secsEvent(const SecsEvent&) override {}
  template <typename T>
  void add(std::vector<T>& list, T value) {
    const std::lock_guard lock(mutex);
    list.push_back(std::move(value));
  }
  std::mutex mutex;
  std::vector<Bytes> receivedBlocks, sentBlocks;
  std::vector<std::string> receivedMessages, sentMessages;
};

}  // namespace corvane::secs::test
