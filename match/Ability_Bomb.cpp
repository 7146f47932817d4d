// Bomb blasts, the bomb pairs, the three-wide shots and the board shake.
#include <cmath>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "core/SoundManager.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchManager.h"
#include "match/MatchCalls.h"

namespace {

using D = SQR_DIR;

// BigShot_Dir asks this to set the pause after its first cell; the four diagonals give false.
bool Straight(D d) { return d == D::TOP || d == D::BOTTOM || d == D::LEFT || d == D::RIGHT; }

// Runs over the whole blast at once, before the first wave, so the tiles mark the full shape
// early. The entries must hold no null cells, and a cell without a defaultPanel is passed over.
void TileBursts(const std::vector<std::vector<Board*>>& entries) {
  for (const auto& entry : entries)
    for (Board* b : entry)
      if (b->defaultPanel) EffectsPort::Get().Brust_TileEffect(b->GetPosition());
}

// One step of a blast. Whether jam spreads is asked of the centre cell and not of the cell being
// hit, so a blast from a jam cell carries jam to the cells it reaches.
void Wave(Board* centre, const std::vector<Board*>& entry) {
  for (Board* b : entry) {
    AbilityRoutines::Hit(b, true, 0.f, true, false);
    if (centre->IsJamBoard) CellExplosion::JamPanelCreate(b, 0.f);
  }
}

// Draw-only: the picture moves, the piece stays on its cell.
void OffsetPictures(float x, float y) {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  if (!mm) return;
  for (Board* b : mm->Boards)
    if (b && b->item && b->item->SpriteRender) {
      eng::Node* pic = b->item->SpriteRender;
      // The offset is set outright and not added to the last one, so repeated calls don't drift. z
      // is kept as it was.
      pic->setLocalPosition({x, y, pic->localPosition().z});
    }
}

// The size lies between 0.02 and power, then the sign is drawn, so an offset is never close to
// zero. Power 0.05 gives 0.02 to 0.05 either way; power 0.02 or less gives exactly 0.02 or -0.02.
float ShakeOffset(float power) {
  eng::Random& r = eng::Random::Looks();
  const float v = power > 0.02f ? r.Range(0.02f, power) : 0.02f;
  return r.Chance(0.5f) ? v : -v;
}

}  // namespace

