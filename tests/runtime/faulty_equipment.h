// An equipment for the start-up recovery tests that answers the host's whole start-up like a
// healthy one, except at one armed step of one connection, where it commits a fault: it cuts the
// link, stalls in the middle of its answer, sends a frame of impossible length, answers with the
// wrong system bytes, asks to separate, or falls silent for the rest of the connection. It
// serves one connection at a time on an ephemeral 127.0.0.1 port, on its own thread, and records
// what each connection carried so a test can check the start-up that followed the fault. The
// test thread arms it and waits on what it records, always with a deadline.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/secs/hsms/hsms_header.h"
#include "engine/secs/hsms/hsms_socket.h"
#include "engine/secs/secs_format.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {

enum class Fault { Cut, Stall, BadLength, WrongSystemBytes, Separate, Silent };

inline const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::Cut: return "Cut";
    case Fault::Stall: return "Stall";
    case Fault::BadLength: return "BadLength";
    case Fault::WrongSystemBytes: return "WrongSystemBytes";
    case Fault::Separate: return "Separate";
    case Fault::Silent: return "Silent";
  }
  return "?";
}

// One message the host sent: a stream and function, or the Select.req as 0/0.
using Kind = std::pair<int, int>;
inline constexpr Kind kSelect{0, 0};

class FaultyEquipment {
 public:
  FaultyEquipment() : listener_(0) {
    thread_ = std::thread([this] { serve(); });
  }
  ~FaultyEquipment() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      if (socket_) socket_->shutdown();
    }
    listener_.close();
    thread_.join();
  }
  FaultyEquipment(const FaultyEquipment&) = delete;
  FaultyEquipment& operator=(const FaultyEquipment&) = delete;

  std::uint16_t port() const { return listener_.localPort(); }

  // Commits `fault` at the `step`-th message of the next connection (the Select.req is step 0,
  // the host's data messages count on from 1; link tests do not count), `times` connections in a
  // row.
  void arm(Fault fault, int step, int times = 1) {
    const std::lock_guard lock(mutex_);
    armed_ = Armed{fault, step, times};
  }

  // Closes the connection in use, as an equipment that restarts.
  void cut() {
    const std::lock_guard lock(mutex_);
    if (socket_) socket_->shutdown();
  }

  // The messages of every connection so far, in order.
  std::vector<std::vector<Kind>> connections() const {
    const std::lock_guard lock(mutex_);
    return seen_;
  }
  // Waits until the current connection has received `kind` after its last S1F13, answering that
  // connection's messages.
  std::optional<std::vector<Kind>> waitForOnCurrent(Kind kind, std::chrono::milliseconds wait = kDeadline) {
    std::unique_lock lock(mutex_);
    std::optional<std::vector<Kind>> found;
    changed_.wait_for(lock, wait, [&] {
      if (seen_.empty() || !socket_) return false;
      const auto& current = seen_.back();
      const auto last = std::find(current.rbegin(), current.rend(), Kind{1, 13});
      if (last == current.rend()) return false;
      if (std::find(current.rbegin(), last, kind) == last) return false;
      found = current;
      return true;
    });
    return found;
  }
  // Waits until the host has closed or lost the connection numbered `index` (from 0).
  bool waitForEndOf(std::size_t index, std::chrono::milliseconds wait = kDeadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return ended_ > index; });
  }

 private:
  struct Armed {
    Fault fault;
    int step;
    int times;
  };

  void serve() {
    for (;;) {
      std::unique_ptr<secs::hsms::HsmsSocket> socket;
      try {
        socket = listener_.accept();
      } catch (const std::exception&) {
        return;
      }
      std::optional<Armed> fault;
      {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (armed_ && armed_->times > 0) {
          fault = armed_;
          if (--armed_->times == 0) armed_.reset();
        }
        seen_.emplace_back();
        socket_ = std::move(socket);
        changed_.notify_all();
      }
      serveConnection(*socket_, fault);
      const std::lock_guard lock(mutex_);
      socket_->shutdown();
      retired_.push_back(std::move(socket_));
      ++ended_;
      changed_.notify_all();
    }
  }

  void serveConnection(secs::hsms::HsmsSocket& socket, const std::optional<Armed>& fault) {
    int step = 0;
    bool silent = false;
    try {
      for (;;) {
        std::array<std::uint8_t, secs::hsms::kLengthSize> length{};
        if (!readExact(socket, length.data(), length.size())) return;
        const std::uint32_t size = (std::uint32_t{length[0]} << 24) | (std::uint32_t{length[1]} << 16) |
                                   (std::uint32_t{length[2]} << 8) | length[3];
        std::vector<std::uint8_t> bytes(size);
        if (!readExact(socket, bytes.data(), size)) return;
        if (silent) continue;
        const auto header = secs::hsms::HsmsHeader::decode(bytes);
        const auto type = static_cast<secs::hsms::SType>(header.sType);
        const bool counted = !header.isControl() || type == secs::hsms::SType::SELECT_REQ;
        const Kind kind = header.isControl() ? kSelect : Kind{header.stream(), header.function()};
        if (header.isControl() && !counted) {
          if (type == secs::hsms::SType::LINKTEST_REQ) {
            socket.write(secs::hsms::encodeControlMessage(secs::hsms::SType::LINKTEST_RES, 0, header.systemBytes,
                                                          0xFFFF));
          }
          continue;
        }
        {
          const std::lock_guard lock(mutex_);
          seen_.back().push_back(kind);
          changed_.notify_all();
        }
        const bool faulty = fault && fault->step == step++;
        if (!faulty) {
          answer(socket, header, kind, header.systemBytes);
          continue;
        }
        switch (fault->fault) {
          case Fault::Cut:
            return;
          case Fault::Stall: {
            auto frame = reply(header, kind, header.systemBytes);
            frame.resize(secs::hsms::kLengthSize + 5);
            socket.write(frame);
            silent = true;
            break;
          }
          case Fault::BadLength:
            socket.write(std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x02});
            silent = true;
            break;
          case Fault::WrongSystemBytes:
            answer(socket, header, kind, header.systemBytes + 0x1000);
            break;
          case Fault::Separate:
            if (kind == kSelect) answer(socket, header, kind, header.systemBytes);
            socket.write(secs::hsms::encodeControlMessage(secs::hsms::SType::SEPARATE_REQ, 0, 0x7777, 0xFFFF));
            silent = true;
            break;
          case Fault::Silent:
            silent = true;
            break;
        }
      }
    } catch (const std::exception&) {
      // The host closed the link, or the test ends.
    }
  }

  static std::vector<std::uint8_t> reply(const secs::hsms::HsmsHeader& header, Kind kind, std::uint32_t systemBytes) {
    using secs::hsms::SType;
    if (kind == kSelect) {
      const auto frame = secs::hsms::encodeControlMessage(SType::SELECT_RES, 0, systemBytes, header.sessionId);
      return {frame.begin(), frame.end()};
    }
    const auto body = bodyFor(kind);
    const auto encoded = body ? body->getFormattedBytes() : std::vector<std::uint8_t>{};
    return secs::hsms::encodeDataMessage(header.sessionId, true, false, kind.first, kind.second + 1, systemBytes,
                                         encoded);
  }

  static void answer(secs::hsms::HsmsSocket& socket, const secs::hsms::HsmsHeader& header, Kind kind,
                     std::uint32_t systemBytes) {
    if (kind != kSelect && !header.wBit()) return;
    socket.write(reply(header, kind, systemBytes));
  }

  // What a healthy equipment answers each start-up message with.
  static secs::SecsFormatPtr bodyFor(Kind kind) {
    if (kind == Kind{1, 13}) return l({b(0), l({a("EQ"), a("1.0")})});
    if (kind == Kind{1, 1}) return l({a("EQ"), a("2.0")});
    if (kind == Kind{2, 43}) return l({});
    return b(0);
  }

  secs::hsms::TcpListener listener_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::unique_ptr<secs::hsms::HsmsSocket> socket_;
  std::vector<std::unique_ptr<secs::hsms::HsmsSocket>> retired_;
  std::optional<Armed> armed_;
  std::vector<std::vector<Kind>> seen_;
  std::size_t ended_ = 0;
};

}  // namespace corvane::runtime::test
