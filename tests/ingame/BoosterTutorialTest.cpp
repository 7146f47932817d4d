// The booster bar, the booster purchase, the flying reward box and the level
// tutorials, played through the level's screen.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/DialogManager.h"
#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/TwoButtonPopup.h"
#include "core/RewardedVideoPort.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "engine/Camera.h"
#include "engine/Prefs.h"
#include "engine/Render.h"
#include "ingame/InGameRandomFlyingBox.h"
#include "ingame/InGameScene.h"
#include "ingame/ItemBuyPop.h"
#include "ingame/MissionManager.h"
#include "ingame/TutorialManager.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_CashItemManager.h"
#include "tests/ingame/InGameSceneTest.h"
#include "tests/match/MatchTestSupport.h"

namespace {

// The keys stored and the flushes, in order.
class Recorder : public SecurityPlayerPrefs::Listener {
 public:
  std::vector<std::string> log;
  void OnSet(const std::string& key) override { log.push_back(key); }
  void OnSave() override { log.push_back("<flush>"); }
};

// A video that is refused, or one that plays to its end and pays.
class Video : public RewardedVideoPort {
 public:
  bool watched = true;
  std::function<void()> pending;  // a reward the network could still deliver
  bool IsAdRewardedReady(RewardVideoPlace) override { return true; }
  bool ShowRewardedVideo(RewardVideoPlace, std::function<void()> reward) override {
    pending = reward;
    if (!watched) return false;
    if (reward) reward();
    return true;
  }
};

FlyingBoxData BoxRow(int type, const char* kind, int weight, int amount = 1) {
  FlyingBoxData d;
  d.type = type;
  d.kind = kind;
  d.rate1 = weight;
  d.reward = amount;
  return d;
}

// The one move of this board: the yellow at (2, 0) and the red at (3, 0).
LevelData OneMoveLevel(MissionKind goal = MissionKind::Blue, int count = 50) {
  LevelData l = GridLevel({});
  l.isNormalMission = true;
  l.missionDatas = {{MissionType::Normal, goal, count}};
  l.moveLimit = 20;
  l.firstScoreRate = 100;
  l.secondScoreRate = 200;
  l.thirdScoreRate = 300;
  return l;
}

class BoosterScene : public InGameSceneTest {
 protected:
  Recorder rec;
  Video video;

  void SetUp() override {
    InGameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    // no level tutorial of the shipped data gets in the way
    Tutorial()->LoadData(nlohmann::json::object());
    RewardedVideoPort::Hand(&video);
  }
  UIInGame_CashItemManager* Bar() { return scene.hud->cashItemManager.get(); }
  TutorialManager* Tutorial() { return scene.hud->tutorial.get(); }
  // Boosters 0 and 1 unlocked with the stock given, 2 locked.
  void Boosters(std::vector<int> stock) {
    SecurityPlayerPrefs::SetBool("ItemCovers0", false);
    SecurityPlayerPrefs::SetBool("ItemCovers1", false);
    Data().MyItemCnt = std::move(stock);
  }
  void Start(int stage, const LevelData& l) {
    scene.game->ChangeGameState(GAMESTATE::InGame);
    mm->CurrentLevel = stage;
    mm->StartGame(l);
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 200));
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Wait; }, 600));
    engine->StepFrames(40);  // the goal popup's close
  }
  template <class T> T* Shown(DialogIds id) {
    T* d = Current<DialogManager>()->GetDialog<T>(id);
    return d && d->activeSelf() && !d->closePending() ? d : nullptr;
  }
  void Press(int x, int y) {
    const eng::Vec3 p = mm->GetBoard(x, y)->GetPosition();
    eng::Input::InjectPress({p.x, p.y}, eng::PointerSpace::World);
    eng::Input::InjectRelease({p.x, p.y}, eng::PointerSpace::World);
    engine->Step();
  }
  void Swipe(int x0, int y0, int x1, int y1) {
    const eng::Vec3 a = mm->GetBoard(x0, y0)->GetPosition(), b = mm->GetBoard(x1, y1)->GetPosition();
    eng::Input::InjectPress({a.x, a.y}, eng::PointerSpace::World);
    eng::Input::InjectMove({b.x, b.y}, eng::PointerSpace::World);
    eng::Input::InjectRelease({b.x, b.y}, eng::PointerSpace::World);
    engine->Step();
  }
  bool BlockShown() { return scene.hud->uiBlock && scene.hud->uiBlock->activeSelf(); }
};

