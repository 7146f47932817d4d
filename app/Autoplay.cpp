#include "app/Autoplay.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>

#include "board/Board.h"
#include "board/BoardPreview.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/PanelManager.h"
#include "core/DialogManager.h"
#include "core/NoticePop.h"
#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/ObjectPool.h"
#include "core/SoundManager.h"
#include "effects/EffectManager.h"
#include "engine/Camera.h"
#include "core/BaseDialog.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Label.h"
#include "engine/Random.h"
#include "engine/UIPanel.h"
#include "ingame/GameContinuePop.h"
#include "ingame/InGameRandomFlyingBox.h"
#include "ingame/InGameScene.h"
#include "ingame/GameOverPop.h"
#include "ingame/GameResultPop.h"
#include "ingame/ItemBuyPop.h"
#include "ingame/MissionManager.h"
#include "ingame/MissionPop.h"
#include "ingame/SpecialStageBonusPop.h"
#include "ingame/TutorialManager.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_CashItemManager.h"
#include "match/BonusTime.h"
#include "board/GamePorts.h"
#include "match/EndOfLevel.h"
#include "match/AbilityRoutines.h"
#include "match/MatchManager.h"
#include "match/MoveSearch.h"

namespace {

const char* StepName(ProcessType t) {
  static const char* names[] = {"Wait",         "Shuffle",     "Match",         "TimeBomb", "Chocolate",
                                "ConveyerBelt", "SwirlyCandy", "ColorChanger",  "JellyBearMove",
                                "JellyBearSpwan", "Mission",   "Clear",         "Fail"};
  const int i = int(t);
  return i >= 0 && i < int(std::size(names)) ? names[i] : "?";
}

const char* StateName(MatchState s) {
  static const char* names[] = {"PrepareGame", "Playing", "Shuffle", "BonusTime", "GameClear", "GameFail"};
  const int i = int(s);
  return i >= 0 && i < int(std::size(names)) ? names[i] : "?";
}

const char* FailName(FailType f) {
  switch (f) {
    case FailType::None: return "no cause";
    case FailType::Limit_Move: return "Limit_Move";
    case FailType::TimeBombOver: return "TimeBombOver";
    case FailType::ShufflingOver: return "ShufflingOver";
  }
  return "?";
}

using LevelScene = InGameScene;

bool IsNumber(const std::string& s) {
  return !s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string LevelName(const std::string& arg) {
  return IsNumber(arg) ? arg : std::filesystem::path(arg).stem().string();
}

// Starts a level by stage number or file; false when it cannot be read.
bool StartLevel(MatchManager* mm, const std::string& arg) {
  if (GameManager* gm = Current<GameManager>()) gm->ChangeGameState(GAMESTATE::InGame);
  if (IsNumber(arg)) {
    const int stage = std::stoi(arg);
    FramePort::Get().SetPlayingLevel(stage - 1);
    return mm->StartGame(stage);
  }
  std::optional<LevelData> level = LoadLevelArgument(arg);
  if (!level) return false;
  mm->CurrentLevel = 0;
  mm->StartGame(*level);
  return true;
}

bool Ended(const MatchManager* mm) { return mm->GameField && !mm->GameField->activeSelf(); }

bool Settled(const MatchManager* mm) {
  return (mm->CurrentMatchState == MatchState::Playing && mm->CurrentStepType == ProcessType::Wait &&
          !mm->IsSwitching) ||
         mm->CurrentMatchState == MatchState::GameClear || mm->CurrentMatchState == MatchState::GameFail;
}

std::string WhatHolds(const MatchManager* mm) {
  std::ostringstream o;
  auto cells = [&](const char* what, auto test) {
    o << ", " << what << " [";
    bool first = true;
    for (const Board* b : mm->Boards)
      if (test(b)) {
        o << (first ? "" : " ") << "(" << b->X << "," << b->Y << ")";
        first = false;
      }
    o << "]";
  };
  o << "state " << StateName(mm->CurrentMatchState) << ", step " << StepName(mm->CurrentStepType)
    << ", special effect " << (mm->IsPlayingSpecialEffect ? "on" : "off") << ", swapping "
    << (mm->IsSwitching ? "yes" : "no");
  cells("exploding cells", [](const Board* b) { return b->IsItemExploding; });
  cells("layer hits", [](const Board* b) { return b->PanelExplodingCount > 0 || b->IsPanelExploding; });
  cells("drop animations", [](const Board* b) { return b->IsPlayingDropAnim; });
  return o.str();
}

// One legal swap of the board: the pressed cell and the one slid onto.
struct Swap {
  Board* from;
  Board* to;
};

// A touch of the board is answered within a frame or two (a swap starts, a
// booster strikes); one not answered in a second is given up.
constexpr int kTouchAnswerFrames = 60;

// A finger on the cell's place reaches its piece: nothing of the interface
// (the flying reward box) lies over it. The colliders are taken once for
// all the cells asked about between two frames.
bool Reachable(const eng::Input::HitSnapshot& colliders, const Board* cell) {
  const eng::Vec2 at = eng::Camera::board().WorldToScreenPoint(cell->GetPosition()).xy();
  const eng::Collider2D* hit = colliders.At(at);
  return hit && hit->parent() == cell;
}

// Two specials side by side are always swapped together; otherwise any legal
// swap; only swaps a finger can make now. `found` is reused from one call to
// the next.
void ChooseFrom(const MatchManager* mm, std::vector<movesearch::Swap>& found, std::vector<Swap>& out) {
  const movesearch::Snapshot& snap = mm->SearchSnapshot();
  movesearch::FindCombiningSwaps(snap, found);
  if (found.empty()) movesearch::FindSwaps(snap, found);
  out.clear();
  if (found.empty()) return;
  // A cell is in many swaps and a hit test looks at every collider: once per cell.
  const eng::Input::HitSnapshot colliders;
  std::array<int8_t, MatchDefine::CellCount> reach;
  reach.fill(-1);
  auto reachable = [&](int i) {
    if (reach[size_t(i)] < 0) reach[size_t(i)] = Reachable(colliders, mm->Boards[size_t(i)]) ? 1 : 0;
    return reach[size_t(i)] == 1;
  };
  for (const movesearch::Swap& w : found)
    if (reachable(w.from) && reachable(w.to)) out.push_back({mm->Boards[w.from], mm->Boards[w.to]});
}

// Bonus time keeps the board busy for long; it is moving on while it places
// or sets off pieces, or comes back to the goal check.
struct BonusProgress {
  int made = -1, setOff = -1;
  bool Moved(const MatchManager* mm) {
    if (mm->CurrentMatchState != MatchState::BonusTime) return false;
    const bool moved = made != mm->level().bonusTime.bonusPiecesMade || setOff != mm->level().bonusTime.specialsSetOff ||
                       mm->CurrentStepType == ProcessType::Clear;
    made = mm->level().bonusTime.bonusPiecesMade;
    setOff = mm->level().bonusTime.specialsSetOff;
    return moved;
  }
};

// A player reaches for a booster when the level slips away: in its last few
// moves with a goal still open, where the booster hits most of what the goals
// ask for, and never where it hits none of it. One in stock comes first; with
// none that helps, a pack is bought when the coins reach.
struct BoosterPlan {
  int slot = -1;
  bool buy = false;  // its stock is empty: the slot's tap opens the pack's purchase
  eng::Handle<Board> cell;
};

bool GoalOpen() {
  for (const MissionData& g : AbilityRoutines::Goals())
    if (g.count > 0) return true;
  return false;
}

// The goal cells a booster on `cell` hits, as the bar's strikes do: the cell,
// its row and column, or every piece of its colour.
int GoalCellsHit(CashItemType t, const Board* cell, const std::vector<Board*>& cells, const std::vector<char>& goal) {
  int n = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const Board* b = cells[i];
    bool hit = false;
    switch (t) {
      case CashItemType::One: hit = b == cell; break;
      case CashItemType::CrossLine: hit = b->X == cell->X || b->Y == cell->Y; break;
      case CashItemType::SameColor: hit = b->item && b->item->Color() == cell->item->Color(); break;
      default: break;
    }
    n += hit && goal[i] ? 1 : 0;
  }
  return n;
}

BoosterPlan PlanBooster(const MatchManager* mm, const UIInGame_CashItemManager* bar, eng::Random& rnd) {
  GameManager* gm = Current<GameManager>();
  if (!bar || !gm || !GoalOpen()) return {};
  const GameData& data = gm->GameData();
  const std::vector<Board*>& cells = mm->Boards;
  std::vector<char> goal(cells.size(), 0);
  for (const MissionData& g : AbilityRoutines::Goals()) {
    if (g.count <= 0) continue;
    std::vector<Board*> found;
    AbilityRoutines::GetMissionTargetBoards(g.kind, found);
    for (Board* b : found)
      if (auto it = std::find(cells.begin(), cells.end(), b); it != cells.end()) goal[size_t(it - cells.begin())] = 1;
  }
  const eng::Input::HitSnapshot colliders;
  for (const bool buy : {false, true}) {
    int best = 0;
    std::vector<std::pair<int, Board*>> ties;
    for (int i = 0; i < bar->CashItemCount(); ++i) {
      const UIInGame_CashItemSlot* s = bar->Slot(i);
      if (!s || s->Locked() || i >= int(data.MyItemCnt.size())) continue;
      const bool inStock = data.MyItemCnt[size_t(i)] > 0;
      const std::optional<int> price = ItemBuyPop::PackPrice(i);
      if (buy ? inStock || !price || *price > data.MyGold : !inStock) continue;
      const CashItemType t = CashItemType(i);
      for (Board* b : cells) {
        // the colour blast needs a coloured piece under the finger; the others a piece or a layer
        const bool coloured = b->item && b->item->Color() != ColorType::None;
        const bool takes = t == CashItemType::SameColor ? coloured : b->item || b->Panels.size() > 1;
        if (!takes || !b->activeInHierarchy() || !Reachable(colliders, b)) continue;
        const int n = GoalCellsHit(t, b, cells, goal);
        if (n < best || n == 0) continue;
        if (n > best) ties.clear();
        best = n;
        ties.emplace_back(i, b);
      }
    }
    if (ties.empty()) continue;
    const auto& [slot, cell] = ties[size_t(rnd.Range(0, int(ties.size())))];
    return {slot, buy, eng::Handle<Board>(cell)};
  }
  return {};
}

void Touch(const Swap& s) {
  const eng::Vec3 a = s.from->GetPosition(), b = s.to->GetPosition();
  eng::Input::InjectPress({a.x, a.y}, eng::PointerSpace::World);
  eng::Input::InjectMove({b.x, b.y}, eng::PointerSpace::World);
  eng::Input::InjectRelease({b.x, b.y}, eng::PointerSpace::World);
}

// A tap on a button of the interface, as a player's finger makes it: a press
// and a release on its place, handled with the next frame's input; none on a
// button only just come on screen (the input would not take it).
bool Tap(eng::Node* popup, const char* button) {
  auto* b = popup ? DialogLayout::Find<eng::UIButton>(popup, button) : nullptr;
  if (!b || !b->activeInHierarchy() || !eng::Input::PastAppearGuard(*b)) return false;
  const eng::Vec3 at = b->position();
  eng::Input::InjectPress({at.x, at.y}, eng::PointerSpace::Interface);
  eng::Input::InjectRelease({at.x, at.y}, eng::PointerSpace::Interface);
  return true;
}

// Asked for several popups every frame, and most frames show none: the cast
// only for one that shows.
template <class T> T* Shown(DialogIds id) {
  DialogManager* dm = Current<DialogManager>();
  BaseDialog* d = dm ? dm->GetDialog(id) : nullptr;
  return d && d->activeSelf() && !d->closePending() ? dynamic_cast<T*>(d) : nullptr;
}

}  // namespace

