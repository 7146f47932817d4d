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
  // A cell's flags as they are read: what its piece and every layer under it
  // allow, whether the piece is exploding or falling, and whether its kind
  // takes a partner in a swap. A piece is matchable (switchable) when it and
  // its layers are, and can line up now when it is matchable and not busy.
  enum : uint8_t {
    kPieceMatchable = 1,
    kPieceSwitchable = 2,
    kLayersMatchable = 4,
    kLayersSwitchable = 8,
    kBusy = 16,
    kLeaderKind = 32,
  };
  static constexpr uint8_t kNoPartner = 0xFF;
  static constexpr int kColours = 8;  // colours the planes below cover: three bits
  // A bit plane of the board in four 32-bit lanes: lane k holds padded rows
  // 3k + 1 to 3k + 3, row 3k + 1 + p at bits 10p to 10p + 10 (bit 10p + x for
  // padded column x, so the border columns of two rows share a bit and stay
  // clear); lane 3 lies past the board and stays clear. A plane is kept as
  // three groups of four lanes, one for each place p, to be ORed together:
  // a row is written without reading the others.
  using Plane = std::array<uint32_t, 12>;
  bool valid = false;  // false: the grid is not whole and no cell has a neighbour
  std::array<uint8_t, kPadded> colour;  // the piece's colour, whatever its state
  std::array<uint8_t, kPadded> flags;   // the bits above
  std::array<uint8_t, kPadded> kind;    // the piece's kind, as a row of the combination table
  // The same as bit planes: the three bits of each cell's colour, pieces
  // that can line up now, movable matchable pieces, switchable pieces,
  // switchable pieces of a kind that takes a partner in a swap, and colours
  // beyond the colour planes (a board with a partner or mover of such a
  // colour is searched cell by cell).
  alignas(16) std::array<Plane, 3> colourBits;
  alignas(16) Plane partners, movers, switchable, leaders, wide;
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
// another board's record. The level driver keeps the one of its board
// (MatchManager::SearchSnapshot).
class KeptSnapshot {
 public:
  const Snapshot& Of(const MatchManagerBase& mm);

 private:
  Snapshot snap_{};
  const void* cells_ = nullptr;
  uint64_t board_ = 0, seen_ = 0;
  uint32_t layers_ = 0;
  bool tracked_ = false;
};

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

}  // namespace movesearch
