#include "engine/secs/secs_format_pool.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <new>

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

// Trivially destructible, so it stays usable to the thread's very end, after the reaper ran.
struct ThreadBlocks {
  FreeBlock* first[kSizes];
  std::uint32_t count[kSizes];
  bool closed;
};
thread_local ThreadBlocks blocks{};

std::size_t sizeIndex(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }
std::size_t blockSize(std::size_t index) { return (index + 1) * kGranule; }

// Returns the thread's blocks to the heap when it ends; later frees go straight to the heap.
struct Reaper {
  Reaper() = default;
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
  ~Reaper() {
    blocks.closed = true;
    for (std::size_t i = 0; i < kSizes; ++i) {
      while (FreeBlock* block = blocks.first[i]) {
        ASAN_UNPOISON_MEMORY_REGION(block, blockSize(i));
        blocks.first[i] = block->next;
        ::operator delete(block);
      }
      blocks.count[i] = 0;
    }
  }
};
thread_local Reaper reaper;

}  // namespace

void* takeBlock(std::size_t size) {
  if (size == 0 || size > kSizes * kGranule) return ::operator new(size);
  const std::size_t index = sizeIndex(size);
  FreeBlock* block = blocks.first[index];
  if (block == nullptr) return ::operator new(blockSize(index));
  ASAN_UNPOISON_MEMORY_REGION(block, blockSize(index));
  blocks.first[index] = block->next;
  --blocks.count[index];
  return block;
}

void giveBlock(void* block, std::size_t size) noexcept {
  if (size == 0 || size > kSizes * kGranule) {
    ::operator delete(block);
    return;
  }
  const std::size_t index = sizeIndex(size);
  if (blocks.closed || blocks.count[index] >= kKeptPerSize) {
    ::operator delete(block);
    return;
  }
  static_cast<void>(&reaper);  // registers the reaper of this thread on its first kept block
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = blocks.first[index];
  blocks.first[index] = freed;
  ++blocks.count[index];
  // A kept block is still freed memory: the sanitizer reports any use of it past the link,
  // which stays readable so that the leak checker follows the list.
  ASAN_POISON_MEMORY_REGION(freed + 1, blockSize(index) - sizeof(FreeBlock));
}

}  // namespace corvane::secs::detail
