#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/PlayerRecord.h"
#include "core/ClockTicks.h"
#include "core/GameManager.h"
#include "core/RewardedVideoPort.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Mesh.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "board/MatchManagerBase.h"
#include "match/EndOfLevel.h"
#include "meta/GameFrame.h"
#include "meta/GardenPop.h"
#include "meta/GardenStore.h"
#include "meta/GardenTutorial.h"
#include "meta/MetaScene.h"
#include "meta/MetaServices.h"
#include "tests/support/Tapping.h"

using eng::Node;
using SPP = SecurityPlayerPrefs;

namespace {

// Videos that are ready and pay when the test says they were watched.
class ScriptedVideo : public MetaServices, public RewardedVideoPort {
 public:
  bool ready = true;
  std::vector<RewardVideoPlace> shown;
  std::vector<std::function<void()>> pending;
  bool IsAdRewardedReady(RewardVideoPlace) override { return ready; }
  bool ShowRewardedVideo(RewardVideoPlace place, std::function<void()> onReward) override {
    if (!ready) return false;
    shown.push_back(place);
    pending.push_back(std::move(onReward));
    return true;
  }
  void Watch() {
    auto rewards = std::move(pending);
    pending.clear();
    for (auto& r : rewards) r();
  }
};

// The game's frame, with the stage reached set by the test.
class Frame : public GameFrame {
 public:
  int highest = 0;
  int HighestLevel() override { return highest; }
};

Decimal Dec(const char* t) { return *Decimal::Parse(t); }

class GardenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefsPath_ = eng::Paths::DataDir() + "/garden-prefs.json";
    std::filesystem::remove(prefsPath_);
    eng::PlayerPrefs::Open(prefsPath_);
    eng::Audio::Init(eng::Audio::Backend::Recording);
    now_ = *ClockTicks::FromDate({2026, 5, 4, 10, 0, 0});
    ClockTicks::SetNowSource([this] { return now_; });
    FramePort::Hand(&frame_);
    MetaServices::Install(video_.get());
    RewardedVideoPort::Hand(video_.get());
    TableDataManager* t = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
    t->currentLanguage = Language::EN;
    t->localizingDatas.clear();
    t->gardenPlantDatas.clear();
    t->Load_LocalizingTable();
    t->LoadGardenPlantDatas();
    Start();
  }
  void TearDown() override {
    Stop();
    ClockTicks::ResetNowSource();
    FramePort::Hand(nullptr);
    MetaServices::Install(nullptr);
    RewardedVideoPort::Hand(nullptr);
    eng::Audio::Shutdown();
    eng::PlayerPrefs::OpenInMemory();
    std::filesystem::remove(prefsPath_);
  }
  // A run of the app: a scene with the garden, its tutorial and a save record.
  void Start() {
    engine_ = std::make_unique<eng::Engine>();
    input_ = std::make_unique<eng::Input>();
    Node* ui = Node::Create<eng::UIRoot>("UI Root", nullptr);
    gm_ = Node::Create<GameManager>("GameManager", nullptr);
    gm_->SetActive(false);  // only its save record is used
    gm_->GameData().MyGold = gold_;
    garden_ = GardenPop::Create(ui);
    tutorial_ = GardenTutorial::Create(ui, garden_->layout());
  }
  void Stop() {
    input_.reset();
    engine_.reset();
  }
  // The app killed: what was not written to disk is gone.
  void KillAndRestart() {
    Stop();
    eng::PlayerPrefs::Open(prefsPath_);
    Start();
  }
  void Tap(Node* n) {
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->activeInHierarchy()) << n->name();
    eng::Vec3 p = n->position();
    testsupport::WaitUntilTappable(*engine_, {p.x, p.y});
    eng::Input::InjectTap({p.x, p.y}, eng::PointerSpace::Interface);
    engine_->Step();
  }
  // Game time and the wall clock together.
  void Seconds(double s) {
    const int frames = int(s * 60 + 0.5);
    const int64_t start = now_;
    for (int i = 1; i <= frames; ++i) {
      now_ = start + int64_t(i) * ClockTicks::kPerSecond / 60;
      engine_->Step();
    }
  }
  PlantSlot* Pot(int row, int i) { return garden_->rows().at(size_t(row))->plantSlots.at(size_t(i)).get(); }
  Node* EntryButton(int i) { return garden_->myGardenList()->slots.at(size_t(i))->button(); }
  void StoreAir(const char* v) {
    SPP::SetString(GardenStore::kMyAir, v);
    SPP::Save();
  }
  // "" for an absent or empty value.
  std::string Stored(const char* key) { return SPP::GetString(key, ""); }

  // Plants the first pot with the first plant and lets it grow.
  void PlantFirstPot() {
    Tap(Pot(0, 0)->FindDescendant("PotButton"));
    ASSERT_TRUE(garden_->myGardenList()->IsOpen());
    Seconds(0.3);
    Tap(EntryButton(0));
    ASSERT_TRUE(Pot(0, 0)->IsPlanting());
  }

  std::string prefsPath_;
  int64_t now_ = 0;
  Frame frame_;
  int gold_ = 0;
  std::shared_ptr<ScriptedVideo> video_ = std::make_shared<ScriptedVideo>();
  std::unique_ptr<eng::Engine> engine_;
  std::unique_ptr<eng::Input> input_;
  GameManager* gm_ = nullptr;
  GardenPop* garden_ = nullptr;
  GardenTutorial* tutorial_ = nullptr;
};

