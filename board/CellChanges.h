#pragma once
// Which rows of the board changed, and when: every write of what the move
// search and the refill read of a cell (its piece, the piece's kind, colour
// and template, its layers, its exploding and falling marks, its gravity)
// stamps the cell's row with the next tick of one clock. A reader keeps the
// tick it last looked at and reads again only the rows stamped after it; a
// board nobody touched costs it one comparison.
#include <array>
#include <cstdint>

#include "board/BoardTypes.h"

class CellChanges {
 public:
  static constexpr uint16_t kAllRows = uint16_t((1u << MatchDefine::MaxY) - 1);

  CellChanges() : id_(++Made()) {}
  CellChanges(const CellChanges&) = delete;
  CellChanges& operator=(const CellChanges&) = delete;

  // A row out of the grid marks them all: a record may say too much, never too little.
  void Mark(int y) {
    ++clock_;
    if (unsigned(y) < unsigned(MatchDefine::MaxY)) row_[size_t(y)] = clock_;
    else all_ = clock_;
  }
  void MarkAll() { all_ = ++clock_; }

  // The tick of the last change; a reader keeps it with what it read.
  uint64_t Now() const { return clock_; }
  // The rows changed after tick `since`, one bit a row.
  uint16_t RowsSince(uint64_t since) const {
    if (all_ > since) return kAllRows;
    unsigned rows = 0;
    for (int y = 0; y < MatchDefine::MaxY; ++y) rows |= unsigned(row_[size_t(y)] > since) << y;
    return uint16_t(rows);
  }
  // Tells records apart for as long as the process runs, so that what a reader
  // kept of one board is never taken for another's made at the same address.
  uint64_t Id() const { return id_; }

 private:
  static uint64_t& Made() {
    static uint64_t n = 0;
    return n;
  }
  uint64_t id_;
  uint64_t clock_ = 1;  // readers start at 0: everything is new to them
  uint64_t all_ = 1;
  std::array<uint64_t, MatchDefine::MaxY> row_{};
};
