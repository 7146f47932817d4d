#include <algorithm>

#include "board/Board.h"
#include "board/GoalsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/LevelData.h"
#include "board/Panel.h"
#include "board/PanelKinds.h"
#include "engine/Time.h"
#include "match/CellExplosion.h"
#include "match/MoveSearch.h"
#include "match/CellRefill.h"
#include "match/GravityDisplayer.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"

// ---- shared checks ----

void ProcessBase::CheckMission() {
  auto goals = matchManager->level().missionCandyGoalPanels;  // a take may change the list
  for (const auto& h : goals) {
    Panel* p = h.get();
    Board* cell = p ? p->board : nullptr;
    if (!cell || !cell->item || !dynamic_cast<Item_MissionCandy*>(cell->item)) continue;
    if (cell->IsPlayingDropAnim || cell->IsItemExploding) continue;
    CellExplosion::Take(cell);
  }
}

void ProcessBase::CheckMagicPotion() {
  std::vector<eng::Handle<Panel_MagicPotion>>& potions = matchManager->level().magicPotionPanels;
  for (int i = int(potions.size()) - 1; i >= 0; --i) {
    if (i >= int(potions.size())) continue;
    Panel_MagicPotion* potion = potions[size_t(i)].get();
    Board* cell = potion ? potion->board : nullptr;
    if (!cell) continue;
    const std::vector<Board*> sources = cell->Drops();
    for (size_t k = 0; k < sources.size(); ++k) {
      Board* s = sources[k];
      if (!s || !s->item || s->IsItemExploding || s->IsPlayingDropAnim || s->item->itemType != ItemType::Normal)
        continue;
      if (s->item->color != potion->Color) continue;
      cell->seleteDropIndex = int(k);
      eng::Handle<Panel_MagicPotion> hp(potion);
      potion->Explode(s, [hp, mm = matchManager](bool, Panel*) {
        Panel_MagicPotion* p = hp.get();
        if (!p) return;
        if (p->board) p->board->IsMagicPotionBoard = false;
        std::erase_if(mm->level().magicPotionPanels, [p](const auto& e) { return e.get() == p || !e; });
      });
      break;
    }
  }
}

bool ProcessBase::CheckBeforeItemProcess() {
  if (matchManager->level().isItemProcess) return false;
  if (missionManager && GoalsPort::Get().GetMissionLeftCnt(MissionType::JellyBear, MissionKind::JellyBear) <= 0 &&
      Item_JellyBear::ExistJellyBearCount > 0)
    if (auto* move = dynamic_cast<Process_MoveJellyBear*>(matchManager->GetStep(ProcessType::JellyBearMove)))
      move->ReplaceBear();
  matchManager->ChangeStep(ProcessType::Mission);
  return true;
}

void ProcessBase::CheckAfterItemProcess() { matchManager->ChangeStep(ProcessType::Mission); }

// ---- Wait ----

void Process_Wait::Init() { isCheckedFocus = true; }

void Process_Wait::Play() {
  if (movesearch::IsStuck(*matchManager)) matchManager->ChangeStep(ProcessType::Shuffle);
  if (isCheckedFocus) {
    isCheckedFocus = false;
    matchManager->ShowFocus();
    matchManager->ShowGravity();
  } else {
    currentGravityTime = 0;
  }
  currentHintTime = 0;
}

void Process_Wait::UpdateProcess() {
  const double dt = eng::Time::deltaTime();
  if (!matchManager->IsFocus && !matchManager->IsSwitching) {
    currentHintTime += dt;
    if (currentHintTime > kHintSeconds) {
      currentHintTime = 0;
      matchManager->ShowHint();
    }
  }
  currentGravityTime += dt;
  if (currentGravityTime > kGravitySeconds && !matchManager->level().useDefaultGravity) {
    currentGravityTime = 0;
    matchManager->ShowGravity();
  }
}

// ---- Shuffle, Clear, Fail ----

void Process_Shuffle::Play() { matchManager->ChangeMatchState(MatchState::Shuffle); }

void Process_Clear::Play() {
  if (matchManager->CurrentMatchState == MatchState::Playing) matchManager->ChangeMatchState(MatchState::BonusTime);
}