TEST_F(GardenTest, PlantWaitCollectUpgradeQuitAndComeBack) {
  StoreAir("100");
  garden_->Open();
  EXPECT_EQ(garden_->airLabelText(), "100");
  PlantFirstPot();
  Seconds(0.1);
  EXPECT_EQ(Pot(0, 0)->FindDescendant("PlantingLabel")->GetComponent<eng::Label>()->text(), "9s");
  Seconds(10);
  ASSERT_FALSE(Pot(0, 0)->IsPlanting());  // Petunia grows in 10 s and earns 1 a second
  Seconds(50.2);
  EXPECT_EQ(garden_->MyAir(), Decimal(150));

  Tap(Pot(0, 0)->FindDescendant("PotButton"));
  PlantInfoPopup* info = garden_->plantInfoPopup();
  ASSERT_TRUE(info->activeSelf());
  EXPECT_EQ(info->upgradeLabel()->text(), "60");
  EXPECT_EQ(info->growthLabel()->text(), "Growth : 1");
  Tap(info->upgradeButton());
  EXPECT_EQ(garden_->MyAir(), Decimal(90));
  EXPECT_TRUE(Pot(0, 0)->IsPlanting());  // level 2 takes 15 s
  EXPECT_FALSE(info->activeSelf());

  Seconds(5);
  Tap(garden_->closeButton());
  EXPECT_FALSE(garden_->IsOpen());
  EXPECT_EQ(Stored(GardenStore::kCloseTime), ClockTicks::Format(now_));
  EXPECT_EQ(Stored(GardenStore::kMyAir), "90");

  // Two hours later: the pot finished its planting 10 s after the close and
  // has earned 1.2 a second since.
  now_ += 2 * ClockTicks::kPerHour;
  KillAndRestart();
  EXPECT_EQ(garden_->MyAir(), Decimal(90));
  garden_->Open();
  Garden_CollectPopup* collect = garden_->collectPopup();
  ASSERT_TRUE(collect->IsOpen());
  const Decimal earned = Dec("1.2") * Decimal(7200 - 10);
  EXPECT_EQ(collect->air(), earned);
  EXPECT_FALSE(collect->full());
  EXPECT_EQ(collect->limitText(), "12H");
  EXPECT_EQ(Stored(GardenStore::kCloseTime), "");
  EXPECT_FALSE(Pot(0, 0)->IsPlanting());
  Tap(collect->FindDescendant("CollectButton"));
  Seconds(1.4);
  EXPECT_GE(garden_->MyAir(), Decimal(90) + earned);
  EXPECT_EQ(garden_->airLabelText(), Garden::GetAirCurrencyText(garden_->MyAir()));
}

TEST_F(GardenTest, AKillBetweenCollectingAndTheSaveNeitherLosesNorDoubles) {
  garden_->Open();
  PlantFirstPot();
  Seconds(10.1);
  Tap(garden_->closeButton());
  const Decimal before = garden_->wallet().StoredTotal();
  now_ += 20 * ClockTicks::kPerHour;
  KillAndRestart();
  garden_->Open();
  ASSERT_TRUE(garden_->collectPopup()->IsOpen());
  EXPECT_TRUE(garden_->collectPopup()->full());
  EXPECT_EQ(garden_->collectPopup()->air(), Decimal(43200));  // capped at 12 hours
  Tap(garden_->collectPopup()->FindDescendant("CollectButton"));
  Seconds(0.2);  // killed while the air is still on its way
  KillAndRestart();
  EXPECT_EQ(garden_->MyAir(), before + Decimal(43200));
  garden_->Open();
  EXPECT_FALSE(garden_->collectPopup()->IsOpen());
  EXPECT_EQ(garden_->MyAir(), before + Decimal(43200));
}

