// Test helpers for the SECS-I transport: a pseudo-terminal pair whose slave the library opens by
// name, and a scripted peer on the master side that speaks the handshake byte by byte (so the
// library and its peer do not share one encoding beyond the golden blocks). Used from the test
// thread or one peer thread.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/secs/secs1/secs1_link.h"

namespace corvane::secs::secs1::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

inline constexpr auto kWait = 5000ms;

// Timers in milliseconds so that a failing handshake ends quickly.
inline Secs1Settings fastSettings(bool isHost = true) {
  Secs1Settings s;
  s.t1 = 50ms;
  s.t2 = 150ms;
  s.t4 = 300ms;
  s.retryLimit = 3;
  s.isHost = isHost;
  return s;
}

class PtyPeer {
 public:
  PtyPeer() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    device_ = name;
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;
  ~PtyPeer() {
    pullCable();
    if (slave_ >= 0) ::close(slave_);
  }

  const std::string& device() const { return device_; }

  // Closes both ends held here: the library's side then reads end of line or EIO, as when a cable is pulled.
  void pullCable() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
  }

  std::optional<std::uint8_t> readByte(std::chrono::milliseconds timeout = kWait) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    std::uint8_t b = 0;
    if (::read(master_, &b, 1) != 1) return std::nullopt;
    return b;
  }

  // `n` bytes, or fewer when the line stays quiet for `timeout`.
  Bytes read(std::size_t n, std::chrono::milliseconds timeout = kWait) {
    Bytes out;
    while (out.size() < n) {
      const auto b = readByte(timeout);
      if (!b) break;
      out.push_back(*b);
    }
    return out;
  }

  void write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const auto put = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (put <= 0) throw std::runtime_error("pty write failed");
      done += static_cast<std::size_t>(put);
    }
  }
  void write(std::uint8_t byte) { write(Bytes{byte}); }

  // Plays the receiving side of one block: EOT on ENQ, reads the block, answers `answer`.
  Bytes receiveBlock(std::uint8_t answer = ACK) {
    if (readByte() != ENQ) throw std::runtime_error("no ENQ");
    write(EOT);
    const auto length = readByte();
    if (!length) throw std::runtime_error("no length byte");
    Bytes block{*length};
    const Bytes rest = read(*length + 2u);
    block.insert(block.end(), rest.begin(), rest.end());
    write(answer);
    return block;
  }

  // Plays the sending side of one block; returns the library's answer (ACK or NAK).
  std::optional<std::uint8_t> sendBlock(const Bytes& block) {
    write(ENQ);
    if (readByte() != EOT) throw std::runtime_error("no EOT");
    write(block);
    return readByte();
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
};

}  // namespace corvane::secs::secs1::test