// ---- the booster bar ----

TEST_F(BoosterScene, SelectionFollowsTapsAndNeverOutlivesPlayOrAPopup) {
  Boosters({2, 1, 3});
  Start(30, OneMoveLevel());
  UIInGame_CashItemManager* bar = Bar();
  enum class Act { Tap0, Tap1, Tap2, EndPlay, Pause, NewLevel };
  struct Step {
    const char* what;
    Act act;
    CashItemType selected;
    TouchState touch;
  };
  const CashItemType None = CashItemType::None, One = CashItemType::One, Cross = CashItemType::CrossLine;
  const std::vector<Step> steps = {
      {"select", Act::Tap0, One, TouchState::UseCashItem},
      {"tap again cancels", Act::Tap0, None, TouchState::Switching},
      {"select", Act::Tap0, One, TouchState::UseCashItem},
      {"reselect another", Act::Tap1, Cross, TouchState::UseCashItem},
      {"a locked slot does nothing", Act::Tap2, Cross, TouchState::UseCashItem},
      {"a popup takes it away", Act::Pause, None, TouchState::Switching},
      {"select", Act::Tap1, Cross, TouchState::UseCashItem},
      {"the end of play takes it away", Act::EndPlay, None, TouchState::Switching},
      {"select", Act::Tap1, Cross, TouchState::UseCashItem},
      {"a new level starts without it", Act::NewLevel, None, TouchState::Switching},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    switch (s.act) {
      case Act::Tap0: bar->Slot(0)->OnClick(); break;
      case Act::Tap1: bar->Slot(1)->OnClick(); break;
      case Act::Tap2: bar->Slot(2)->OnClick(); break;
      case Act::Pause:
        Current<DialogManager>()->Open(DialogIds::PausePopup);
        engine->StepFrames(2);
        Current<DialogManager>()->CloseAll();
        engine->StepFrames(40);
        break;
      case Act::EndPlay:
        mm->ChangeMatchState(MatchState::BonusTime);
        engine->Step();
        mm->CurrentMatchState = MatchState::Playing;  // back to an idle board for the next step
        mm->ChangeStep(ProcessType::Wait);
        break;
      case Act::NewLevel: Start(30, OneMoveLevel()); break;
    }
    EXPECT_EQ(bar->selectedCashItem, s.selected);
    EXPECT_EQ(mm->CurrentTouchState, s.touch);
    EXPECT_EQ(BlockShown(), s.selected != None);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(bar->Slot(i)->Raised(), int(s.selected) == i) << "slot " << i;
  }
  // a step other than Wait refuses a selection
  mm->ChangeStep(ProcessType::Match);
  bar->Slot(0)->OnClick();
  EXPECT_EQ(bar->selectedCashItem, None);
}

