// The byte stream under one HSMS connection: blocking reads, a bounded wait for readable bytes,
// single-call writes and a shutdown that wakes a blocked reader. The socket implements it; the
// fuzzer and tests feed bytes through the same interface. One reader thread at a time; writes
// are serialised by the implementation; shutdown may come from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::secs::hsms {

class ByteChannel {
 public:
  virtual ~ByteChannel() = default;
  // Blocks until at least one byte is there; 0 means the stream has ended. Throws
  // std::system_error on an input error.
  virtual std::size_t readSome(std::span<std::uint8_t> into) = 0;
  // True when a read would not block (bytes, end of stream or an error are waiting).
  [[nodiscard]] virtual bool waitReadable(std::chrono::milliseconds timeout) = 0;
  // Bytes that can be read without blocking.
  virtual std::size_t available() = 0;
  // Writes all of `bytes` as one block; throws std::system_error, also when the peer stops
  // taking bytes for longer than the write time-out.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  virtual void setWriteTimeout(std::chrono::milliseconds /*timeout*/) {}
  // Ends both directions; a blocked reader returns with the end of stream.
  virtual void shutdown() noexcept = 0;
};

}  // namespace corvane::secs::hsms
