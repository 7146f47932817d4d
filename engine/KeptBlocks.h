#pragma once
// Small blocks made and dropped every frame (routine frames and states, tweens
// and the small arrays of sequences): a freed block goes on a free list of this
// thread, one list per size class, instead of back to the heap, and the next
// one of its class takes it, still warm in the cache. Each list keeps a bounded
// number; larger blocks use the heap. Under the address checker every block
// goes back to the heap, so a stale use is still caught.
#include <cstddef>

namespace eng::detail {

void* TakeBlock(std::size_t size);
void GiveBlock(void* p, std::size_t size) noexcept;

// The same lists as an allocator, for std::allocate_shared and containers.
template <class T> struct KeptBlocks {
  using value_type = T;
  KeptBlocks() = default;
  template <class U> KeptBlocks(const KeptBlocks<U>&) noexcept {}
  template <class U> bool operator==(const KeptBlocks<U>&) const noexcept { return true; }
  T* allocate(std::size_t n) { return static_cast<T*>(TakeBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { GiveBlock(p, n * sizeof(T)); }
};

}  // namespace eng::detail
