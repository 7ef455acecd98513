// The equipment's side of the GEM benchmarks, on the benchmark's own thread over a raw HSMS link:
// it answers the host's start-up, then sends collection event reports as fast as a window of
// unanswered events allows, one event per benchmark iteration, and reads the S6F12 answers. Since
// the equipment is the benchmark's own thread, the process CPU time that is not that thread's is
// the host's; it is reported per event as the counter "host_cpu_us". Used from the benchmark
// thread only.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/support/streaming_equipment.h"
#include "tests/support/third_party_equipment.h"

namespace corvane::bench {

using secs::hsms::test::Bytes;
using secs::hsms::test::RawPeer;
// The benchmarks' equipment imitates the third-party one, so the host has the same model of both.
using corvane::test::kWaferModel;

using corvane::test::answerStartUp;

// Whether `frame` is the S6F12 answering the event sent with `system`.
inline bool answersEvent(const Bytes& frame, std::uint32_t system) {
  return frame.size() >= 10 && frame[5] == 0 && (frame[2] & 0x7F) == 6 && frame[3] == 12 &&
         secs::hsms::test::systemBytesOf(frame) == system;
}

// The counter "events_lost" beside the rate: the events sent that were not answered (or not
// delivered); a run that lost any is a failed run, not a figure.
inline void reportEventsLost(benchmark::State& state, std::int64_t sent, std::int64_t arrived) {
  state.counters["events_lost"] = static_cast<double>(sent - arrived);
  if (sent != arrived) state.SkipWithError("events were lost");
}

// CPU seconds of every thread of the process but the calling one, since construction.
class HostCpuClock {
 public:
  HostCpuClock() : start_(othersNow()) {}
  double elapsedSeconds() const { return othersNow() - start_; }

 private:
  static double seconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  static double othersNow() { return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(CLOCK_THREAD_CPUTIME_ID); }

  double start_;
};

// The equipment's collection event 7501, the n-th time: DATAID n, CEID 7501 and
// report 4001 with WaferSeq n (U4), WaferID (A), FilmThickness (F4), ChamberTemperature (F4) and
// ProcessedCount n (U4); 59 bytes, 13 items.
inline Bytes waferReport(std::uint32_t n) {
  // clang-format off
  Bytes body{0x01, 0x03,
             0xB1, 0x04, 0, 0, 0, 0,            // DATAID
             0xB1, 0x04, 0, 0, 0x1D, 0x4D,      // CEID 7501
             0x01, 0x01, 0x01, 0x02,
             0xB1, 0x04, 0, 0, 0x0F, 0xA1,      // RPTID 4001
             0x01, 0x05,
             0xB1, 0x04, 0, 0, 0, 0,            // WaferSeq
             0x41, 0x07, 'W', '0', '0', '0', '0', '0', '1',
             0x91, 0x04, 0x42, 0xC8, 0x00, 0x00,  // 100.0
             0x91, 0x04, 0x43, 0x34, 0x80, 0x00,  // 180.5
             0xB1, 0x04, 0, 0, 0, 0};           // ProcessedCount
  // clang-format on
  for (const std::size_t at : {4, 28, 55}) {
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
  }
  return body;
}

// Event n (from 1) carries `body(n)` and the system bytes n. Every data message the host sends
// must be the S6F12 of one of them; anything else, or silence for the transport's deadline, ends
// the run with an error. A link test is answered. `delivered(n)`, when given, returns true once
// the host has handed event n on (false at its deadline); the window then bounds the events
// between the equipment and that delivery too, and the run ends when the last is delivered.
inline void streamEvents(benchmark::State& state, RawPeer& equipment, std::uint16_t device, std::int64_t window,
                         const std::function<Bytes(std::uint32_t)>& body,
                         const std::function<bool(std::uint32_t)>& delivered = {}) {
  std::uint32_t sent = 0;
  std::uint32_t answered = 0;
  const auto readAnswer = [&] {
    Bytes frame;
    for (;;) {
      if (equipment.readFrame(frame) != RawPeer::Read::Frame) return false;
      if (frame[5] != 5) break;
      // The host's keep-alive may fall into a long run.
      equipment.send(secs::hsms::test::control(6, secs::hsms::test::systemBytesOf(frame)));
    }
    if ((frame[2] & 0x7F) != 6 || frame[3] != 12) return false;
    ++answered;
    return true;
  };
  // Waits until fewer than `limit` events are unanswered (and undelivered); the failure, or null.
  const auto settle = [&](std::int64_t limit) -> const char* {
    while (sent - answered >= limit) {
      if (!readAnswer()) return "the host did not answer an S6F11 with S6F12";
    }
    if (delivered && sent >= limit && !delivered(sent - static_cast<std::uint32_t>(limit) + 1)) {
      return "the host did not deliver an event";
    }
    return nullptr;
  };
  const HostCpuClock cpu;
  for (auto _ : state) {
    ++sent;
    equipment.send(secs::hsms::test::data(device, 6, 11, true, sent, body(sent)));
    if (const char* failure = settle(window)) {
      state.SkipWithError(failure);
      return;
    }
  }
  if (const char* failure = settle(1)) {
    state.SkipWithError(failure);
    return;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["host_cpu_us"] = cpu.elapsedSeconds() * 1e6 / static_cast<double>(state.iterations());
  // Every event sent was answered (and, where asked, delivered): a lost one ends the run above.
  reportEventsLost(state, sent, answered);
}

}  // namespace corvane::bench
