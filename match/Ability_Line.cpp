// Shots, rows, columns, diagonals and the line pairs.
#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/MatchManagerBase.h"
#include "board/ItemKinds.h"
#include "board/Panel.h"
#include "core/SoundManager.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchCalls.h"


AbilityHost* AbilityRoutines::Host() { return Current<AbilityHost>(); }

// The usual way for abilities to strike a cell. The port gets the first say, and when TakeHit
// returns true the normal explosion is skipped. A null cell is ignored, so callers may pass a
// neighbour off the board.
void AbilityRoutines::Hit(Board* cell, bool rangebrust, float delay, bool sound, bool comboscore) {
  if (!cell) return;
  if (GamePorts::Current().abilities->TakeHit(cell, rangebrust, delay, sound, comboscore)) return;
  CellExplosion::Explode(cell, rangebrust, delay, sound, comboscore);
}

// Without a host the routine is dropped and none of its later steps run.
void AbilityRoutines::Start(eng::Routine r) {
  if (AbilityHost* h = Host()) h->StartRoutine(std::move(r));
}

void AbilityRoutines::StopAll() {
  if (AbilityHost* h = Current<AbilityHost>()) h->StopAllRoutines();
}

namespace {
// The level state of the driver the routines belong to.
LevelState* StateOfLevel() {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  return mm ? &mm->level() : nullptr;
}
}  // namespace

// The piece in swapA; null when there is no level state or the piece is gone.
Item* AbilityRoutines::DraggedPiece() {
  LevelState* s = StateOfLevel();
  return s ? s->swapA.get() : nullptr;
}

// Null also when the piece exists but stands on no cell.
Board* AbilityRoutines::CellA() {
  Item* a = DraggedPiece();
  return a ? a->board : nullptr;
}

// Callers depend on the fallback when swapB is gone or off the board, as when an ability runs
// without a swap. The result can still be null if the fallback is.
Board* AbilityRoutines::CellB(Board* fallback) {
  LevelState* s = StateOfLevel();
  Item* b = s ? s->swapB.get() : nullptr;
  return b && b->board ? b->board : fallback;
}

// One arm of a line: it strikes a cell, then waits, so the row clears outwards step by step. A
// null start, as at the board's edge, ends it at once.
eng::Routine AbilityRoutines::Shot_Dir(Board* start, SQR_DIR dir, bool jam) {
  if (!start) co_return;
  const std::vector<Board*> cells = start->GetBoardDir(dir, 0);
  for (Board* cell : cells) {
    Hit(cell, true, 0.f, true, false);
    // Asked after the hit: the shielding cell is struck, but the arm goes no further.
    if (Shields(cell)) co_return;
    // The answer for this cell feeds the next, so jam travels along the arm only as far as the
    // chain allows.
    jam = CellExplosion::CanCreateJamPanelContinuously(cell, jam);
    co_await eng::Seconds(SerialBrustDelay);
  }
}

// Doesn't strike its own cell; callers that need it struck do so themselves. It returns after
// starting the arms and doesn't wait for them.
eng::Routine AbilityRoutines::Co_Ability_LineX(Board* cell, ColorType c) {
  if (!cell) co_return;
  EffectsPort::Get().LineXEffect(cell->GetPosition(), c);
  PlayClip("line");
  // Each arm has its own copy of the jam state and stops by itself, so a shield on the left
  // doesn't hold up the right.
  Start(Shot_Dir(cell->Left(), SQR_DIR::LEFT, cell->IsJamBoard));
  Start(Shot_Dir(cell->Right(), SQR_DIR::RIGHT, cell->IsJamBoard));
  co_await eng::NextFrame();
}

eng::Routine AbilityRoutines::Co_Ability_LineY(Board* cell, ColorType c) {
  if (!cell) co_return;
  EffectsPort::Get().LineYEffect(cell->GetPosition(), c);
  PlayClip("line");
  Start(Shot_Dir(cell->Top(), SQR_DIR::TOP, cell->IsJamBoard));
  Start(Shot_Dir(cell->Bottom(), SQR_DIR::BOTTOM, cell->IsJamBoard));
  co_await eng::NextFrame();
}

eng::Routine AbilityRoutines::Co_Ability_Cross(Board* cell, ColorType c) {
  if (!cell) co_return;
  EffectsPort::Get().LineCEffect(cell->GetPosition(), c, false);
  PlayClip("line");
  // The arms start one cell out on each diagonal, so the centre isn't struck here either.
  for (SQR_DIR d : {SQR_DIR::TOPLEFT, SQR_DIR::TOPRIGHT, SQR_DIR::BOTTOMLEFT, SQR_DIR::BOTTOMRIGHT})
    Start(Shot_Dir((*cell)[d], d, cell->IsJamBoard));
  co_await eng::NextFrame();
}

namespace {

// Both pieces end through their cells (the running one ignores it); the row
// and column then run through B in the colour of B's piece.
void LinesThroughB(Board* fallback, bool cross) {
  Board* a = AbilityRoutines::CellA();
  Board* b = AbilityRoutines::CellB(fallback);
  if (!b) return;
  // Read before the pieces are ended, while B's piece can still be asked for its colour.
  const ColorType c = b->item ? b->item->Color() : ColorType::None;
  // A is optional: without it only B is ended, and the lines still run.
  if (a) CellExplosion::CombineExplode(a, ItemType::None);
  CellExplosion::CombineExplode(b, ItemType::None);
  AbilityRoutines::Start(AbilityRoutines::Co_Ability_LineX(b, c));
  AbilityRoutines::Start(AbilityRoutines::Co_Ability_LineY(b, c));
  if (cross) AbilityRoutines::Start(AbilityRoutines::Co_Ability_Cross(b, c));
}

}  // namespace

void AbilityRoutines::Ability_LineLine(Board* fallback) { LinesThroughB(fallback, false); }
// Adds the four diagonals to the row and column, which makes eight arms from B.
void AbilityRoutines::Ability_CrossLine(Board* fallback) { LinesThroughB(fallback, true); }
