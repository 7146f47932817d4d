#pragma once
// The legal-move search, the stuck-board check and the hint as plain
// functions over a snapshot of the board: one byte grid with a border of
// empty cells, so a neighbour is an offset and a run stops at the edge
// without a bounds check. Take the snapshot once per search; nothing here
// touches the cells.
#include <array>
#include <cstdint>
#include <vector>

#include "board/BoardTypes.h"

class MatchManagerBase;

namespace movesearch {

constexpr int kStride = MatchDefine::MaxX + 2;
constexpr int kPadded = kStride * (MatchDefine::MaxY + 2);

struct Snapshot {
  // kPartner: the partner byte holds the colour; kLeader: switchable and of a
  // kind that takes a partner in a swap
  enum : uint8_t { kSwitchable = 1, kMatchable = 2, kPartner = 4, kLeader = 8 };
  static constexpr uint8_t kNoPartner = 0xFF;
  static constexpr int kColours = 8;  // colours the rows below cover: three bits
  // One bit a padded column, one entry a padded row; the entries past the
  // last row stay zero, so the rows are two whole vectors.
  using Rows = std::array<uint16_t, 16>;
  bool valid = false;  // false: the grid is not whole and no cell has a neighbour
  // Colour of a piece that can line up now (matchable, not exploding, not
  // falling); kNoPartner elsewhere and on the border.
  std::array<uint8_t, kPadded> partner;
  std::array<uint8_t, kPadded> colour;  // the piece's colour, whatever its state
  std::array<uint8_t, kPadded> flags;   // the bits above (switchable, matchable: piece and every layer)
  std::array<uint8_t, kPadded> kind;    // the piece's kind, as a row of the combination table
  // The same as bit rows: the three bits of each cell's colour, partners,
  // movable matchable pieces, switchable pieces, and pieces of a kind that
  // takes a partner in a swap (those of one colour: the colour rows picked
  // bit by bit).
  alignas(16) std::array<Rows, 3> colourBits;
  alignas(16) Rows partners, movers, switchable, leaders;
  bool oddColours = false;  // a partner or mover of a colour beyond the rows: searched cell by cell
  bool operator==(const Snapshot&) const = default;
};

// Padded position of cell (x, y), and back to the cell index x + 9·y.
constexpr int Pad(int x, int y) { return (y + 1) * kStride + x + 1; }
constexpr int CellOf(int p) { return (p / kStride - 1) * MatchDefine::MaxX + p % kStride - 1; }

// Reads the cells of the level in play.
void Take(const MatchManagerBase& mm, Snapshot& out);

// A snapshot kept up to date through the board's change record: each call
// reads again only the rows changed since the call before; all of them for
// another board, a new grid, new layer templates, or cells that report to
// another board's record.
class KeptSnapshot {
 public:
  const Snapshot& Of(const MatchManagerBase& mm);

 private:
  Snapshot snap_{};
  const void* cells_ = nullptr;
  uint64_t board_ = 0, seen_ = 0;
  uint32_t layers_ = 0;
  uint16_t oddRows_ = 0;
  bool tracked_ = false;
};

// The level in play's kept snapshot, shared by the queries over `mm` below
// (the game's thread only). Valid until the next call.
const Snapshot& Kept(const MatchManagerBase& mm);

// A swap: the pressed cell and the neighbour it slides onto (cell indices).
struct Swap {
  uint8_t from, to;
  bool operator==(const Swap&) const = default;
};

// Every legal swap, by pressed cell and then top, bottom, left, right: a swap
// that lines up three, or failing any for that cell, one of two pieces that
// combine. `out` is cleared and reused.
void FindSwaps(const Snapshot& s, std::vector<Swap>& out);
// The swaps of `cell` alone, in the same order.
void FindSwapsOf(const Snapshot& s, int cell, std::vector<Swap>& out);
// Swaps of two pieces that combine, every cell and side.
void FindCombiningSwaps(const Snapshot& s, std::vector<Swap>& out);
// No legal swap left: the board needs a shuffle.
bool IsStuck(const Snapshot& s);
// The hint: the cells that would line up and the cell that moves (last), or
// a combining pair; the highest cell that has one wins. Empty when none.
void FindHint(const Snapshot& s, std::vector<int>& out);

// The same over the level in play, through one snapshot and buffer kept
// between calls (the game's thread only). The hint is valid until the next call.
bool IsStuck(const MatchManagerBase& mm);
const std::vector<int>& FindHint(const MatchManagerBase& mm);

}  // namespace movesearch
