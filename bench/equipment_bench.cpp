// The GEM host against this library's own GEM equipment: corvane-equipment, started as a
// process, sends its event 7501 (the wafer report of bench_equipment.h's equipment) as fast as
// the host acknowledges, with up to N events awaiting their S6F12. The host is a GEM host
// controller in this process that decodes each event against its model and writes its values
// to its data sources. The time is the equipment's own, from its first event to its last
// acknowledgement; the run fails unless every event was acknowledged and the host's model holds
// the last one's values. BM_RawS6F11Window (corvane_bench) is the loopback limit to read it
// against, BM_GemS6F11Decoded the same host fed by the benchmark's raw-socket equipment.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_equipment.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/embedding/log_configuration.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "tests/tools/equipment/equipment_process.h"

namespace corvane::bench {
namespace {

using equipment::test::ProgramRun;

// A GEM host controller with the wafer model, linked to the equipment at 127.0.0.1:`port`; the
// keep-alive an hour away, so the link carries the start-up and the events alone.
std::shared_ptr<runtime::CorvaneGEMController> waferHost(std::uint16_t port) {
  static std::atomic<int> counter{0};
  dataflow::SimulationManager::getSimulationManager().setSimulating(false);
  auto tool = std::make_shared<runtime::CorvaneGEMController>();
  tool->setControllerName("EquipmentBenchTool" + std::to_string(++counter));
  tool->setGemCompliant(true);
  tool->setStartupSettings({.spoolingPause = std::chrono::milliseconds(0)});
  tool->setActiveConnectionRetryInterval(3600.0);
  tool->setLinkTimeout(&runtime::LinkTimeouts::t3, 5.0);
  tool->setDeviceId(1);
  tool->setEquipmentHostName("127.0.0.1");
  tool->setActivePort(port);
  tool->setGemHostModelJSON(kWaferModel);
  tool->init();
  tool->start();
  return tool;
}

std::int64_t lastWaferSeq(const runtime::CorvaneGEMController& tool) {
  const auto model = tool.getGemHostModel();
  const auto* seq = model.getVID(3001);
  return seq && seq->getCurrentValue() && !seq->getCurrentValue()->zeroLength() ? seq->getCurrentValue()->getLongValue()
                                                                                : -1;
}

// The number after `key` in `line`, 0 when absent.
double numberAfter(const std::string& line, const std::string& key) {
  const auto at = line.find(key);
  return at == std::string::npos ? 0 : std::strtod(line.c_str() + at + key.size(), nullptr);
}

void BM_GemS6F11FromCorvaneEquipment(benchmark::State& state) {
  constexpr int kEvents = 20'000;
  // The host without a text log, as BM_GemS6F11Decoded measures it.
  embedding::configureLogging("log4j.rootLogger=OFF\n", std::cerr);
  std::int64_t acknowledged = 0;
  for (auto _ : state) {
    ProgramRun equipment({CORVANE_EQUIPMENT, "--port", "0", "--t3", "10", "--event", "7501", "--count",
                          std::to_string(kEvents), "--window", std::to_string(state.range(0)), "--recipes",
                          (std::filesystem::temp_directory_path() / "corvane-equipment-bench-recipes").string()});
    const auto port = equipment.readyPort();
    if (port == 0) {
      state.SkipWithError("corvane-equipment did not start");
      return;
    }
    const auto host = waferHost(port);
    const HostCpuClock cpu;
    const auto done = equipment.waitForLine(" events sent, ", std::chrono::seconds(120));
    const double hostCpu = cpu.elapsedSeconds();
    acknowledged += done ? static_cast<std::int64_t>(numberAfter(*done, " events sent, ")) : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lastWaferSeq(*host) != kEvents && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    host->stop();
    host->destroy();
    if (!done || numberAfter(*done, " events sent, ") != kEvents || lastWaferSeq(*host) != kEvents) {
      state.SkipWithError("the equipment's events did not all reach the host's model");
      return;
    }
    state.SetIterationTime(numberAfter(*done, " acknowledged in "));
    state.counters["host_cpu_us"] = hostCpu * 1e6 / kEvents;
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  reportEventsLost(state, state.iterations() * kEvents, acknowledged);
}
BENCHMARK(BM_GemS6F11FromCorvaneEquipment)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench

BENCHMARK_MAIN();
