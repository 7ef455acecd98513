// The GEMHost project as an application meets it, through corvane.h and libcorvane.so only, set
// against the raw loopback pair in the same process run. An in-process equipment sends S6F11 and
// the application's C callback on "gemhost/variables/#" receives every variable, report and event
// topic the event writes; each topic's deliveries are counted and checked in order. An event
// counts as delivered when the callback has seen its event topic, the last one it writes. With
// N = 1 the equipment sends the next event only then (one outstanding, end to end); with a wider
// N it keeps up to N events between sending and delivery. The host runs a model of 1,000
// variables: the wafer report's five and 995 status variables, one of which the S1F3 round trip
// asks for. The log set-up is chosen by the environment variable CORVANE_BENCH_LOGGING:
// "production" (the default, resources/log4j-production.properties), "carried" (the library's
// own log4j.properties) or "off". The project writes log.txt and its settings file into a
// scratch directory of its own, removed when the run ends.
#include <benchmark/benchmark.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "bench/bench_equipment.h"
#include "bench/raw_loopback.h"
#include "corvane/corvane.h"
#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/support/resident_memory.h"
#include "tests/support/streaming_equipment.h"

namespace corvane::bench {

// Where a run's project writes its log and settings; removed when the run ends.
std::filesystem::path scratchDirectory();

namespace {

namespace raw = secs::hsms::test;
using corvane::test::answerHost;
using corvane::test::numberedWaferReport;
using corvane::test::residentMiB;

constexpr std::uint16_t kDevice = 1;  // the project's
constexpr auto kDeliveryDeadline = std::chrono::seconds(5);
constexpr int kExtraVariables = 995;  // beside the wafer report's five: a model of 1,000
constexpr std::uint32_t kFirstExtraVid = 5001;
constexpr const char* kRequestedTopic = "gemhost/variables/vid/status0001";  // SVID 5001

// The topics one event writes, the event's last; what each must carry for event n.
enum class Carries { Number, NumberAndAHalf, WaferId, TextWithWaferId };
struct EventTopic {
  const char* name;
  Carries carries;
};
constexpr std::array<EventTopic, 7> kEventTopics{{
    {"gemhost/variables/vid/waferseq", Carries::Number},
    {"gemhost/variables/vid/waferid", Carries::WaferId},
    {"gemhost/variables/vid/filmthickness", Carries::Number},
    {"gemhost/variables/vid/chambertemperature", Carries::NumberAndAHalf},
    {"gemhost/variables/vid/processedcount", Carries::Number},
    {"gemhost/variables/rptid/waferreport", Carries::TextWithWaferId},
    {"gemhost/variables/ceid/waferprocessed", Carries::TextWithWaferId},
}};
constexpr std::size_t kEventTopic = kEventTopics.size() - 1;

std::string waferId(std::uint64_t n) {
  char id[16];
  std::snprintf(id, sizeof id, "W%07u", static_cast<unsigned>(n % 10000000));
  return id;
}

// Whether `value` is what the topic carries for event n.
bool carriesEvent(Carries carries, ValueObject* value, std::uint64_t n) {
  switch (carries) {
    // An integer variable answers its number as a long, a floating one as a double.
    case Carries::Number:
      return get_object_long_value(value) == static_cast<std::int64_t>(n) ||
             get_object_double_value(value) == static_cast<double>(n);
    case Carries::NumberAndAHalf: return get_object_double_value(value) == static_cast<double>(n) + 0.5;
    case Carries::WaferId:
    case Carries::TextWithWaferId: {
      char* text = get_object_string_value(value);
      const bool found = text != nullptr && (carries == Carries::WaferId ? waferId(n) == text
                                                                          : std::strstr(text, waferId(n).c_str()) != nullptr);
      free_allocated_string(text);
      return found;
    }
  }
  return false;
}

// What the callbacks saw, shared with the benchmark thread. Every event topic must see event
// n + 1 right after event n; a value out of that order is counted as a fault.
struct Deliveries {
  std::mutex mutex;
  std::condition_variable changed;
  std::array<std::uint64_t, kEventTopics.size()> perTopic{};
  std::uint64_t callbacks = 0;
  std::uint64_t outOfOrder = 0;
  std::uint64_t requested = 0;  // values of the variable the S1F3 round trip asks for
  std::optional<std::int64_t> requestedValue;
  std::optional<std::int64_t> connectionStatus;

