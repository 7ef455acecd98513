// Values per second through the data-flow framework: a chain of writable outputs joined by
// connectors, and one output fanning out to many targets.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/data_source.h"

namespace corvane::dataflow {
namespace {

// Times setting a value on a writable output that has connectors attached. The chain passes each
// value from output to output through their "valueInput" port, while the fan-out ties its
// connectors to one shared Sink, whose "take" port just keeps the value from being optimised away.
class Sink : public ConnectionTarget {
 public:
  std::string getTargetName() const override { return "sink"; }
  void take(const ValueChangedEvent& event) { benchmark::DoNotOptimize(event.getValueObject()); }
  const PropertyTable& getPropertyTable() const override {
    static const PropertyTable table = PropertyTable().addInPort("take", &Sink::take);
    return table;
  }
};

void BM_ConnectorChain(benchmark::State& state) {
  std::vector<std::shared_ptr<DataSource::Writable>> chain;
  for (int64_t i = 0; i <= state.range(0); ++i) {
    chain.push_back(DataSource::Writable::create("link" + std::to_string(i)));
    // The first output has no predecessor, so an argument of 10 gives 11 outputs and 10
    // connectors.
    if (i > 0) {
      auto connector = makeConnector(chain.back(), "valueInput");
      connector->setSendOnlyChangedValues(false);
      chain[static_cast<size_t>(i - 1)]->addConnector(connector, false);
    }
  }
  int32_t n = 0;
  for (auto _ : state) chain.front()->setValueObject(LongValueObject::ofInt(++n));
  // One item is one value set at the front, however many connectors it passes.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConnectorChain)->Arg(1)->Arg(10);

void BM_ConnectorFanOut(benchmark::State& state) {
  auto output = DataSource::Writable::create("fan");
  auto sink = std::make_shared<Sink>();
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto connector = makeConnector(sink, "take");
    connector->setSendOnlyChangedValues(false);
    output->addConnector(connector, false);
  }
  int32_t n = 0;
  for (auto _ : state) output->setValueObject(LongValueObject::ofInt(++n));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConnectorFanOut)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
}  // namespace corvane::dataflow

// Defines main(), so a file with its own BENCHMARK_MAIN() can't be linked into the same program.
BENCHMARK_MAIN();
