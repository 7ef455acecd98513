// Memory for the items the reader makes. A received body becomes one item per value, each its
// own small allocation, and a busy link frees thousands of them a second; the general-purpose
// heap spends more on merging and splitting those blocks than the reader spends on the bytes.
// The pool keeps freed blocks of each small size per thread, up to a bound, and hands them out
// again. A block may be freed on any thread (it joins that thread's blocks); a thread's blocks
// return to the heap when the thread ends. Stateless for callers; any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace corvane::secs {
namespace detail {

// A block of at least `size` bytes, aligned as the heap aligns; throws std::bad_alloc.
void* takeBlock(std::size_t size);
// Gives back a block that takeBlock made for the same `size`.
void giveBlock(void* block, std::size_t size) noexcept;

template <class T>
struct PooledAllocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pooled blocks have the heap's alignment");
  using value_type = T;
  PooledAllocator() = default;
  template <class U>
  PooledAllocator(const PooledAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(takeBlock(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept { giveBlock(block, count * sizeof(T)); }
  friend bool operator==(PooledAllocator, PooledAllocator) noexcept { return true; }
};

}  // namespace detail

// std::make_shared with the item and its count in one pooled block.
template <class T, class... Args>
std::shared_ptr<T> makePooled(Args&&... args) {
  return std::allocate_shared<T>(detail::PooledAllocator<T>{}, std::forward<Args>(args)...);
}

}  // namespace corvane::secs
