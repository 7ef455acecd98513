// System bytes and DATAIDs must stay unique when many threads build messages at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/secs/data_id_counter.h"
#include "engine/secs/system_bytes.h"

namespace corvane::secs {
namespace {

// Each thread fills its own vector, so the only contention is inside next(). Merging into a set
// drops duplicates: 4 threads with 2000 draws must leave 8000 values.
template <class Next>
std::set<std::int64_t> drawConcurrently(Next next) {
  constexpr int kThreads = 4;
  constexpr int kDraws = 2000;
  std::vector<std::vector<std::int64_t>> drawn(kThreads);
  {
    // jthread joins in its destructor, so closing this block guarantees that the vectors are
    // complete before they are merged.
    std::vector<std::jthread> threads;
    for (auto& values : drawn) {
      threads.emplace_back([&values, next] {
        for (int i = 0; i < kDraws; ++i) values.push_back(next());
      });
    }
  }
  std::set<std::int64_t> all;
  for (const auto& values : drawn) all.insert(values.begin(), values.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kDraws));
  return all;
}

TEST(Numbering, SystemBytesAreUniqueAcrossThreads) {
  drawConcurrently([] { return static_cast<std::int64_t>(getUniqueSystemBytes()); });
}

TEST(Numbering, DataIdsAreUniqueAcrossThreads) {
  DataIdCounter::instance().reset();
  const auto all = drawConcurrently([] { return std::int64_t{DataIdCounter::instance().next()}; });
  // The set is ordered, so its first element is the smallest id drawn, which is 1 after a reset.
  EXPECT_EQ(*all.begin(), 1);
  DataIdCounter::instance().reset();
}

}  // namespace
}  // namespace corvane::secs