TEST_F(BoosterScene, AUseSpendsAndStoresOnTheTapAndStrikesLater) {
  Boosters({1, 1, 0});
  Start(30, OneMoveLevel());
  UIInGame_CashItemManager* bar = Bar();
  SecurityPlayerPrefs::SetListener(&rec);
  bar->Slot(0)->OnClick();
  ASSERT_TRUE(BlockShown());
  Board* cell = mm->GetBoard(4, 4);
  Press(4, 4);  // through the input block onto the board
  EXPECT_EQ(Data().MyItemCnt[0], 0);
  EXPECT_EQ((std::vector<std::string>{"MyItem0", "<flush>"}), rec.log);
  EXPECT_EQ(bar->UsedCashItemCounts[0], 1);
  EXPECT_EQ(bar->selectedCashItem, CashItemType::None);
  EXPECT_TRUE(bar->Slot(0)->buyIcon->activeSelf()) << "stock 0 shows the buy marker at once";
  EXPECT_FALSE(cell->IsItemExploding) << "the hammer has not struck yet";
  EXPECT_EQ(mm->CurrentTouchState, TouchState::NotTouch) << "no swap before the strike";
  engine->StepFrames(int(0.55 * 60) + 2);
  EXPECT_TRUE(cell->IsItemExploding || !cell->item);
  EXPECT_EQ(mm->CurrentTouchState, TouchState::Switching);
  // the colour booster is not spent on a cell without a coloured piece; a press outside play is refused
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Wait; }, 600));
  Data().MyItemCnt = {1, 1, 1};
  SecurityPlayerPrefs::SetBool("ItemCovers2", false);
  Start(30, OneMoveLevel());
  bar->Slot(2)->OnClick();
  mm->GetBoard(5, 5)->item->SetColor(ColorType::None);
  EXPECT_FALSE(bar->UseCashItem(mm->GetBoard(5, 5)));
  mm->CurrentMatchState = MatchState::GameClear;
  EXPECT_FALSE(bar->UseCashItem(mm->GetBoard(4, 4)));
  EXPECT_EQ(Data().MyItemCnt[2], 1);
  // a layer standing alone takes the hammer; an empty cell does not
  Data().MyItemCnt = {2, 0, 0};
  LevelData walls = OneMoveLevel();
  walls.items[size_t(4 + 9 * 4)] = ItemType::None;
  walls.panels[size_t(4 + 9 * 4)].panelDatas.push_back({PanelType::Fixed, 1, 0, std::nullopt});
  walls.items[5] = ItemType::None;  // the top row: nothing falls into it
  Start(30, walls);
  bar->Slot(0)->OnClick();
  Press(5, 0);
  EXPECT_EQ(Data().MyItemCnt[0], 2) << "nothing to hit";
  Press(4, 4);
  EXPECT_EQ(Data().MyItemCnt[0], 1);
  // a level left before the strike: the next board takes swaps and is not struck
  bar->Slot(0)->OnClick();
  Press(3, 3);
  Start(30, OneMoveLevel());
  EXPECT_EQ(mm->CurrentTouchState, TouchState::Switching);
  engine->StepFrames(40);
  EXPECT_FALSE(mm->GetBoard(3, 3)->IsItemExploding);
  EXPECT_EQ(bar->pendingStrikes, 0);
}

// ---- the purchase ----

