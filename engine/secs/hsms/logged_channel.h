// A byte channel that shows the wire logger, when one is set, every block exactly as it was
// read and every block before it is written. Owned by its connection; the logger may be set
// from any thread at any time.
#pragma once

#include <atomic>
#include <memory>

#include "engine/secs/hsms/byte_channel.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs::hsms {

class LoggedChannel final : public ByteChannel {
 public:
  explicit LoggedChannel(std::unique_ptr<ByteChannel> channel) : channel_(std::move(channel)) {}

  void setLogger(LoggerPtr logger) { logger_.store(std::move(logger)); }
  LoggerPtr logger() const { return logger_.load(); }

  std::size_t readSome(std::span<std::uint8_t> into) override {
    const auto count = channel_->readSome(into);
    if (count > 0) {
      if (const auto logger = logger_.load()) logger->received(into.first(count));
    }
    return count;
  }
  [[nodiscard]] bool waitReadable(std::chrono::milliseconds timeout) override {
    return channel_->waitReadable(timeout);
  }
  std::size_t available() override { return channel_->available(); }
  void write(std::span<const std::uint8_t> bytes) override {
    if (const auto logger = logger_.load()) logger->sent(bytes);
    channel_->write(bytes);
  }
  void setWriteTimeout(std::chrono::milliseconds timeout) override {
    channel_->setWriteTimeout(timeout);
  }
  void shutdown() noexcept override { channel_->shutdown(); }

 private:
  std::unique_ptr<ByteChannel> channel_;
  std::atomic<LoggerPtr> logger_;
};

}  // namespace corvane::secs::hsms