bool CloseNotice() {
  static int shownFor = 0;
  auto* p = Shown<NoticePop>(DialogIds::NoticePopup);
  if (!p) {
    shownFor = 0;
    return false;
  }
  if (++shownFor % 20 == 0) Tap(p, "button");  // a moment to read it, and again while a tap is refused
  return true;
}

namespace {

// The result in either layout (with a native ad or without).
GameResultPop* ShownResult() {
  auto* p = Shown<GameResultPop>(DialogIds::GameResultPopup);
  return p ? p : Shown<GameResultPop>(DialogIds::GameResultPopup_NativeAds);
}

// What the bot does about the popup in front, a few frames after it shows:
// it taps the goal banner away, skips the result's presentation and leaves
// by next (or exit), gives up a continue and leaves game over for the map.
struct PopupPlayer {
  int waited = 0;
  bool wantNext = false;
  bool tappedNext = false;
  void Frame(LevelOutcome& o, const AutoplayOptions& opt) {
    if (CloseNotice()) return;
    if (++waited < opt.thinkFrames * 10) return;
    if (auto* p = Shown<MissionPop>(DialogIds::MissionPopup)) {
      if (Tap(p, "banner")) waited = 0;
    } else if (auto* p = Shown<SpecialStageBonusPop>(DialogIds::SpecialStageBonusPopup)) {
      o.specialBonus = p->bonusGold;
      if (Tap(p, "okButton")) waited = 0;
    } else if (auto* p = ShownResult()) {
      o.stars = p->starcnt;
      o.gold = p->totalrewardgold;
      if (!p->resultskipchk) Tap(p, "background");
      else if (wantNext ? Tap(p, "nextlevel") : Tap(p, "exit")) tappedNext = wantNext;
      waited = 0;
    } else if (auto* p = Shown<ItemBuyPop>(DialogIds::ItemBuyPopup)) {
      // only opened by the bot's own tap on an empty booster it can pay for
      if (Tap(p, "buyButton")) {
        ++o.packsBought;
        waited = 0;
      }
    } else if (auto* p = Shown<GameContinuePop>(DialogIds::GameContinuePopup)) {
      ++o.continuesOffered;
      if (Tap(p, "endButton")) waited = 0;
    } else if (auto* p = Shown<GameOverPop>(DialogIds::GameOverPopup)) {
      if (Tap(p, "exitButton")) waited = 0;
    }
  }
};

// Plays the level to its end; with `start` false, the level already running.
LevelOutcome PlayOne(eng::Engine& engine, MatchManager* mm, const std::string& arg, eng::Random& bot,
                     const AutoplayOptions& opt, bool start = true, bool wantNext = false) {
  LevelOutcome o;
  o.name = LevelName(arg);
  if (start && !StartLevel(mm, arg)) {
    o.cause = "no playable level";
    return o;
  }
  o.moveLimit = mm->CurrentLevelData.moveLimit;
  int unsettled = 0, idle = 0;
  bool touched = false;
  std::vector<movesearch::Swap> found;
  std::vector<Swap> swaps;
  BonusProgress bonus;
  PopupPlayer popups;
  popups.wantNext = wantNext;
  eng::Random boosterBot(opt.boosterSeed * 0x2545F4914F6CDD1Dull + std::hash<std::string>{}(o.name) + 3);
  UIInGame_CashItemManager* bar = nullptr;
  eng::Handle<InGameRandomFlyingBox> flyingBox;
  if (UIInGame* ui = Current<UIInGame>()) {
    bar = ui->cashItemManager.get();
    flyingBox = ui->flyingBox;
  }
  int tutorialWait = 0, unanswered = 0;
  BoosterPlan aiming;
  bool boosterSinceSwap = false;  // one booster between two swaps
  while (!Ended(mm) && !engine.quitRequested()) {
    if (o.frames >= opt.maxLevelFrames || unsettled > opt.settleFrames) {
      o.holds = WhatHolds(mm);
      break;
    }
    engine.Step();
    ++o.frames;
    if (InGameRandomFlyingBox* box = flyingBox.get(); box && box->isPalying) o.boxFlew = true;
    unsettled = Settled(mm) || bonus.Moved(mm) || mm->CurrentMatchState == MatchState::PrepareGame ? 0 : unsettled + 1;
    if (UIInGame* ui = Current<UIInGame>(); opt.skipBonusTime && ui && ui->skipAction) Tap(ui, "skipButton");
    popups.Frame(o, opt);
    // a tutorial page is skipped, as a player in a hurry does
    if (TutorialManager* t = Current<TutorialManager>(); t && t->IsTutorial) {
      if (++tutorialWait >= opt.thinkFrames * 10 && t->SkipShown() && Tap(t, "skipButton")) {
        ++o.tutorialPages;
        tutorialWait = 0;
      }
      idle = 0;
      continue;
    }
    tutorialWait = 0;
    if (mm->CurrentStepType != ProcessType::Wait || mm->IsSwitching) touched = false;
    if (bar && bar->pendingStrikes > 0) {
      touched = true;
      unanswered = 0;
    } else if (touched && ++unanswered > kTouchAnswerFrames) {
      touched = false;  // the touch went to something else: try again
    }
    if (!mm->CanTouchBoard() || mm->IsSwitching || touched) {
      idle = 0;
      continue;
    }
    if (++idle < opt.thinkFrames) continue;
    if (aiming.slot >= 0) {
      // the slot took the tap: the press on the cell uses it (the input block
      // that covers the board while a booster is aimed passes it on)
      Board* cell = aiming.cell.get();
      const bool selected = bar && bar->Aimed() && int(bar->selectedCashItem) == aiming.slot;
      aiming = {};
      if (selected && cell) {
        const eng::Vec3 p = cell->GetPosition();
        eng::Input::InjectPress({p.x, p.y}, eng::PointerSpace::World);
        eng::Input::InjectRelease({p.x, p.y}, eng::PointerSpace::World);
        boosterSinceSwap = true;
        touched = true;
        unanswered = 0;
        idle = 0;
        continue;
      }
    }
    if (opt.useBoosters && bar && !boosterSinceSwap && mm->CurrentMatchState == MatchState::Playing &&
        mm->CurrentLevelData.moveLimit <= opt.boosterMovesLeft)
      if (BoosterPlan plan = PlanBooster(mm, bar, boosterBot); plan.slot >= 0)
        if (UIInGame_CashItemSlot* slot = bar->Slot(plan.slot); slot && Tap(slot, "button")) {
          // a purchase first: the next look plans again with the pack in stock
          if (!plan.buy) aiming = plan;
          idle = 0;
          continue;
        }
    ChooseFrom(mm, found, swaps);
    if (swaps.empty()) continue;
    Touch(swaps[size_t(bot.Range(0, int(swaps.size())))]);
    boosterSinceSwap = false;
    touched = true;
    unanswered = 0;
    idle = 0;
  }
  o.ended = Ended(mm);
  o.cleared = o.ended && mm->CurrentMatchState == MatchState::GameClear;
  o.cause = o.ended            ? (o.cleared ? "goals met" : FailName(GoalsPort::Get().GetFailType()))
            : engine.quitRequested() ? "stopped by a signal"
                                     : "watchdog";
  o.score = mm->GameScore;
  if (!o.cleared) o.stars = o.gold = 0;
  else if (o.stars == 0) o.stars = EndOfLevel::Stars(o.score, mm->CurrentLevelData);  // left before it showed
  o.movesUsed = o.moveLimit - mm->CurrentLevelData.moveLimit;
  o.shuffles = mm->shuffleCount;
  o.specialsMade = mm->level().specialsMade;
  o.combinations = mm->level().combinations;
  o.bonusPieces = mm->level().bonusTime.bonusPiecesMade;
  o.tappedNext = popups.tappedNext;
  if (bar)
    for (int n : bar->UsedCashItemCounts) o.boosters += n;
  return o;
}

int Report(const std::vector<LevelOutcome>& outs, std::FILE* out) {
  int rc = 0;
  int cleared = 0;
  for (const LevelOutcome& o : outs) {
    std::fprintf(out, "%s\n", FormatOutcome(o).c_str());
    if (!o.ended) rc = 1;
    cleared += o.cleared ? 1 : 0;
  }
  int stars = 0, gold = 0, boosters = 0;
  for (const LevelOutcome& o : outs) {
    stars += o.stars;
    gold += o.gold + o.specialBonus;
    boosters += o.boosters;
  }
  std::fprintf(out, "autoplay: %d levels, %d cleared, %d lost, %d stopped; %d stars, %d gold earned, %d boosters used\n",
               int(outs.size()), cleared,
               int(std::count_if(outs.begin(), outs.end(), [](const LevelOutcome& o) { return o.ended && !o.cleared; })),
               int(std::count_if(outs.begin(), outs.end(), [](const LevelOutcome& o) { return !o.ended; })), stars,
               gold, boosters);
  std::fflush(out);
  return rc;
}

}  // namespace

