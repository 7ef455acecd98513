// The equipment's side of the counting tests and the GEM benchmarks, over a raw HSMS link: it
// answers the host's start-up, and EventStreamer sends numbered collection event reports as fast as
// a window of unanswered ones allows while it answers whatever else the host asks in between (a
// start-up run again after a model change, a link test). Everything runs on the calling thread.
#pragma once

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "tests/secs/hsms/hsms_test_support.h"

namespace corvane::test {

using secs::hsms::test::Bytes;
using secs::hsms::test::RawPeer;

// What the equipment answers during the host's start-up: its name for S1F13 and S1F1, an
// accepting code for everything else.
inline Bytes startUpAnswer(int stream, int function) {
  if (stream == 1 && function == 13) {
    return {0x01, 0x02, 0x21, 0x01, 0x00, 0x01, 0x02, 0x41, 0x05, 'B', 'E', 'N', 'C', 'H', 0x41, 0x03, '1', '.', '0'};
  }
  if (stream == 1 && function == 1) return {0x01, 0x02, 0x41, 0x05, 'B', 'E', 'N', 'C', 'H', 0x41, 0x03, '1', '.', '0'};
  return {0x21, 0x01, 0x00};
}

// Answers a control request (Select.req, Linktest.req) or a data primary of the host; true when
// `frame` was one of those.
inline bool answerHost(RawPeer& equipment, std::uint16_t device, const Bytes& frame) {
  const auto system = secs::hsms::test::systemBytesOf(frame);
  if (frame[5] == 1 || frame[5] == 5) {
    equipment.send(secs::hsms::test::control(static_cast<std::uint8_t>(frame[5] + 1), system));
    return true;
  }
  if (frame[5] != 0 || (frame[3] & 1) == 0) return false;
  const int stream = frame[2] & 0x7F;
  const int function = frame[3];
  if ((frame[2] & 0x80) != 0) {
    equipment.send(secs::hsms::test::data(device, stream, function + 1, false, system, startUpAnswer(stream, function)));
  }
  return true;
}

// Answers the host's start-up until its last question (S1F1, asked once it is operational);
// false when the link ends or the start-up takes longer than `timeout`.
inline bool answerStartUp(RawPeer& equipment, std::uint16_t device, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Bytes frame;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (equipment.readFrame(frame, left) != RawPeer::Read::Frame) return false;
    answerHost(equipment, device, frame);
    if (frame[5] == 0 && (frame[2] & 0x7F) == 1 && frame[3] == 1) return true;
  }
  return false;
}

// Event 7501 "WaferProcessed" the n-th time, with DATAID n and report 4001 in which every variable
// tells n: WaferSeq n (U4), WaferID "W" and n in seven digits (A), FilmThickness n (F4),
// ChamberTemperature n + 0.5 (F4) and ProcessedCount n (U4). Floats hold n exactly below 2^23.
inline Bytes numberedWaferReport(std::uint32_t n) {
  // A four-byte item: U4 (0xB1) or F4 (0x91).
  const auto four = [](Bytes& out, std::uint8_t format, std::uint32_t bits) {
    out.insert(out.end(), {format, 0x04});
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
  };
  const auto u4 = [&four](Bytes& out, std::uint32_t value) { four(out, 0xB1, value); };
  const auto f4 = [&four](Bytes& out, float value) { four(out, 0x91, std::bit_cast<std::uint32_t>(value)); };
  char id[16];
  std::snprintf(id, sizeof id, "W%07u", static_cast<unsigned>(n % 10000000));
  Bytes body{0x01, 0x03};
  u4(body, n);     // DATAID
  u4(body, 7501);  // CEID
  body.insert(body.end(), {0x01, 0x01, 0x01, 0x02});
  u4(body, 4001);  // RPTID
  body.insert(body.end(), {0x01, 0x05});
  u4(body, n);
  body.insert(body.end(), {0x41, 0x08});
  body.insert(body.end(), id, id + 8);
  f4(body, static_cast<float>(n));
  f4(body, static_cast<float>(n) + 0.5F);
  u4(body, n);
  return body;
}

// Sends events with the system bytes of their number and counts their S6F12 answers, which must
// come in order. Host primaries and link tests in between are answered.
class EventStreamer {
 public:
  EventStreamer(RawPeer& equipment, std::uint16_t device) : equipment_(equipment), device_(device) {}

  // Sends events first .. first + count - 1 built by `body`, keeping at most `window` unanswered,
  // calling `afterSend(n)` once event n is out; waits for the last answer. The failure, or none.
  std::optional<std::string> stream(std::uint32_t first, std::uint32_t count, std::uint32_t window,
                                    const std::function<Bytes(std::uint32_t)>& body,
                                    const std::function<void(std::uint32_t)>& afterSend = {}) {
    std::uint32_t next = first;
    const std::uint32_t end = first + count;
    expected_ = first;
    while (expected_ < end) {
      while (next < end && next - expected_ < window) {
        equipment_.send(secs::hsms::test::data(device_, 6, 11, true, next, body(next)));
        if (afterSend) afterSend(next);
        ++next;
      }
      if (auto failure = readOne()) return failure;
    }
    return std::nullopt;
  }

  // Answers the host until `done()` holds and then nothing came for `quiet`, so a start-up that
  // the host runs after the events ends; false when the host still talks at the deadline.
  bool answerUntilQuiet(const std::function<bool()>& done, std::chrono::milliseconds quiet,
                        std::chrono::milliseconds deadline = secs::hsms::test::kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    Bytes frame;
    while (std::chrono::steady_clock::now() < end) {
      switch (equipment_.readFrame(frame, quiet)) {
        case RawPeer::Read::Timeout:
          if (done()) return true;
          break;
        case RawPeer::Read::Closed:
          return false;
        case RawPeer::Read::Frame:
          answerHost(equipment_, device_, frame);
          break;
      }
    }
    return false;
  }

  std::uint32_t acknowledged() const { return acknowledged_; }

 private:
  std::optional<std::string> readOne() {
    Bytes frame;
    switch (equipment_.readFrame(frame)) {
      case RawPeer::Read::Timeout:
        return "the host went silent with event " + std::to_string(expected_) + " unanswered";
      case RawPeer::Read::Closed:
        return "the host closed the link with event " + std::to_string(expected_) + " unanswered";
      case RawPeer::Read::Frame:
        break;
    }
    if (answerHost(equipment_, device_, frame)) return std::nullopt;
    if (frame[5] != 0 || (frame[2] & 0x7F) != 6 || frame[3] != 12) {
      return "the host sent S" + std::to_string(frame[2] & 0x7F) + "F" + std::to_string(frame[3]) +
             " where an S6F12 or a primary was due";
    }
    const auto system = secs::hsms::test::systemBytesOf(frame);
    if (system != expected_) {
      return "S6F12 for event " + std::to_string(system) + " where " + std::to_string(expected_) + " was due";
    }
    ++expected_;
    ++acknowledged_;
    return std::nullopt;
  }

  RawPeer& equipment_;
  const std::uint16_t device_;
  std::uint32_t expected_ = 0;
  std::uint32_t acknowledged_ = 0;
};

}  // namespace corvane::test