TEST_F(GardenTest, TripledCollectingSaturatesAndAShortAbsenceIsAddedAtOnce) {
  StoreAir("79228162514264337593543950000");
  garden_->Open();
  PlantFirstPot();
  Seconds(10.1);
  Tap(garden_->closeButton());
  now_ += 3 * ClockTicks::kPerMinute;
  garden_->Open();
  EXPECT_FALSE(garden_->collectPopup()->IsOpen());  // under five minutes: no popup
  EXPECT_EQ(Stored(GardenStore::kCloseTime), "");
  Tap(garden_->closeButton());
  now_ += ClockTicks::kPerHour;
  garden_->Open();
  ASSERT_TRUE(garden_->collectPopup()->IsOpen());
  Tap(garden_->collectPopup()->x3Button());
  ASSERT_EQ(video_->shown.back(), RewardVideoPlace::Garden_Collecting);
  video_->Watch();
  Seconds(1.5);
  EXPECT_EQ(garden_->MyAir(), Decimal::MaxValue);
  EXPECT_EQ(garden_->airLabelText(), "79228162514264.34Q");
}

TEST_F(GardenTest, AirThatLandsAfterACloseIsNotLostByTheReload) {
  gold_ = 1000;
  KillAndRestart();
  StoreAir("5");
  garden_->Open();
  PlantFirstPot();
  Seconds(10.1);
  const Decimal air = garden_->MyAir();
  garden_->OpenAirShop();
  Garden_AirShopPopup* shop = garden_->airShop();
  const Decimal product = shop->slots[0].air;  // 30 minutes of 1 a second
  EXPECT_EQ(product, Decimal(1800));
  Tap(shop->slots[0].buy.get());
  // Coins and air are stored together at once.
  EXPECT_EQ(SPP::GetInt("MyGold", -1), 1000 - shop->productPrices[0]);
  EXPECT_EQ(Stored(GardenStore::kMyAir), (air + product).ToString());
  Tap(shop->slots[1].buy.get());  // ignored while the first one's air is on its way
  EXPECT_EQ(gm_->GameData().MyGold, 1000 - shop->productPrices[0]);
  garden_->Close();
  garden_->Open();  // reloads the store before the air has landed
  Seconds(1.5);
  // The pot goes on earning 1 a second meanwhile.
  EXPECT_GE(garden_->MyAir(), air + product + Decimal(1));
  EXPECT_LE(garden_->MyAir(), air + product + Decimal(2));
}

TEST_F(GardenTest, AirShopSellsForExactlyTheCoinsAndRefusesOneShort) {
  garden_->Open();
  garden_->OpenAirShop();
  Garden_AirShopPopup* shop = garden_->airShop();
  const int price = shop->productPrices[0];
  gm_->GameData().MyGold = price - 1;
  Tap(shop->slots[0].buy.get());
  EXPECT_EQ(gm_->GameData().MyGold, price - 1);
  TwoButtonPopup* notice = garden_->gardenTwoButtonPopup();
  ASSERT_TRUE(notice->activeSelf());
  EXPECT_EQ(notice->TitleText->text(), "Not Enough Coins");
  EXPECT_EQ(garden_->popupBGDepth(), shop->depth() + 3);
  Tap(notice->CloseButton.get());
  Seconds(0.5);
  ASSERT_FALSE(notice->activeSelf());

  // a player holding exactly the price buys, and every coin label shows 0
  gm_->GameData().MyGold = price;
  Tap(shop->slots[0].buy.get());
  EXPECT_EQ(gm_->GameData().MyGold, 0);
  EXPECT_EQ(SPP::GetInt("MyGold", -1), 0);
  EXPECT_EQ(garden_->goldLabelText(), "0");
  EXPECT_EQ(shop->FindDescendant("ShopCoinLabel")->GetComponent<eng::Label>()->text(), "0");
  EXPECT_FALSE(notice->activeSelf());
  // The captions of the products.
  EXPECT_EQ(shop->slots[0].productLabel->text(), "0.5 Hour");
  EXPECT_EQ(shop->slots[3].productLabel->text(), "1 Day");
  EXPECT_EQ(shop->slots[0].airLabel->text(), "0");  // nothing earns yet
}

TEST_F(GardenTest, TheLabelsFollowChangesMadeElsewhereWhileTheGardenIsShown) {
  StoreAir("100");
  garden_->Open();
  gm_->GameData().MyGold = 10;
  PlayerRecord::Grant(gm_->GameData(), Holding::Coins(), 5);
  EXPECT_EQ(garden_->goldLabelText(), "15");
  PlayerRecord::GrantAir(Decimal(900));
  EXPECT_EQ(garden_->MyAir(), Decimal(1000));
  EXPECT_EQ(garden_->airLabelText(), "1000");
  // spent to the last drop
  EXPECT_TRUE(garden_->ConsumeAir(Decimal(1000)));
  EXPECT_EQ(garden_->airLabelText(), "0");
  EXPECT_EQ(Stored(GardenStore::kMyAir), "0");
  EXPECT_FALSE(garden_->ConsumeAir(Decimal(1)));
  // closed, it no longer listens; opened again it reads the record
  garden_->Close();
  PlayerRecord::GrantAir(Decimal(7));
  EXPECT_EQ(garden_->airLabelText(), "0");
  garden_->Open();
  EXPECT_EQ(garden_->airLabelText(), "7");
}