std::optional<std::vector<int>> ParseStageRange(const std::string& range) {
  std::vector<int> stages;
  std::stringstream ss(range);
  std::string part;
  auto number = [](const std::string& s) -> std::optional<int> {
    if (!IsNumber(s)) return std::nullopt;
    const int v = std::stoi(s);
    return v >= 1 ? std::optional<int>(v) : std::nullopt;
  };
  while (std::getline(ss, part, ',')) {
    const size_t dash = part.find('-');
    if (dash == std::string::npos) {
      auto v = number(part);
      if (!v) return std::nullopt;
      stages.push_back(*v);
      continue;
    }
    auto a = number(part.substr(0, dash)), b = number(part.substr(dash + 1));
    if (!a || !b || *b < *a || *b - *a > 10000) return std::nullopt;
    for (int i = *a; i <= *b; ++i) stages.push_back(i);
  }
  if (stages.empty()) return std::nullopt;
  return stages;
}

std::string PacksBought(int packs) {
  if (packs <= 0) return {};
  return " (" + std::to_string(packs) + (packs == 1 ? " pack" : " packs") + " bought)";
}

std::string FormatOutcome(const LevelOutcome& o) {
  std::ostringstream s;
  s << "level " << o.name << ": ";
  if (!o.ended && !o.holds.empty()) {
    s << "WATCHDOG after " << o.frames << " frames: " << o.holds;
    return s.str();
  }
  if (!o.ended) {
    s << "not played (" << o.cause << ")";
    return s.str();
  }
  s << (o.cleared ? "clear" : "fail") << " (" << o.cause << "), score " << o.score << ", stars " << o.stars
    << ", gold " << o.gold << ", moves " << o.movesUsed << "/" << o.moveLimit << ", shuffles " << o.shuffles << ", specials "
    << o.specialsMade << ", combinations " << o.combinations << ", bonus pieces " << o.bonusPieces << ", boosters " << o.boosters << PacksBought(o.packsBought) << ", frames "
    << o.frames;
  return s.str();
}

