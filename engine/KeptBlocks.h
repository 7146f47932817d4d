#pragma once
// An allocator for std::allocate_shared of objects made and dropped every
// frame (routine states, tweens): a freed block (with its shared count) goes on
// a free list of this thread instead of back to the heap, and the next one made
// takes it, still warm in the cache. Under the address checker blocks do go
// back, so a stale use is still caught.
#include <cstddef>
#include <new>
#include <vector>

namespace eng::detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeepBlocks = false;
#else
inline constexpr bool kKeepBlocks = true;
#endif

template <class T> struct KeptBlocks {
  using value_type = T;
  KeptBlocks() = default;
  template <class U> KeptBlocks(const KeptBlocks<U>&) noexcept {}
  template <class U> bool operator==(const KeptBlocks<U>&) const noexcept { return true; }

  // Never freed: a block may come back after this thread's objects are destroyed.
  static std::vector<void*>& Free() {
    static thread_local auto* list = new std::vector<void*>;
    return *list;
  }
  T* allocate(std::size_t n) {
    if (kKeepBlocks && n == 1)
      if (auto& f = Free(); !f.empty()) {
        void* b = f.back();
        f.pop_back();
        return static_cast<T*>(b);
      }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (kKeepBlocks && n == 1) try {
        Free().push_back(p);
        return;
      } catch (...) {
      }
    ::operator delete(p);
  }
};

}  // namespace eng::detail
