// A scripted equipment for the runtime tests: listens on an ephemeral 127.0.0.1 port, accepts
// the host's active link (and counts the connections), answers Select and Linktest, records
// every data message it receives and answers primaries from a table of canned replies (a reply
// body, a stream 9 message, or nothing), or with replies queued for the next primaries of a kind, which go
// first. It can also send primaries of its own. The same class, told to
// connect instead, plays an upstream host on a passive link. Its threads read the sockets; the
// test thread scripts it and waits for what it received, with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/secs/hsms/hsms_header.h"
#include "engine/secs/hsms/hsms_socket.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime::test {

using namespace std::chrono_literals;
inline constexpr auto kDeadline = 5s;

struct ReceivedMessage {
  secs::hsms::HsmsHeader header;
  std::array<std::uint8_t, secs::hsms::kHeaderSize> rawHeader{};
  secs::SecsFormatPtr body;  // null without body
};

struct CannedReply {
  enum class Kind { Reply, StreamNine, Silent };
  Kind kind = Kind::Reply;
  secs::SecsFormatPtr body;
  // The stream 9 function that quotes the primary's header.
  int function = 0;
  static CannedReply reply(secs::SecsFormatPtr body) { return {Kind::Reply, std::move(body)}; }
  static CannedReply s9(int function) { return {Kind::StreamNine, nullptr, function}; }
  static CannedReply s9f5() { return s9(5); }
  static CannedReply silent() { return {Kind::Silent, nullptr}; }
};

struct ListenOn {
  std::uint16_t port = 0;
};

// Reads exactly `count` bytes into `into`; false when the link ended first.
inline bool readExact(secs::hsms::HsmsSocket& socket, std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto n = socket.readSome({into + done, count - done});
    if (n == 0) return false;
    done += n;
  }
  return true;
}