TEST_F(BoosterScene, APackIsBoughtWithExactlyItsPriceAndNeverOneCoinShort) {
  Boosters({0, 0, 0});
  Start(30, OneMoveLevel());
  const int price = Current<TableDataManager>()->inGamePriceDatas.at(5).buyprice;
  struct Case {
    int gold;
    bool bought;
  };
  for (const Case c : {Case{price, true}, Case{price - 1, false}}) {
    SCOPED_TRACE(c.gold);
    Data().MyGold = c.gold;
    Data().MyItemCnt[1] = 0;
    const int stored = SecurityPlayerPrefs::GetInt("MyItem1", -1);
    Bar()->Slot(1)->OnClick();
    ItemBuyPop* pop = Shown<ItemBuyPop>(DialogIds::ItemBuyPopup);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(Bar()->selectedCashItem, CashItemType::CrossLine) << "the booster stays chosen behind the popup";
    EXPECT_FALSE(Bar()->Aimed());
    EXPECT_FALSE(BlockShown());
    EXPECT_EQ(mm->CurrentTouchState, TouchState::NotTouch);
    EXPECT_EQ(pop->itemprice, price);
    pop->itembuy();
    pop->itembuy();  // a second tap while it closes
    EXPECT_EQ(Data().MyGold, c.bought ? 0 : c.gold);
    EXPECT_EQ(Data().MyItemCnt[1], c.bought ? 4 : 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyItem1", -1), c.bought ? 4 : stored);
    EXPECT_EQ(Bar()->Slot(1)->countlabel->activeInHierarchy(), c.bought);
    engine->StepFrames(40);
    EXPECT_EQ(Shown<ItemBuyPop>(DialogIds::ItemBuyPopup), nullptr);
    EXPECT_EQ(mm->CurrentTouchState, TouchState::Switching) << "the touch state that was there";
    EXPECT_EQ(Bar()->selectedCashItem, CashItemType::CrossLine) << "the popup's close keeps the choice";
    // the next tap on the slot only clears that choice; with stock a further tap aims it
    Bar()->Slot(1)->OnClick();
    EXPECT_EQ(Bar()->selectedCashItem, CashItemType::None);
    EXPECT_EQ(Shown<ItemBuyPop>(DialogIds::ItemBuyPopup), nullptr);
    if (!c.bought) continue;
    Bar()->Slot(1)->OnClick();
    EXPECT_TRUE(Bar()->Aimed());
    EXPECT_TRUE(BlockShown());
    EXPECT_EQ(mm->CurrentTouchState, TouchState::UseCashItem);
    Bar()->Slot(1)->OnClick();
    EXPECT_EQ(Bar()->selectedCashItem, CashItemType::None);
  }
  // an aimed booster is put down by a tap on an empty one, which stays chosen
  Data().MyItemCnt = {2, 0, 0};
  Bar()->Slot(0)->OnClick();
  ASSERT_TRUE(Bar()->Aimed());
  Bar()->Slot(1)->OnClick();
  ASSERT_NE(Shown<ItemBuyPop>(DialogIds::ItemBuyPopup), nullptr);
  EXPECT_EQ(Bar()->selectedCashItem, CashItemType::CrossLine);
  EXPECT_FALSE(Bar()->Aimed());
  EXPECT_FALSE(Bar()->Slot(0)->Raised());
  EXPECT_FALSE(BlockShown());
  Current<DialogManager>()->CloseAll();
  engine->StepFrames(40);
  // a price row that is missing refuses the purchase
  auto& rows = Current<TableDataManager>()->inGamePriceDatas;
  rows.resize(6);
  Data().MyGold = 100000;
  Data().MyItemCnt[2] = 0;
  SecurityPlayerPrefs::SetBool("ItemCovers2", false);
  Start(30, OneMoveLevel());
  Bar()->Slot(2)->OnClick();
  ItemBuyPop* pop = Shown<ItemBuyPop>(DialogIds::ItemBuyPopup);
  ASSERT_NE(pop, nullptr);
  pop->itembuy();
  EXPECT_EQ(Data().MyGold, 100000);
  EXPECT_EQ(Data().MyItemCnt[2], 0);
}

// ---- the flying box ----

TEST(FlyingBox, DrawsPickTheFirstRowWhoseRunningSumIsAboveTheValue) {
  auto row = [](int type, const char* kind, int w) { return BoxRow(type, kind, w); };
  std::vector<FlyingBoxData> rows = {row(0, "gold_01", 30), row(1, "item_02", 0), row(1, "item_03", 10),
                                     row(2, "moveplus", 5)};
  struct Case {
    int r;
    const char* kind;
  };
  for (const Case c : {Case{0, "gold_01"}, Case{29, "gold_01"}, Case{30, "item_03"}, Case{39, "item_03"},
                       Case{40, "moveplus"}, Case{44, "moveplus"}}) {
    auto got = InGameRandomFlyingBox::PickReward(rows, c.r, false);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, c.kind) << "r " << c.r;
  }
  std::vector<FlyingBoxData> zero = {row(0, "gold_01", 0), row(2, "moveplus", 0)};
  EXPECT_EQ(InGameRandomFlyingBox::PickReward(zero, 0, false)->kind, "moveplus") << "all weights 0: the last row";
  std::vector<FlyingBoxData> none;
  EXPECT_FALSE(InGameRandomFlyingBox::PickReward(none, 0, false));
  struct Kind {
    const char* kind;
    int booster;
  };
  for (const Kind k : {Kind{"item_01", 0}, Kind{"item_02", 1}, Kind{"item_3", 2}, Kind{"item_04", -1},
                       Kind{"item", -1}, Kind{"", -1}, Kind{"item_00", -1}})
    EXPECT_EQ(InGameRandomFlyingBox::BoosterOfKind(k.kind), k.booster) << k.kind;
}