TEST_F(GardenTest, PotsEarnAtMostAWriteATickAndTheirAirReachesTheRecordWithTheSave) {
  StoreAir("100");
  garden_->Open();
  PlantFirstPot();
  Seconds(10.1);
  const int writes = eng::PlayerPrefs::Writes();
  Seconds(10);
  EXPECT_LE(eng::PlayerPrefs::Writes() - writes, 10) << "a tick's air is one write, at the end of its frame";
  const Decimal shown = garden_->MyAir();
  EXPECT_GE(shown, Decimal(109));
  Tap(garden_->closeButton());
  EXPECT_EQ(PlayerRecord::Air(), shown);
  EXPECT_EQ(Stored(GardenStore::kMyAir), shown.ToString());
}

TEST_F(GardenTest, SpendingChecksTheBalanceAndTheLastLevelIsFinal) {
  frame_.highest = 300;
  garden_->Open();
  // Spider plant costs 2,790: its button is off with 0 air, on at exactly the price.
  Tap(Pot(0, 0)->FindDescendant("PotButton"));
  Seconds(0.3);
  MyGardenSlot* spider = garden_->myGardenList()->slots[1].get();
  EXPECT_FALSE(spider->button()->isEnabled());
  Pot(0, 0)->OnPlantButtonClicked(1);  // even a direct call is refused
  EXPECT_FALSE(Pot(0, 0)->PlantedSlotData().has_value());
  garden_->AddMyAir(2790);
  Seconds(0.1);
  EXPECT_TRUE(spider->button()->isEnabled());
  // Entries past the twelfth follow the balance too.
  MyGardenSlot* muscari = garden_->myGardenList()->slots[14].get();
  EXPECT_FALSE(muscari->button()->isEnabled());
  garden_->AddMyAir(831600);
  Seconds(0.1);
  EXPECT_TRUE(muscari->button()->isEnabled());
  EXPECT_EQ(garden_->myGardenList()->slots[20]->buttonLabel()->text(), "Coming Soon");

  // A pot at its last level refuses the upgrade.
  PlantedSlotData top;
  top.basicDataIdx = 0;
  top.growth = Garden::PlantOf(GardenPop::Plants(), 0)->MaxLevel();
  Pot(0, 1)->Init(0, top);
  garden_->AddMyAir(Decimal::MaxValue);
  Seconds(0.6);
  const Decimal air = garden_->MyAir();
  EXPECT_FALSE(Pot(0, 1)->Upgrade());
  EXPECT_EQ(garden_->MyAir(), air);
  garden_->OpenPlantInfoPopup(Pot(0, 1));
  EXPECT_EQ(garden_->plantInfoPopup()->upgradeLabel()->text(), "MAX");
  EXPECT_TRUE(garden_->plantInfoPopup()->auraShown());
  EXPECT_FALSE(garden_->plantInfoPopup()->upgradeButton()->isEnabled());
}

// An upgrade from level L grows for level L + 1's planting time, shown on the pot.
TEST_F(GardenTest, AnUpgradeGrowsForTheNewLevelsTime) {
  garden_->Open();
  const MyGardenPlantData* plant = Garden::PlantOf(GardenPop::Plants(), 0);
  ASSERT_TRUE(plant);
  for (int from : {1, 3}) {
    SCOPED_TRACE(from);
    const double time = plant->plantingTimes.at(size_t(from));
    ASSERT_NE(time, plant->plantingTimes.at(size_t(from - 1))) << "the levels' times must differ to tell them apart";
    PlantedSlotData grown;
    grown.basicDataIdx = 0;
    grown.growth = from;
    Pot(0, 0)->Init(0, grown);
    garden_->AddMyAir(Decimal(1000000));
    Seconds(0.1);
    ASSERT_TRUE(Pot(0, 0)->Upgrade());
    Seconds(0.1);
    EXPECT_EQ(Pot(0, 0)->FindDescendant("PlantingLabel")->GetComponent<eng::Label>()->text(),
              std::to_string(int(time) - 1) + "s");
    Seconds(time - 0.4);
    EXPECT_TRUE(Pot(0, 0)->IsPlanting());
    Seconds(0.5);
    EXPECT_FALSE(Pot(0, 0)->IsPlanting());
    EXPECT_EQ(Pot(0, 0)->PlantedSlotData()->growth, from + 1);
  }
}

