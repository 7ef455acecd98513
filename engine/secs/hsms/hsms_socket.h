// One TCP connection as the byte channel of HSMS, in blocking mode, and the listening socket
// of a passive port. Every descriptor is close-on-exec from its creation, so a child process
// never holds a connection open. A socket is read by one thread at a time and written under its
// own lock; shutdown() may come from any thread and wakes a blocked reader or accept.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <asio.hpp>

#include "engine/secs/hsms/byte_channel.h"

namespace corvane::secs::hsms {

class HsmsSocket final : public ByteChannel {
 public:
  explicit HsmsSocket(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

  // A blocking connect with the system's time-out; throws std::system_error.
  static std::unique_ptr<HsmsSocket> connect(const std::string& host, std::uint16_t port);

  std::size_t readSome(std::span<std::uint8_t> into) override;
  [[nodiscard]] bool waitReadable(std::chrono::milliseconds timeout) override;
  std::size_t available() override;
  void write(std::span<const std::uint8_t> bytes) override;
  void setWriteTimeout(std::chrono::milliseconds timeout) override { writeTimeout_ = timeout; }
  void shutdown() noexcept override;

 private:
  asio::ip::tcp::socket socket_;
  std::mutex writeMutex_;
  std::atomic<std::chrono::milliseconds> writeTimeout_{std::chrono::seconds(10)};
};

class TcpListener {
 public:
  // Listens on `address` (an IPv4 or IPv6 address), on every interface when it is empty; port 0
  // takes an ephemeral port. Throws std::system_error, also for an address that is none.
  explicit TcpListener(std::uint16_t port, const std::string& address = {});
  // Blocks until a connection arrives; throws std::system_error when the listener was closed.
  std::unique_ptr<HsmsSocket> accept();
  // Wakes a blocked accept and stops listening.
  void close() noexcept;
  std::uint16_t localPort() const { return port_; }

 private:
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
};

}  // namespace corvane::secs::hsms
