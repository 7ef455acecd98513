#include "engine/secs/secs_format_pool.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>

namespace corvane::secs::detail {
namespace {

constexpr std::size_t kGranule = 16;  // the heap's alignment, and the step between sizes
constexpr std::size_t kSizes = 16;    // blocks up to 256 bytes are kept; items are smaller
// Bounds what one thread keeps (at most about 2 MiB, a few hundred KiB in practice): enough
// for a received body of a thousand values of one kind to reuse its blocks.
constexpr std::uint32_t kKeptPerSize = 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct KeptBlocks {
  FreeBlock* first[kSizes] = {};
  std::uint32_t count[kSizes] = {};
};

// Every thread's kept blocks are also reachable from here, on the heap: a leak checker that
// does not look into a shared library's thread-local storage still sees them as owned. Never
// destroyed, since threads may end while the process exits.
struct Registry {
  std::mutex mutex;
  std::unordered_set<KeptBlocks*> threads;
};
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

// Trivially destructible, so it stays usable to the thread's very end, after the reaper ran.
struct ThreadState {
  KeptBlocks* kept;
  bool closed;
};
thread_local ThreadState state{};

std::size_t sizeIndex(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }
std::size_t blockSize(std::size_t index) { return (index + 1) * kGranule; }

// Returns the thread's blocks to the heap when it ends; later frees go straight to the heap.
struct Reaper {
  Reaper() = default;
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
  ~Reaper() {
    state.closed = true;
    KeptBlocks* kept = std::exchange(state.kept, nullptr);
    if (kept == nullptr) return;
    {
      Registry& all = registry();
      const std::lock_guard lock(all.mutex);
      all.threads.erase(kept);
    }
    for (std::size_t i = 0; i < kSizes; ++i) {
      while (FreeBlock* block = kept->first[i]) {
        ASAN_UNPOISON_MEMORY_REGION(block, blockSize(i));
        kept->first[i] = block->next;
        ::operator delete(block);
      }
    }
    delete kept;
  }
};
thread_local Reaper reaper;

// The thread's lists, made on its first kept block; null once the thread is ending.
KeptBlocks* threadLists() {
  if (state.kept != nullptr || state.closed) return state.kept;
  static_cast<void>(&reaper);  // registers the reaper of this thread
  auto* kept = new KeptBlocks;
  {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.threads.insert(kept);
  }
  state.kept = kept;
  return kept;
}

}  // namespace

void* takeBlock(std::size_t size) {
  if (size == 0 || size > kSizes * kGranule) return ::operator new(size);
  const std::size_t index = sizeIndex(size);
  KeptBlocks* kept = state.kept;
  FreeBlock* block = kept ? kept->first[index] : nullptr;
  if (block == nullptr) return ::operator new(blockSize(index));
  ASAN_UNPOISON_MEMORY_REGION(block, blockSize(index));
  kept->first[index] = block->next;
  --kept->count[index];
  return block;
}

void giveBlock(void* block, std::size_t size) noexcept {
  if (size == 0 || size > kSizes * kGranule) {
    ::operator delete(block);
    return;
  }
  const std::size_t index = sizeIndex(size);
  KeptBlocks* kept = nullptr;
  try {
    kept = threadLists();
  } catch (const std::bad_alloc&) {
    // No lists for this thread: its blocks go back to the heap.
  }
  if (kept == nullptr || kept->count[index] >= kKeptPerSize) {
    ::operator delete(block);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = kept->first[index];
  kept->first[index] = freed;
  ++kept->count[index];
  // A kept block is still freed memory: the sanitizer reports any use of it past the link,
  // which stays readable so that the leak checker follows the list.
  ASAN_POISON_MEMORY_REGION(freed + 1, blockSize(index) - sizeof(FreeBlock));
}

}  // namespace corvane::secs::detail
