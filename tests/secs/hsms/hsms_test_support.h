// Test helpers for the HSMS transport: a raw-byte peer on real loopback sockets that frames
// messages itself (so the library and its test peer do not share one encoding), a recorder of
// bus events that waits with a deadline, and counters of the process's threads and open
// descriptors to show that a fault leaked nothing. Used from the test thread; the recorder is
// also called on the library's threads.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/secs/secs_event_handler.h"

namespace corvane::secs::hsms::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

inline constexpr auto kDeadline = 5s;

// Big-endian helpers for building frames by hand.
inline Bytes frame(const Bytes& headerAndBody) {
  const auto n = static_cast<std::uint32_t>(headerAndBody.size());
  // Sized once and filled in place: growing a four-byte vector by insert makes GCC 12's
  // optimiser see a write past the first allocation.
  Bytes out(4 + headerAndBody.size());
  out[0] = static_cast<std::uint8_t>(n >> 24);
  out[1] = static_cast<std::uint8_t>(n >> 16);
  out[2] = static_cast<std::uint8_t>(n >> 8);
  out[3] = static_cast<std::uint8_t>(n);
  std::copy(headerAndBody.begin(), headerAndBody.end(), out.begin() + 4);
  return out;
}

inline Bytes header(std::uint16_t session, std::uint8_t b2, std::uint8_t b3, std::uint8_t pType,
                    std::uint8_t sType, std::uint32_t system) {
  return {static_cast<std::uint8_t>(session >> 8), static_cast<std::uint8_t>(session), b2, b3, pType,
          sType, static_cast<std::uint8_t>(system >> 24), static_cast<std::uint8_t>(system >> 16),
          static_cast<std::uint8_t>(system >> 8), static_cast<std::uint8_t>(system)};
}

inline Bytes control(std::uint8_t sType, std::uint32_t system, std::uint8_t status = 0,
                     std::uint16_t session = 0xFFFF) {
  return frame(header(session, 0, status, 0, sType, system));
}

inline Bytes data(std::uint16_t device, int stream, int function, bool w, std::uint32_t system,
                  const Bytes& body = {}) {
  auto h = header(device, static_cast<std::uint8_t>((w ? 0x80 : 0) | stream),
                  static_cast<std::uint8_t>(function), 0, 0, system);
  h.insert(h.end(), body.begin(), body.end());
  return frame(h);
}

inline std::uint32_t systemBytesOf(const Bytes& h) {
  return (std::uint32_t{h[6]} << 24) | (std::uint32_t{h[7]} << 16) | (std::uint32_t{h[8]} << 8) | h[9];
}

// One end of a TCP connection, read and written byte for byte.
class RawPeer {
 public:
  enum class Read { Frame, Timeout, Closed };

  explicit RawPeer(int fd) : fd_(fd) {}
  RawPeer(RawPeer&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  RawPeer& operator=(RawPeer&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  ~RawPeer() { close(); }

  static RawPeer connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      throw std::runtime_error("connect failed");
    }
    return RawPeer(fd);
  }

  void send(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      sent += static_cast<std::size_t>(n);
    }
  }

  // The next message (header and body, without the length), within `timeout`.
  Read readFrame(Bytes& out, std::chrono::milliseconds timeout = kDeadline) {
    Bytes length(4);
    if (auto r = readExactly(length, timeout); r != Read::Frame) return r;
    const std::uint32_t n = (std::uint32_t{length[0]} << 24) | (std::uint32_t{length[1]} << 16) |
                            (std::uint32_t{length[2]} << 8) | length[3];
    out.assign(n, 0);
    return readExactly(out, timeout);
  }

  Bytes expectFrame(std::chrono::milliseconds timeout = kDeadline) {
    Bytes out;
    if (readFrame(out, timeout) != Read::Frame) throw std::runtime_error("no frame from the library");
    return out;
  }

  // Reads and drops frames until the library closes the connection; false at the deadline.
  bool waitClosed(std::chrono::milliseconds timeout = kDeadline) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes ignored;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (readFrame(ignored, left) == Read::Closed) return true;
    }
    return false;
  }

  // Closes with a reset instead of an orderly end.
  void reset() {
    linger option{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    close();
  }

  void close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  Read readExactly(Bytes& into, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t got = 0;
    while (got < into.size()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Read::Timeout;
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(left.count())) == 0) return Read::Timeout;
      const auto n = ::recv(fd_, into.data() + got, into.size() - got, 0);
      if (n <= 0) return Read::Closed;
      got += static_cast<std::size_t>(n);
    }
    return Read::Frame;
  }

  int fd_ = -1;
};

// A listening socket standing in for the equipment.
class RawServer {
 public:
  RawServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~RawServer() { ::close(fd_); }

  std::uint16_t port() const { return port_; }

  std::optional<RawPeer> accept(std::chrono::milliseconds timeout = kDeadline) {
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return RawPeer(fd);
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Records every event of the default bus while it lives.
class EventRecorder : public SecsEventListener {
 public:
  static std::shared_ptr<EventRecorder> start() {
    auto recorder = std::make_shared<EventRecorder>();
    SecsEventHandler::defaultHandler().addListener(recorder);
    return recorder;
  }
  ~EventRecorder() override { SecsEventHandler::defaultHandler().removeListener(this); }

  void secsEvent(const SecsEvent& event) override {
    {
      const std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    changed_.notify_all();
  }

  // The first event with `id` (and `name` when given), waiting up to the deadline.
  std::optional<SecsEvent> waitFor(std::int32_t id, const std::string& name = {},
                                   std::chrono::milliseconds timeout = kDeadline) {
    std::unique_lock lock(mutex_);
    std::optional<SecsEvent> found;
    changed_.wait_for(lock, timeout, [&] {
      for (const auto& e : events_) {
        if (e.id == id && (name.empty() || e.name == name)) {
          found = e;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  std::size_t count(std::int32_t id) const {
    const std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : events_) n += e.id == id ? 1 : 0;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SecsEvent> events_;
};

inline std::size_t countEntries(const char* directory) {
  std::size_t n = 0;
  if (DIR* dir = ::opendir(directory)) {
    while (const auto* entry = ::readdir(dir)) n += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(dir);
  }
  return n;
}

struct Resources {
  std::size_t threads = countEntries("/proc/self/task");
  std::size_t descriptors = countEntries("/proc/self/fd");
};

// True when the threads and descriptors are back to `baseline` before the deadline.
inline bool backTo(const Resources& baseline, std::chrono::milliseconds timeout = kDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const Resources now;
    if (now.threads <= baseline.threads && now.descriptors <= baseline.descriptors) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

}  // namespace corvane::secs::hsms::test
