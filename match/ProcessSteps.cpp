/*
 * Runs the steps of a turn around matching, each a Process object that hands on by calling
 * ChangeStep on the match manager. The obstacle chain goes TimeBomb, Chocolate, ConveyerBelt,
 * SwirlyCandy, ColorChanger, JellyBearMove, JellyBearSpwan and then Mission, which goes back to
 * Match if a cell is marked CanMatch and otherwise leads to Clear, Fail or Wait. The level's
 * isItemProcess flag lets the chain through once: Mission clears it, so a following TimeBomb goes
 * straight back to Mission. Animated steps raise a counter per animation, lower it when the
 * animation ends, and poll it in UpdateProcess through DoneWaiting.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include "board/Board.h"
#include "board/GoalsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/LevelData.h"
#include "board/Panel.h"
#include "board/PanelKinds.h"
#include "board/BoardArt.h"
#include "board/EffectsPort.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "match/CellExplosion.h"
#include "match/MoveSearch.h"
#include "match/CellRefill.h"
#include "match/GravityDisplayer.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"
#include "match/MatchCalls.h"

// ---- shared checks ----

namespace {
bool BearGoalMet(MatchManager* mm) {
  return mm->CurrentLevelData.isJellyBearMission &&
         GoalsPort::Get().GetMissionLeftCnt(MissionType::JellyBear, MissionKind::JellyBear) <= 0;
}
}  // namespace


// Takes the mission candies that rest on goal panels. One still falling or exploding is skipped
// and gets tried again on a later frame of the Match step.
void ProcessBase::CheckMission() {
  auto goals = matchManager->level().missionCandyGoalPanels;  // a take may change the list
  for (const auto& h : goals) {
    Panel* p = h.get();
    Board* cell = p ? p->board : nullptr;
    if (!cell || !cell->item || !dynamic_cast<Item_MissionCandy*>(cell->item.get())) continue;
    if (cell->IsPlayingDropAnim || cell->IsItemExploding) continue;
    CellExplosion::Take(cell);
  }
}

void ProcessBase::CheckMagicPotion() {
  std::vector<eng::Handle<Panel_MagicPotion>>& potions = matchManager->level().magicPotionPanels;
  for (int i = int(potions.size()) - 1; i >= 0; --i) {
    // Explode may run its callback at once, and that can erase several entries, dead handles
    // included. If one entry is left after index 3, then 2 and 1 are skipped and the walk resumes
    // at 0.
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
      cell->SetDropIndex(int(k));
      // The callback may outlive the potion, so it keeps a handle and looks the panel up again.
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

// True means the step has already been changed to Mission, so the caller must return at once
// without choosing another.
bool ProcessBase::CheckBeforeItemProcess() {
  if (matchManager->level().isItemProcess) return false;
  // only a level with the bear goal, once met, takes its bears away
  if (missionManager && BearGoalMet(matchManager) && matchManager->level().ExistJellyBearCount > 0)
    if (auto* move = dynamic_cast<Process_MoveJellyBear*>(matchManager->GetStep(ProcessType::JellyBearMove)))
      move->ReplaceBear();
  matchManager->ChangeStep(ProcessType::Mission);
  return true;
}

void ProcessBase::CheckAfterItemProcess() { matchManager->ChangeStep(ProcessType::Mission); }

// ---- Wait ----

void Process_Wait::Init() { isCheckedFocus = true; }

void Process_Wait::Play() {
  if (movesearch::IsStuck(matchManager->SearchSnapshot())) matchManager->ChangeStep(ProcessType::Shuffle);
  // Only the first Wait after Init shows focus and gravity straight away; later ones restart the
  // gravity time instead.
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
  // While a piece is focused or switching the hint time stands still, but is not reset; the
  // gravity time below runs on.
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
  if (matchManager->level().ExistTimeBombCount <= 0) {
    matchManager->ChangeStep(ProcessType::Chocolate);
    return;
  }
  // Stops at the first bomb whose counter has run out, so at most one is reported per visit; the
  // chain goes on either way.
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
  // Must be cleared before the branches: if a mark sends the turn back to Match, the next TimeBomb
  // then returns here instead of running the obstacles again.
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
      // The manager may be gone when the animation ends, so the captured pointer is compared with
      // the current one before it is used.
      if (MatchManager* live = Current<MatchManager>(); live == mm) mm->ChangeStep(ProcessType::Fail);
    });
  } else {
    matchManager->ChangeStep(ProcessType::Wait);
  }
}

// ---- obstacle steps ----

// ---- waiting on animations ----

namespace {

// A completion that runs once, however its animation ends (completed or killed).
std::function<void()> Once(std::function<void()> fn) {
  // Copying a std::function copies its target; the shared pointer makes every copy of the result
  // share one single run.
  auto left = std::make_shared<std::function<void()>>(std::move(fn));
  return [left] {
    if (!*left) return;
    // Taken out and cleared before the call, so a nested call finds nothing. The explicit null is
    // needed because a moved-from std::function has an unspecified value.
    auto f = std::move(*left);
    *left = nullptr;
    f();
  };
}

}  // namespace

// True lets the step move on: nothing is counted as running, or kWaitBound seconds have passed
// since StartWaiting. In the second case the count is forced to zero, so an animation that never
// reports back only delays the turn.
bool ProcessBase::DoneWaiting(int& running, const char* step) {
  if (running > 0) {
    if (eng::Time::time() - waitStarted_ < kWaitBound) return false;
    eng::Debug::LogError(eng::Debug::Str(step, ": animations still running after ", kWaitBound, " s; the turn goes on"));
  }
  running = 0;
  return true;
}

void ProcessBase::StartWaiting() { waitStarted_ = eng::Time::time(); }

// ---- swirly candies ----

void Process_SwirlyCandy::Play() {
  animationCount = 0;
  StartWaiting();
  if (matchManager->level().ExistSwirlyCandyCount > 0) {
    PlayClip("chameleon_changed");
    for (Board* b : matchManager->Boards) {
      board = b;
      if (!dynamic_cast<Item_SwirlyCandy*>(b->item.get())) continue;
      // Counted before the call, because a piece without a picture is recoloured at once and
      // lowers the count again inside it.
      ++animationCount;
      PlaySwirlyCandyAniamtion(b, [this] { --animationCount; });
    }
  }
  UpdateProcess();
}

void Process_SwirlyCandy::UpdateProcess() {
  if (DoneWaiting(animationCount, "Process_SwirlyCandy")) matchManager->ChangeStep(ProcessType::ColorChanger);
}

void Process_SwirlyCandy::PlaySwirlyCandyAniamtion(Board* cell, std::function<void()> done) {
  Item* piece = cell->item;
  BoardPicture* pic = piece->SpriteRender;
  auto end = Once(std::move(done));
  if (!pic) {
    piece->SetOtherRandomColor();
    cell->CanMatch = true;
    end();
    return;
  }
  eng::Handle<Item> hp(piece);
  eng::Handle<Board> hc(cell);
  // Sprite index colour + 5 is used during the fades and colour - 1 at rest: a piece of colour
  // value 2 that turns into 4 shows 7, then 9, and ends on 3.
  piece->SetSprite(ToInt(piece->color) + 5);
  auto seq = eng::Tween::Sequence();
  seq.Append(eng::Tween::Fade(pic, 0.f, 0.2));
  seq.AppendCallback([hp] {
    if (Item* p = hp.get()) {
      p->SetOtherRandomColor();
      p->SetSprite(ToInt(p->color) + 5);
    }
  });
  seq.Append(eng::Tween::Fade(pic, 1.f, 0.2));
  seq.OnComplete([hp, hc] {
    if (Item* p = hp.get()) p->SetSprite(ToInt(p->color) - 1);
    if (Board* c = hc.get()) c->CanMatch = true;
  });
  seq.OnKill([hp, end] {
    if (Item* p = hp.get(); p && p->SpriteRender) p->SpriteRender->setAlpha(1.f);
    end();
  });
}

// ---- colour changers ----

void Process_ColorChanger::Play() {
  animationCount = 0;
  StartWaiting();
  auto cells = matchManager->level().colorChangerBoards;  // a recolour never changes the list; a copy all the same
  for (const auto& h : cells) {
    Board* b = h.get();
    if (!b || !b->item || b->item->color == ColorType::None || b->item->color == ColorType::Rnd) continue;
    ++animationCount;
    PlayColorChangeAnimation(b, [this] { --animationCount; });
  }
  UpdateProcess();
}

void Process_ColorChanger::UpdateProcess() {
  if (DoneWaiting(animationCount, "Process_ColorChanger")) matchManager->ChangeStep(ProcessType::JellyBearMove);
}

void Process_ColorChanger::PlayColorChangeAnimation(Board* cell, std::function<void()> done) {
  Item* piece = cell->item;
  auto end = Once(std::move(done));
  EffectsPort::Get().MagicColorEffect(cell->GetPosition());
  eng::Handle<Item> hp(piece);
  eng::Handle<Board> hc(cell);
  auto seq = eng::Tween::Sequence();
  // The piece spins and shrinks to nothing in 0.3 s, changes colour at that moment while it cannot
  // be seen, and grows back by 0.6 s.
  seq.Insert(0.0, eng::Tween::Scale(piece, 0.f, 0.3).SetEase(eng::Ease::Linear));
  seq.Insert(0.0, eng::Tween::Rotate(piece, -360.f, 0.3).SetEase(eng::Ease::Linear));
  seq.InsertCallback(0.3, [hp] {
    PlayClip("mcolor");
    if (Item* p = hp.get()) p->SetOtherRandomColor();
  });
  seq.Insert(0.3, eng::Tween::Scale(piece, 1.f, 0.3).SetEase(eng::Ease::Linear));
  seq.Insert(0.3, eng::Tween::Rotate(piece, 360.f, 0.3).SetEase(eng::Ease::Linear));
  seq.SetTarget(piece);
  seq.OnComplete([hc] {
    if (Board* c = hc.get()) c->CanMatch = true;
  });
  // A kill halfway would leave the piece small or tilted, so scale and rotation are reset before
  // the count is lowered.
  seq.OnKill([hp, end] {
    if (Item* p = hp.get()) {
      p->setLocalScale({1, 1, 1});
      p->setLocalRotation(0);
    }
    end();
  });
}

// ---- jelly bears: the climb ----

void Process_MoveJellyBear::Init() {
  jumpCount = 0;
  board = topBoard = nullptr;
  jellyBears.clear();
}

void Process_MoveJellyBear::Play() {
  jellyBears.clear();
  jumpCount = 0;
  StartWaiting();
  if (BearGoalMet(matchManager) && matchManager->level().ExistJellyBearCount > 0) {
    ReplaceBear();
    UpdateProcess();
    return;
  }
  for (Board* b : matchManager->Boards) {
    board = b;
    Item* bear = b->item;
    if (!bear || !b->IsPanelCanGoOut() || bear->itemType != ItemType::JellyBear) continue;
    // a bear that climbed into a cell visited later (gravity up or sideways)
    // has had its move: it neither jumps again nor leaves mid-jump
    if (std::find(jellyBears.begin(), jellyBears.end(), bear) != jellyBears.end()) continue;
    topBoard = CellRefill::GetDropBoard(b);
    // With no cell to climb into, or on a pink portal, the bear is turned into a normal piece of
    // its own colour; on a belt cell it stays as it is.
    if (!topBoard || b->IsPortalPink) {
      // out of the top of its column: it leaves the board, uncounted
      if (b->IsConveyerBeltBoard) continue;
      b->GenItem(ItemType::Normal, bear->color, 0, false, false, false);
      b->CanMatch = true;
      PlayClip("bear_goal");
      continue;
    }
    Item* other = topBoard->item;
    if (!other || !topBoard->IsPanelCanGoOut() || other->itemType == ItemType::JellyBear) continue;
    jellyBears.push_back(bear);
    ++jumpCount;
    MoveJellyBear(b, topBoard, [this] { --jumpCount; });
  }
  UpdateProcess();
}

void Process_MoveJellyBear::UpdateProcess() {
  if (DoneWaiting(jumpCount, "Process_MoveJellyBear")) matchManager->ChangeStep(ProcessType::JellyBearSpwan);
}

// Swaps the two pieces in the board data at once and only then animates them, so for half a second
// the cells are ahead of what is seen.
void Process_MoveJellyBear::MoveJellyBear(Board* from, Board* to, std::function<void()> done) {
  auto end = Once(std::move(done));
  PlayClip("bear_jump");
  // Both pieces are read before either SetItem, since the first call replaces what the target cell
  // holds.
  Item* bear = from->item;
  Item* other = to->item;
  to->SetItem(bear);
  bear->board = to;
  from->SetItem(other);
  other->board = from;
  const eng::Vec3 p = bear->position();
  bear->setPosition({p.x, p.y, p.z - 0.3f});
  eng::Vec3 dest = to->GetPosition();
  dest.z = p.z - 0.3f;
  eng::Handle<Board> hf(from), ht(to);
  auto seq = eng::Tween::Sequence();
  seq.Insert(0.0, eng::Tween::ScaleY(bear, 0.8f, 0.1).SetEase(eng::Ease::InQuart));
  seq.Insert(0.1, eng::Tween::ScaleY(bear, 1.1f, 0.3).SetEase(eng::Ease::OutQuart));
  seq.Insert(0.4, eng::Tween::ScaleY(bear, 1.f, 0.1).SetEase(eng::Ease::InQuart));
  seq.Insert(0.1, eng::Tween::ScaleX(bear, 0.9f, 0.1).SetEase(eng::Ease::OutQuart));
  seq.Insert(0.4, eng::Tween::ScaleX(bear, 1.f, 0.1).SetEase(eng::Ease::OutQuart));
  seq.Insert(0.0, eng::Tween::Move(bear, dest, 0.5).SetEase(eng::Ease::InOutBack));
  seq.Insert(0.0, eng::Tween::Move(other, from->GetPosition(), 0.5).SetEase(eng::Ease::OutQuart));
  seq.SetTarget(bear);
  // The swap can form a group at either end, so both cells are marked. Doing it on kill means a
  // jump cut short still marks them and lowers the count.
  seq.OnKill([hf, ht, end] {
    if (Board* f = hf.get()) f->CanMatch = true;
    if (Board* t = ht.get()) t->CanMatch = true;
    end();
  });
}

void Process_MoveJellyBear::ReplaceBear() {
  for (Board* b : matchManager->Boards) {
    if (!b->item || b->item->itemType != ItemType::JellyBear) continue;
    const ColorType c = b->item->color;
    b->GenItem(ItemType::Normal, c, 0, false, false, false);
    PlayClip("bear_goal");
  }
}

// ---- jelly bears: a new one ----

void Process_SpawnJellyBear::Init() {
  spawnCount = 0;
  jellyBearInterval = 0;
  panelIndices.clear();
}

void Process_SpawnJellyBear::Play() {
  spawnCount = 0;
  StartWaiting();
  const LevelData& level = matchManager->CurrentLevelData;
  const auto starts = matchManager->level().jellyBearStartPanels;
  const bool wanted = !level.isJellyBearMission ||
                      GoalsPort::Get().GetMissionLeftCnt(MissionType::JellyBear, MissionKind::JellyBear) > 0;
  // Visits that stop here do not advance the interval, so turns spent at the maxExist limit do not
  // bring the next bear closer.
  if (starts.empty() || !wanted || matchManager->level().ExistJellyBearCount >= level.jellyBearDropData.maxExist) {
    UpdateProcess();
    return;
  }
  // With an interval of 3, two eligible visits raise the count to 1 and 2 and pass on; the third
  // reaches 3, resets it and tries to place a bear.
  if (++jellyBearInterval < level.jellyBearDropData.interval) {
    UpdateProcess();
    return;
  }
  jellyBearInterval = 0;
  panelIndices.clear();
  for (int i = 0; i < int(starts.size()); ++i) panelIndices.push_back(i);
  Board* chosen = nullptr;
  auto& rnd = eng::Random::Rules();
  // Draws start panels at random without repeats. Cells with no piece or with a bear are never
  // chosen, and one with a special piece is passed over while other panels remain. With two
  // panels, a special drawn first is spared, but the second is taken even if it is special too.
  while (!panelIndices.empty() && !chosen) {
    const size_t k = size_t(rnd.Range(0, int(panelIndices.size())));
    const int i = panelIndices[k];
    panelIndices.erase(panelIndices.begin() + std::ptrdiff_t(k));
    Panel* start = starts[size_t(i)].get();
    Board* cell = start ? start->board : nullptr;
    if (!cell || !cell->item || cell->item->itemType == ItemType::JellyBear) continue;
    const ItemType t = cell->item->itemType;
    const bool special = t == ItemType::RowBreaker || t == ItemType::ColumnBreaker || t == ItemType::Xbreaker ||
                         t == ItemType::Bomb || t == ItemType::Rainbow;
    if (panelIndices.empty() || !special) chosen = cell;
  }
  if (chosen && chosen->GenItem(ItemType::JellyBear, ColorType::Rnd, 0, false, false, false)) {
    ++spawnCount;
    SpawnJellyBear(chosen, [this] { --spawnCount; });
  }
  UpdateProcess();
}

void Process_SpawnJellyBear::UpdateProcess() {
  if (DoneWaiting(spawnCount, "Process_SpawnJellyBear")) CheckAfterItemProcess();
}

void Process_SpawnJellyBear::SpawnJellyBear(Board* cell, std::function<void()> done) {
  auto end = Once(std::move(done));
  PlayClip("bear_jump");
  Item* bear = cell->item;
  bear->setLocalScale({0, 0, 0});
  eng::Handle<Board> hc(cell);
  eng::Tween::Scale(bear, 1.f, 0.5).SetEase(eng::Ease::OutBack).OnKill([hc, end] {
    if (Board* c = hc.get()) c->CanMatch = true;
    end();
  });
}

// Handles the nine cells 72 to 80 and skips indexes past the end: a board of 75 cells gets only
// 72, 73 and 74. The step lasts a single update before Match takes over.
void Process_Drop::UpdateProcess() {
  for (int i = 72; i <= 80; ++i)
    if (i < int(matchManager->Boards.size())) CellRefill::DropItemRowByGravity(matchManager->Boards[size_t(i)], nullptr);
  matchManager->ChangeStep(ProcessType::Match);
}
