// Characterization time against a scripted equipment on 127.0.0.1 that lists N status variables
// and answers every request at once: each variable costs one S1F3, so the floor is the round
// trips times the loopback round-trip time. The "round_trips" counter says how many requests one
// characterization sent; a run that finds fewer variables than the equipment listed fails.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/characterization/characterize.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/secs/transaction_settings.h"
#include "tests/runtime/test_tool.h"

namespace corvane::bench {
namespace {

using runtime::test::a;
using runtime::test::CannedReply;
using runtime::test::l;
using runtime::test::ScriptedEquipment;
using runtime::test::u4;

// The callback keeps the latest state under the mutex, so wait() also succeeds when state 0 was
// reported before it was called; a later nonzero state clears the flag again.
class Operational : public runtime::ConnectionStatusListener {
 public:
  void connectionStatusChanged(std::int32_t state, const std::string&) override {
    const std::lock_guard lock(mutex_);
    operational_ = state == 0;
    changed_.notify_all();
  }
  // Returns false when ten seconds pass without state 0.
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return operational_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool operational_ = false;
};

// Scripts the equipment's answers, brings one controller to operational and times only the
// characterize() calls, which all share that link. The benchmark library may call this function
// several times per argument, so each call builds its own equipment and controller.
void BM_Characterize(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  ScriptedEquipment equipment;
  runtime::test::answerWholeStartUp(equipment);
  std::vector<secs::SecsFormatPtr> variables;
  for (std::size_t i = 0; i < count; ++i) {
    // For i = 2 the row is 1002, "V2" and an empty text.
    variables.push_back(l({u4(static_cast<std::uint32_t>(1000 + i)), a("V" + std::to_string(i)), a("")}));
  }
  equipment.answer(1, 11, CannedReply::reply(l(std::move(variables))));
  // One canned value, 7, serves every S1F3, whichever variable it asks for.
  equipment.answer(1, 3, CannedReply::reply(l({u4(7)})));
  // Empty lists add no entries of their own, so the model can be checked against `count` alone.
  for (const auto& [stream, function] : {std::pair{1, 21}, {2, 29}, {5, 5}, {5, 7}, {1, 23}}) {
    equipment.answer(stream, function, CannedReply::reply(l({})));
  }

  // Nothing restores these settings at the end of the run.
  secs::TransactionSettings::instance().setTimeoutTick(std::chrono::milliseconds(10));
  secs::TransactionSettings::instance().setTimeoutResolution(std::chrono::milliseconds(10));
  runtime::ORVOMessageBean::resetAutoResponseTable();
  dataflow::SimulationManager::getSimulationManager().setSimulating(false);
  const auto tool = std::make_shared<runtime::CorvaneGEMController>();
  const auto operational = std::make_shared<Operational>();
  tool->setControllerName(runtime::test::uniqueToolName());
  tool->setGemCompliant(true);
  tool->setStartupSettings({.spoolingPause = std::chrono::milliseconds(1)});
  // Registered before start(), so the change to operational cannot be missed.
  tool->listeners().addConnectionStatusListener(operational);
  tool->setActiveConnectionRetryInterval(3600.0);
  tool->setLinkTimeout(&runtime::LinkTimeouts::t3, 2.0);
  tool->setDeviceId(1);
  tool->setEquipmentHostName("127.0.0.1");
  tool->setActivePort(equipment.port());
  tool->init();
  tool->start();
  if (!operational->wait()) {
    state.SkipWithError("the host never became operational");
  } else {
    std::size_t roundTrips = 0;
    for (auto _ : state) {
      const auto found = characterization::Characterize::characterize(*tool);
      // The test is for equality, so surplus variables fail the run just as missing ones do.
      if (!found.model.vids() || found.model.vids()->size() != count) {
        state.SkipWithError("variables were lost");
        // SkipWithError does not leave the loop by itself; break still leads to the shutdown
        // below.
        break;
      }
      // Overwritten each time: the counter shows the last successful characterization, not a sum.
      roundTrips = found.roundTrips;
    }
    state.counters["round_trips"] = static_cast<double>(roundTrips);
  }
  // Both failure paths arrive here too, so the controller is stopped while `equipment` still
  // exists.
  tool->stop();
  tool->destroy();
}
BENCHMARK(BM_Characterize)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
