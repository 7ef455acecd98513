// Encoding and decoding SECS-II bodies: a realistic event report and a large status reply, next
// to a plain copy of the same bytes, the physical limit of any codec.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/secs/secs_format.h"

namespace corvane::secs {
namespace {

// Builds two item trees and times turning them into bytes, reading them back, and copying the
// bytes with memcpy. The benchmark argument selects the tree through body(), and report() turns
// the bytes and items of one iteration into rates, so the three can be compared on the same input.
// Trees are built before the timed loop, as are the encoded bytes for decoding and copying.
template <class Item, class... Args>
SecsFormatPtr item(Args&&... args) {
  return std::make_shared<Item>(std::forward<Args>(args)...);
}

// S6F11: DATAID, CEID and three reports of twenty values each, of mixed kinds.
SecsFormatPtr eventReport() {
  auto reports = std::make_shared<SecsFormat00>();
  for (uint32_t report = 0; report < 3; ++report) {
    auto values = std::make_shared<SecsFormat00>();
    for (int i = 0; i < 20; ++i) {
      // The kinds take turns, so twenty values hold four of each; case 3 sees i = 3, 8, 13, 18 and
      // so alternates false and true.
      switch (i % 5) {
        case 0: values->add(item<SecsFormat54>(uint32_t(1000 + i))); break;
        case 1: values->add(item<SecsFormat40>(21.5 + i)); break;
        case 2: values->add(item<SecsFormat20>("LOT-" + std::to_string(i))); break;
        case 3: values->add(item<SecsFormat11>(i % 2 == 0)); break;
        default: values->add(item<SecsFormat32>(int16_t(-i))); break;
      }
    }
    reports->add(std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{item<SecsFormat54>(report + 1), values}));
  }
  // By itemCount() this is 73 items: the outer list, two ids, the list of reports, and 23 for each
  // report (its list, its id, the value list and twenty values).
  return std::make_shared<SecsFormat00>(
      std::vector<SecsFormatPtr>{item<SecsFormat54>(uint32_t(1)), item<SecsFormat54>(uint32_t(4000)), reports});
}

// S1F4: a thousand status variable values.
SecsFormatPtr statusReply() {
  auto values = std::make_shared<SecsFormat00>();
  for (int i = 0; i < 1000; ++i) values->add(item<SecsFormat54>(uint32_t(i)));
  return values;
}

// S6F11 of 98 bytes, as small equipment sends it: DATAID, CEID and one report of twelve U4 values.
SecsFormatPtr smallEventReport() {
  auto values = std::make_shared<SecsFormat00>();
  for (uint32_t i = 0; i < 12; ++i) values->add(item<SecsFormat54>(i));
  auto report = std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{item<SecsFormat54>(uint32_t(1)), values});
  return std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
      item<SecsFormat54>(uint32_t(1)), item<SecsFormat54>(uint32_t(4000)),
      std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{report})});
}

SecsFormatPtr body(int64_t which) {
  switch (which) {
    case 0: return eventReport();
    case 1: return statusReply();
    default: return smallEventReport();
  }
}

// A list counts as an item itself, besides what it holds, so statusReply() gives 1,001 and an
// empty list 1.
size_t itemCount(const SecsFormat& item) {
  const auto* list = dynamic_cast<const SecsFormat00*>(&item);
  if (list == nullptr) return 1;
  size_t count = 1;
  for (const auto& element : list->elements()) count += itemCount(*element);
  return count;
}

void report(benchmark::State& state, size_t bytes, size_t items) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
}

// Argument 0: S6F11 with 60 values; 1: S1F4 with 1,000 values; 2: S6F11 of 98 bytes.
void BM_SecsEncode(benchmark::State& state) {
  const SecsFormatPtr tree = body(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    const auto encoded = tree->getFormattedBytes();
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  report(state, bytes, itemCount(*tree));
}
BENCHMARK(BM_SecsEncode)->Arg(0)->Arg(1)->Arg(2);

void BM_SecsDecode(benchmark::State& state) {
  const SecsFormatPtr tree = body(state.range(0));
  const auto encoded = tree->getFormattedBytes();
  for (auto _ : state) benchmark::DoNotOptimize(readItem(encoded));
  report(state, encoded.size(), itemCount(*tree));
}
BENCHMARK(BM_SecsDecode)->Arg(0)->Arg(1)->Arg(2);

void BM_SecsMemcpy(benchmark::State& state) {
  const auto encoded = body(state.range(0))->getFormattedBytes();
  std::vector<uint8_t> copy(encoded.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), encoded.data(), encoded.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  report(state, encoded.size(), 0);
}
BENCHMARK(BM_SecsMemcpy)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace corvane::secs
