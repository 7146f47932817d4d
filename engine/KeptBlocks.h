#pragma once
// An allocator for objects made and dropped every frame (routine states and
// tweens through std::allocate_shared, the small arrays of sequences): a freed
// block of exactly N objects goes on a free list of this thread instead of back
// to the heap, and the next one asked for takes it, still warm in the cache.
// Other sizes use the heap. Under the address checker blocks do go back, so a
// stale use is still caught.
#include <cstddef>
#include <new>
#include <vector>

namespace eng::detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeepBlocks = false;
#else
inline constexpr bool kKeepBlocks = true;
#endif

template <class T, std::size_t N = 1> struct KeptBlocks {
  using value_type = T;
  template <class U> struct rebind {
    using other = KeptBlocks<U, N>;
  };
  KeptBlocks() = default;
  template <class U> KeptBlocks(const KeptBlocks<U, N>&) noexcept {}
  template <class U> bool operator==(const KeptBlocks<U, N>&) const noexcept { return true; }

  // Never freed: a block may come back after this thread's objects are destroyed.
  static std::vector<void*>& Free() {
    static thread_local auto* list = new std::vector<void*>;
    return *list;
  }
  T* allocate(std::size_t n) {
    if (kKeepBlocks && n == N)
      if (auto& f = Free(); !f.empty()) {
        void* b = f.back();
        f.pop_back();
        return static_cast<T*>(b);
      }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (kKeepBlocks && n == N) try {
        Free().push_back(p);
        return;
      } catch (...) {
      }
    ::operator delete(p);
  }
};

}  // namespace eng::detail
