// Every video place and every grant through the game as it is composed (the
// real scenes, the services over a scripted network whose videos are watched
// at once): each reward is paid once, is on disk after its frame and shows in
// the label that shows it; a spend past the balance is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Campaign.h"
#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/OneButtonPopup.h"
#include "core/PlayerRecord.h"
#include "core/RecordKeys.h"
#include "core/RewardedVideoPort.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/UIButton.h"
#include "engine/Url.h"
#include "ingame/GameContinuePop.h"
#include "ingame/GameResultPop.h"
#include "ingame/InGameRandomFlyingBox.h"
#include "ingame/ItemBuyPop.h"
#include "ingame/LevelPopups.h"
#include "ingame/UIInGame_CashItemManager.h"
#include "ingame/MissionPop.h"
#include "ingame/SpecialStageBonusPop.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_MoveLimit.h"
#include "match/MatchManager.h"
#include "meta/DailyGiftPop.h"
#include "meta/GardenPop.h"
#include "meta/GardenPopups.h"
#include "meta/GardenPots.h"
#include "meta/GardenStore.h"
#include "meta/LevelManager.h"
#include "meta/ShopPop.h"
#include "meta/UIWorldMap.h"
#include "services/AnalyticsSdk.h"
#include "services/ScriptedGameServiceSdk.h"
#include "services/ScriptedVideoAdSdk.h"
#include "services/Services.h"
#include "tests/match/MatchTestSupport.h"

namespace {

// These look the node up at each call instead of keeping a pointer, so they follow the scene as it
// loads. They give null while there is no such node, which the waits in this fixture test for.
GameManager* gm() { return Current<GameManager>(); }
DialogManager* dm() { return Current<DialogManager>(); }
MatchManager* mm() { return Current<MatchManager>(); }
UIWorldMap* map() { return Current<UIWorldMap>(); }

// The digits of a text, whatever its grouping: what a count-up and a
// formatted label of the same number agree on.
std::string Digits(const std::string& text) {
  // "14,540" and "14540" both give 14540, and a text without digits gives an empty string.
  // Separators and units are therefore not compared, only the number.
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// Runs the game as a whole: SetUp starts it from a preferences file of its own, and the helpers
// bring it to the map, into a level or into the garden. They wait by stepping the engine, as
// nothing moves between steps.
class RecordTable : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Audio::Init(eng::Audio::Backend::Recording);
    eng::Device::SetForTest({.online = false, .language = "en", .country = std::nullopt});
    eng::Url::SetRecording(true);
    prefs = eng::Paths::DataDir() + "/record-table.json";
    // A file left by an earlier run would bring its balances along, so it goes before the store is
    // opened.
    std::filesystem::remove(prefs);
    eng::PlayerPrefs::Open(prefs);
    SecurityPlayerPrefs::SetInt("CurrenLanguage", int(Language::EN));
    SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
    // The starting progress and balance have to be in the store before the scene loads, since the
    // game reads them as it starts.
    SecurityPlayerPrefs::SetInt("CurrentStage", 40);
    SecurityPlayerPrefs::SetInt(GameManager::IS_ALREADY_REACHED_WORLDMAP, 1);
    SecurityPlayerPrefs::SetInt(RecordKeys::kGold, 5000);
    SecurityPlayerPrefs::SetBool("ItemCovers0", false);  // the first booster's slot open
    SecurityPlayerPrefs::SetBool(SpecialStageBonusPop::IS_FIRST_SPECIAL_STAGE_BONUS_KEY, false);  // its video offered
    eng::PlayerPrefs::Save();
    Services::Backends b;
    // One scripted network serves both video slots, so its count of shown videos covers whichever
    // of them was asked.
    b.network1 = video;
    b.nativeAds = video;
    b.gameService = std::make_shared<ScriptedGameServiceSdk>();
    b.analytics = analytics;
    b.attribution = analytics;
    b.customEvents = analytics;
    // A fixed seed, set before the engine is built, makes the run repeatable.
    eng::Random::SeedAll(3);
    engine = std::make_unique<eng::Engine>();
    input = std::make_unique<eng::Input>();
    RegisterGameParts(b);
    Scenes::Register(*engine);
    engine->LoadSceneNow(Scenes::kGame);
    // Loading is spread over frames. The helpers need the game past its main state, so the wait is
    // for that and not just for the end of loading.
    ASSERT_TRUE(Until([] { return gm() && gm()->loadingDone() && gm()->GetGameState() != GAMESTATE::Main; }, 900));
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp, with the parts cleared once the engine that uses
    // them is gone. Opening the store in memory at the end keeps later writes out of this
    // fixture's file.
    input.reset();
    engine.reset();
    Scenes::ClearGameParts();
    FramePort::Hand(nullptr);
    eng::Device::ClearTestAnswers();
    eng::Audio::Shutdown();
    eng::PlayerPrefs::OpenInMemory();
  }

