// Items read on one thread and released on others: the memory the reader reuses must never
// mix up two items, and every thread's kept blocks go back to the heap when it ends (the leak
// check of the sanitizer builds sees any that do not).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/secs/secs_format.h"

namespace corvane::secs {
namespace {

// L,n of U4 0 ... n-1, A "item n" and an I2 array: the sizes the reader keeps blocks of.
std::vector<std::uint8_t> bodyOf(std::uint32_t n) {
  auto list = std::make_shared<SecsFormat00>();
  for (std::uint32_t i = 0; i < n; ++i) list->add(std::make_shared<SecsFormat54>(i));
  list->add(std::make_shared<SecsFormat20>("item " + std::to_string(n)));
  list->add(std::make_shared<SecsFormat32>(std::vector<std::int16_t>{1, 2, static_cast<std::int16_t>(n)}));
  return list->getFormattedBytes();
}

bool holds(const SecsFormatPtr& item, std::uint32_t n) {
  const auto elements = std::static_pointer_cast<SecsFormat00>(item)->elements();
  if (elements.size() != n + 2) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (elements[i]->formatCode() != FormatCode::U4 || elements[i]->getLongValue() != i) return false;
  }
  return elements[n]->getStringValue() == "item " + std::to_string(n) &&
         std::static_pointer_cast<SecsFormat32>(elements[n + 1])->values() ==
             std::vector<std::int16_t>{1, 2, static_cast<std::int16_t>(n)};
}

TEST(ItemMemory, ItemsReleasedOnOtherThreadsKeepEveryValueAndAreAllReturned) {
  constexpr std::uint32_t kBodies = 400;
  constexpr int kReleasers = 3;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<std::uint32_t, SecsFormatPtr>> handed;
  bool done = false;
  int intact = 0;
  int released = 0;
  {
    std::vector<std::jthread> releasers;
    for (int r = 0; r < kReleasers; ++r) {
      releasers.emplace_back([&] {
        for (;;) {
          std::unique_lock lock(mutex);
          ready.wait(lock, [&] { return done || !handed.empty(); });
          if (handed.empty()) return;
          auto [n, item] = std::move(handed.front());
          handed.pop_front();
          lock.unlock();
          const bool good = holds(item, n);
          item.reset();
          lock.lock();
          intact += good ? 1 : 0;
          ++released;
        }
      });
    }
    // The reading thread also keeps some trees of its own while it reads the next ones, so
    // reused and fresh blocks alternate.
    std::vector<std::pair<std::uint32_t, SecsFormatPtr>> kept;
    std::jthread reader([&] {
      for (std::uint32_t n = 0; n < kBodies; ++n) {
        SecsFormatPtr item = readItem(bodyOf(n % 97));
        if (n % 5 == 0) {
          kept.emplace_back(n % 97, std::move(item));
          continue;
        }
        const std::lock_guard lock(mutex);
        handed.emplace_back(n % 97, std::move(item));
        ready.notify_one();
      }
    });
    reader.join();
    for (auto& [n, item] : kept) {
      EXPECT_TRUE(holds(item, n)) << "kept body of " << n;
    }
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    ready.notify_all();
  }
  EXPECT_EQ(released, static_cast<int>(kBodies - kBodies / 5));
  EXPECT_EQ(intact, released);
}

}  // namespace
}  // namespace corvane::secs