void Process_Fail::Play() { matchManager->ChangeMatchState(MatchState::GameFail); }

// ---- TimeBomb ----

void Process_TimeBomb::Play() {
  if (CheckBeforeItemProcess()) return;
  if (Item_TimeBomb::ExistTimeBombCount <= 0) {
    matchManager->ChangeStep(ProcessType::Chocolate);
    return;
  }
  for (Board* b : matchManager->Boards) {
    board = b;
    if (b->item && b->item->itemType == ItemType::TimeBomb && b->item->AdditionalValue <= 0) {
      missionManager->SetTimeBombOver(b->item);
      break;
    }
  }
  matchManager->ChangeStep(ProcessType::Chocolate);
}

// ---- Mission ----

void Process_Mission::Play() {
  matchManager->level().isItemProcess = false;
  for (Board* b : matchManager->Boards)
    if (b->CanMatch) {
      matchManager->ChangeStep(ProcessType::Match);
      return;
    }
  if (missionManager->CheckMissionClear()) {
    matchManager->ChangeStep(ProcessType::Clear);
  } else if (missionManager->CheckMissionFail()) {
    MatchManager* mm = matchManager;
    missionManager->MissionFailAnimation([mm] {
      if (MatchManager* live = Current<MatchManager>(); live == mm) mm->ChangeStep(ProcessType::Fail);
    });
  } else {
    matchManager->ChangeStep(ProcessType::Wait);
  }
}

// ---- obstacle steps ----

void Process_Chocolate::Init() {
  chocolateInterval = chocolateGenerateInterval = 0;
}

void Process_Chocolate::Play() {
  if (Panel_Chocolate::ExistChocolateCount > 0 || Panel_ChocolateGenerator::ExistCount > 0) {
    if (bool& hit = matchManager->level().chocolateExploded) {
      chocolateInterval = chocolateGenerateInterval = 0;
      hit = false;
    }
    // how chocolate grows comes later
  }
  matchManager->ChangeStep(ProcessType::ConveyerBelt);
}

void Process_ConveyerBelt::Play() {
  // moving the belts comes later
  moveCount = 0;
  matchManager->ChangeStep(ProcessType::SwirlyCandy);
}

void Process_SwirlyCandy::Play() {
  // the colour change comes later
  animationCount = 0;
  matchManager->ChangeStep(ProcessType::ColorChanger);
}

void Process_ColorChanger::Play() {
  // the recolouring comes later
  animationCount = 0;
  matchManager->ChangeStep(ProcessType::JellyBearMove);
}

void Process_MoveJellyBear::Play() {
  // the bears' jumps come later
  jumpCount = 0;
  const LevelData& level = matchManager->CurrentLevelData;
  if (level.isJellyBearMission &&
      GoalsPort::Get().GetMissionLeftCnt(MissionType::JellyBear, MissionKind::JellyBear) <= 0 &&
      Item_JellyBear::ExistJellyBearCount > 0)
    ReplaceBear();
  UpdateProcess();
}

void Process_MoveJellyBear::UpdateProcess() {
  if (jumpCount <= 0) matchManager->ChangeStep(ProcessType::JellyBearSpwan);
}

void Process_MoveJellyBear::ReplaceBear() {
  for (Board* b : matchManager->Boards) {
    if (!b->item || b->item->itemType != ItemType::JellyBear) continue;
    const ColorType c = b->item->color;
    b->GenItem(ItemType::Normal, c, 0, false, false, false);
  }
}

void Process_SpawnJellyBear::Play() {
  // bringing new bears comes later
  spawnCount = 0;
  UpdateProcess();
}

void Process_SpawnJellyBear::UpdateProcess() {
  if (spawnCount <= 0) CheckAfterItemProcess();
}

void Process_Drop::UpdateProcess() {
  for (int i = 72; i <= 80; ++i)
    if (i < int(matchManager->Boards.size())) CellRefill::DropItemRowByGravity(matchManager->Boards[size_t(i)], nullptr);
  matchManager->ChangeStep(ProcessType::Match);
}
