#pragma once
// The refill of emptied cells along each cell's own gravity: one step per
// pass, straight from the source side, out of generators, through portals and
// holes, and diagonally when the straight way is blocked. The match step runs
// one pass per frame from the downstream ends of the chains (StartDrops).
#include <cstdint>
#include <vector>

#include "board/BoardTypes.h"

class Board;
class MatchManagerBase;

class CellRefill {
 public:
  // What the passes over one board found quiet: the refill tick of the last
  // pass that did nothing (0: none), and for each start whose walk found
  // nothing to do, the columns the walk read and the refill tick then. Both
  // hold until the change record stamps what they read. The level driver
  // keeps the one of its board (MatchManager::RefillQuiet).
  struct QuietStarts {
    struct Start {
      uint64_t tick = 0;  // 0: walk it
      uint16_t columns = 0;
    };
    // what they were found on: emptied for another board, list of starts or
    // set of layer templates
    uint64_t board = 0;
    uint32_t layers = 0;
    const void* startList = nullptr;
    uint64_t idleTick = 0;
    std::vector<Start> starts;
  };

  // Refills `c` and, recursively, its chain upstream; `caller` is the
  // downstream cell that asked (null from the match step). True when a piece
  // is on or coming to `c`, or the chain can still deliver one, and `c` lets
  // pieces pass.
  static bool DropItemRowByGravity(Board* c, Board* caller);
  // The match step's pass of a frame: DropItemRowByGravity from each start in
  // turn, with what would change nothing left out. A pass that does nothing
  // is not walked again until the board's change record says something the
  // refill reads has changed.
  static void Pass(const MatchManagerBase& mm, QuietStarts& quiet);
  // Pass knows, from the last pass that did nothing and the change record,
  // that the next would do nothing either.
  static bool KnownIdle(const MatchManagerBase& mm, QuietStarts& quiet);
  // Walking the chains now finds what the passes hold: nothing to do on the
  // board they hold idle, nor from the starts they hold quiet.
  static bool QuietAgrees(const MatchManagerBase& mm, QuietStarts& quiet);
  static Board* GetDropBoard(const Board* c);
  // Picks the side of a cell with several directions; `d` null: `c` itself.
  static void ChangeDropDir(Board* c, Board* d = nullptr);
  static bool SpawnItemFromTop(Board* c);
  static bool SpawnItemByGenerator(Board* c, Board* source);
  static bool SpawnItemByGenerator_Side(Board* c, Board* diagonal);
  static void DropItem(Board* c, Board* source, bool side);
  static Board* DropItemToSide(Board* c);
  static bool CheckCanDropToBoard(const Board* c, const Board* s);
  // True when a piece on `x` would come to rest there.
  static bool CheckLastDrop(Board* x);
  static void PlayItemDropAnimation(Board* c, bool create, bool side);

  // Chains deeper than this are taken for a gravity loop and cut.
  static constexpr int kMaxChain = 4 * 81;

 private:
  static bool Refill(Board* c, Board* caller, int depth);
  // Where a pass from `c` first does anything, with the caller and depth
  // Refill has there: the first empty cell on its chain, or the cell past
  // kMaxChain (the loop warning). Null: nowhere. Up to there Refill only
  // hands on upstream, so a pass may as well begin there. Adds the columns
  // of the cells it read to `columns`.
  static Board* FirstActing(Board* c, Board*& caller, int& depth, uint16_t& columns);
  // No pass can do anything, found by walking the chains now.
  static bool Idle(const MatchManagerBase& mm);
  static bool CheckLastDrop(Board* x, int depth);
  static bool Downstream(Board* r, Board*& first, int depth);
  static void PortalPassage(Board* exit, Board* entrance);
};
