// A serial cable made of two pseudo-terminals: whatever one side's program writes to its device
// comes out of the other side's device, each direction carried by its own relay thread. Given a
// baud rate, each byte is held back for the time the real line needs (10 bits a byte, 8N1), so
// that a program sees the pace of a cable of that speed; without one, bytes pass at once. Both
// devices are opened by name, as a program opens /dev/ttyS0. Owned by one test or benchmark;
// the relay threads end with it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane::secs::secs1::test {

class PtyPair {
 public:
  // `baud` 0: no pacing.
  explicit PtyPair(int baud = 0) : baud_(baud) {
    open(a_);
    open(b_);
    aToB_ = std::jthread([this](std::stop_token stop) { relay(stop, a_.master, b_.master); });
    bToA_ = std::jthread([this](std::stop_token stop) { relay(stop, b_.master, a_.master); });
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair() {
    aToB_.request_stop();
    bToA_.request_stop();
    aToB_ = {};
    bToA_ = {};
    for (End* end : {&a_, &b_}) {
      if (end->master >= 0) ::close(end->master);
      if (end->slave >= 0) ::close(end->slave);
    }
  }

  // The two devices, one for each program.
  const std::string& first() const { return a_.name; }
  const std::string& second() const { return b_.name; }
  // Bytes carried so far, both directions.
  std::uint64_t carried() const { return carried_.load(); }

 private:
  struct End {
    int master = -1;
    int slave = -1;  // held open so that the device stays up while no program has it open
    std::string name;
  };

  static void open(End& end) {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[128] = {};
    if (::openpty(&end.master, &end.slave, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(end.master, F_SETFD, FD_CLOEXEC);
    // A program that stops reading must never hold a relay thread in a write.
    ::fcntl(end.master, F_SETFL, ::fcntl(end.master, F_GETFL) | O_NONBLOCK);
    ::fcntl(end.slave, F_SETFD, FD_CLOEXEC);
    end.name = name;
  }

  void relay(std::stop_token stop, int from, int to) {
    using Clock = std::chrono::steady_clock;
    auto lineFree = Clock::now();
    std::array<std::uint8_t, 512> buffer{};
    while (!stop.stop_requested()) {
      pollfd entry{from, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0 || !(entry.revents & POLLIN)) continue;
      const auto n = ::read(from, buffer.data(), baud_ > 0 ? 1 : buffer.size());
      if (n <= 0) continue;
      if (baud_ > 0) {
        // The byte leaves when the line is free and arrives a character time later.
        lineFree = std::max(lineFree, Clock::now()) + std::chrono::microseconds(10'000'000LL / baud_);
        std::this_thread::sleep_until(lineFree);
      }
      for (ssize_t done = 0; done < n && !stop.stop_requested();) {
        const auto written = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
        if (written > 0) {
          done += written;
          continue;
        }
        pollfd out{to, POLLOUT, 0};
        ::poll(&out, 1, 20);
      }
      carried_ += static_cast<std::uint64_t>(n);
    }
  }

  const int baud_;
  End a_;
  End b_;
  std::atomic<std::uint64_t> carried_{0};
  std::jthread aToB_;
  std::jthread bToA_;
};

}  // namespace corvane::secs::secs1::test