  bool Until(const std::function<bool()>& pred, int frames) { return engine->StepUntil(pred, frames); }
  // The map shown and ready for a tap, the garden and every popup closed.
  void OnTheMap() {
    if (GardenPop::IsGardenOpen()) GardenPop::CloseGarden();
    if (gm()->GetGameState() != GAMESTATE::WorldMap) {
      dm()->CloseAll();
      LevelPopups::EndLevelIfInGame();  // as the level's popups leave it
    }
    ASSERT_TRUE(Until([] { return gm()->GetGameState() == GAMESTATE::WorldMap && map() && map()->IsShown(); }, 900));
    // Closing takes frames and the map may still be settling, so the close is repeated with a step
    // in between until touches are accepted and no dialog is left. The loop can also end by
    // running out of frames, which the check after it tells apart.
    for (int i = 0; i < 900 && !(gm()->IsTouch && dm()->m_backDialogList.empty()); ++i) {
      dm()->CloseAll();
      engine->Step();
    }
    ASSERT_TRUE(gm()->IsTouch && dm()->m_backDialogList.empty()) << "the map never settled";
  }
  // A stage in play on a level of the test's own, past its goal popup.
  void InLevel(int stage, int moves, bool pastGoals = true) {
    dm()->CloseAll();
    gm()->ChangeGameState(GAMESTATE::InGame);
    mm()->CurrentLevel = stage;
    // The board comes from the test's own level while the stage number is set separately, so a
    // case can choose a stage for its records without depending on that stage's real layout.
    mm()->StartGame(StarLevel(moves));
    // Leaves the goal popup open for the case that asks for extra moves there.
    if (!pastGoals) return;
    if (auto* goals = Top<MissionPop>()) goals->Click_MissionPop();
    // Two waits, because play begins before the board is at rest; a case may change the level only
    // once no step is running.
    ASSERT_TRUE(Until([] { return mm()->CurrentMatchState == MatchState::Playing; }, 300));
    ASSERT_TRUE(Until([] { return mm()->CurrentStepType == ProcessType::Wait; }, 600));
  }
  // The first booster's purchase offered in a level, as its empty slot does.
  void BoosterOffer(int stage) {
    InLevel(stage, 20);
    dm()->Open<ItemBuyPop>(DialogIds::ItemBuyPopup)->SetItem(0);
    // Waits until the offer is on top and no close is pending, so that the press which follows
    // meets an open popup.
    ASSERT_TRUE(Until([] { return Top<ItemBuyPop>() && !Top<ItemBuyPop>()->closePending(); }, 120));
  }
  // Searches from the most recently opened dialog down and passes over hidden ones, so a popup
  // being put away does not hide the one in use. Gives null when there is none, which the waits
  // use as "not yet".
  template <class T> static T* Top() {
    DialogManager* d = dm();
    for (auto it = d->m_backDialogList.rbegin(); it != d->m_backDialogList.rend(); ++it)
      if (auto* t = dynamic_cast<T*>(it->get()); t && t->activeInHierarchy()) return t;
    return nullptr;
  }
  // The OK of the two-button popup on top (the dialogs', or the garden's own),
  // as a tap does.
  static void PressOK() {
    // The dialog stack has precedence. The garden keeps popups of its own outside that stack, so
    // when the stack has none the first active one in the whole tree is taken.
    auto* pop = Top<TwoButtonPopup>();
    for (TwoButtonPopup* p : eng::Node::FindObjectsOfType<TwoButtonPopup>())
      if (!pop && p->activeInHierarchy()) pop = p;
    ASSERT_NE(pop, nullptr);
    auto* ok = dynamic_cast<eng::UIButton*>(pop->FindDescendant("OKButton"));
    ASSERT_TRUE(ok && ok->onClick);
    ok->onClick();
  }
  // Null while there is no level on screen; the table's check counts that as not shown yet and
  // asks again on the next frame. BoosterLabel keeps to the same rule.
  static eng::Label* MoveLabel() {
    UIInGame* hud = Current<UIInGame>();
    return hud && hud->uiMoveLimit ? hud->uiMoveLimit->leftMoveLabel.get() : nullptr;
  }
  static eng::Label* BoosterLabel(int i) {
    UIInGame* hud = Current<UIInGame>();
    UIInGame_CashItemManager* bar = hud ? hud->cashItemManager.get() : nullptr;
    if (!bar || i >= int(bar->cashItemSlots.size()) || !bar->cashItemSlots[size_t(i)]) return nullptr;
    return dynamic_cast<eng::Label*>(bar->cashItemSlots[size_t(i)]->countlabel.get());
  }
  static int SpecialsOnBoard() {
    int n = 0;
    // Boards without an item are passed over, and anything on the rest that is not a normal piece
    // counts.
    for (Board* b : mm()->Boards)
      if (b->item && b->item->itemType != ItemType::Normal) ++n;
    return n;
  }
  static const SpecialLevelData& SpecialStage() {
    return Current<TableDataManager>()->specialLevelDatas.at(1);  // a stage that pays air
  }
  static GardenPop* Garden() { return eng::Node::FindObjectOfType<GardenPop>(); }
  // Needs an open garden: with none, Garden() is null. InTheGarden is called first for this
  // reason.
  static PlantSlot* FirstPot() { return Garden()->rows().at(0)->plantSlots.at(0).get(); }
  // The garden open over the map, with air to spend.
  void InTheGarden() {
    OnTheMap();
    // Paid in before the garden opens, so planting and upgrading are not stopped by an empty
    // balance.
    PlayerRecord::GrantAir(Decimal(1000));
    ASSERT_TRUE(GardenPop::OpenGarden());
    ASSERT_TRUE(Until([] { return Garden() && GardenPop::IsGardenOpen(); }, 120));
    engine->StepFrames(5);
  }
  // The first pot as stored is the first pot as shown.
  static ::testing::AssertionResult FirstPotOnDisk() {
    // Reads the records anew from the preferences. That speaks for the disk once Reopen has run;
    // before it, the store in memory answers, which is how the table uses it while waiting.
    const GardenRecords disk = GardenStore::LoadRecords(1, GardenPop::Plants());
    const std::optional<PlantedSlotData>& stored = disk.at(0).slotDatas.at(0);
    const std::optional<PlantedSlotData>& shown = FirstPot()->PlantedSlotData();
    // Two empty pots agree, and that is the result the case of the removed plant needs.
    if (stored.has_value() != shown.has_value())
      return ::testing::AssertionFailure() << "the stored pot " << (stored ? "holds a plant" : "is empty");
    if (shown && (stored->basicDataIdx != shown->basicDataIdx || stored->growth != shown->growth ||
                  stored->isPlanting != shown->isPlanting ||
                  stored->reduceButtonClickCount != shown->reduceButtonClickCount))
      return ::testing::AssertionFailure() << "the stored pot grows level " << stored->growth << (stored->isPlanting ? ", planting" : "")
                                           << " with " << stored->reduceButtonClickCount << " skips";
    return ::testing::AssertionSuccess();
  }
  static GameData& Data() { return gm()->GameData(); }
  static const WorldMapAdRewardData& FreeRow() {
    // The index may run past the table and wraps round: with 4 rows, an index of 5 means row 1.
    const auto& rows = Current<TableDataManager>()->worldMapAdRewardDatas;
    return rows.at(size_t(Data().FreeRewardnowindex) % rows.size());
  }
  // The store as the next start reads it: the file reopened (what is not on
  // disk yet is dropped), the game's own record left as it is.
  void Reopen() { eng::PlayerPrefs::Open(prefs); }

