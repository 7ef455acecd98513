// Installing a GEM host model through set_gem_model, as an application does it: the GEMHost
// project runs (no equipment needed) and each iteration installs a model of N variables, each
// with one report, so the reader, the host's data sources and the topic bridge all see N items.
// Two models that differ in every name alternate, so every iteration builds and retires all of
// them. The counter "topics" confirms that the last variable became a topic; "rss_mib" is the
// process's resident memory at the end of the run.
#include <benchmark/benchmark.h>

#include <string>

#include "corvane/corvane.h"
#include "tests/support/resident_memory.h"

namespace {

// N variables and N reports (one variable each), named with `prefix`.
std::string modelOf(int variables, const std::string& prefix) {
  std::string vids;
  std::string rptids;
  for (int i = 0; i < variables; ++i) {
    const std::string id = std::to_string(1000 + i);
    if (i > 0) {
      vids += ",";
      rptids += ",";
    }
    vids += R"({"vidType":2,"valueType":54,"name":")" + prefix + id + R"(","id":)" + id + "}";
    rptids += R"({"associatedIDs":[)" + id + R"(],"variableType":"RPTID","name":")" + prefix + "Report" + id +
              R"(","id":)" + id + "}";
  }
  return R"({"vids":[)" + vids + R"(],"rptids":[)" + rptids + "]}";
}

using corvane::test::residentMiB;

CorvaneWrapper* runningProject() {
  static CorvaneWrapper* w = [] {
    CorvaneWrapper* made = nullptr;
    if (new_wrapper(&made) != 0 || wrapper_start_main(made, "GEMHost") != 0) return static_cast<CorvaneWrapper*>(nullptr);
    return made;
  }();
  return w;
}

void BM_SetGemModel(benchmark::State& state) {
  CorvaneWrapper* w = runningProject();
  if (w == nullptr) {
    state.SkipWithError("the GEMHost project did not start");
    return;
  }
  const int variables = static_cast<int>(state.range(0));
  const std::string models[] = {modelOf(variables, "a"), modelOf(variables, "b")};
  std::size_t next = 0;
  for (auto _ : state) {
    if (set_gem_model(w, models[next].c_str()) != 0) {
      state.SkipWithError("the model was refused");
      return;
    }
    next = 1 - next;
  }
  const std::string last = std::string(next == 0 ? "b" : "a") + std::to_string(1000 + variables - 1);
  const bool present = topic_exists(w, ("gemhost/variables/vid/" + last).c_str());
  if (!present) state.SkipWithError("the last variable of the model has no topic");
  state.counters["topics"] = present ? 1 : 0;
  state.counters["json_mib"] = static_cast<double>(models[0].size()) / (1024.0 * 1024.0);
  state.counters["rss_mib"] = residentMiB();
  // Leave the project with a small model, so the next size starts from the same place.
  set_gem_model(w, "{}");
}
BENCHMARK(BM_SetGemModel)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
