// The giant pastry's blast: square rings round the 2 by 2 block, one every 0.15 s.
#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/LevelState.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchManager.h"

eng::Routine AbilityRoutines::Co_Ability_CakePanel(Board* topLeft, Done complete) {
  MatchManager* mm = Current<MatchManager>();
  if (!mm || !topLeft) {
    if (complete) complete();
    co_return;
  }
  eng::Handle<Board> root(topLeft);
  // Copied now, because the root is only held by handle and may be gone in a later ring.
  const bool jam = topLeft->IsJamBoard;
  mm->IsPlayingSpecialEffect = true;
  // Moves the picture right and down from the top-left cell, towards the middle of the block.
  EffectsPort::Get().BombBigEffect(topLeft->GetPosition() + eng::Vec3{0.36f, -0.36f, 0});
  co_await eng::Seconds(0.3);
  if (complete) complete();
  mm->level().giantPastryExploding = true;
  // The handle is tested before each ring, so the blast stops if the root cell goes away.
  for (int r = 1; r <= kCakeRings && root; ++r) {
    for (Board* b : root->GetBoardAround2X2(r, true)) {
      if (b->IsGiantPastryBoard) continue;  // another pastry in the way is passed over
      Hit(b, true, 0.f, true, false);
      if (jam) CellExplosion::JamPanelCreate(b, 0.f);
    }
    co_await eng::Seconds(0.15);
  }
  // The manager may have been replaced during the waits. The pointers are compared before mm is
  // used, so a new manager's flags are left alone.
  if (MatchManager* live = Current<MatchManager>(); live == mm) {
    mm->IsPlayingSpecialEffect = false;
    mm->level().giantPastryExploding = false;
  }
  co_await eng::NextFrame();
}

void MatchManager::Ability_CakePanel(Board* topLeft, std::function<void()> complete) {
  // The watch is optional and hears of the ability before its routine starts.
  if (AbilityWatch* w = ports().abilities) w->Started("Ability_CakePanel", topLeft);
  AbilityRoutines::Start(AbilityRoutines::Co_Ability_CakePanel(topLeft, std::move(complete)));
}