  template <class Predicate>
  bool waitFor(Predicate done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kDeliveryDeadline, [&] { return done(); });
  }
  bool waitForEvents(std::uint64_t count) {
    return waitFor([&] { return perTopic[kEventTopic] >= count; });
  }
};

Deliveries& deliveries() {
  static Deliveries instance;
  return instance;
}

void onVariable(const char* topic, ValueObject* value) {
  auto& seen = deliveries();
  // Only what the benchmark's thread waits for wakes it: a wake-up per value would be the
  // benchmark's cost, not the library's.
  bool awaited = false;
  {
    const std::lock_guard lock(seen.mutex);
    ++seen.callbacks;
    for (std::size_t i = 0; i < kEventTopics.size(); ++i) {
      if (::strcasecmp(topic, kEventTopics[i].name) != 0) continue;
      // Event numbers start at 1, across all runs of the process.
      if (!carriesEvent(kEventTopics[i].carries, value, ++seen.perTopic[i])) ++seen.outOfOrder;
      awaited = i == kEventTopic;
      break;
    }
    if (::strcasecmp(topic, kRequestedTopic) == 0) {
      ++seen.requested;
      seen.requestedValue = get_object_long_value(value);
      awaited = true;
    }
  }
  if (awaited) seen.changed.notify_all();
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

// The wafer model with 995 status variables more (U4, "Status0001" ... "Status0995").
std::string thousandVariableModel() {
  std::string model = kWaferModel;
  std::string extra;
  for (int i = 1; i <= kExtraVariables; ++i) {
    char entry[128];
    std::snprintf(entry, sizeof entry, R"(,
    {"vidType": 2, "valueType": 54, "name": "Status%04d", "id": %u})",
                  i, kFirstExtraVid + static_cast<unsigned>(i) - 1);
    extra += entry;
  }
  model.insert(model.find("],\n  \"alids\""), extra);
  return model;
}

// A fresh scratch directory, made the working directory, holding the chosen log set-up.
std::filesystem::path enterScratchDirectory() {
  const auto dir = scratchDirectory();
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const char* chosen = std::getenv("CORVANE_BENCH_LOGGING");
  const std::string logging = chosen ? chosen : "production";
  if (logging == "production") {
    std::ifstream carried(std::string(CORVANE_SOURCE_DIR) + "/resources/log4j-production.properties");
    std::ofstream(dir / "log4j.properties") << std::string(std::istreambuf_iterator<char>(carried), {});
  } else if (logging == "off") {
    std::ofstream(dir / "log4j.properties") << "log4j.rootLogger=OFF\n";
  }
  // "carried": no file here, so the library's own is found.
  return dir;
}

// The project, started once per process, with the 1,000-variable model and its equipment link
// moved to the benchmark's equipment, which answered the start-up.
class RunningProject {
 public:
  RunningProject() : scratch_(enterScratchDirectory()) {
    if (new_wrapper_with_classpath(scratch_.c_str(), &w_) != 0 || wrapper_start_main(w_, "GEMHost") != 0) {
      failure_ = "the GEMHost project did not start";
      return;
    }
    std::uint8_t handle[16];
    subscribe(w_, "gemhost/configuration/connectionstatus", onStatus, handle);
    subscribe(w_, "gemhost/variables/#", onVariable, handle);
    if (set_gem_model(w_, thousandVariableModel().c_str()) != 0) {
      failure_ = "the 1,000-variable model was refused";
      return;
    }
    // The project's equipment host, "localhost", is this machine; only the port moves. The
    // link may come up more than once while it moves, so the equipment takes each new one.
    publish_int(w_, "gemhost/configuration/activeport", server_.port());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        failure_ = "the host's start-up did not complete with the equipment";
        return;
      }
      equipment_ = server_.accept(left);
      if (equipment_ && answerStartUp(*equipment_, kDevice, left)) break;
      equipment_.reset();
    }
    auto& seen = deliveries();
    if (!seen.waitFor([&] { return seen.connectionStatus == 0; })) {
      failure_ = "the connection status never became OPERATIONAL";
    }
    residentAtStart = residentMiB();
  }

  const char* failure() const { return failure_; }
  CorvaneWrapper* wrapper() { return w_; }
  RawPeer& equipment() { return *equipment_; }

  // Event numbers go on across runs, as the equipment's would.
  std::uint32_t nextEvent = 0;
  double residentAtStart = 0;

 private:
  std::filesystem::path scratch_;
  CorvaneWrapper* w_ = nullptr;
  RawServer server_;
  std::optional<RawPeer> equipment_;
  const char* failure_ = nullptr;
};