TEST_F(BoosterScene, TheBoxPaysOnlyForAVideoWatchedForItsOwnTap) {
  Boosters({0, 0, 0});
  Start(30, OneMoveLevel());
  InGameRandomFlyingBox* box = scene.hud->flyingBox.get();
  auto reward = [](int type, const char* kind, int amount) { return BoxRow(type, kind, 1, amount); };
  // a video refused pays nothing, not even when the network delivers later
  video.watched = false;
  box->ShowBox(false);
  box->currentReward = reward(1, "item_02", 2);
  box->OnBoxClicked();
  auto* offer = Current<DialogManager>()->GetDialog<TwoButtonPopup>(DialogIds::TwoButtonPopup);
  ASSERT_TRUE(offer && offer->shown().OKButtonAction);
  offer->shown().OKButtonAction();
  box->Init();  // the next level
  if (video.pending) video.pending();
  EXPECT_EQ(Data().MyItemCnt[1], 0);
  // a watched video pays this tap's reward and stores it
  Current<DialogManager>()->CloseAll();
  engine->StepFrames(40);
  video.watched = true;
  box->ShowBox(false);
  box->currentReward = reward(1, "item_02", 2);
  box->OnBoxClicked();
  ASSERT_TRUE(offer->shown().OKButtonAction);
  offer->shown().OKButtonAction();
  EXPECT_EQ(Data().MyItemCnt[1], 2);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyItem1", -1), 2);
  EXPECT_TRUE(box->uiIngame_ChshItemEffects[1]->activeSelf());
  engine->StepFrames(2 * 60 + 2);
  EXPECT_FALSE(box->uiIngame_ChshItemEffects[1]->activeSelf());
  // moves and coins
  const int moves = mm->CurrentLevelData.moveLimit;
  box->GetReward(reward(2, "moveplus", 3));
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, moves + 3);
  const int gold = Data().MyGold;
  box->GetReward(reward(0, "gold_01", 50));
  EXPECT_EQ(Data().MyGold, gold + 50);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", -1), gold + 50);
}

TEST_F(BoosterScene, NoBoxBeforeStage23AndNeverOverAPopup) {
  Start(22, OneMoveLevel());
  InGameRandomFlyingBox* box = scene.hud->flyingBox.get();
  for (int i = 0; i < 200; ++i) {
    box->Init();
    ASSERT_GE(box->currentCount, box->maxCount);
  }
  mm->CurrentLevel = 23;
  int armed = 0;
  for (int i = 0; i < 400; ++i) {
    box->Init();
    armed += box->currentCount < box->maxCount;
  }
  EXPECT_GT(armed, 20);
  EXPECT_LT(armed, 80);
  // armed, delay over: a pause popup keeps it away
  for (int i = 0; i < 400 && box->currentCount >= box->maxCount; ++i) box->Init();
  ASSERT_LT(box->currentCount, box->maxCount) << "no box armed in 400 tries";
  box->startDelayTiem = 0;
  Current<DialogManager>()->Open(DialogIds::PausePopup);
  engine->StepFrames(10);
  EXPECT_FALSE(box->isPalying);
  Current<DialogManager>()->CloseAll();
  engine->StepFrames(40);
  EXPECT_TRUE(box->isPalying);
  EXPECT_TRUE(box->boxObj->activeSelf());
  engine->StepFrames(21 * 60 + 5);
  EXPECT_FALSE(box->isPalying) << "gone at the left edge after 21 s";
  EXPECT_FALSE(box->boxObj->activeSelf());
}

