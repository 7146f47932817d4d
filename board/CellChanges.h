#pragma once
// Which cells of the board changed, and when: every write of what the move
// search or the refill reads of a cell stamps it with the next tick of one
// clock, by row and cell for the search (the piece, its kind, colour and
// template, the layers, the exploding and falling marks) and by column for
// the refill (the piece, the layers, the gravity and its chosen side, the
// background). A reader keeps the tick it last looked at and reads again only
// the cells or columns stamped after it; a board nobody touched costs it one
// comparison.
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/BoardTypes.h"

class CellChanges {
 public:
  // Who reads what changed.
  enum Readers : uint8_t { kSearch = 1, kRefill = 2, kBoth = kSearch | kRefill };
  static constexpr uint16_t kAllRows = uint16_t((1u << MatchDefine::MaxY) - 1);
  static constexpr uint16_t kAllColumns = uint16_t((1u << MatchDefine::MaxX) - 1);

  CellChanges() : id_(++Made()) {}
  CellChanges(const CellChanges&) = delete;
  CellChanges& operator=(const CellChanges&) = delete;

  // A cell out of the grid marks them all: a record may say too much, never too little.
  void Mark(int x, int y, Readers r) {
    const uint64_t t = ++clock_;
    if (unsigned(x) >= unsigned(MatchDefine::MaxX) || unsigned(y) >= unsigned(MatchDefine::MaxY)) return MarkAt(t);
    if (r & kSearch) row_[size_t(y)] = cell_[size_t(y * MatchDefine::MaxX + x)] = search_ = t;
    if (r & kRefill) column_[size_t(x)] = refill_ = t;
  }
  void MarkAll() { MarkAt(++clock_); }

  // The tick of the last change each reader reads; a reader keeps it with what it read.
  uint64_t SearchTick() const { return search_; }
  uint64_t RefillTick() const { return refill_; }
  // The rows (columns) changed after tick `since`, one bit each.
  uint16_t RowsSince(uint64_t since) const { return Since(row_, since); }
  uint16_t ColumnsSince(uint64_t since) const { return Since(column_, since); }
  // The cells of row y changed for the search after tick `since`, bit x for column x.
  uint16_t CellsSince(int y, uint64_t since) const {
    if (all_ > since) return kAllColumns;
    const uint64_t* row = cell_.data() + y * MatchDefine::MaxX;
    unsigned bits = 0;
#if defined(__SSE2__)
    // two stamps at once: stamp > since is the sign of since - stamp (the clock stays below 2^63)
    constexpr int kPairs = MatchDefine::MaxX / 2;
    const __m128i s = _mm_set1_epi64x(int64_t(since));
    for (int i = 0; i < kPairs; ++i) {
      __m128i two;
      std::memcpy(&two, row + 2 * i, sizeof two);
      bits |= unsigned(_mm_movemask_pd(_mm_castsi128_pd(_mm_sub_epi64(s, two)))) << (2 * i);
    }
    for (int x = 2 * kPairs; x < MatchDefine::MaxX; ++x) bits |= unsigned(row[x] > since) << x;
#else
    for (int x = MatchDefine::MaxX - 1; x >= 0; --x) bits = bits * 2 + (row[x] > since);
#endif
    return uint16_t(bits);
  }
  // Tells records apart for as long as the process runs, so that what a reader
  // kept of one board is never taken for another's made at the same address.
  uint64_t Id() const { return id_; }

 private:
  static uint64_t& Made() {
    static uint64_t n = 0;
    return n;
  }
  void MarkAt(uint64_t t) { all_ = search_ = refill_ = t; }
  template <size_t N> uint16_t Since(const std::array<uint64_t, N>& stamps, uint64_t since) const {
    if (all_ > since) return uint16_t((1u << N) - 1);
    unsigned bits = 0;
    for (size_t i = 0; i < N; ++i) bits |= unsigned(stamps[i] > since) << i;
    return uint16_t(bits);
  }
  uint64_t id_;
  // readers start at 0: everything is new to them
  uint64_t clock_ = 1, all_ = 1, search_ = 1, refill_ = 1;
  std::array<uint64_t, MatchDefine::MaxY> row_{};
  std::array<uint64_t, MatchDefine::MaxX> column_{};
  std::array<uint64_t, MatchDefine::CellCount> cell_{};
};
