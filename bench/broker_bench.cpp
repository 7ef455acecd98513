// Broker throughput: a publish walks every subscription, so its cost is measured against the
// number of subscriptions and the kind of their patterns; reads are measured on their own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/broker/topic_broker.h"
#include "engine/dataflow/value_object.h"

namespace corvane::broker {
namespace {

class CountingListener : public TopicListener {
 public:
  explicit CountingListener(int64_t& deliveries) : deliveries_(deliveries) {}
  void topicValueChanged(const std::string&, const dataflow::ValueObjectPtr&) override {
    ++deliveries_;
  }

 private:
  int64_t& deliveries_;
};

// N subscriptions made from `pattern(i)`; every publish goes to a topic that exactly one of
// them matches (or all of them, for the catch-all case), as on a host with many per-item
// subscriptions.
template <typename MakePattern>
void publishAgainst(benchmark::State& state, MakePattern pattern, const std::string& topic) {
  TopicBroker broker;
  int64_t deliveries = 0;
  for (int64_t i = 0; i < state.range(0); ++i)
    broker.subscribe(pattern(i), std::make_shared<CountingListener>(deliveries));
  int64_t value = 0;
  for (auto _ : state) broker.publish(topic, value++);
  state.SetItemsProcessed(state.iterations());
  state.counters["deliveries/publish"] =
      benchmark::Counter(static_cast<double>(deliveries) / static_cast<double>(state.iterations()));
}

void BM_PublishPlainPatterns(benchmark::State& state) {
  publishAgainst(
      state, [](int64_t i) { return "gemhost/variables/vid/var" + std::to_string(i); },
      "gemhost/variables/vid/var0");
}
BENCHMARK(BM_PublishPlainPatterns)->RangeMultiplier(10)->Range(1, 1000);

void BM_PublishLevelWildcardPatterns(benchmark::State& state) {
  publishAgainst(
      state, [](int64_t i) { return "gemhost/+/vid/var" + std::to_string(i); },
      "gemhost/variables/vid/var0");
}
BENCHMARK(BM_PublishLevelWildcardPatterns)->RangeMultiplier(10)->Range(1, 1000);

void BM_PublishRestWildcardPatterns(benchmark::State& state) {
  publishAgainst(
      state, [](int64_t i) { return "gemhost/var" + std::to_string(i) + "/#"; },
      "gemhost/var0/vid/temperature");
}
BENCHMARK(BM_PublishRestWildcardPatterns)->RangeMultiplier(10)->Range(1, 1000);

void BM_PublishCatchAllPatterns(benchmark::State& state) {
  publishAgainst(
      state, [](int64_t) { return std::string("#"); }, "gemhost/variables/vid/var0");
}
BENCHMARK(BM_PublishCatchAllPatterns)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

void BM_GetStoredTopic(benchmark::State& state) {
  TopicBroker broker;
  for (int i = 0; i < 1000; ++i)
    broker.publish("gemhost/variables/vid/var" + std::to_string(i), std::int64_t{i});
  for (auto _ : state) benchmark::DoNotOptimize(broker.get("GEMHost/Variables/VID/var500"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetStoredTopic);

void BM_GetMissingTopic(benchmark::State& state) {
  TopicBroker broker;
  for (auto _ : state) benchmark::DoNotOptimize(broker.get("gemhost/variables/vid/missing"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetMissingTopic);

}  // namespace
}  // namespace corvane::broker