// Each watched skip takes its own share off a planting: one leaves it growing,
// the second ends it.
TEST_F(GardenTest, EverySkipVideoTakesItsShareOffThePlanting) {
  garden_->Open();
  const double skip = garden_->reduceTime;
  ASSERT_GT(skip, 0);
  // a level that takes longer than one skip and no longer than two, by a margin
  const auto& plants = GardenPop::Plants();
  std::optional<std::pair<int, int>> pick;
  for (int p = 0; p < int(plants.size()) && !pick; ++p)
    for (size_t g = 0; g < plants[size_t(p)].plantingTimes.size() && !pick; ++g)
      if (const double t = plants[size_t(p)].plantingTimes[g]; t > skip + 60 && t <= 2 * skip - 60)
        pick = {{p, int(g) + 1}};
  ASSERT_TRUE(pick) << "no level takes between one and two skips";
  PlantedSlotData growing;
  growing.basicDataIdx = pick->first;
  growing.growth = pick->second;
  growing.isPlanting = true;
  growing.plantedTime = ClockTicks::Now();
  Pot(0, 0)->Init(0, growing);
  ASSERT_TRUE(Pot(0, 0)->IsPlanting());
  Pot(0, 0)->OnReduceButtonClicked();
  video_->Watch();
  Seconds(0.1);
  EXPECT_TRUE(Pot(0, 0)->IsPlanting()) << "one skip";
  Pot(0, 0)->OnReduceButtonClicked();
  video_->Watch();
  Seconds(0.1);
  EXPECT_FALSE(Pot(0, 0)->IsPlanting()) << "two skips";
  EXPECT_EQ(Pot(0, 0)->PlantedSlotData()->growth, pick->second);
}

TEST_F(GardenTest, RowsUnlockByStageWithTheirBonus) {
  garden_->Open();
  PlantFirstPot();
  Seconds(10.1);
  PlantSlotContainer* row1 = garden_->rows()[1].get();
  EXPECT_TRUE(row1->FindDescendant("Cover")->activeSelf());
  EXPECT_EQ(row1->FindDescendant("CoverLabel")->GetComponent<eng::Label>()->text(), "Clear level 6");
  frame_.highest = 6;
  Tap(garden_->closeButton());
  garden_->Open();
  EXPECT_FALSE(row1->FindDescendant("Cover")->activeSelf());
  ASSERT_TRUE(row1->FindDescendant("UnlockButton")->activeSelf());
  EXPECT_FALSE(row1->plantSlots[0]->activeSelf());
  const Decimal before = garden_->wallet().StoredTotal();
  row1->OnUnlockButtonClicked();
  ASSERT_TRUE(garden_->collectPopup()->IsOpen());
  EXPECT_EQ(garden_->collectPopup()->kind(), Garden_CollectPopup::CollectPopupType::OpenContainer);
  EXPECT_EQ(garden_->collectPopup()->air(), Decimal(30 * 60));  // 30 minutes of 1 a second
  EXPECT_TRUE(garden_->collectPopup()->full());
  EXPECT_EQ(garden_->collectPopup()->limitText(), "0H");
  // The unlock and its bonus are on disk together.
  EXPECT_EQ(Stored(GardenStore::kUnlocks).substr(0, 10), "True|True|");
  EXPECT_EQ(Stored(GardenStore::kMyAir), (before + Decimal(1800)).ToString());
  EXPECT_TRUE(row1->plantSlots[0]->activeSelf());
}

TEST_F(GardenTest, WateringExplainsFirstThenCoolsDownByTheDay) {
  garden_->Open();
  PlantFirstPot();
  Seconds(10.1);
  Garden_WateringButton* w = garden_->wateringButton();
  ASSERT_TRUE(w->enabledLook);
  Tap(garden_->panelRoot()->FindDescendant("WateringButton"));
  TwoButtonPopup* explain = garden_->removeTwoButtonPopup();
  ASSERT_TRUE(explain->activeSelf());
  EXPECT_EQ(explain->TitleText->text(), "Watering");
  Tap(explain->OKButton.get());
  Seconds(0.1);
  ASSERT_EQ(video_->shown, std::vector<RewardVideoPlace>{RewardVideoPlace::Garden_TopRight});
  video_->pending.clear();  // not watched: the explanation comes again
  EXPECT_TRUE(w->state.isFirstWatering);
  w->OnWateringButtonClicked();
  EXPECT_TRUE(explain->activeSelf());
  Tap(explain->OKButton.get());
  Seconds(0.1);
  video_->Watch();
  EXPECT_FALSE(SPP::GetBool(GardenStore::kIsFirstWatering, true));
  EXPECT_TRUE(Pot(0, 0)->clock().isWatering);
  EXPECT_FALSE(w->enabledLook);
  EXPECT_EQ(w->coolTimeText(), "01:00");
  const Decimal air = garden_->MyAir();
  Seconds(5);
  EXPECT_NEAR(garden_->MyAir().ToDouble() - air.ToDouble(), 15, 1);  // a tick every 0.33 s
  Seconds(56);
  EXPECT_TRUE(w->enabledLook);
  w->OnWateringButtonClicked();  // no explanation any more
  Seconds(0.1);
  video_->Watch();
  EXPECT_EQ(w->coolTimeText(), "02:00");
  EXPECT_EQ(SPP::GetInt(GardenStore::kWateringCoolIndex, -1), 1);
}