// ---- the tutorial ----

const char* kPages = R"({
  "itemUnlockLevels": [-1, 40],
  "tutorialTargets": [{"Stage": 40, "Page": 0, "Index": 0, "Obj": "cashItemSlot1"}],
  "pages": [
    {"m_Stage": 40, "m_Page": 0, "m_TextTableIndex": 502,
     "List_MaskTarget": [{"arrow": true, "type": 1, "index": 0, "bound": [120, 120]}]},
    {"m_Stage": 40, "m_Page": 1, "m_TextTableIndex": 500,
     "List_MaskBoard": [{"touch": true, "coordinate": [3, 0]}, {"touch": true, "coordinate": [2, 0]}],
     "List_Seed": ["BLUE", 4]},
    {"m_Stage": 40, "m_Page": 2, "m_TextTableIndex": 500},
    {"m_Page": 3},
    {"m_Stage": 41, "m_Page": 0, "m_HintMove": true, "m_TextTableIndex": 500}
  ]})";

// On each shipped unlock stage the unlock is stored as the tutorial starts; the
// page points at the slot still locked, which opens with its effect (its count
// shown) when the page ends and stays open. A stage with no page opens it at once.
TEST_F(BoosterScene, TheUnlockOpensTheSlotAsItsPageEnds) {
  Tutorial()->LoadDataFile();
  const std::vector<int> stages = Tutorial()->itemUnlockLevels;
  ASSERT_FALSE(stages.empty());
  for (size_t i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE("booster " + std::to_string(i));
    for (size_t k = 0; k < stages.size(); ++k) SecurityPlayerPrefs::SetBool("ItemCovers" + std::to_string(k), true);
    Data().MyItemCnt = {2, 2, 2};
    Start(stages[i], OneMoveLevel());
    TutorialManager* t = Tutorial();
    UIInGame_CashItemSlot* slot = Bar()->Slot(int(i));
    ASSERT_TRUE(slot && t->IsTutorial);
    EXPECT_FALSE(SecurityPlayerPrefs::GetBool("ItemCovers" + std::to_string(i), true)) << "stored at the start";
    EXPECT_TRUE(slot->Locked()) << "locked while its page shows";
    EXPECT_FALSE(slot->unLockEffect->activeSelf());
    t->OnNextButtonClicked();
    engine->StepFrames(20);  // the talk box leaves first
    EXPECT_FALSE(slot->Locked());
    EXPECT_TRUE(slot->unLockEffect->activeSelf());
    auto* count = dynamic_cast<eng::Label*>(slot->countlabel.get());
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->activeInHierarchy());
    EXPECT_EQ(count->text(), "2");
    for (size_t k = 0; k < stages.size(); ++k)
      if (k != i) {
        EXPECT_TRUE(Bar()->Slot(int(k))->Locked()) << "booster " << k << " opens on its own stage";
      }
    t->Reset(false);
    EXPECT_FALSE(slot->Locked());
  }
  // an unlock stage without pages
  SecurityPlayerPrefs::SetBool("ItemCovers0", true);
  Tutorial()->LoadData(nlohmann::json::parse(R"({"pages": [], "itemUnlockLevels": [6]})"));
  Start(6, OneMoveLevel());
  EXPECT_FALSE(Tutorial()->IsTutorial);
  EXPECT_FALSE(Bar()->Slot(0)->Locked());
  EXPECT_TRUE(Bar()->Slot(0)->unLockEffect->activeSelf());
}

