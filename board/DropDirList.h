#pragma once
// The sides a cell takes pieces from, in the level's order, kept inside the
// cell: the refill reads every cell's sides each frame, and a list on the heap
// cost one more cache line per cell. A level file may name a side twice or
// list more sides than fit here; such a list moves whole to the heap, so the
// order and the count (which the random side pick draws over) stay as given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "board/BoardTypes.h"

class DropDirList {
 public:
  using value_type = DROP_DIR;
  using size_type = size_t;
  using const_iterator = const DROP_DIR*;
  using iterator = const_iterator;

  DropDirList() = default;
  DropDirList(std::initializer_list<DROP_DIR> dirs) { Append(dirs.begin(), dirs.end()); }
  explicit DropDirList(const std::vector<DROP_DIR>& dirs) { Append(dirs.data(), dirs.data() + dirs.size()); }
  DropDirList(const DropDirList& o) { Append(o.begin(), o.end()); }
  DropDirList& operator=(const DropDirList& o) {
    if (this != &o) {
      clear();
      Append(o.begin(), o.end());
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const DROP_DIR* data() const { return size_ <= kInline ? in_ : far_->data(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  DROP_DIR operator[](size_t i) const { return data()[i]; }

  void push_back(DROP_DIR d) {
    sides_ = uint8_t(sides_ | SideBit(d));
    if (size_ < kInline) {
      in_[size_++] = d;
      return;
    }
    if (size_ == kInline) {
      if (!far_) far_ = std::make_unique<std::vector<DROP_DIR>>();
      far_->assign(in_, in_ + kInline);
    }
    far_->push_back(d);
    ++size_;
  }
  void clear() {
    size_ = 0;
    sides_ = 0;
    far_.reset();
  }

  // True when every side is `d` (and on an empty list).
  bool AllAre(DROP_DIR d) const { return (sides_ & ~SideBit(d)) == 0; }

  friend bool operator==(const DropDirList& a, const DropDirList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const DropDirList& a, const std::vector<DROP_DIR>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  // One per side, as many as a cell has.
  static constexpr size_t kInline = 4;

 private:
  // One bit per named side, one more for any other value.
  static unsigned SideBit(DROP_DIR d) {
    const auto v = int32_t(d);
    return v >= 0 && v <= int32_t(DROP_DIR::List) ? 1u << v : 0x80u;
  }
  void Append(const DROP_DIR* from, const DROP_DIR* to) {
    for (; from != to; ++from) push_back(*from);
  }

  DROP_DIR in_[kInline] = {};
  uint32_t size_ = 0;
  uint8_t sides_ = 0;  // the SideBits of the list's entries
  std::unique_ptr<std::vector<DROP_DIR>> far_;  // every side, once past kInline
};
