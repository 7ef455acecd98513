// The GEMHost project as an application meets it, through corvane.h and libcorvane.so only: an
// in-process equipment sends S6F11 and the application's C callback on "gemhost/variables/#"
// receives the values. An event counts as delivered when the callback has seen its event topic,
// the last one the event writes. With N = 1 the equipment sends the next event only then (one
// outstanding, end to end); with a wider N it keeps up to N events between sending and delivery.
// The counter "rss_mib" is the process's resident memory at the end of the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "bench/bench_equipment.h"
#include "corvane/corvane.h"
#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/support/resident_memory.h"

namespace corvane::bench {
namespace {

using secs::hsms::test::RawServer;

constexpr std::uint16_t kDevice = 1;  // the project's
constexpr const char* kEventTopic = "gemhost/variables/ceid/waferprocessed";
constexpr auto kDeliveryDeadline = std::chrono::seconds(5);

// What the callbacks saw, shared with the benchmark thread.
struct Deliveries {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t events = 0;
  std::uint64_t callbacks = 0;
  std::optional<std::int64_t> connectionStatus;

  bool waitForEvents(std::uint64_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kDeliveryDeadline, [&] { return events >= count; });
  }
};

Deliveries& deliveries() {
  static Deliveries instance;
  return instance;
}

void onVariable(const char* topic, ValueObject* value) {
  auto& seen = deliveries();
  {
    const std::lock_guard lock(seen.mutex);
    ++seen.callbacks;
    if (std::strcmp(topic, kEventTopic) == 0) ++seen.events;
  }
  seen.changed.notify_all();
  free_value_object(value);
}

void onStatus(const char*, ValueObject* value) {
  auto& seen = deliveries();
  {
    const std::lock_guard lock(seen.mutex);
    seen.connectionStatus = get_object_long_value(value);
  }
  seen.changed.notify_all();
  free_value_object(value);
}

using corvane::test::residentMiB;

// The project, started once per process, with the wafer model and its equipment link moved to the
// benchmark's equipment, which answered the start-up.
class RunningProject {
 public:
  RunningProject() {
    CorvaneWrapper* w = nullptr;
    if (new_wrapper(&w) != 0 || wrapper_start_main(w, "GEMHost") != 0) {
      failure_ = "the GEMHost project did not start";
      return;
    }
    std::uint8_t handle[16];
    subscribe(w, "gemhost/configuration/connectionstatus", onStatus, handle);
    subscribe(w, "gemhost/variables/#", onVariable, handle);
    if (set_gem_model(w, kWaferModel) != 0) {
      failure_ = "the wafer model was refused";
      return;
    }
    // The project's equipment host, "localhost", is this machine; only the port moves. The
    // link may come up more than once while it moves, so the equipment takes each new one.
    publish_int(w, "gemhost/configuration/activeport", server_.port());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        failure_ = "the host's start-up did not complete with the equipment";
        return;
      }
      equipment_ = server_.accept(left);
      if (equipment_ && answerStartUp(*equipment_, kDevice, left))
        break;
      equipment_.reset();
    }
    auto& seen = deliveries();
    std::unique_lock lock(seen.mutex);
    if (!seen.changed.wait_for(lock, kDeliveryDeadline, [&] { return seen.connectionStatus == 0; })) {
      failure_ = "the connection status never became OPERATIONAL";
    }
  }

  const char* failure() const { return failure_; }
  RawPeer& equipment() { return *equipment_; }

  // Event numbers go on across runs, as the equipment's would.
  std::uint32_t nextEvent = 0;

 private:
  RawServer server_;
  std::optional<RawPeer> equipment_;
  const char* failure_ = nullptr;
};

RunningProject& project() {
  static RunningProject instance;
  return instance;
}

void BM_GemHostS6F11ToCallback(benchmark::State& state) {
  auto& running = project();
  if (running.failure()) {
    state.SkipWithError(running.failure());
    return;
  }
  auto& seen = deliveries();
  std::uint64_t eventsBefore = 0;
  std::uint64_t callbacksBefore = 0;
  {
    const std::lock_guard lock(seen.mutex);
    eventsBefore = seen.events;
    callbacksBefore = seen.callbacks;
  }
  const std::uint32_t first = running.nextEvent;
  streamEvents(
      state, running.equipment(), kDevice, state.range(0), [&](std::uint32_t n) { return waferReport(first + n); },
      [&](std::uint32_t n) { return seen.waitForEvents(eventsBefore + n); });
  running.nextEvent += static_cast<std::uint32_t>(state.iterations());
  const std::lock_guard lock(seen.mutex);
  state.counters["callbacks/event"] =
      static_cast<double>(seen.callbacks - callbacksBefore) / static_cast<double>(state.iterations());
  // The events the application's callback never saw on the event topic.
  reportEventsLost(state, state.iterations(), static_cast<std::int64_t>(seen.events - eventsBefore));
  state.counters["rss_mib"] = residentMiB();
}
BENCHMARK(BM_GemHostS6F11ToCallback)->Arg(1)->Arg(16)->UseRealTime();

}  // namespace
}  // namespace corvane::bench

BENCHMARK_MAIN();