class ScriptedEquipment {
 public:
  // An equipment on an ephemeral port, or on a given one.
  explicit ScriptedEquipment(ListenOn at = {}) : listener_(std::make_unique<secs::hsms::TcpListener>(at.port)) {
    acceptThread_ = std::thread([this] { acceptLoop(); });
  }
  // An upstream host that connects to `port` and selects.
  explicit ScriptedEquipment(std::uint16_t port) {
    auto socket = secs::hsms::HsmsSocket::connect("127.0.0.1", port);
    const auto select = secs::hsms::encodeControlMessage(secs::hsms::SType::SELECT_REQ, 0, 77, 0xFFFF);
    socket->write(select);
    attach(std::move(socket));
  }
  ~ScriptedEquipment() {
    if (listener_) listener_->close();
    {
      const std::lock_guard lock(mutex_);
      if (socket_) socket_->shutdown();
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    for (auto& reader : readers_) reader.join();
  }
  ScriptedEquipment(const ScriptedEquipment&) = delete;
  ScriptedEquipment& operator=(const ScriptedEquipment&) = delete;

  std::uint16_t port() const { return listener_->localPort(); }

  // Answers every Select.req with `status`; 0 accepts.
  void answerSelect(std::uint8_t status) {
    const std::lock_guard lock(mutex_);
    selectStatus_ = status;
  }

  void answer(int stream, int function, CannedReply reply) {
    const std::lock_guard lock(mutex_);
    replies_[{stream, function}] = std::move(reply);
  }
  // Answers the next primary of `stream`/`function` with `reply`, once; queued replies are used
  // in turn before the table's.
  void answerNext(int stream, int function, CannedReply reply) {
    const std::lock_guard lock(mutex_);
    nextReplies_[{stream, function}].push_back(std::move(reply));
  }

  // Sends a primary; answers its system bytes.
  std::uint32_t send(int stream, int function, bool wBit, const secs::SecsFormatPtr& body,
                     std::uint16_t deviceId = 1) {
    const std::lock_guard lock(mutex_);
    const std::uint32_t systemBytes = nextSystemBytes_++;
    write(deviceId, stream, function, wBit, systemBytes, body);
    return systemBytes;
  }

  // Sends a primary whose body is `body` exactly as given, well formed or not; answers the
  // header it was sent with.
  std::array<std::uint8_t, secs::hsms::kHeaderSize> sendRaw(int stream, int function, bool wBit,
                                                            const std::vector<std::uint8_t>& body) {
    const std::lock_guard lock(mutex_);
    const auto frame = secs::hsms::encodeDataMessage(1, true, wBit, stream, function, nextSystemBytes_++, body);
    if (socket_) socket_->write(frame);
    std::array<std::uint8_t, secs::hsms::kHeaderSize> header{};
    std::copy_n(frame.begin() + 4, header.size(), header.begin());
    return header;
  }

  // Waits for the first received data message of `stream`/`function` not taken yet.
  std::optional<ReceivedMessage> take(int stream, int function, std::chrono::milliseconds wait = kDeadline) {
    std::unique_lock lock(mutex_);
    std::optional<ReceivedMessage> found;
    changed_.wait_for(lock, wait, [&] {
      for (auto it = received_.begin(); it != received_.end(); ++it) {
        if (it->header.stream() == stream && it->header.function() == function) {
          found = *it;
          received_.erase(it);
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // Waits for the next data message of any kind.
  std::optional<ReceivedMessage> next(std::chrono::milliseconds wait = kDeadline) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, wait, [&] { return !received_.empty(); })) return std::nullopt;
    auto first = received_.front();
    received_.erase(received_.begin());
    return first;
  }
  bool waitForConnections(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return connections_ >= count; });
  }
  bool waitForDisconnect() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return disconnects_ > 0; });
  }
  bool waitSelected() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return selected_; });
  }
  int connections() const {
    const std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  void acceptLoop() {
    try {
      for (;;) {
        auto socket = listener_->accept();
        attach(std::move(socket));
      }
    } catch (const std::exception&) {
      // The listener was closed.
    }
  }

  void attach(std::unique_ptr<secs::hsms::HsmsSocket> socket) {
    auto* raw = socket.get();
    {
      const std::lock_guard lock(mutex_);
      ++connections_;
      if (socket_) socket_->shutdown();
      retired_.push_back(std::move(socket_));
      socket_ = std::move(socket);
      changed_.notify_all();
    }
    readers_.emplace_back([this, raw] { readLoop(*raw); });
  }


  void readLoop(secs::hsms::HsmsSocket& socket) {
    try {
      for (;;) {
        std::array<std::uint8_t, 4> length{};
        if (!readExact(socket, length.data(), 4)) break;
        const std::uint32_t size = (std::uint32_t{length[0]} << 24) | (std::uint32_t{length[1]} << 16) |
                                   (std::uint32_t{length[2]} << 8) | length[3];
        std::vector<std::uint8_t> bytes(size);
        if (!readExact(socket, bytes.data(), size)) break;
        handle(socket, bytes);
      }
    } catch (const std::exception&) {
      // Closed by either side.
    }
    const std::lock_guard lock(mutex_);
    ++disconnects_;
    changed_.notify_all();
  }

  void handle(secs::hsms::HsmsSocket& socket, const std::vector<std::uint8_t>& bytes) {
    using secs::hsms::SType;
    const auto header = secs::hsms::HsmsHeader::decode(bytes);
    const std::lock_guard lock(mutex_);
    if (&socket != socket_.get()) return;
    if (header.isControl()) {
      const auto type = static_cast<SType>(header.sType);
      if (type == SType::SELECT_REQ) {
        socket.write(
            secs::hsms::encodeControlMessage(SType::SELECT_RES, selectStatus_, header.systemBytes, header.sessionId));
      } else if (type == SType::LINKTEST_REQ) {
        socket.write(secs::hsms::encodeControlMessage(SType::LINKTEST_RES, 0, header.systemBytes, 0xFFFF));
      } else if (type == SType::SELECT_RES) {
        selected_ = true;
      }
      changed_.notify_all();
      return;
    }
    ReceivedMessage message;
    message.header = header;
    std::copy_n(bytes.begin(), secs::hsms::kHeaderSize, message.rawHeader.begin());
    if (bytes.size() > secs::hsms::kHeaderSize) {
      message.body = secs::readItem(std::span(bytes).subspan(secs::hsms::kHeaderSize));
    }
    received_.push_back(message);
    changed_.notify_all();
    if (!header.wBit()) return;
    const auto reply = replyFor({header.stream(), header.function()});
    if (!reply) return;
    switch (reply->kind) {
      case CannedReply::Kind::Reply:
        write(header.sessionId, header.stream(), header.function() + 1, false, header.systemBytes, reply->body);
        break;
      case CannedReply::Kind::StreamNine:
        write(header.sessionId, 9, reply->function, false, nextSystemBytes_++,
              std::make_shared<secs::SecsFormat10>(std::vector<std::uint8_t>(message.rawHeader.begin(),
                                                                             message.rawHeader.end())));
        break;
      case CannedReply::Kind::Silent:
        break;
    }
  }

  // Called with the lock held.
  std::optional<CannedReply> replyFor(const std::pair<int, int>& kind) {
    if (auto queued = nextReplies_.find(kind); queued != nextReplies_.end() && !queued->second.empty()) {
      auto reply = std::move(queued->second.front());
      queued->second.pop_front();
      return reply;
    }
    const auto found = replies_.find(kind);
    if (found == replies_.end()) return std::nullopt;
    return found->second;
  }

  // Called with the lock held.
  void write(std::uint16_t deviceId, int stream, int function, bool wBit, std::uint32_t systemBytes,
             const secs::SecsFormatPtr& body) {
    const auto encoded = body ? body->getFormattedBytes() : std::vector<std::uint8_t>{};
    if (socket_) {
      socket_->write(secs::hsms::encodeDataMessage(deviceId, true, wBit, stream, function, systemBytes, encoded));
    }
  }

  std::unique_ptr<secs::hsms::TcpListener> listener_;
  std::thread acceptThread_;
  std::vector<std::thread> readers_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<secs::hsms::HsmsSocket> socket_;
  std::vector<std::unique_ptr<secs::hsms::HsmsSocket>> retired_;
  std::map<std::pair<int, int>, CannedReply> replies_;
  std::map<std::pair<int, int>, std::deque<CannedReply>> nextReplies_;
  std::vector<ReceivedMessage> received_;
  std::uint32_t nextSystemBytes_ = 0x10000;
  int connections_ = 0;
  int disconnects_ = 0;
  bool selected_ = false;
  std::uint8_t selectStatus_ = 0;
};

}  // namespace corvane::runtime::test