RunningProject& project() {
  static RunningProject instance;
  return instance;
}

struct Rate {
  double perSecond = 0;
  double cpuMicrosPerEvent = 0;
};

// The same events over the raw pair, up to `window` unanswered: the loopback limit of each
// window, measured once per process run and kept; nothing when an answer went missing.
std::optional<Rate> rawEventRate(std::int64_t window) {
  static std::map<std::int64_t, std::optional<Rate>> measured;
  if (const auto it = measured.find(window); it != measured.end()) return it->second;
  constexpr std::uint32_t kEvents = 20000;
  RawLink link(kDevice, 6, 11, {0x21, 0x01, 0x00});
  const HostCpuClock cpu;
  const auto start = std::chrono::steady_clock::now();
  std::uint32_t sent = 0;
  std::uint32_t answered = 0;
  Bytes frame;
  bool lost = false;
  while (answered < kEvents && !lost) {
    while (sent < kEvents && sent - answered < window) {
      ++sent;
      link.client->send(raw::data(kDevice, 6, 11, true, sent, waferReport(sent)));
    }
    lost = link.client->readFrame(frame) != RawPeer::Read::Frame || !answersEvent(frame, answered + 1);
    if (!lost) ++answered;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::optional<Rate> rate;
  if (!lost) rate = Rate{kEvents / elapsed.count(), cpu.elapsedSeconds() * 1e6 / kEvents};
  return measured[window] = rate;
}

// The raw S1F3/S1F4 round trip, measured once per process run.
double rawRequestMicros() {
  static const double micros = [] {
    constexpr int kRequests = 20000;
    RawLink link(kDevice, 1, 3, {0x01, 0x01, 0xB1, 0x04, 0, 0, 0, 1});
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t n = 1; n <= kRequests; ++n) {
      link.client->send(raw::data(kDevice, 1, 3, true, n, {0x01, 0x01, 0xB1, 0x04, 0x00, 0x00, 0x13, 0x89}));
      link.client->expectFrame();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kRequests;
  }();
  return micros;
}

void BM_GemHostS6F11ToCallback(benchmark::State& state) {
  auto& running = project();
  if (running.failure()) {
    state.SkipWithError(running.failure());
    return;
  }
  const auto window = state.range(0);
  const auto wire = rawEventRate(window);
  if (!wire) {
    state.SkipWithError("the raw loopback pair lost an event");
    return;
  }
  auto& seen = deliveries();
  std::array<std::uint64_t, kEventTopics.size()> before{};
  std::uint64_t callbacksBefore = 0;
  {
    const std::lock_guard lock(seen.mutex);
    before = seen.perTopic;
    callbacksBefore = seen.callbacks;
  }
  const std::uint32_t first = running.nextEvent;
  const HostCpuClock cpu;
  const auto start = std::chrono::steady_clock::now();
  streamEvents(
      state, running.equipment(), kDevice, window, [&](std::uint32_t n) { return numberedWaferReport(first + n); },
      [&](std::uint32_t n) { return seen.waitForEvents(before[kEventTopic] + n); });
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double hostCpu = cpu.elapsedSeconds();
  running.nextEvent += static_cast<std::uint32_t>(state.iterations());
  if (state.error_occurred()) return;

  const auto events = static_cast<std::uint64_t>(state.iterations());
  // Every topic of the event must have had every event once, and the callbacks of the last one
  // may still be on their way to the topics before the event's (none are: the event's is last).
  std::uint64_t missing = 0;
  std::uint64_t outOfOrder = 0;
  {
    const std::lock_guard lock(seen.mutex);
    for (std::size_t i = 0; i < kEventTopics.size(); ++i) {
      const auto got = seen.perTopic[i] - before[i];
      missing += got < events ? events - got : got - events;
    }
    outOfOrder = seen.outOfOrder;
    state.counters["callbacks/event"] =
        static_cast<double>(seen.callbacks - callbacksBefore) / static_cast<double>(events);
  }
  state.counters["events_lost"] = static_cast<double>(missing);
  if (missing != 0) state.SkipWithError("a topic callback missed an event or saw one twice");
  if (outOfOrder != 0) state.SkipWithError("a topic callback saw an event out of order");

  const double rate = static_cast<double>(events) / elapsed.count();
  const double cpuPerEvent = hostCpu * 1e6 / static_cast<double>(events);
  state.counters["host_cpu_us"] = cpuPerEvent;
  state.counters["raw_per_s"] = wire->perSecond;
  state.counters["raw_cpu_us"] = wire->cpuMicrosPerEvent;
  state.counters["rate_vs_raw"] = rate / wire->perSecond;
  state.counters["rss_start_mib"] = running.residentAtStart;
  state.counters["rss_mib"] = residentMiB();
}
BENCHMARK(BM_GemHostS6F11ToCallback)->Arg(1)->Arg(8)->Arg(64)->UseRealTime();

// From a publish on the message topic (S1F3 for SVID 5001) to the reply's value on the
// variable's topic, one request at a time; the equipment answers each with the request's number.
void BM_GemHostS1F3ToTopic(benchmark::State& state) {
  auto& running = project();
  if (running.failure()) {
    state.SkipWithError(running.failure());
    return;
  }
  const double wire = rawRequestMicros();
  auto* w = running.wrapper();
  if (publish_int(w, "gemhost/svidrequest/svid", kFirstExtraVid) != 0) {
    state.SkipWithError("the SVID was refused");
    return;
  }
  auto& seen = deliveries();
  std::uint64_t done = 0;
  {
    const std::lock_guard lock(seen.mutex);
    done = seen.requested;
  }
  std::int64_t value = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++value;
    publish_bool(w, "gemhost/svidrequest/sendmessage", true);
    Bytes frame;
    const char* failure = nullptr;
    for (;;) {
      if (running.equipment().readFrame(frame) != RawPeer::Read::Frame) {
        failure = "the host sent no S1F3";
      } else if (frame[5] == 0 && (frame[2] & 0x7F) == 1 && frame[3] == 3) {
        break;
      } else if (frame[5] != 5) {
        failure = "the host sent something else than S1F3";
      }
      if (failure) {
        state.SkipWithError(failure);
        return;
      }
      answerHost(running.equipment(), kDevice, frame);  // the host's link test
    }
    const auto v = static_cast<std::uint32_t>(value);
    running.equipment().send(raw::data(kDevice, 1, 4, false, raw::systemBytesOf(frame),
                                       {0x01, 0x01, 0xB1, 0x04, static_cast<std::uint8_t>(v >> 24),
                                        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                        static_cast<std::uint8_t>(v)}));
    ++done;
    if (!seen.waitFor([&] { return seen.requested >= done && seen.requestedValue == value; })) {
      state.SkipWithError("the reply's value never reached the topic");
      return;
    }
  }
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  const double rtt = elapsed.count() / static_cast<double>(state.iterations());
  state.counters["rtt_us"] = rtt;
  state.counters["raw_rtt_us"] = wire;
  state.counters["rtt_vs_raw"] = rtt / wire;
}
BENCHMARK(BM_GemHostS1F3ToTopic)->UseRealTime();

}  // namespace

std::filesystem::path scratchDirectory() {
  return std::filesystem::temp_directory_path() / ("corvane-gemhost-bench-" + std::to_string(::getpid()));
}

}  // namespace corvane::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The logs of a run are tens of megabytes; the project keeps writing until the process ends,
  // which the system allows in a removed directory.
  std::error_code ignored;
  std::filesystem::remove_all(corvane::bench::scratchDirectory(), ignored);
  return 0;
}
