// The machine's limit that the library's figures are set against: an HSMS link with raw sockets
// on both ends, one end answering on a thread of its own, the other driven by the benchmark's
// thread. Used from one thread; the answerer's thread ends when the link closes.
#pragma once

#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "tests/secs/hsms/hsms_test_support.h"

namespace corvane::bench {

using secs::hsms::test::Bytes;
using secs::hsms::test::RawPeer;
using secs::hsms::test::RawServer;

// The far end of a link, on its own thread: answers Select.req and Linktest.req, and every data
// message of `stream`/`function` with its reply carrying `replyBody`, until the link closes.
class Answerer {
 public:
  Answerer(RawPeer peer, std::uint16_t device, int stream, int function, Bytes replyBody)
      : thread_([device, stream, function, body = std::move(replyBody)](RawPeer link) {
          namespace raw = secs::hsms::test;
          Bytes frame;
          while (link.readFrame(frame) == RawPeer::Read::Frame) {
            const std::uint32_t system = raw::systemBytesOf(frame);
            if (frame[5] == 1 || frame[5] == 5) {  // Select.req, Linktest.req
              link.send(raw::control(static_cast<std::uint8_t>(frame[5] + 1), system));
            } else if ((frame[2] & 0x7F) == stream && frame[3] == function) {
              link.send(raw::data(device, stream, function + 1, false, system, body));
            }
          }
        }, std::move(peer)) {}

 private:
  std::jthread thread_;
};

// A selected raw link to a raw answerer.
struct RawLink {
  RawServer server;
  std::optional<Answerer> answerer;
  std::optional<RawPeer> client;

  RawLink(std::uint16_t device, int stream, int function, Bytes replyBody) {
    auto connecting = std::async(std::launch::async, [this] { return RawPeer::connectTo(server.port()); });
    auto accepted = server.accept();
    answerer.emplace(std::move(*accepted), device, stream, function, std::move(replyBody));
    client.emplace(connecting.get());
    client->send(secs::hsms::test::control(1, 1));
    client->expectFrame();
  }
  ~RawLink() { client->close(); }
};

}  // namespace corvane::bench