std::vector<LevelOutcome> PlayLevels(const std::vector<std::string>& levels, uint64_t seed, const AutoplayOptions& opt) {
  std::vector<LevelOutcome> outs;
  AutoplayOptions o = opt;
  o.boosterSeed = seed;
  eng::Random::SeedAll(seed);
  if (opt.looksSeed) eng::Random::Looks().Seed(*opt.looksSeed);
  eng::Random bot(seed * 0x9E3779B97F4A7C15ull + 1);
  // the bot's progress never touches a player's store
  eng::PlayerPrefs::OpenInMemory();
  auto engine = std::make_unique<eng::Engine>();
  auto input = std::make_unique<eng::Input>();
  LevelScene scene = InGameScene::Build();
  scene.match->SetLevelReader(opt.levelReader);
  if (!scene.Load(*engine)) {
    LevelOutcome o;
    o.cause = "the game did not load";
    outs.push_back(o);
  } else {
    for (size_t i = 0; i < levels.size() && !engine->quitRequested(); ++i) {
      const std::string& l = levels[i];
      const bool nextFollows = IsNumber(l) && i + 1 < levels.size() && IsNumber(levels[i + 1]) &&
                               std::stoi(levels[i + 1]) == std::stoi(l) + 1;
      bool started = false;
      if (!outs.empty() && outs.back().tappedNext && IsNumber(l)) {
        // "next" on the result starts the following stage by itself
        const int stage = std::stoi(l);
        started = engine->StepUntil(
            [&] {
              return scene.match->CurrentLevel == stage && scene.match->GameField &&
                     scene.match->GameField->activeSelf();
            },
            120);
      }
      outs.push_back(PlayOne(*engine, scene.match, l, bot, o, !started, nextFollows));
    }
    outs.back().tappedNext = false;
    if (GameManager* gm = Current<GameManager>()) outs.back().goldTotal = gm->GameData().MyGold;
  }
  input.reset();
  engine.reset();
  FramePort::Hand(nullptr);
  return outs;
}