TEST_F(GardenTest, TwoAdditionsInQuickSuccessionCountUpFromTheFirstTotal) {
  garden_->Open();
  garden_->AddMyAir(1000);
  engine_->StepFrames(5);
  garden_->AddMyAir(1001);
  EXPECT_EQ(garden_->MyAir(), Decimal(2001));
  engine_->StepFrames(40);
  EXPECT_EQ(garden_->airLabelText(), "2.00K");
}

TEST_F(GardenTest, QuittingWithTheCollectPopupShownKeepsItsAir) {
  garden_->Open();
  PlantFirstPot();
  Seconds(10.1);
  Tap(garden_->closeButton());
  now_ += ClockTicks::kPerHour;
  garden_->Open();
  ASSERT_TRUE(garden_->collectPopup()->IsOpen());
  const Decimal total = garden_->wallet().StoredTotal();
  garden_->OnApplicationQuit();
  EXPECT_EQ(garden_->MyAir(), total);
  KillAndRestart();
  EXPECT_EQ(garden_->MyAir(), total);
}

TEST_F(GardenTest, TutorialLeadsToAPlantAndSkipEndsItsListeners) {
  tutorial_->ShowGardenTutorial();
  ASSERT_TRUE(tutorial_->overlay()->activeSelf());
  Tap(tutorial_->nextButton());  // no garden button on this map: Next opens the garden
  EXPECT_TRUE(garden_->IsOpen());
  Seconds(0.4);
  ASSERT_EQ(tutorial_->currentGardenTutorialIndex, 2);
  PlantSlot* pot = Pot(0, 0);
  Node* potParent = garden_->rows()[0]->FindDescendant("Pot0");
  EXPECT_EQ(tutorial_->target(), pot);
  EXPECT_TRUE(pot->IsChildOf(tutorial_->overlay()));
  Tap(pot->FindDescendant("PotButton"));
  EXPECT_EQ(pot->parent(), potParent);  // put back
  EXPECT_TRUE(garden_->myGardenList()->IsOpen());
  Seconds(0.4);
  MyGardenSlot* entry = garden_->GetFirstMyGardenSlot();
  EXPECT_EQ(tutorial_->target(), entry);
  // Skip: done for good, and the entry no longer reports to the tutorial.
  Tap(tutorial_->skipButton());
  EXPECT_FALSE(tutorial_->overlay()->activeSelf());
  EXPECT_TRUE(SPP::GetBool(GardenTutorial::kDoneKey, false));
  EXPECT_FALSE(entry->IsChildOf(tutorial_->overlay()));
  Tap(EntryButton(0));
  EXPECT_TRUE(pot->IsPlanting());
  EXPECT_FALSE(tutorial_->overlay()->activeSelf());
  EXPECT_FALSE(FramePort::Get().IsTutorial());
  KillAndRestart();
  tutorial_->ShowGardenTutorial();
  EXPECT_FALSE(tutorial_->overlay()->activeSelf());
}

TEST_F(GardenTest, TutorialEndsAtOnceWhenTheFirstPotIsPlanted) {
  garden_->Open();
  PlantFirstPot();
  tutorial_->currentGardenTutorialIndex = 1;
  tutorial_->ShowGardenTutorial();
  EXPECT_EQ(tutorial_->target(), nullptr);
  Seconds(0.4);
  EXPECT_TRUE(tutorial_->isGardenTutorialDone);
  EXPECT_TRUE(SPP::GetBool(GardenTutorial::kDoneKey, false));
  EXPECT_FALSE(tutorial_->overlay()->activeSelf());
}

}  // namespace

namespace {

TEST_F(GardenTest, ASpecialStageBonusBeforeTheFirstOpeningAddsToTheSavedBalance) {
  StoreAir("40");
  KillAndRestart();
  // the level driver with the reports the game scene hands it
  GamePorts ports;
  ports.reports = &MetaScene::Reports();
  Node::Create<MatchManagerBase>("MatchManager", nullptr)->SetPorts(ports);
  GameData data;
  SpecialLevelData special;
  special.levelNum = 30;
  special.bonusGold = 380;
  special.bonusWater = 3400;
  EndOfLevel::CheckAndOpenResultPopup(data, true, special);
  EXPECT_EQ(Stored(GardenStore::kMyAir), "3440");
  EndOfLevel::CheckAndOpenResultPopup(data, true, special);  // paid once only
  KillAndRestart();
  garden_->Open();
  EXPECT_EQ(garden_->MyAir(), Decimal(3440));
}

}  // namespace

