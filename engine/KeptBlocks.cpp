#include "engine/KeptBlocks.h"

#include <cstdint>
#include <new>

namespace eng::detail {

namespace {
// Under the address checker blocks go straight back to the heap, so a stale
// use is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr size_t kBlockStep = 64;      // sizes are rounded up to this
constexpr size_t kLargestKept = 2048;  // larger ones always use the heap
constexpr size_t kKeptPerSize = 256;   // a burst leaves no more than this behind

struct FreeBlock {
  FreeBlock* next;
};
struct BlockLists {
  FreeBlock* head[kLargestKept / kBlockStep] = {};
  uint32_t count[kLargestKept / kBlockStep] = {};
};
// Never freed: a block may come back after this thread's objects are destroyed.
BlockLists& Lists() {
  static thread_local auto* lists = new BlockLists;
  return *lists;
}
size_t SizeClass(size_t size) { return (size - 1) / kBlockStep; }
}  // namespace

void* TakeBlock(size_t size) {
  if (!kKeepBlocks || size == 0 || size > kLargestKept) return ::operator new(size);
  const size_t c = SizeClass(size);
  BlockLists& l = Lists();
  if (FreeBlock* b = l.head[c]) {
    l.head[c] = b->next;
    --l.count[c];
    return b;
  }
  return ::operator new((c + 1) * kBlockStep);
}

void GiveBlock(void* p, size_t size) noexcept {
  if (!p) return;
  if (!kKeepBlocks || size == 0 || size > kLargestKept) return ::operator delete(p);
  const size_t c = SizeClass(size);
  BlockLists& l = Lists();
  if (l.count[c] >= kKeptPerSize) return ::operator delete(p);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = l.head[c];
  l.head[c] = b;
  ++l.count[c];
}

}  // namespace eng::detail
