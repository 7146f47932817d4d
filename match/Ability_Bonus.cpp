// The bonus pieces of bonus time and the three boosters on the board.
#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/MatchManagerBase.h"
#include "core/SoundManager.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchManager.h"
#include "match/MatchCalls.h"

namespace {

// Without a current MatchManager the combo is simply not counted.
void AddCombo() {
  if (MatchManager* mm = Current<MatchManager>()) mm->AddComboCount(false);
}

// A null or empty cell counts as None, so callers need no check of their own.
ColorType ColourOf(const Board* b) { return b && b->item ? b->item->Color() : ColorType::None; }

}  // namespace

// Unlike the line abilities this starts no shots: the hits are handed out in one frame with
// growing delays, so a shielding cell doesn't stop the ones behind it.
eng::Routine AbilityRoutines::Co_Ability_BonusCross(Board* cell) {
  if (!cell) co_return;
  EffectsPort::Get().LineCEffect(cell->GetPosition(), ColourOf(cell), true);
  PlayClip("line");
  for (SQR_DIR d : {SQR_DIR::TOPLEFT, SQR_DIR::TOPRIGHT, SQR_DIR::BOTTOMLEFT, SQR_DIR::BOTTOMRIGHT}) {
    const std::vector<Board*> cells = cell->GetBoardDir(d, 2);
    // The first cell has delay 0, the second BC_adddelay + SerialBrustDelay, the third twice that
    // sum.
    for (size_t i = 0; i < cells.size(); ++i)
      Hit(cells[i], true, float(double(i) * (BC_adddelay + SerialBrustDelay)), true, false);
  }
  co_await eng::NextFrame();
}

eng::Routine AbilityRoutines::Co_Ability_BonusBomb(Board* cell) {
  if (!cell) co_return;
  EffectsPort::Get().BombEffect(cell->GetPosition(), ColorType::None);
  co_await eng::Seconds(0.3);
  Shake(0.03f);
  PlayClip("bomb");
  // Only the four side neighbours are hit, not the bonus cell itself; a side off the board is null
  // and skipped.
  for (Board* b : {cell->Top(), cell->Bottom(), cell->Left(), cell->Right()})
    if (b) Hit(b, true, 0.f, true, false);
}

eng::Routine AbilityRoutines::CashItem_One(Board* cell, Done /*complete*/) {
  if (!cell) co_return;
  EffectsPort::Get().CashItemEffect(cell->GetPosition());
  PlayClip("bomb");
  Shake(0.02f);
  Hit(cell, false, 0.f, true, false);
  AddCombo();
  co_await eng::NextFrame();
}

eng::Routine AbilityRoutines::CashItem_CrossLine(Board* cell, Done /*complete*/) {
  if (!cell) co_return;
  EffectsPort::Get().CashItemEffect(cell->GetPosition());
  PlayClip("bomb");
  Shake(0.05f);
  // The tapped cell needs its own hit, because the row and column shots start on its neighbours.
  Hit(cell, false, 0.f, true, false);
  Start(Co_Ability_LineX(cell, ColorType::None));
  Start(Co_Ability_LineY(cell, ColorType::None));
  AddCombo();
  co_await eng::NextFrame();
}

eng::Routine AbilityRoutines::CashItem_SameColor(Board* cell, Done /*complete*/) {
  if (!cell) co_return;
  EffectsPort::Get().CashItemEffect(cell->GetPosition());
  PlayClip("lightning");
  // Taken once before the loop, so the match doesn't depend on what later happens to the tapped
  // piece.
  const ColorType colour = ColourOf(cell);
  if (MatchManagerBase* mm = Current<MatchManagerBase>())
    for (Board* b : mm->Boards) {
      if (!b->item || b->item->Color() != colour) continue;
      // The 1 s delay leaves the pieces standing while the 0.4 s beams reach them. The tapped
      // piece has the colour too, so the loop takes it in with the others.
      Hit(b, false, 1.0f, true, false);
      // the link beam from the tapped cell to each piece it marks
      EffectsPort::Get().RainbowConvertEffect(cell, b, 0.4f, colour, nullptr);
      // Jam spreads only from a tapped jam cell, and its 0.1 s delay puts it well ahead of the
      // hit.
      if (cell->IsJamBoard) CellExplosion::JamPanelCreate(b, 0.1f);
    }
  AddCombo();
  Shake(0.03f);
  co_await eng::NextFrame();
}