// Builds the waves in the order they go off: ring 1 up to ring range, then the tips as a last
// entry. A null centre gives an empty list.
std::vector<std::vector<Board*>> AbilityRoutines::BlastEntries(Board* centre, int range, bool tips) {
  std::vector<std::vector<Board*>> out;
  if (!centre) return out;
  for (int r = 1; r <= range; ++r) out.push_back(centre->GetBoardAround(r, true));
  if (tips) {
    std::vector<Board*> t;
    for (DROP_DIR d : {DROP_DIR::U, DROP_DIR::D, DROP_DIR::L, DROP_DIR::R}) {
      Board* b = centre;
      // Takes range + 1 steps, one beyond the last ring: with range 1 the tip lies two cells out.
      // Walking off the board leaves b null and that tip is dropped.
      for (int i = 0; i <= range && b; ++i) b = (*b)[d];
      if (b) t.push_back(b);
    }
    // An empty entry would cost the caller a pause with nothing to hit, so it is left out.
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

void AbilityRoutines::Ability_Bomb(Board* centre, Item* piece, int range, Done complete) {
  Start(Co_Ability_Bomb(centre, eng::Handle<Item>(piece), range, std::move(complete)));
}

eng::Routine AbilityRoutines::Co_Ability_Bomb(Board* centre, eng::Handle<Item> piece, int range, Done complete) {
  // The callback still runs when there is no cell, so a caller waiting on it can go on.
  if (!centre) {
    if (complete) complete();
    co_return;
  }
  // The cells are fixed here, before the waits; the later waves use this list.
  const auto entries = BlastEntries(centre, range, true);
  TileBursts(entries);
  // Colour and picture are taken before the first wait, while the piece is likeliest to be there;
  // a missing piece gives None.
  const ColorType c = piece ? piece->Color() : ColorType::None;
  if (Item* p = piece.get(); p && p->SpriteRender) EffectsPort::Get().SignEffect(p->SpriteRender, 0.5f);
  co_await eng::Seconds(0.3);
  EffectsPort::Get().BombEffect(centre->GetPosition(), c);
  co_await eng::Seconds(0.3);
  Shake(0.05f);
  PlayClip("bomb");
  // Called 0.6 s in and before the first wave, so what the callback does to the centre cell comes
  // ahead of the rings.
  if (complete) complete();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Pauses fall only between waves: range 2 with tips makes three waves and two pauses.
    if (i) co_await eng::Seconds(SerialBrustDelay);
    Wave(centre, entries[i]);
  }
}

// Two bombs swapped together. The blast is centred on B's cell, or on the fallback, and comes
// after three waits of 0.3 s; it uses rings without tips, 0.1 s apart.
eng::Routine AbilityRoutines::Co_Ability_BombBomb(Board* fallback, int range, Done complete) {
  Board* b = CellB(fallback);
  if (!b) {
    if (complete) complete();
    co_return;
  }
  const auto rings = BlastEntries(b, range, false);
  TileBursts(rings);
  // Held by handle because the piece is looked up again after a wait and may be gone by then.
  eng::Handle<Item> dragged(DraggedPiece());
  if (Item* a = dragged.get()) {
    eng::Vec3 p = a->localPosition();
    a->setLocalPosition({p.x, p.y, p.z - 1.f});
    eng::Tween::Scale(a, 2.5f, 0.3);
  }
  co_await eng::Seconds(0.3);
  if (Item* a = dragged.get(); a && a->SpriteRender) EffectsPort::Get().SignEffect(a->SpriteRender, 0.5f);
  co_await eng::Seconds(0.3);
  EffectsPort::Get().BombBombEffect(b->GetPosition());
  co_await eng::Seconds(0.3);
  PlayClip("bomb");
  // The rings start at distance 1, so B's own cell is ended separately, before they run.
  CellExplosion::CombineExplode(b, ItemType::None);
  if (complete) complete();
  for (size_t i = 0; i < rings.size(); ++i) {
    if (i) co_await eng::Seconds(0.1);
    Wave(b, rings[i]);
  }
}

// Each pair is the neighbour of B to start on and the way to travel from it. (LEFT, TOP), (TOP,
// TOP) and (RIGHT, TOP) together sweep three columns upwards; twelve pairs cover four directions.
// The tables are static, so the returned reference stays valid.
const std::vector<std::pair<SQR_DIR, SQR_DIR>>& AbilityRoutines::BigShots(bool cross) {
  static const std::vector<std::pair<D, D>> lines = {
      {D::LEFT, D::TOP},      {D::TOP, D::TOP},     {D::RIGHT, D::TOP},     {D::LEFT, D::BOTTOM},
      {D::BOTTOM, D::BOTTOM}, {D::RIGHT, D::BOTTOM}, {D::TOP, D::RIGHT},     {D::RIGHT, D::RIGHT},
      {D::BOTTOM, D::RIGHT},  {D::TOP, D::LEFT},     {D::LEFT, D::LEFT},     {D::BOTTOM, D::LEFT}};
  static const std::vector<std::pair<D, D>> diagonals = {
      {D::TOP, D::TOPLEFT},         {D::LEFT, D::TOPLEFT},       {D::TOPLEFT, D::TOPLEFT},
      {D::BOTTOM, D::BOTTOMRIGHT},  {D::RIGHT, D::BOTTOMRIGHT},  {D::BOTTOMRIGHT, D::BOTTOMRIGHT},
      {D::TOP, D::TOPRIGHT},        {D::RIGHT, D::TOPRIGHT},     {D::TOPRIGHT, D::TOPRIGHT},
      {D::BOTTOM, D::BOTTOMLEFT},   {D::LEFT, D::BOTTOMLEFT},    {D::BOTTOMLEFT, D::BOTTOMLEFT}};
  return cross ? diagonals : lines;
}

eng::Routine AbilityRoutines::Co_Ability_BombLine(Board* fallback, ColorType c, bool cross, Done complete) {
  Board* a = CellA();
  Board* b = CellB(fallback);
  if (!b) {
    if (complete) complete();
    co_return;
  }
  // Raised only after the null check, so the early exit has no flag to lower.
  SetSpecialEffect(true);
  EffectsPort& fx = EffectsPort::Get();
  fx.ItemChangeEffect(b->GetPosition());
  co_await eng::Seconds(0.4);
  PlayClip("crossbomb");
  fx.CombineBrust_Sprite(b->GetPosition(), c, cross);
  if (cross) {
    // The neighbours above and below make the picture three wide; at the board's edge one is null
    // and is left out.
    for (Board* at : {b->Top(), b, b->Bottom()})
      if (at) fx.LineCEffect(at->GetPosition(), ColorType::BLUE, false);
    fx.LineShotBigEffect(b->GetPosition(), c, LineType::CrossLT);
    fx.LineShotBigEffect(b->GetPosition(), c, LineType::CrossRT);
  } else {
    for (Board* at : {b->Top(), b, b->Bottom()})
      if (at) fx.LineXEffect(at->GetPosition(), ColorType::BLUE);
    for (Board* at : {b->Left(), b, b->Right()})
      if (at) fx.LineYEffect(at->GetPosition(), ColorType::BLUE);
    fx.LineShotBigEffect(b->GetPosition(), c, LineType::LineX);
    fx.LineShotBigEffect(b->GetPosition(), c, LineType::LineY);
  }
  if (a) CellExplosion::CombineExplode(a, ItemType::None);
  CellExplosion::CombineExplode(b, ItemType::None);
  if (complete) complete();
  // Read once and copied into each of the twelve shots, which then carry their own jam state.
  const bool jam = b->IsJamBoard;
  // A neighbour off the board is null, and BigShot_Dir ends at once for it. The shots run on their
  // own; this routine doesn't wait for them to end.
  for (const auto& [from, dir] : BigShots(cross)) Start(BigShot_Dir((*b)[from], dir, jam));
  co_await eng::Seconds(0.5);
  SetSpecialEffect(false);
  co_await eng::NextFrame();
}

// Works as Shot_Dir does, except for the pause after the first cell.
eng::Routine AbilityRoutines::BigShot_Dir(Board* start, SQR_DIR dir, bool jam) {
  if (!start) co_return;
  const std::vector<Board*> cells = start->GetBoardDir(dir, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    Board* cell = cells[i];
    Hit(cell, true, 0.f, true, false);
    // The shielding cell takes the hit itself, then the shot ends, so neither jam nor hits pass
    // beyond it.
    if (Shields(cell)) co_return;
    jam = CellExplosion::CanCreateJamPanelContinuously(cell, jam);
    // After the first cell a straight shot waits 0 s and a diagonal one 0.06 s; later cells use
    // the common delay.
    if (i == 0) co_await eng::Seconds(Straight(dir) ? 0.0 : 0.06);
    else co_await eng::Seconds(SerialBrustDelay);
  }
}

// Draws a fresh offset for each frame, shared by the pieces on the board, so they move together.
eng::Routine AbilityRoutines::Co_Shake(float power, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float x = ShakeOffset(power);
    const float y = ShakeOffset(power);
    OffsetPictures(x, y);
    co_await eng::NextFrame();
  }
  // Puts the pictures back on their cells; with frames at 0 this is the only step that runs.
  OffsetPictures(0.f, 0.f);
}
