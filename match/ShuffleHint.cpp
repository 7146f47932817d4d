// Possible moves, the shuffle of a stuck board, the hint, the focus marks and
// the gravity arrows.
#include <algorithm>

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/LevelData.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Tween.h"
#include "match/GravityDisplayer.h"
#include "match/ItemActions.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"
#include "match/MoveSearch.h"

namespace {

constexpr SQR_DIR kFour[] = {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT};

bool Switchable(const Board* b) { return b && b->IsNowItemSwitchable(); }

// The loop has no end, so each pulsed item must go into a list that Unpulse later clears.
void Pulse(Item* p, float to) {
  eng::Tween::Scale(p, to, 0.7).SetLoops(-1, eng::LoopType::Yoyo);
}

void Unpulse(std::vector<eng::Handle<Item>>& items) {
  for (const auto& h : items)
    if (Item* p = h.get()) {
      // The tween is killed first; left running, it would write its own scale over the reset to 1.
      eng::Tween::Kill(p);
      p->setLocalScale({1, 1, 1});
    }
  items.clear();
}

}  // namespace

// ---- possible moves ----

bool MatchManager::CheckShuffle() {
  for (Board* b : Boards)
    if (!GetPossibleSwitchings(b).empty()) return false;
  return true;
}

// Lists the neighbours this cell's piece can usefully be swapped with: those where it completes a
// colour line or, only when there are none, those it combines with.
std::vector<Board*> MatchManager::GetPossibleSwitchings(Board* cell) {
  std::vector<Board*> out;
  if (!Switchable(cell)) return out;
  if (cell->IsNowItemMatchable()) {
    for (SQR_DIR d : kFour) {
      Board* n = (*cell)[d];
      // The side the piece comes from is left out of the search, since the piece still stands
      // there and would count itself. Moving right, for example, the search from the new cell
      // skips LEFT.
      const SQR_DIR back = d == SQR_DIR::TOP      ? SQR_DIR::BOTTOM
                           : d == SQR_DIR::BOTTOM ? SQR_DIR::TOP
                           : d == SQR_DIR::LEFT   ? SQR_DIR::RIGHT
                                                  : SQR_DIR::LEFT;
      if (IsPossibleMatch(n, cell->item->color, back)) out.push_back(n);
    }
  }
  if (out.empty())
    for (SQR_DIR d : kFour)
      if (Board* n = (*cell)[d]; IsPossibleCombin(cell, n)) out.push_back(n);
  return out;
}

// Asks whether a piece of colour c arriving on this cell would stand in a line of three. Both
// halves of an axis share one run, so one match on the left and one on the right are enough. The
// run is cleared between axes, so one across and one down don't add up.
bool MatchManager::IsPossibleMatch(Board* cell, ColorType c, SQR_DIR exception) {
  if (!Switchable(cell)) return false;
  std::vector<Board*> run;
  for (SQR_DIR d : {SQR_DIR::LEFT, SQR_DIR::RIGHT})
    if (d != exception) cell->FindMatches_Dir_Recursive(c, run, d);
  if (run.size() >= 2) return true;
  run.clear();
  for (SQR_DIR d : {SQR_DIR::TOP, SQR_DIR::BOTTOM})
    if (d != exception) cell->FindMatches_Dir_Recursive(c, run, d);
  return run.size() >= 2;
}

// Asked both ways round, as CheckCombine takes one item and the other's type; SwitchingRoutine
// tests the same two directions before it combines.
bool MatchManager::IsPossibleCombin(Board* a, Board* b) {
  if (!Switchable(a) || !Switchable(b)) return false;
  return ItemActions::CheckCombine(a->item, b->item->itemType) || ItemActions::CheckCombine(b->item, a->item->itemType);
}

// ---- shuffle ----

void MatchManager::RecolourPass() {
  for (Board* b : Boards) {
    if (!b->item || !dynamic_cast<Item_Normal*>(b->item.get())) continue;
    // bounded: with fewer than two colours no other colour can break a line
    for (int i = 0; i < 64; ++i) {
      // Runs at least once, so a piece outside any line is recoloured too. Cells later in Boards
      // still hold their old colours when this one is tested.
      b->item->SetOtherRandomColor();
      if (b->FindMatchesAround(2).empty()) break;
    }
  }
}

const movesearch::Snapshot& MatchManager::SearchSnapshot() const {
  const movesearch::Snapshot& s = searchSnapshot_.Of(*this);
#ifndef NDEBUG
  // else some write of what the snapshot reads did not go through the cell's setters
  movesearch::Snapshot fresh{};
  movesearch::Take(*this, fresh);
  assert(s == fresh);
#endif
  return s;
}

// The shuffle without animation, done within the call. It counts passes as ShuffleRoutine does: a
// board freed only on pass kMaxShufflePasses still fails, and one still stuck there is recoloured
// once more first. With a limit of 3, passes 1 and 2 can succeed and pass 3 cannot.
void MatchManager::StartShuffle() {
  if (!movesearch::IsStuck(SearchSnapshot())) return;
  for (int pass = 1;; ++pass) {
    RecolourPass();
    const bool stuck = movesearch::IsStuck(SearchSnapshot());
    if (!stuck && pass < kMaxShufflePasses) return;
    if (pass >= kMaxShufflePasses && (!stuck || pass > kMaxShufflePasses)) break;
  }
  GoalsPort::Get().SetFailType(FailType::ShufflingOver);
  ChangeStep(ProcessType::Fail);
}

