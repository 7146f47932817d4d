// The candy mine: ghosts fly to up to three plain pieces, which turn into
// bombs and go off as the ghosts reach them.
#include <algorithm>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchManager.h"
#include "match/MatchCalls.h"

namespace {

constexpr int kGhosts = 3;
constexpr double kArm = 0.3;        // the mine grows before the ghosts leave
constexpr float kGhostFlight = 1.0f;  // a ghost's flight; its bomb goes off as it lands
// Slightly longer than the flight, so the callback comes 0.1 s after the bombs are due to go off.
constexpr double kAfterGhosts = 1.1;

}  // namespace

// With three plain pieces or fewer they are returned as they are and no random number is drawn.
std::vector<Board*> AbilityRoutines::GhostTargets(const std::vector<Board*>& cells) {
  std::vector<Board*> plain;
  for (Board* b : cells)
    if (b && dynamic_cast<Item_Normal*>(b->item.get())) plain.push_back(b);
  if (int(plain.size()) <= kGhosts) return plain;
  std::vector<Board*> chosen;
  auto& rnd = eng::Random::Rules();
  while (int(chosen.size()) < kGhosts) {
    Board* b = plain[size_t(rnd.Range(0, int(plain.size())))];
    // A repeated draw is thrown away and drawn again. More than three candidates are left at this
    // point, so with distinct cells a third one can be found.
    if (std::find(chosen.begin(), chosen.end(), b) == chosen.end()) chosen.push_back(b);
  }
  return chosen;
}

eng::Routine AbilityRoutines::Co_Ability_Ghost(Board* cell, Done complete, bool combine) {
  MatchManager* mm = Current<MatchManager>();
  if (!cell || !mm) {
    if (complete) complete();
    co_return;
  }
  SetSpecialEffect(true);
  eng::Handle<Item_CandyMine> mine(dynamic_cast<Item_CandyMine*>(cell->item.get()));
  // Only logged: the ability goes on, with the cell standing in for the mine as the ghosts' start.
  if (!mine) eng::Debug::LogError(eng::Debug::Str("Ability_Ghost: no candy mine on (", cell->X, ", ", cell->Y, "); ghosts start from the cell"));
  if (combine) {
    Board* a = CellA();
    Board* b = CellB(nullptr);
    // The partner is whichever swapped cell isn't the mine's. The check below keeps the mine's own
    // cell from being hit here.
    Board* partner = b == cell ? a : b;
    if (partner && partner != cell) Hit(partner, false, 0.f, true, true);
  }
  if (Item_CandyMine* m = mine.get()) {
    m->SetExplosionSprite();
    // A focus that includes a mine is reset before this one is moved and enlarged.
    if (mm->IsContainedFocusItem<Item_CandyMine>()) mm->InitFocus();
    const eng::Vec3 p = m->position();
    m->setPosition({p.x, p.y, p.z - 2.5f});
    eng::Tween::Scale(m, 2.f, kArm);
  }
  co_await eng::Seconds(kArm);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("ghost_sound");
  if (Item_CandyMine* m = mine.get()) m->PlayAnimation();
  // Chosen after the arming wait, so the pieces are picked from the board as it stands when the
  // ghosts leave.
  const std::vector<Board*> chosen = GhostTargets(mm->Boards);
  const bool jam = cell->IsJamBoard;
  for (Board* b : chosen) {
    // The plain piece becomes a bomb before its hit is ordered, so the hit that lands 1 s later
    // meets the bomb. Jam follows at 0.9 s, just ahead of it.
    Item* bomb = b->GenItem(ItemType::Bomb, ColorType::Rnd, 0, false, false, false);
    if (jam) CellExplosion::JamPanelCreate(b, 0.9f);
    // The mine may have vanished during the wait, so its handle is asked again for each ghost.
    eng::Node* from = mine ? static_cast<eng::Node*>(mine.get()) : static_cast<eng::Node*>(cell);
    if (bomb) EffectsPort::Get().GhostEffect(from, bomb);
  }
  for (Board* b : chosen) Hit(b, false, kGhostFlight, true, false);
  co_await eng::Seconds(kAfterGhosts);
  if (complete) complete();
  SetSpecialEffect(false);
}
