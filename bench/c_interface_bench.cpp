// The C interface as an application meets it: only corvane.h and libcorvane.so.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvane/corvane.h"

namespace {

// Times calls through the C interface: reads and publishes by topic, delivery to a callback, and
// the life cycle of value objects. The topic benchmarks share one wrapper, made by whichever of
// them runs first. Its initialiser aborts the process if the wrapper can't be made, and publishes
// the two topics the read benchmarks use, so they work in any order or alone.
CorvaneWrapper* instance() {
  static CorvaneWrapper* wrapper = [] {
    CorvaneWrapper* w = nullptr;
    if (new_wrapper(&w) != 0) std::abort();
    publish_int(w, "bench/int", 42);
    publish_string(w, "bench/string", "a value of moderate length");
    return w;
  }();
  return wrapper;
}

void BM_CGet(benchmark::State& state) {
  CorvaneWrapper* w = instance();
  for (auto _ : state) {
    ValueObject* vo = nullptr;
    get(w, "bench/int", &vo);
    // The caller owns the object get() hands out, so the figure covers the get and its free.
    free_value_object(vo);
  }
}
BENCHMARK(BM_CGet);

void BM_CGetTopicInt(benchmark::State& state) {
  CorvaneWrapper* w = instance();
  for (auto _ : state) benchmark::DoNotOptimize(get_topic_int(w, "bench/int"));
}
BENCHMARK(BM_CGetTopicInt);

void BM_CGetTopicString(benchmark::State& state) {
  CorvaneWrapper* w = instance();
  char buffer[64];
  for (auto _ : state) benchmark::DoNotOptimize(get_topic_string(w, "bench/string", buffer, sizeof buffer));
}
BENCHMARK(BM_CGetTopicString);

void BM_CPublishInt(benchmark::State& state) {
  CorvaneWrapper* w = instance();
  int64_t i = 0;
  for (auto _ : state) publish_int(w, "bench/published", ++i);
}
BENCHMARK(BM_CPublishInt);

void noop(const char*, ValueObject* value) { free_value_object(value); }

// A publish delivered to one C callback: broker, conversion and dispatch.
void BM_CPublishToCallback(benchmark::State& state) {
  CorvaneWrapper* w = instance();
  uint8_t handle[16];
  // The benchmark function may be entered several times while the iteration count is sought;
  // without the unsubscribe below, earlier subscriptions would add deliveries to later runs.
  subscribe(w, "bench/callback", noop, handle);
  int64_t i = 0;
  for (auto _ : state) publish_int(w, "bench/callback", ++i);
  unsubscribe(w, handle);
}
BENCHMARK(BM_CPublishToCallback);

// Making, copying and freeing value objects, by array size.
void BM_CValueObjectRoundTrip(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    Value* element = long_value(5);
    ValueObject* item = new_value_object(element, 1000, 0);
    free_value(element);
    // Repeats one pointer `count` times, so item is freed once, and only after the array built
    // from it.
    std::vector<ValueObject*> items(count, item);
    Value* array = array_value(items.data(), items.size());
    ValueObject* vo = new_value_object(array, 2000, 0);
    ValueObject* copy = clone_value_object(vo);
    benchmark::DoNotOptimize(get_object_array_length(copy));
    free_value_object(copy);
    free_value_object(vo);
    free_value(array);
    free_value_object(item);
  }
}
BENCHMARK(BM_CValueObjectRoundTrip)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