LevelOutcome PlayStartedLevel(eng::Engine& engine, MatchManager* mm, const std::string& name, eng::Random& bot,
                              const AutoplayOptions& opt, bool wantNext) {
  return PlayOne(engine, mm, name, bot, opt, false, wantNext);
}

int RunAutoplay(const std::string& range, uint64_t seed, std::FILE* out, const AutoplayOptions& opt) {
  auto stages = ParseStageRange(range);
  if (!stages) {
    std::fprintf(out, "autoplay: \"%s\" is not a range of stages (like 1-10 or 3,5)\n", range.c_str());
    return 2;
  }
  std::vector<std::string> levels;
  for (int s : *stages) levels.push_back(std::to_string(s));
  return Report(PlayLevels(levels, seed, opt), out);
}

int RunAutoplayFiles(const std::vector<std::string>& files, uint64_t seed, std::FILE* out, const AutoplayOptions& opt) {
  return Report(PlayLevels(files, seed, opt), out);
}

// ---- a level in the window ----

namespace {

// Starts the level once the game has loaded, and again when it was left.
class LevelRunner : public eng::Node {
 public:
  std::string level;
  bool started = false;
  int endedFrames = 0;

  void Update() override {
    MatchManager* mm = Current<MatchManager>();
    GameManager* gm = Current<GameManager>();
    if (!mm || !gm || !gm->loadingDone()) return;
    if (!started) {
      started = true;
      FramePort::Get().LevelManagerInit();
      if (!StartLevel(mm, level)) eng::Debug::LogError("--level " + level + ": the level cannot be played");
      return;
    }
    if (Ended(mm) && ++endedFrames > 60) {
      endedFrames = 0;
      StartLevel(mm, mm->CurrentLevel > 0 ? std::to_string(mm->CurrentLevel) : level);
    }
  }
};

}  // namespace

void BuildPlayScene(const std::string& levelArg) {
  LevelScene s = InGameScene::Build();
  GamePorts ports = s.goals->Ports();
  ports.effects = eng::Node::Create<EffectManager>("EffectManager", s.root);
  s.match->SetPorts(ports);
  auto* runner = s.root->AddChild<LevelRunner>("LevelRunner");
  runner->level = levelArg;
}

bool SwapFirstLegal(MatchManager* mm) {
  // the cells' own touch handlers, not points on the screen: a press there
  // could land on whatever flies over the board (a reward's box)
  auto touch = [](Board* cell) { return dynamic_cast<eng::Collider2D*>(cell->FindChild("Touch")); };
  for (Board* b : mm->Boards)
    for (Board* n : mm->GetPossibleSwitchings(b)) {
      eng::Collider2D *from = touch(b), *to = touch(n);
      if (!from || !to || !from->onPointerPress || !to->onPointerEnter || !from->onPointerRelease) return false;
      eng::PointerEvent e;
      e.target = e.under = from;
      from->onPointerPress(e);
      e.target = e.under = to;
      to->onPointerEnter(e);
      e.target = from;
      from->onPointerRelease(e);
      return true;
    }
  return false;
}