TEST_F(BoosterScene, PagesEndByNextByTheTaughtMoveOrBySkip) {
  EXPECT_FALSE(Tutorial()->LoadData(nlohmann::json::parse("[1]"))) << "not an object: no pages";
  EXPECT_TRUE(Tutorial()->tutorialDatas.empty());
  ASSERT_TRUE(Tutorial()->LoadData(nlohmann::json::parse(kPages)));
  EXPECT_EQ(Tutorial()->tutorialDatas.size(), 4u) << "the page without a stage is left out";
  Data().MyItemCnt = {1, 1, 1};
  Start(40, OneMoveLevel());
  TutorialManager* t = Tutorial();
  UIInGame_CashItemSlot* slot = Bar()->Slot(1);
  eng::Node* slotParent = Bar();
  // page 0: a HUD target, ended by Next; the booster unlock is stored at once
  ASSERT_TRUE(t->IsTutorial);
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool("ItemCovers1", true));
  EXPECT_TRUE(slot->Locked()) << "the slot the page points at opens as the page ends";
  EXPECT_NE(slot->parent(), slotParent);
  ASSERT_TRUE(t->NextShown());
  t->OnNextButtonClicked();
  engine->StepFrames(20);
  EXPECT_EQ(slot->parent(), slotParent) << "the target is put back";
  EXPECT_FALSE(slot->Locked());
  // page 1: two cells to touch; a swap elsewhere is held off by the overlay
  ASSERT_EQ(t->pagesShown, 2);
  EXPECT_FALSE(t->NextShown());
  EXPECT_EQ(mm->level().tutorialSeeds, (std::vector<ColorType>{ColorType::BLUE, ColorType::BLUE}));
  const int moves = mm->CurrentLevelData.moveLimit;
  Swipe(0, 4, 1, 4);
  engine->StepFrames(30);
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, moves);
  EXPECT_EQ(t->pagesShown, 2);
  Swipe(3, 0, 2, 0);
  ASSERT_TRUE(engine->StepUntil([&] { return t->pagesShown == 3; }, 900));
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, moves - 1);
  EXPECT_EQ(mm->CurrentStepType, ProcessType::Wait) << "the next page waits for the idle board";
  // page 2: Skip ends the whole tutorial and releases the back key
  t->OnSkipButtonClicked();
  EXPECT_FALSE(t->IsTutorial);
  EXPECT_FALSE(FramePort::Get().IsTutorial());
  // the back key during a page ends it and opens no popup
  Start(40, OneMoveLevel());
  ASSERT_TRUE(t->IsTutorial);
  eng::Input::InjectKey(eng::Key::Back);
  engine->StepFrames(2);
  EXPECT_FALSE(t->IsTutorial);
  EXPECT_EQ(Shown<BaseDialog>(DialogIds::PausePopup), nullptr);
  // a stage with random pieces is taught the board's own move
  Start(41, OneMoveLevel());
  ASSERT_TRUE(t->IsTutorial);
  const std::vector<int> move = t->taughtMove;
  ASSERT_EQ(move.size(), 2u);
  EXPECT_EQ(std::abs(move[0] % 9 - move[1] % 9) + std::abs(move[0] / 9 - move[1] / 9), 1) << "two neighbours";
}

TEST_F(BoosterScene, AWinDuringATutorialDropsTheRemainingPages) {
  ASSERT_TRUE(Tutorial()->LoadData(nlohmann::json::parse(kPages)));
  Start(40, OneMoveLevel(MissionKind::Red, 3));
  TutorialManager* t = Tutorial();
  ASSERT_EQ(t->pagesShown, 1);
  t->OnNextButtonClicked();
  ASSERT_TRUE(engine->StepUntil([&] { return t->pagesShown == 2; }, 100));
  Swipe(3, 0, 2, 0);  // three reds: the goal is met
  ASSERT_TRUE(engine->StepUntil([&] { return !t->IsTutorial; }, 1200));
  EXPECT_EQ(t->pagesShown, 2) << "page 2 never shows";
  EXPECT_TRUE(mm->CurrentMatchState == MatchState::BonusTime || mm->CurrentMatchState == MatchState::GameClear);
  // leaving the level mid-page ends the tutorial too
  Start(40, OneMoveLevel());
  ASSERT_TRUE(t->IsTutorial);
  mm->EndGame();
  EXPECT_FALSE(t->IsTutorial);
}

}  // namespace