namespace {

TEST_F(GardenTest, RemovingAPlantTakesAVideoAndCancellingKeepsIt) {
  PlantedSlotData top;
  top.basicDataIdx = 0;
  top.growth = Garden::PlantOf(GardenPop::Plants(), 0)->MaxLevel();
  garden_->Open();
  Pot(0, 0)->Init(0, top);
  Tap(Pot(0, 0)->FindDescendant("PotButton"));
  PlantInfoPopup* info = garden_->plantInfoPopup();
  ASSERT_TRUE(info->activeSelf());
  TwoButtonPopup* ask = garden_->removeTwoButtonPopup();
  Tap(info->removeButton());
  ASSERT_TRUE(ask->activeSelf());
  EXPECT_EQ(ask->TitleText->text(), "Remove Plant");
  EXPECT_FALSE(info->auraShown());
  EXPECT_EQ(garden_->popupBGDepth(), info->depth() + 1);
  Tap(ask->CloseButton.get());
  Seconds(0.5);
  EXPECT_TRUE(info->auraShown());  // cancelled: the aura of the last level is back
  EXPECT_EQ(garden_->popupBGDepth(), info->depth() - 1);
  EXPECT_TRUE(Pot(0, 0)->PlantedSlotData().has_value());

  Tap(info->removeButton());
  Tap(ask->OKButton.get());
  Seconds(0.5);
  ASSERT_EQ(video_->shown.back(), RewardVideoPlace::Garden_Plant_Remove);
  EXPECT_TRUE(Pot(0, 0)->PlantedSlotData().has_value());  // nothing until the video is watched
  video_->Watch();
  EXPECT_FALSE(Pot(0, 0)->PlantedSlotData().has_value());
  EXPECT_FALSE(info->activeSelf());
  EXPECT_FALSE(garden_->popupBGShown());
}

}  // namespace

namespace {

// A pot bought with air, grown by a video or taken away by one is on disk by
// the end of its frame: a kill with the garden still open keeps it.
TEST_F(GardenTest, APotsChangeSurvivesAKillWithTheGardenOpen) {
  StoreAir("100");
  garden_->Open();
  PlantFirstPot();
  const Decimal left = garden_->MyAir();
  KillAndRestart();
  garden_->Open();
  ASSERT_TRUE(Pot(0, 0)->PlantedSlotData().has_value()) << "the plant the air paid for";
  ASSERT_TRUE(Pot(0, 0)->IsPlanting());
  Pot(0, 0)->OnReduceButtonClicked();
  video_->Watch();
  ASSERT_FALSE(Pot(0, 0)->IsPlanting());  // the skip outlasts the rest of its growing
  engine_->Step();  // the frame ends
  KillAndRestart();
  garden_->Open();
  ASSERT_TRUE(Pot(0, 0)->PlantedSlotData().has_value());
  EXPECT_FALSE(Pot(0, 0)->IsPlanting()) << "the watched skip";
  EXPECT_EQ(garden_->MyAir(), left);

  // grown to its last level, then removed by a video
  PlantedSlotData top = *Pot(0, 0)->PlantedSlotData();
  top.growth = Garden::PlantOf(GardenPop::Plants(), 0)->MaxLevel();
  top.isPlanting = false;
  Pot(0, 0)->Init(0, top);
  Tap(Pot(0, 0)->FindDescendant("PotButton"));
  Tap(garden_->plantInfoPopup()->removeButton());
  Tap(garden_->removeTwoButtonPopup()->OKButton.get());
  Seconds(0.5);
  video_->Watch();
  ASSERT_FALSE(Pot(0, 0)->PlantedSlotData().has_value());
  engine_->Step();
  KillAndRestart();
  garden_->Open();
  EXPECT_FALSE(Pot(0, 0)->PlantedSlotData().has_value()) << "the removal";
}

// Air the pots earn while the garden is open is stored by the end of the
// frame it is shown in, watered or not: a kill keeps what the label showed.
TEST_F(GardenTest, AirEarnedWithTheGardenOpenSurvivesAKill) {
  StoreAir("100");
  garden_->Open();
  PlantFirstPot();
  Seconds(10.2);
  ASSERT_FALSE(Pot(0, 0)->IsPlanting());
  for (bool watered : {false, true}) {
    SCOPED_TRACE(watered ? "watered" : "dry");
    if (watered) garden_->StartWatering(60);
    Seconds(20);
    const Decimal shown = garden_->MyAir();
    ASSERT_GT(shown, Decimal(100));
    KillAndRestart();
    EXPECT_EQ(Stored(GardenStore::kMyAir), shown.ToString());
    garden_->Open();
  }
}

}  // namespace