eng::Routine MatchManager::ShuffleRoutine() {
  int tryCount = 0;
  ++shuffleCount;
  ScreenPort::Get().ShowShufflingText();
  std::vector<eng::Handle<Item>> plain;
  for (Board* b : Boards)
    if (b->item && dynamic_cast<Item_Normal*>(b->item.get())) {
      plain.emplace_back(b->item);
      eng::Tween::Scale(b->item, 0.f, 0.5);
    }
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("shuffle");
  // Matches the shrink time, so the recolouring below happens while the plain pieces are at scale
  // 0.
  co_await eng::Seconds(0.5);
  bool IsShuffing = true;
  do {
    RecolourPass();
    IsShuffing = movesearch::IsStuck(SearchSnapshot());
    if (tryCount >= kMaxShufflePasses) break;
    tryCount += 1;
  } while (IsShuffing);
  for (const auto& h : plain)
    if (Item* p = h.get()) eng::Tween::Scale(p, 1.f, 0.5);
  co_await eng::Seconds(0.5);
  if (tryCount >= kMaxShufflePasses) {
    GoalsPort::Get().SetFailType(FailType::ShufflingOver);
    ChangeStep(ProcessType::Fail);
  } else {
    ChangeMatchState(MatchState::Playing);
  }
}

// ---- hint ----

std::vector<Board*> MatchManager::GetPossibleMatches(Board* cell, ColorType c, SQR_DIR exception) {
  // Returns the pieces that would line up with one of colour c arriving here, without the arriving
  // one. An axis counts only with two or more: one left and two above give just the two above, two
  // left and two above give all four. Xboards and Yboards are shared scratch lists, overwritten by
  // each call.
  Xboards.clear();
  Yboards.clear();
  if (!Switchable(cell)) return Xboards;
  for (SQR_DIR d : {SQR_DIR::LEFT, SQR_DIR::RIGHT})
    if (d != exception) cell->FindMatches_Dir_Recursive(c, Xboards, d);
  if (Xboards.size() < 2) Xboards.clear();
  for (SQR_DIR d : {SQR_DIR::TOP, SQR_DIR::BOTTOM})
    if (d != exception) cell->FindMatches_Dir_Recursive(c, Yboards, d);
  if (Yboards.size() >= 2) Xboards.insert(Xboards.end(), Yboards.begin(), Yboards.end());
  return Xboards;
}

std::vector<Board*> MatchManager::GetHintBoard() {
  hintBoards.clear();
  struct Try {
    SQR_DIR to, except;
  };
  const Try order[] = {{SQR_DIR::TOP, SQR_DIR::BOTTOM},
                       {SQR_DIR::LEFT, SQR_DIR::RIGHT},
                       {SQR_DIR::BOTTOM, SQR_DIR::TOP},
                       {SQR_DIR::RIGHT, SQR_DIR::LEFT}};
  // Scans from the last board back and stops at the first colour line; combinations are tried only
  // after every cell has failed here.
  for (int i = int(Boards.size()) - 1; i >= 0; --i) {
    Board* b = Boards[size_t(i)];
    if (!Switchable(b) || !b->IsNowItemMatchable()) continue;
    for (const Try& t : order) {
      std::vector<Board*> partners = GetPossibleMatches((*b)[t.to], b->item->color, t.except);
      if (partners.empty()) continue;
      hintBoards = partners;
      // The piece to move goes last, after the ones it would join.
      hintBoards.push_back(b);
      return hintBoards;
    }
  }
  for (int i = int(Boards.size()) - 1; i >= 0; --i) {
    Board* b = Boards[size_t(i)];
    if (!Switchable(b)) continue;
    for (SQR_DIR d : kFour)
      if (Board* n = (*b)[d]; IsPossibleCombin(b, n)) {
        hintBoards = {b, n};
        return hintBoards;
      }
  }
  return hintBoards;
}

void MatchManager::ShowHint() {
  if (isShwoHint) return;
  std::vector<int> cells;
  movesearch::FindHint(SearchSnapshot(), cells);
  if (cells.empty()) return;
  for (int i : cells)
    if (Board* b = Boards[size_t(i)]; b->item) {
      Pulse(b->item, 1.3f);
      HintItems.emplace_back(b->item);
    }
  // Set only after the search found cells, so an empty result leaves ShowHint free to try again.
  isShwoHint = true;
  StartRoutine(HintWatcher());
}

eng::Routine MatchManager::HintWatcher() {
  if (HintItems.empty()) {
    eng::Debug::LogError("대박, 셔플링를 먼저 했는데 힌트가 없는 경우가 발생??");
    co_return;
  }
  while (CurrentStepType == ProcessType::Wait) co_await eng::NextFrame();
  // Any step other than Wait ends the hint; clearing the flag lets the next ShowHint through.
  InitHint();
}

void MatchManager::InitHint() {
  isShwoHint = false;
  Unpulse(HintItems);
}

// ---- focus ----

void MatchManager::ShowFocus() {
  if (CurrentLevelData.focus.empty()) return;
  IsFocus = true;
  for (int32_t i : CurrentLevelData.focus) {
    // These indices come from level data, so ones outside the board are skipped.
    if (i < 0 || i >= int(Boards.size())) continue;
    if (Item* p = Boards[size_t(i)]->item) {
      focusItems.emplace_back(p);
      Pulse(p, 1.15f);
    }
  }
  StartRoutine(FocusWatcher());
}

eng::Routine MatchManager::FocusWatcher() {
  if (focusItems.empty()) co_return;
  while (CurrentStepType == ProcessType::Wait) co_await eng::NextFrame();
  InitFocus();
}

void MatchManager::InitFocus() {
  IsFocus = false;
  Unpulse(focusItems);
}

// ---- arrows ----

void MatchManager::ShowGravity() {
  for (Board* b : headDrops)
    if (GravityDisplayer* g = GravityDisplayer::Of(b)) g->Play();
}