namespace {

// An aimed booster is seen: everything but the board and its raised slot dims,
// and putting it down brings the screen back.
TEST_F(BoosterScene, AnAimedBoosterStandsOutOverADimmedScreen) {
  eng::RenderOptions o;
  o.drawEveryFrame = false;
  eng::Renderer renderer(o);
  Boosters({3, 0, 1});
  Start(30, OneMoveLevel());
  auto light = [&](eng::Vec3 screen) {
    const eng::Color c = renderer.ReadPixel(int(screen.x), int(screen.y));
    return c.r + c.g + c.b;
  };
  struct Spot {
    const char* what;
    eng::Vec3 screen;
    bool dims;
  };
  const std::vector<Spot> spots = {
      {"the top bar", eng::Camera::ui().WorldToScreenPoint(scene.hud->FindDescendant("topBar")->position()), true},
      {"the next slot", eng::Camera::ui().WorldToScreenPoint(Bar()->Slot(1)->position()), true},
      {"the aimed slot", eng::Camera::ui().WorldToScreenPoint(Bar()->Slot(0)->position()), false},
      // a cell's corner, away from its piece's own sparkle
      {"a cell", eng::Camera::board().WorldToScreenPoint(mm->GetBoard(4, 4)->GetPosition() + eng::Vec3{0.3f, 0.3f, 0}),
       false},
  };
  renderer.Render();
  std::vector<float> before;
  for (const Spot& s : spots) before.push_back(light(s.screen));
  Bar()->Slot(0)->OnClick();
  engine->Step();
  renderer.Render();
  for (size_t i = 0; i < spots.size(); ++i) {
    SCOPED_TRACE(spots[i].what);
    if (spots[i].dims) EXPECT_LT(light(spots[i].screen), before[i] * 0.7f);
    else EXPECT_NEAR(light(spots[i].screen), before[i], 0.05f);
  }
  Bar()->Slot(0)->OnClick();
  engine->Step();
  renderer.Render();
  for (size_t i = 0; i < spots.size(); ++i) EXPECT_NEAR(light(spots[i].screen), before[i], 0.05f) << spots[i].what;
}

// Pictures for a person to look at (screens/ in the build folder): an aimed
// booster, the purchase popup and the reward box in flight.
TEST_F(BoosterScene, PicturesOfTheBarThePurchaseAndTheBox) {
  eng::RenderOptions o;
  o.drawEveryFrame = false;
  auto renderer = std::make_unique<eng::Renderer>(o);
  const std::string dir = std::string(PRALINOR_BUILD_DIR) + "/screens";
  std::filesystem::create_directories(dir);
  Boosters({3, 0, 1});
  Start(30, OneMoveLevel());
  Bar()->Slot(0)->OnClick();
  engine->Step();
  EXPECT_TRUE(renderer->SaveScreenshot(dir + "/booster_aimed.png"));
  Bar()->Slot(0)->OnClick();
  Bar()->Slot(1)->OnClick();
  engine->StepFrames(30);
  EXPECT_NE(Shown<ItemBuyPop>(DialogIds::ItemBuyPopup), nullptr);
  EXPECT_TRUE(renderer->SaveScreenshot(dir + "/booster_purchase.png"));
  Current<DialogManager>()->CloseAll();
  engine->StepFrames(40);
  InGameRandomFlyingBox* box = scene.hud->flyingBox.get();
  box->ShowBox(false);
  engine->StepFrames(7 * 60);
  EXPECT_TRUE(box->boxObj->activeInHierarchy());
  EXPECT_TRUE(renderer->SaveScreenshot(dir + "/flying_box.png"));
}

}  // namespace