// The pot list (twelve rows, six shown) and the catalogue (32 plants, eight
// shown) scroll by a drag started between their rows, over the garden's tap
// blocker, as well as on a row, and by the wheel; a drag is no tap.
TEST_F(GardenTest, ThePotListAndTheCatalogueScrollByDragAndWheel) {
  auto drag = [this](eng::Vec2 from, float up) {
    eng::Input::InjectPress(from, eng::PointerSpace::Interface);
    engine_->Step();
    for (int i = 1; i <= 4; ++i) {
      eng::Input::InjectMove({from.x, from.y + up * float(i) / 4}, eng::PointerSpace::Interface);
      engine_->Step();
    }
    eng::Input::InjectRelease({from.x, from.y + up}, eng::PointerSpace::Interface);
    engine_->Step();
  };
  garden_->Open();
  Seconds(0.5);
  auto* pots = dynamic_cast<GardenScroll*>(garden_->panelRoot()->FindDescendant("PotList"));
  ASSERT_NE(pots, nullptr);
  const eng::Vec3 at = pots->position();
  const eng::Vec2 between{at.x - 175, at.y + 240};  // beside the first row's pots
  ASSERT_EQ(eng::Input::HitTest(eng::Camera::ui().WorldToScreenPoint({between.x, between.y, 0}).xy()),
            pots->FindChild("DragArea"));
  drag(between, 150);
  EXPECT_NEAR(pots->offset(), 150, 1);
  EXPECT_FALSE(garden_->myGardenList()->IsOpen());
  eng::Input::InjectWheel(1, between, eng::PointerSpace::Interface);
  engine_->Step();
  EXPECT_NEAR(pots->offset(), 90, 1);
  pots->SetOffset(0);

  Tap(Pot(0, 0)->FindDescendant("PotButton"));
  Seconds(0.3);
  auto* plants = dynamic_cast<GardenScroll*>(garden_->myGardenList()->FindDescendant("CatalogueList"));
  ASSERT_NE(plants, nullptr);
  const eng::Vec3 c = plants->position();
  for (eng::Vec2 from : {eng::Vec2{c.x, c.y}, eng::Vec2{c.x - 84, c.y + 125}}) {
    plants->SetOffset(0);
    drag(from, 100);
    EXPECT_NEAR(plants->offset(), 100, 1) << from.x << ", " << from.y;
  }
  eng::Input::InjectWheel(-1, {c.x, c.y}, eng::PointerSpace::Interface);
  engine_->Step();
  EXPECT_NEAR(plants->offset(), 160, 1);
  EXPECT_FALSE(Pot(0, 0)->IsPlanting()) << "a drag over a plant plants nothing";
}

namespace {

// The catalogue's first entry, lifted over the tutorial's dimming and put
// back, stands in its row with the others; an empty pot's growth bar is
// drawn under its pot, not over it, as is the bar of its planting.
TEST_F(GardenTest, TheTutorialsEntryStaysInLineAndAPotsBarsSitUnderThePot) {
  tutorial_->ShowGardenTutorial();
  Tap(tutorial_->nextButton());
  Seconds(0.4);
  Tap(Pot(0, 0)->FindDescendant("PotButton"));
  ASSERT_TRUE(garden_->myGardenList()->IsOpen());
  auto rowY = [&](int i) { return garden_->myGardenList()->slots.at(size_t(i))->position().y; };
  // through the catalogue's slide in and after it
  for (int frames = 0; frames <= 24; frames += 6) {
    EXPECT_NEAR(rowY(0), rowY(1), 0.5) << "the lifted entry, " << frames << " frames after the catalogue opened";
    Seconds(0.1);
  }
  Tap(EntryButton(0));
  ASSERT_TRUE(Pot(0, 0)->IsPlanting());
  EXPECT_NEAR(rowY(0), rowY(1), 0.5) << "put back";
  const auto& slots = garden_->myGardenList()->slots;
  EXPECT_NEAR(slots.at(0)->localPosition().y, slots.at(1)->localPosition().y, 0.5);
  // planting, then grown to its first level: each bar under the pot
  PlantSlot* pot = Pot(0, 0);
  auto bottomOfPot = [&] {
    auto* s = dynamic_cast<eng::Sprite*>(pot->FindDescendant("PotImage"));
    return s->TransformPoint({0, s->localRect().y, 0}).y;
  };
  auto topOf = [&](const char* bar) {
    auto* m = dynamic_cast<eng::Mesh*>(pot->FindDescendant(bar));
    float top = -1e9f;
    for (const eng::LocalVertex& v : m->vertices()) top = std::max(top, m->TransformPoint({v.pos.x, v.pos.y, 0}).y);
    return top;
  };
  ASSERT_TRUE(pot->FindDescendant("PlantingBar")->activeInHierarchy());
  EXPECT_LE(topOf("PlantingBarBack"), bottomOfPot() + 0.5f) << "the planting bar over the pot";
  Seconds(10.1);
  ASSERT_FALSE(pot->IsPlanting());
  ASSERT_TRUE(pot->FindDescendant("GrowthBar")->activeInHierarchy());
  EXPECT_LE(topOf("GrowthBarBack"), bottomOfPot() + 0.5f) << "the growth bar over the pot";
}

}  // namespace
