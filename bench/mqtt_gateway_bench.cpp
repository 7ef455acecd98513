// corvane-mqtt end to end: the benchmark is the equipment (raw HSMS links) and an MQTT subscriber;
// Debian's mosquitto on a free 127.0.0.1 port is the broker and each gateway a corvane-mqtt process
// of its own, with the wafer model in its tool settings. An event counts as delivered when the
// subscriber has its message on ".../variables/ceid/waferprocessed", the last topic it writes.
// `BM_MqttGatewayEventToSubscriber/N`: one gateway, 1000 events per iteration, at most N between
// the equipment's send and the subscriber. `BM_MqttTenGatewaysOneBroker`: ten tools at once, each equipment on a thread
// of its own with up to 16 events out; the rate is the total, `rss_mib_{i}` each gateway's
// resident memory at the end. A run that loses an event fails (`events_lost`).
#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "bench/bench_equipment.h"
#include "tests/mqtt_gateway/mqtt_test_support.h"

namespace corvane::bench {
namespace {

using namespace std::chrono_literals;
using mqtt::test::ChildProcess;
using mqtt::test::MosquittoBroker;
using mqtt::test::MqttClient;
using mqtt::test::Received;
using mqtt::test::TempDir;
using mqtt::test::writeFile;
using secs::hsms::test::RawServer;

constexpr std::uint16_t kDevice = 1;
constexpr auto kStartDeadline = 60s;

std::string toolName(int index) { return "tool" + std::to_string(index); }
std::string eventTopic(int index) { return "fab/bench/" + toolName(index) + "/variables/ceid/waferprocessed"; }

std::size_t residentBytesOf(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// One tool: its equipment, its gateway process and working directory.
class BenchTool {
 public:
  BenchTool(int index, const std::string& brokerUrl) : index_(index) {
    const auto model = dir_.path() / "model.json";
    writeFile(model, kWaferModel);
    writeFile(dir_.path() / "GEMHostProperties.xml", mqtt::test::toolSettingsXml(server_.port(), model.string()));
    gateway_.emplace(std::vector<std::string>{CORVANE_MQTT_GATEWAY, "--tool", toolName(index), "--prefix", "fab/bench",
                                              "--broker", brokerUrl},
                     std::vector<std::string>{"CORVANE_JVM_ARGS=-DUsePropertiesXML=true",
                                              "TMPDIR=" + dir_.path().string()},
                     dir_.path(), dir_.path() / "gateway.out");
  }

  // Accepts the host's link and answers its start-up until `operational()` and quiet.
  bool link(const std::function<bool()>& operational) {
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    while (std::chrono::steady_clock::now() < deadline && !equipment_) {
      auto peer = server_.accept(1s);
      if (peer && answerStartUp(*peer, kDevice, 20s)) equipment_.emplace(std::move(*peer));
    }
    if (!equipment_) return false;
    corvane::test::EventStreamer streamer(*equipment_, kDevice);
    return streamer.answerUntilQuiet(operational, 500ms, kStartDeadline);
  }

  RawPeer& equipment() { return *equipment_; }
  pid_t pid() const { return gateway_->pid(); }
  std::uint32_t nextEvent = 1;

 private:
  int index_;
  TempDir dir_;
  RawServer server_;
  std::optional<RawPeer> equipment_;
  std::optional<ChildProcess> gateway_;
};

// The broker, the subscriber and `count` tools, made once per process and kept across runs.
class Fab {
 public:
  explicit Fab(int count) {
    if (!broker_.unavailable().empty()) {
      failure_ = broker_.unavailable();
      return;
    }
    subscriber_.emplace(broker_.port(), "bench-subscriber",
                        std::vector<std::string>{"fab/bench/+/variables/ceid/#", "fab/bench/+/configuration/connectionstatus"});
    for (int i = 0; i < count; ++i) tools_.push_back(std::make_unique<BenchTool>(i, broker_.url()));
    // All at once: a tool linked early must not wait unanswered while the others start.
    std::atomic<int> unlinked{0};
    {
      std::vector<std::jthread> linking;
      for (int i = 0; i < count; ++i) {
        linking.emplace_back([this, i, &unlinked] {
          const std::string status = "fab/bench/" + toolName(i) + "/configuration/connectionstatus";
          const auto operational = [&] {
            const auto payloads = subscriber_->on(status);
            return !payloads.empty() && payloads.back().starts_with(R"({"value":0,)");
          };
          try {
            if (!tools_[static_cast<std::size_t>(i)]->link(operational)) ++unlinked;
          } catch (const std::exception&) {
            ++unlinked;
          }
        });
      }
    }
    if (unlinked > 0) failure_ = "a tool's host did not start with its equipment";
  }

  const std::string& failure() const { return failure_; }
  BenchTool& tool(int index) { return *tools_[static_cast<std::size_t>(index)]; }
  int size() const { return static_cast<int>(tools_.size()); }

  // The event messages of tool `index` so far (the start's one of bad quality included).
  std::uint64_t delivered(int index) { return subscriber_->count(eventTopic(index)); }

  // Waits until tool `index` has `count` event messages at the subscriber; false at the deadline.
  bool waitDelivered(int index, std::uint64_t count) {
    return subscriber_->waitForCount(eventTopic(index), count, 10s);
  }

 private:
  MosquittoBroker broker_;
  std::optional<MqttClient> subscriber_;
  std::vector<std::unique_ptr<BenchTool>> tools_;
  std::string failure_;
};

void BM_MqttGatewayEventToSubscriber(benchmark::State& state) {
  constexpr std::uint32_t kEvents = 1000;  // per iteration
  static Fab fab(1);
  if (!fab.failure().empty()) {
    state.SkipWithError(fab.failure().c_str());
    return;
  }
  BenchTool& tool = fab.tool(0);
  const auto window = static_cast<std::uint32_t>(state.range(0));
  std::uint64_t expected = fab.delivered(0);
  bool failed = false;
  for (auto _ : state) {
    const std::uint64_t before = expected;
    const std::uint32_t first = tool.nextEvent;
    corvane::test::EventStreamer streamer(tool.equipment(), kDevice);
    // Event n goes out only once the event `window` before it reached the subscriber.
    const auto throttle = [&](std::uint32_t n) {
      const std::uint32_t sent = n - first + 1;
      if (sent >= window && !fab.waitDelivered(0, before + sent - window + 1)) failed = true;
    };
    if (streamer.stream(first, kEvents, window, corvane::test::numberedWaferReport, throttle)) failed = true;
    tool.nextEvent += kEvents;
    expected += kEvents;
    if (!fab.waitDelivered(0, expected)) failed = true;
  }
  const std::uint64_t delivered = fab.delivered(0);
  state.SetItemsProcessed(static_cast<std::int64_t>(kEvents * state.iterations()));
  state.counters["events_lost"] = static_cast<double>(delivered < expected ? expected - delivered : 0);
  state.counters["rss_mib"] = static_cast<double>(residentBytesOf(tool.pid())) / (1024.0 * 1024.0);
  if (failed || delivered < expected) state.SkipWithError("events were lost");
}
BENCHMARK(BM_MqttGatewayEventToSubscriber)->Arg(1)->Arg(16)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MqttTenGatewaysOneBroker(benchmark::State& state) {
  constexpr int kTools = 10;
  constexpr std::uint32_t kEventsPerTool = 1000;
  static Fab fab(kTools);
  if (!fab.failure().empty()) {
    state.SkipWithError(fab.failure().c_str());
    return;
  }
  // What each tool's subscriber count must reach.
  std::vector<std::uint64_t> expected(kTools);
  for (int i = 0; i < kTools; ++i) expected[static_cast<std::size_t>(i)] = fab.delivered(i);
  std::atomic<int> failed{0};
  for (auto _ : state) {
    std::vector<std::jthread> equipments;
    for (int i = 0; i < kTools; ++i) {
      auto& target = expected[static_cast<std::size_t>(i)];
      target += kEventsPerTool;
      equipments.emplace_back([&, i] {
        BenchTool& tool = fab.tool(i);
        corvane::test::EventStreamer streamer(tool.equipment(), kDevice);
        try {
          if (streamer.stream(tool.nextEvent, kEventsPerTool, 16, corvane::test::numberedWaferReport)) ++failed;
        } catch (const std::exception&) {  // the host closed the link
          ++failed;
        }
        tool.nextEvent += kEventsPerTool;
        if (!fab.waitDelivered(i, target)) ++failed;
      });
    }
  }
  std::uint64_t lost = 0;
  for (int i = 0; i < kTools; ++i) {
    const std::uint64_t want = expected[static_cast<std::size_t>(i)];
    const std::uint64_t delivered = fab.delivered(i);
    lost += delivered < want ? want - delivered : 0;
    state.counters["rss_mib_" + std::to_string(i)] =
        static_cast<double>(residentBytesOf(fab.tool(i).pid())) / (1024.0 * 1024.0);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(kTools * kEventsPerTool * state.iterations()));
  state.counters["events_lost"] = static_cast<double>(lost);
  if (failed > 0 || lost > 0) state.SkipWithError("events were lost");
}
BENCHMARK(BM_MqttTenGatewaysOneBroker)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench

BENCHMARK_MAIN();