  std::string prefs;
  std::shared_ptr<ScriptedVideoAdSdk> video = std::make_shared<ScriptedVideoAdSdk>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<eng::Input> input;
};

// The rows share one running game and are played from top to bottom, so the order matters: the
// upgrade's skip needs the plant that the first planting left, and the removal needs it too.
// Levels are given different stage numbers, which keeps the records of one row out of the next.
TEST_F(RecordTable, EveryVideoPlaceAndEveryGrantIsPaidOnceOnDiskAndInItsLabel) {
  // One way to a reward: where it starts, what it pays into the store (key
  // and the value after, worked out before it is earned), and the label
  // that then shows the balance (or, for moves, the move counter).
  struct Paid {
    std::string key;
    // Used when there is neither a text nor a check; rows with one of those fill in a number that
    // is not looked at.
    int value;
    std::string text = {};  // a key of text: its value
    std::function<::testing::AssertionResult()> check = {};  // a record the test reads back whole
  };
  struct Case {
    const char* name;
    RewardVideoPlace place;  // None: a grant without a video
    // Brings the game to the moment before the reward. Its waits may be long, since nothing is
    // measured until it is done.
    std::function<void()> arrive;
    std::function<std::vector<Paid>()> expect;  // asked after `arrive`
    std::function<void()> earn;
    // Asked again on each frame instead of once, because the label may appear only after the
    // reward, or go away with its popup.
    std::function<eng::Label*()> label;  // none: what `shows` counts is on the board
    std::function<long long()> shows;    // the number the label shows
    // A count on the board or in a pot has no label to compare with, so reaching a minimum stands
    // in for it.
    long long atLeast = -1;              // without a label: the least that `shows` counts once paid
    std::function<std::string(long long)> format = [](long long n) { return std::to_string(n); };
  };
  const auto coins = [] { return Data().MyGold; };
  const auto freeReward = [&] {
    const WorldMapAdRewardData& r = FreeRow();
    if (r.type == 1) {
      // Kinds count from 1 and boosters from 0, so kind 2 is booster 1. Any type other than 1 pays
      // coins.
      const int i = r.kind - 1;
      return std::vector<Paid>{{RecordKeys::Booster(i), Data().MyItemCnt.at(size_t(i)) + r.reward}};
    }
    return std::vector<Paid>{{RecordKeys::kGold, Data().MyGold + r.reward}};
  };
  const Case cases[] = {
      {"the shop's free coins", RewardVideoPlace::GameShop, [&] { OnTheMap(); },
       [&] { return freeReward(); },
       [&] { dm()->Open<ShopPop>(DialogIds::ShopPopup)->freecoinclick(); },
       [] {
         // Asked by its id and not by its place on the stack, so another popup above the shop does
         // not matter.
         auto* shop = dm()->GetDialog<ShopPop>(DialogIds::ShopPopup);
         return shop ? shop->m_nowgold.get() : nullptr;
       },
       coins},
      {"the map's top-right video", RewardVideoPlace::WorldMap_TopRight,
       [&] {
         OnTheMap();
         Data().FreeRewardnowindex = 2;  // a row of coins (the shop's has moved it onto boosters)
       },
       [&] { return freeReward(); },
       [&] {
         // The button first opens a question, and the video starts with its OK.
         map()->ClickedAdButton();
         PressOK();
       },
       [] { return map()->goldLabel.get(); }, coins},
      {"the continue video", RewardVideoPlace::InGame_Continue,
       [&] {
         InLevel(30, 1);
         // The moves are used up by hand. The type of failure is set before the state changes, as
         // the continue popup opens within that change: the check right after it steps no frame.
         mm()->CurrentLevelData.moveLimit = 0;
         GoalsPort::Get().SetFailType(FailType::Limit_Move);
         mm()->ChangeMatchState(MatchState::GameFail);
         ASSERT_NE(Top<GameContinuePop>(), nullptr);
       },
       [] { return std::vector<Paid>{}; }, [] { Top<GameContinuePop>()->Click_Continue(); }, MoveLabel,
       [] { return 5LL; }},  // a continue after the moves ran out
      {"the goal popup's extra moves", RewardVideoPlace::InGame_MovePlus, [&] { InLevel(31, 10, false); },
       [] { return std::vector<Paid>{}; },
       [&] {
         Top<MissionPop>()->ADtoMovePlus();
         // The level starts with 10 moves and the video has to add to them while the goal popup is
         // still open. Closing the popup before the limit grew would start the level without them;
         // 10 and 3 make the 13 that the counter must show.
         Until([] { return !mm()->CurrentLevelData.moveLimit || mm()->CurrentLevelData.moveLimit > 10; }, 60);
         Top<MissionPop>()->Click_MissionPop();
         Until([] { return mm()->CurrentMatchState == MatchState::Playing; }, 300);
       },
       MoveLabel, [] { return 13LL; }},
      {"the result's coins five times over", RewardVideoPlace::InGame_ResultMultiply,
       [&] {
         InLevel(32, 20);
         mm()->GameScore = 1500;
         mm()->ChangeMatchState(MatchState::GameClear);
         // The popup opens before its gold is known, and the sum worked out next would be wrong
         // with a total of 0.
         ASSERT_TRUE(Until([] { return Top<GameResultPop>() && Top<GameResultPop>()->totalrewardgold > 0; }, 900));
         engine->StepFrames(60);  // the star gold counted up
       },
       [] {
         const int stars = Top<GameResultPop>()->totalrewardgold;
         // The star gold is already in the balance once, so the video adds the multiplier less
         // one. With 20 coins and a multiplier of 5 the balance grows by 80 more, while the label
         // shows the full 100.
         return std::vector<Paid>{{RecordKeys::kGold, Data().MyGold + (GameResultPop::kVideoMultiplier - 1) * stars}};
       },
       [] { Top<GameResultPop>()->OnAdditionalCoinButtonClick(); },
       [] {
         auto* result = Top<GameResultPop>();
         return result ? result->rewardgold.get() : nullptr;
       },
       [total = std::make_shared<long long>(-1)] {
         // Worked out at the first ask and then kept, so later asks need no popup and cannot
         // follow a total that has changed. The shared pointer lets a constant lambda hold on to
         // the number.
         if (*total < 0) *total = GameResultPop::kVideoMultiplier * Top<GameResultPop>()->totalrewardgold;
         return *total;
       }},
      {"the daily gift doubled", RewardVideoPlace::DailyRewardMultiply,
       [&] {
         OnTheMap();
         map()->CheckAndOpenDailyGift();
         // The map's check decides whether a gift is due; the popup is then opened directly,
         // whatever the map did itself.
         ASSERT_TRUE(gm()->IsNewDailyGift) << "a gift is due";
         dm()->Open<DailyGiftPop>(DialogIds::DailyGiftPopup);
         ASSERT_TRUE(Until([] { return Top<DailyGiftPop>() != nullptr; }, 120));
       },
       [] {
         const DailyGiftData& gift = Current<TableDataManager>()->dailyGiftDatas.at(size_t(Top<DailyGiftPop>()->NewGiftIdx));
         EXPECT_EQ(gift.type1, 1) << "a day of coins";
         // The gift and its doubling together: a day of 100 coins must add 200, in one sum, by the
         // time the video is done.
         return std::vector<Paid>{{RecordKeys::kGold, Data().MyGold + 2 * gift.reward1}};
       },
       [&] {
         DailyGiftPop* gift = Top<DailyGiftPop>();
         gift->slots.at(size_t(gift->NewGiftIdx))->getButton->onClick();
         // Collecting runs for some frames before the offer to double appears, and there is
         // nothing to press until then.
         ASSERT_TRUE(Until([] { return Top<TwoButtonPopup>() != nullptr; }, 300));
         PressOK();
       },
       [] { return map()->goldLabel.get(); }, coins},
      {"the flying box's booster", RewardVideoPlace::InGame_FlyingBox,
       [&] {
         InLevel(35, 20);
         InGameRandomFlyingBox* box = Current<UIInGame>()->flyingBox.get();
         box->ShowBox(false);
         // The box draws its reward at random, so the drawn one is replaced. Another booster would
         // be counted on a slot that is still covered.
         for (const FlyingBoxData& r : Current<TableDataManager>()->flyingBoxDatas)
           if (r.type == 1 && r.kind == "item_01") box->currentReward = r;  // the open slot's booster
       },
       [] {
         // Read after the replacement above, so the expected count follows the amount in the
         // table.
         const int add = Current<UIInGame>()->flyingBox->currentReward->reward;
         return std::vector<Paid>{{RecordKeys::Booster(0), Data().MyItemCnt.at(0) + add}};
       },
       [] {
         Current<UIInGame>()->flyingBox->OnBoxClicked();
         PressOK();
       },
       [] { return BoosterLabel(0); }, [] { return (long long)Data().MyItemCnt.at(0); }},
      {"the in-level video's special piece", RewardVideoPlace::InGame_RandomCandy, [&] { InLevel(36, 20); },
       [] { return std::vector<Paid>{}; },
       [&] {
         Current<UIInGame>()->OnShowAdButtonClicked();
         // The piece is announced in a popup with a single button, and its OK lets the level go
         // on.
         ASSERT_TRUE(Until([] { return Top<OneButtonPopup>() != nullptr; }, 120));
         Top<OneButtonPopup>()->OnOKClickButton();
       },
       nullptr, [] { return (long long)SpecialsOnBoard(); }, 1},
      {"the garden's collect, three times over", RewardVideoPlace::Garden_Collecting,
       [&] {
         OnTheMap();
         ASSERT_TRUE(GardenPop::OpenGarden());
         ASSERT_TRUE(Until([] { return Garden() && GardenPop::IsGardenOpen(); }, 120));
         engine->StepFrames(5);
         // The sum below takes an empty balance for granted: 600 times three must read 1800 with
         // nothing added.
         ASSERT_EQ(Garden()->MyAir(), Decimal::Zero);
         // an hour away, held until collected, as the garden's opening offers it
         Garden()->PromiseAir(Decimal(600), true);
         Garden()->OpenCollectPopup(Garden_CollectPopup::CollectPopupType::AFK, 3600, 43200, Decimal(600));
       },
       [] { return std::vector<Paid>{{"GardenMyAir", -1, "1800"}}; },
       [] { Garden()->collectPopup()->OnShowAdButtonClicked(); },
       [] { return Garden() ? dynamic_cast<eng::Label*>(Garden()->FindDescendant("AirLabel")) : nullptr; },
       [] { return std::stoll(Garden()->MyAir().ToString()); }, -1,
       [](long long air) { return GardenPop::GetAirCurrencyText(Decimal(air)); }},
      {"the garden's first watering", RewardVideoPlace::Garden_TopRight,
       [&] {
         OnTheMap();
         ASSERT_TRUE(GardenPop::OpenGarden());
         ASSERT_TRUE(Until([] { return Garden() && GardenPop::IsGardenOpen(); }, 120));
         // The first watering is a state that can be used once, so it is checked before it is
         // spent. Afterwards the flag is stored as False and the cooldown starts at its first
         // step.
         ASSERT_TRUE(Garden()->wateringButton()->state.isFirstWatering);
       },
       [] {
         return std::vector<Paid>{{"GardenIsFirstWatering", -1, "False"}, {"GardenWateringCoolIndex", 0}};
       },
       [&] {
         Garden()->wateringButton()->OnWateringButtonClicked();
         PressOK();
       },
       [] {
         // This label counts down, so the number expected is worked out from the clock at each ask
         // and the wait ends on a frame where the two agree.
         GardenPop* g = Garden();
         return g ? dynamic_cast<eng::Label*>(g->FindDescendant("CoolTimeLabel")) : nullptr;
       },
       [] { return (long long)Garden()->wateringButton()->state.RemainingSeconds(ClockTicks::Now()); }, -1,
       [](long long seconds) { return TimeManager::GetStringTimeFromSecond(seconds); }},
      {"the first planting's skip", RewardVideoPlace::Garden_Plant_Skip,
       [&] {
         InTheGarden();
         FirstPot()->OnPlantButtonClicked(0);
         // There is something to skip only while the pot is still planting.
         ASSERT_TRUE(FirstPot()->IsPlanting());
       },
       [] { return std::vector<Paid>{{GardenStore::kSlotDatas, 0, {}, FirstPotOnDisk}}; },
       [] { FirstPot()->OnReduceButtonClicked(); }, nullptr,
       [] { return (long long)!FirstPot()->IsPlanting(); }, 1},
      {"an upgrade's skip", RewardVideoPlace::Garden_Upgrade_Skip,
       [&] {
         InTheGarden();
         // The plant is the one the row before left behind, fully planted. The skip here may end
         // the upgrade or only shorten it, so the row accepts either a counted skip or a pot that
         // is no longer planting.
         ASSERT_TRUE(FirstPot()->PlantedSlotData() && !FirstPot()->IsPlanting()) << "the first case's plant";
         ASSERT_TRUE(FirstPot()->Upgrade());
       },
       [] { return std::vector<Paid>{{GardenStore::kSlotDatas, 0, {}, FirstPotOnDisk}}; },
       [] { FirstPot()->OnReduceButtonClicked(); }, nullptr,
       [] { return (long long)FirstPot()->PlantedSlotData()->reduceButtonClickCount + !FirstPot()->IsPlanting(); }, 1},
      {"a plant taken away", RewardVideoPlace::Garden_Plant_Remove,
       [&] {
         InTheGarden();
         ASSERT_TRUE(FirstPot()->PlantedSlotData().has_value());
         Garden()->OpenPlantInfoPopup(FirstPot());
         // Removal is offered in the plant's own popup, so that must be showing before its button
         // is pressed.
         ASSERT_TRUE(Garden()->plantInfoPopup()->activeSelf());
       },
       [] { return std::vector<Paid>{{GardenStore::kSlotDatas, 0, {}, FirstPotOnDisk}}; },
       [&] {
         Garden()->plantInfoPopup()->OnRemoveButtonClicked();
         PressOK();
       },
       nullptr, [] { return (long long)!FirstPot()->PlantedSlotData().has_value(); }, 1},
      {"the special stage's bonus air twice over", RewardVideoPlace::InGame_SpecialStageBonusMultiply,
       [&] {
         // The stage number comes from the table of special stages, because clearing any other
         // stage would not bring up the bonus popup.
         InLevel(SpecialStage().levelNum, 20);
         mm()->GameScore = 1500;
         mm()->ChangeMatchState(MatchState::GameClear);
         // The popup may be there before its video button is, so both are waited for.
         ASSERT_TRUE(Until([] { return Top<SpecialStageBonusPop>() && Top<SpecialStageBonusPop>()->showADButton &&
                                       Top<SpecialStageBonusPop>()->showADButton->activeInHierarchy(); },
                           600));
       },
       [] {
         // The simple bonus is in the store by the time the popup offers the video, so only the
         // rest is added: with 50 air in store, 10 of it the bonus, and a multiplier of 2, the
         // store must reach 60.
         const Decimal stored = Decimal::Parse(SecurityPlayerPrefs::GetString("GardenMyAir", "0")).value_or(0);
         const Decimal extra = Top<SpecialStageBonusPop>()->bonusWater * Decimal(SpecialStageBonusPop::adMultiply - 1);
         return std::vector<Paid>{{"GardenMyAir", -1, (stored + extra).ToString()}};
       },
       [&] {
         Top<SpecialStageBonusPop>()->ShowAdButtonClicked();
         // The air is shown in the garden and not in the level, so the way there is part of
         // earning: the bonus gives way to the result, the result is left, and the garden opened
         // from the map.
         ASSERT_TRUE(Until([] { return Top<GameResultPop>() != nullptr; }, 600)) << "the result follows";
         Top<GameResultPop>()->PlayExit();
         OnTheMap();
         ASSERT_TRUE(GardenPop::OpenGarden());
       },
       [] { return Garden() ? dynamic_cast<eng::Label*>(Garden()->FindDescendant("AirLabel")) : nullptr; },
       [] { return std::stoll(Garden()->MyAir().ToString()); }, -1,
       [](long long air) { return GardenPop::GetAirCurrencyText(Decimal(air)); }},
      {"the stars of a first clear", RewardVideoPlace::None,
       [&] {
         InLevel(37, 20);
         // Enough for three stars on the test's level, and stage 37 is played by no other row, so
         // all three are new.
         mm()->GameScore = 3500;
       },
       [] { return std::vector<Paid>{{RecordKeys::kStar, Data().MyStar + 3}}; },
       [&] {
         mm()->ChangeMatchState(MatchState::GameClear);
         ASSERT_TRUE(Until([] { return Top<GameResultPop>() != nullptr; }, 600));
         Top<GameResultPop>()->PlayExit();
       },
       [] { return map()->starLabel.get(); }, [] { return (long long)Data().MyStar; }},
      {"a booster pack bought", RewardVideoPlace::None, [&] { BoosterOffer(33); },
       [] {
         auto* buy = Top<ItemBuyPop>();
         // Two keys change in one purchase and both are checked, so boosters without payment, or
         // payment without boosters, fail the row.
         return std::vector<Paid>{{RecordKeys::Booster(0), Data().MyItemCnt.at(0) + ItemBuyPop::kPackSize},
                                  {RecordKeys::kGold, Data().MyGold - buy->itemprice}};
       },
       [] { Top<ItemBuyPop>()->itembuy(); }, [] { return BoosterLabel(0); },
       [] { return (long long)Data().MyItemCnt.at(0); }},
      {"a booster pack past the balance is refused", RewardVideoPlace::None,
       [&] { BoosterOffer(34); },
       [] {
         auto* buy = Top<ItemBuyPop>();
         // Spends down to one coin less than the price. At a price of 900 and a balance of 5000 it
         // takes 4101 and leaves 899; the full price is then refused, and the popup's own purchase
         // must change neither count.
         EXPECT_TRUE(PlayerRecord::Spend(Data(), Holding::Coins(), Data().MyGold - (buy->itemprice - 1)));
         EXPECT_FALSE(PlayerRecord::Spend(Data(), Holding::Coins(), buy->itemprice)) << "the owner refuses it";
         return std::vector<Paid>{{RecordKeys::Booster(0), Data().MyItemCnt.at(0)}, {RecordKeys::kGold, Data().MyGold}};
       },
       [] { Top<ItemBuyPop>()->itembuy(); }, [] { return BoosterLabel(0); },
       [] { return (long long)Data().MyItemCnt.at(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.place != RewardVideoPlace::None) {
      // The network may need time to load the next video after the last one was watched.
      ASSERT_TRUE(Until([&] { return RewardedVideoPort::Get().IsAdRewardedReady(c.place); }, 600)) << "no video";
    }
    c.arrive();
    // An ASSERT inside a lambda or helper ends only that function. Without this line the test
    // would go on from a place the game never reached.
    if (HasFatalFailure()) return;
    // Before the reward is earned, because the sums start from the balances as they are now; asked
    // later they would include the reward and expect it twice.
    const std::vector<Paid> paid = c.expect();
    const int shownBefore = video->Count("show:rewarded");
    c.earn();
    engine->Step();  // the frame it is earned in
    // what the store holds under each key paid, as text
    const auto holds = [&](const Paid& p) {
      // A record with its own check is compared whole. Otherwise both sides become text, and a
      // missing number reads as -1, so it is not mistaken for a stored 0.
      if (p.check) return p.check();
      const std::string want = p.text.empty() ? std::to_string(p.value) : p.text;
      const std::string has =
          p.text.empty() ? std::to_string(SecurityPlayerPrefs::GetInt(p.key, -1)) : SecurityPlayerPrefs::GetString(p.key);
      return ::testing::AssertionResult(has == want) << p.key << " holds " << has << ", not " << want;
    };
    const auto stored = [&] {
      for (const Paid& p : paid)
        if (!holds(p)) return false;
      return true;
    };
    const auto seen = [&] {
      // Without a label the count alone decides; with one, a label that does not exist yet means
      // not seen.
      if (!c.label) return c.shows() >= c.atLeast;
      const eng::Label* l = c.label();
      return l && Digits(l->text()) == Digits(c.format(c.shows()));
    };
    // Counters run up over many frames and some rewards are paid after a popup closes, so store
    // and label may take up to 900 frames to agree.
    ASSERT_TRUE(Until([&] { return stored() && seen(); }, 900))
        << "the label shows " << (c.label && c.label() ? c.label()->text() : "nothing") << ", not "
        << c.format(c.shows());
    // The comparison adds 1 for a video place and 0 for a plain grant, so a grant that showed a
    // video fails as well.
    EXPECT_EQ(video->Count("show:rewarded"), shownBefore + (c.place != RewardVideoPlace::None)) << "one video";
    // Reopening drops anything that was set but not yet written, which turns the same check into
    // one of the file.
    Reopen();
    for (const Paid& p : paid) EXPECT_TRUE(holds(p)) << "on disk";
    for (const Paid& p : paid) {
      if (p.key == RecordKeys::kGold) {
        // The record in memory is not touched by the reopening, so a second payment that had not
        // reached the file would show here.
        EXPECT_EQ(Data().MyGold, p.value) << "paid once";
      }
    }
    // the frames after pay nothing more
    engine->StepFrames(60);
    Reopen();
    for (const Paid& p : paid) EXPECT_TRUE(holds(p)) << "after the next frames";
    // Asked again because a late animation could still move the label away from the balance it had
    // reached.
    EXPECT_TRUE(Until(seen, 600)) << "the label settles on "
                                  << (c.label && c.label() ? c.label()->text() : "nothing") << ", not "
                                  << c.format(c.shows());
  }
}

}  // namespace
