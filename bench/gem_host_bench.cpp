// The GEM host at work: an operational GEM host controller receives S6F11 from an equipment,
// decodes each against its model, answers S6F12, stores the values in the model and writes them
// to the host ID bean's data sources. The equipment keeps up to N events unanswered. It runs in
// process on the benchmark's thread, or it is the third-party equipment; BM_RawS6F11Window in
// hsms_bench.cpp streams the same events to a raw answerer, the loopback limit.
#include <benchmark/benchmark.h>
#include <log4cxx/logmanager.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_equipment.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/embedding/log_configuration.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/support/third_party_equipment.h"

namespace corvane::bench {
namespace {

using secs::hsms::test::RawServer;

constexpr std::uint16_t kDevice = 1;

// A GEM host controller with the wafer model, linked to the equipment at 127.0.0.1:`port`. The
// keep-alive is an hour away, so the link carries only the start-up and the events.
class WaferHost {
 public:
  WaferHost(std::uint16_t port, std::uint16_t device) {
    static std::atomic<int> counter{0};
    dataflow::SimulationManager::getSimulationManager().setSimulating(false);
    tool_->setControllerName("BenchTool" + std::to_string(++counter));
    tool_->setGemCompliant(true);
    tool_->setStartupSettings({.spoolingPause = std::chrono::milliseconds(0)});
    tool_->setActiveConnectionRetryInterval(3600.0);
    tool_->setLinkTimeout(&runtime::LinkTimeouts::t3, 5.0);
    tool_->setDeviceId(device);
    tool_->setEquipmentHostName("127.0.0.1");
    tool_->setActivePort(port);
    tool_->setGemHostModelJSON(kWaferModel);
    tool_->init();
    tool_->start();
  }
  ~WaferHost() {
    tool_->stop();
    tool_->destroy();
  }
  WaferHost(const WaferHost&) = delete;
  WaferHost& operator=(const WaferHost&) = delete;

  runtime::CorvaneGEMController& tool() { return *tool_; }

 private:
  std::shared_ptr<runtime::CorvaneGEMController> tool_ = std::make_shared<runtime::CorvaneGEMController>();
};

std::int64_t lastWaferSeq(const runtime::CorvaneGEMController& tool) {
  const auto model = tool.getGemHostModel();
  const auto* seq = model.getVID(3001);
  return seq && seq->getCurrentValue() && !seq->getCurrentValue()->zeroLength() ? seq->getCurrentValue()->getLongValue()
                                                                                : -1;
}

// The equipment streams S6F11 with up to `window` unanswered until the run ends.
void streamDecoded(benchmark::State& state, std::int64_t window) {
  RawServer server;
  WaferHost host(server.port(), kDevice);
  auto equipment = server.accept();
  if (!equipment || !answerStartUp(*equipment, kDevice, std::chrono::seconds(10)) ||
      !host.tool().isInitializationFlag()) {
    state.SkipWithError("the host did not reach OPERATIONAL");
    return;
  }
  streamEvents(state, *equipment, kDevice, window, waferReport);
  // The answer goes out before the values are published, so the last event may still be on
  // its way into the model.
  const auto last = static_cast<std::int64_t>(state.iterations());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (lastWaferSeq(host.tool()) != last) {
    if (std::chrono::steady_clock::now() > deadline) {
      state.SkipWithError("the model does not hold the last event's values");
      return;
    }
    std::this_thread::yield();
  }
}
void BM_GemS6F11Decoded(benchmark::State& state) { streamDecoded(state, state.range(0)); }
BENCHMARK(BM_GemS6F11Decoded)->Arg(1)->Arg(8)->UseRealTime();

// The text log's three set-ups side by side, one event outstanding: 0 no log at all, 1 the
// configuration the library carries (every category at DEBUG to a rolling log.txt), 2 the
// production configuration of the README (the "info." categories at WARN, the wire log kept).
// log.txt goes to a scratch directory, removed after the run; the benchmark leaves log4cxx
// without appenders again.
void BM_GemS6F11WithLogging(benchmark::State& state) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("corvane-logging-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  const auto text = [&]() -> std::string {
    switch (state.range(0)) {
      case 1:
        return embedding::withLogFileLimits(std::string(*embedding::builtinResource("log4j.properties")), {});
      case 2: {
        std::ifstream file(std::string(CORVANE_SOURCE_DIR) + "/resources/log4j-production.properties");
        return embedding::withLogFileLimits(std::string(std::istreambuf_iterator<char>(file), {}), {});
      }
      default:
        return "log4j.rootLogger=OFF\n";
    }
  }();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  embedding::configureLogging(text, std::cerr);
  streamDecoded(state, 1);
  log4cxx::LogManager::resetConfiguration();
  std::filesystem::current_path(previous);
  // Every file of the set, rolled ones too.
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch)) bytes += entry.file_size();
  state.counters["log_bytes/event"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  // The directory goes with its files: the log is closed once the configuration is reset.
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_GemS6F11WithLogging)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

// The number after `key` in the equipment's "emit done ... acked=2000 ..." line, 0 without one.
std::int64_t countOf(const std::string& line, const std::string& key) {
  const auto at = line.find(key);
  return at == std::string::npos ? 0 : std::strtoll(line.c_str() + at + key.size(), nullptr, 10);
}

// The seconds in the equipment's "emit done ... elapsed=1.994s ..." line, or nothing.
std::optional<double> elapsedOf(const std::string& line) {
  const auto at = line.find("elapsed=");
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(line.c_str() + at + 8, nullptr);
}

// The same host against the third-party equipment, which sends its event 7501 (the same report
// as waferReport()) as fast as it can with up to N unanswered; its own ceiling is about 1,000
// a second, so this shows whether the host keeps up with real equipment, not the host's limit.
void BM_GemS6F11FromThirdPartyEquipment(benchmark::State& state) {
  constexpr int kEvents = 2000;
  double hostCpuSeconds = 0;
  std::int64_t acked = 0;
  for (auto _ : state) {
    test::ThirdPartyEquipment equipment(
        {"--emit-events", std::to_string(kEvents), "--rate", "0", "--window", std::to_string(state.range(0))});
    if (equipment.unavailable()) {
      state.SkipWithError(equipment.unavailable()->c_str());
      return;
    }
    WaferHost host(equipment.port(), 0);
    if (!equipment.waitForLine("emit start", std::chrono::seconds(30))) {
      state.SkipWithError("the equipment sent no events");
      return;
    }
    const HostCpuClock cpu;
    const auto done = equipment.waitForLine(
        {"emit done", "emit disconnected", "emit disabled", "emit stopped", "emit send-failed", "emit report-error"},
        std::chrono::seconds(60));
    hostCpuSeconds += cpu.elapsedSeconds();
    const auto elapsed = done ? elapsedOf(*done) : std::nullopt;
    if (done) acked += countOf(*done, " acked=");
    if (!done || !done->starts_with("emit done") ||
        done->find(" acked=" + std::to_string(kEvents)) == std::string::npos || !elapsed) {
      state.SkipWithError("the equipment's events were not all acknowledged");
      return;
    }
    state.SetIterationTime(*elapsed);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  reportEventsLost(state, state.iterations() * kEvents, acked);
  state.counters["host_cpu_us"] = hostCpuSeconds * 1e6 / static_cast<double>(state.iterations() * kEvents);
}
BENCHMARK(BM_GemS6F11FromThirdPartyEquipment)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
