// The bot plays every fixture level to a clear or a loss over many seeds,
// through the real touch path; the same seed repeats its output exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The runner lives with the executable; the test builds it in.
#include "app/Autoplay.cpp"  // reaches the runner's scene helpers too
#include "engine/Audio.h"
#include "engine/Prefs.h"
#include "ingame/PausePop.h"

namespace {

bool IsSpecialsLevel(const std::filesystem::path& p) { return p.stem().string().rfind("specials_", 0) == 0; }

// The fixture levels, those built to make many specials or the others.
std::vector<std::string> FixtureLevels(bool specials = false) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PRALINOR_TEST_DIR) + "/match/levels"))
    if (e.path().extension() == ".json" && IsSpecialsLevel(e.path()) == specials) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// `normal` seeds per level; 4 under the sanitizers, which slow every frame
// down about twentyfold. PRALINOR_BOT_SEEDS overrides both.
int SeedCount(int normal) {
  if (const char* s = std::getenv("PRALINOR_BOT_SEEDS")) return std::max(1, std::atoi(s));
#if defined(__SANITIZE_ADDRESS__)
  (void)normal;
  return 4;
#else
  return normal;
#endif
}

// The first fixture level started on its own engine, for a test to play on.
struct FirstFixtureLevel {
  eng::Engine engine;
  eng::Input input;
  LevelScene scene = InGameScene::Build();
  MatchManager* mm = scene.match;
  bool started = scene.Load(engine) && StartLevel(mm, FixtureLevels().front());
};

}  // namespace

TEST(Autoplay, EveryFixtureLevelEndsOverManySeeds) {
  const auto files = FixtureLevels();
  ASSERT_FALSE(files.empty());
  int cleared = 0, lost = 0;
  for (int seed = 1; seed <= SeedCount(20); ++seed) {
    for (const LevelOutcome& o : PlayLevels(files, uint64_t(seed), {})) {
      ASSERT_TRUE(o.ended) << "seed " << seed << ": " << FormatOutcome(o);
      (o.cleared ? cleared : lost)++;
      EXPECT_GT(o.movesUsed, 0) << FormatOutcome(o);
    }
  }
  EXPECT_GT(cleared, 0);
  std::printf("bot: %d cleared, %d lost\n", cleared, lost);
}

TEST(Autoplay, SpecialsLevelsEndOverFiftySeedsAndUseEverySpecialPath) {
  const auto files = FixtureLevels(true);
  ASSERT_EQ(files.size(), 3u);  // six, five and four colours
  int specials = 0, combinations = 0, bonusPieces = 0, cleared = 0;
  for (int seed = 1; seed <= SeedCount(50); ++seed) {
    for (const LevelOutcome& o : PlayLevels(files, uint64_t(seed), {})) {
      ASSERT_TRUE(o.ended) << "seed " << seed << ": " << FormatOutcome(o);
      specials += o.specialsMade;
      combinations += o.combinations;
      bonusPieces += o.bonusPieces;
      cleared += o.cleared ? 1 : 0;
      EXPECT_TRUE(o.cleared || o.bonusPieces == 0) << "a lost level has no bonus time: " << FormatOutcome(o);
    }
  }
  EXPECT_GT(cleared, 0);
  EXPECT_GT(combinations, 0);
  EXPECT_GT(specials, combinations);
  EXPECT_GT(bonusPieces, 0);
  std::printf("bot on the specials levels: %d specials made, %d combinations, %d bonus pieces\n", specials,
              combinations, bonusPieces);
}

TEST(Autoplay, SameSeedSameOutput) {
  auto files = FixtureLevels();
  files.resize(std::min<size_t>(files.size(), 2));
  files.push_back(FixtureLevels(true).front());  // combinations and bonus time too
  auto a = PlayLevels(files, 7, {}), b = PlayLevels(files, 7, {});
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(FormatOutcome(a[i]), FormatOutcome(b[i]));
}

TEST(Autoplay, TheLooksStreamChangesNoResult) {
  // Shipped stages from the first with the flying box: the effects drawing
  // other values (another seed for their stream) play every level the same.
  std::vector<std::string> stages;
  for (int s = InGameRandomFlyingBox::kFirstStage; s < InGameRandomFlyingBox::kFirstStage + 50; ++s)
    stages.push_back(std::to_string(s));
  AutoplayOptions otherLooks;
  otherLooks.looksSeed = 0x5eed;
  const auto a = PlayLevels(stages, 7, {}), b = PlayLevels(stages, 7, otherLooks);
  ASSERT_EQ(a.size(), b.size());
  int boxes = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(FormatOutcome(a[i]), FormatOutcome(b[i]));
    EXPECT_EQ(a[i].boxFlew, b[i].boxFlew) << a[i].name;
    boxes += a[i].boxFlew ? 1 : 0;
  }
  EXPECT_GT(boxes, 0) << "no level of the run had the box";
  std::printf("the box came in %d of %zu levels\n", boxes, a.size());
}

TEST(Autoplay, RangesAndTheirFaults) {
  EXPECT_EQ(ParseStageRange("1-3"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ParseStageRange("7"), (std::vector<int>{7}));
  EXPECT_EQ(ParseStageRange("1,4-5"), (std::vector<int>{1, 4, 5}));
  for (const char* bad : {"", "0", "3-1", "a", "1-", "-2", "1,,2"}) EXPECT_FALSE(ParseStageRange(bad)) << bad;
  std::FILE* sink = std::tmpfile();
  EXPECT_EQ(RunAutoplay("x", 1, sink), 2);
  std::fclose(sink);
}

TEST(Autoplay, WatchdogNamesWhatHoldsALevel) {
  // a level whose board never settles: a layer that is hit and never ends
  AutoplayOptions opt;
  opt.settleFrames = 120;
  LevelOutcome o;
  {
    FirstFixtureLevel run;
    ASSERT_TRUE(run.started);
    MatchManager* mm = run.mm;
    ASSERT_TRUE(run.engine.StepUntil([&] { return mm->CanTouchBoard(); }, 600));
    mm->GetBoard(4, 4)->PanelExplodingCount = 1;  // held for ever
    mm->ChangeStep(ProcessType::Match);
    eng::Random bot(1);
    o = PlayOne(run.engine, mm, "", bot, opt, /*start=*/false);
  }
  EXPECT_FALSE(o.ended);
  EXPECT_NE(FormatOutcome(o).find("WATCHDOG"), std::string::npos);
  EXPECT_NE(o.holds.find("step Match"), std::string::npos) << o.holds;
  EXPECT_NE(o.holds.find("layer hits [(4,4)]"), std::string::npos) << o.holds;
}

// A clear earns one star whatever its score; the second and third marks each
// add one. A level played from a file is no stage of the player's: its clear
// shows its stars and books nothing, neither gold nor stars nor a best score.
TEST(Autoplay, StarsOfAClearFollowTheLevelsRule) {
  constexpr int64_t kOut = int64_t(1) << 40;  // out of reach
  struct Case {
    int64_t first, second, third;
    int stars;
  };
  for (const Case& c : {Case{kOut, kOut, kOut, 1}, Case{0, 0, 0, 3}, Case{0, kOut, 0, 2}, Case{kOut, 0, kOut, 2}}) {
    SCOPED_TRACE(c.stars);
    LevelOutcome o;
    for (int seed = 1; seed <= 20 && !o.cleared; ++seed) {
      eng::Random::SeedAll(uint64_t(seed));
      FirstFixtureLevel run;
      ASSERT_TRUE(run.started);
      LevelData& level = run.mm->CurrentLevelData;
      level.firstScoreRate = c.first;
      level.secondScoreRate = c.second;
      level.thirdScoreRate = c.third;
      GameManager* gm = Current<GameManager>();
      ASSERT_TRUE(gm);
      GameData& record = gm->GameData();
      const int gold = record.MyGold, stars = record.MyStar;
      eng::Random bot{uint64_t(seed)};
      o = PlayOne(run.engine, run.mm, "", bot, {}, /*start=*/false);
      if (!o.cleared) continue;
      EXPECT_EQ(run.mm->CurrentLevel, 0);
      EXPECT_EQ(o.gold, 0) << FormatOutcome(o);
      if (o.packsBought == 0) {
        EXPECT_EQ(record.MyGold, gold);
      }
      EXPECT_EQ(record.MyStar, stars);
      EXPECT_EQ(record.SSD_GetData(0).BestScore, 0);
    }
    ASSERT_TRUE(o.cleared) << "no clear in twenty seeds";
    EXPECT_EQ(o.stars, c.stars) << FormatOutcome(o);
    EXPECT_NE(FormatOutcome(o).find(", stars " + std::to_string(c.stars) + ","), std::string::npos) << FormatOutcome(o);
  }
}

namespace {
// The interface over the whole board for its first two seconds, taking every
// touch meant for a piece (as the flying reward box does over a few cells).
struct Cover : eng::Node {
  int frames = 0;
  void Update() override {
    if (++frames > 120) SetActive(false);
  }
};
}  // namespace

TEST(Autoplay, ATouchTheInterfaceTookIsMadeAgain) {
  AutoplayOptions opt;
  opt.maxLevelFrames = 60 * 60 * 5;
  LevelOutcome o;
  {
    FirstFixtureLevel run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.engine.StepUntil([&] { return run.mm->CanTouchBoard(); }, 600));
    auto* cover = run.scene.root->AddChild<eng::UIPanel>("CoverPanel")->AddChild<Cover>("Cover");
    cover->AddChild<eng::Collider2D>("Hit")->SetBox({100000, 100000});
    eng::Random bot(1);
    o = PlayOne(run.engine, run.mm, "", bot, opt, /*start=*/false);
    EXPECT_FALSE(cover->activeSelf());
  }
  EXPECT_TRUE(o.ended) << FormatOutcome(o);
  EXPECT_GT(o.movesUsed, 0) << FormatOutcome(o);
}

// The benchmark's swap goes to the board itself: an interface over the
// board (the flying reward box) takes none of its presses.
TEST(Autoplay, TheBenchmarksSwapTouchesOnlyTheBoard) {
  FirstFixtureLevel run;
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.engine.StepUntil([&] { return run.mm->CanTouchBoard(); }, 600));
  auto* panel = run.scene.root->AddChild<eng::UIPanel>("CoverPanel");
  panel->setDepth(1000);
  auto* hit = panel->AddChild<eng::Collider2D>("Hit");
  hit->SetBox({100000, 100000});
  int pressed = 0;
  hit->onPointerPress = [&](const eng::PointerEvent&) { ++pressed; };
  const int moves = run.mm->CurrentLevelData.moveLimit;
  ASSERT_TRUE(SwapFirstLegal(run.mm));
  ASSERT_TRUE(run.engine.StepUntil([&] { return run.mm->CanTouchBoard() && !run.mm->IsSwitching; }, 600));
  run.engine.StepFrames(5);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(run.mm->CurrentLevelData.moveLimit, moves - 1) << "the swap was made";
}

// The bot reaches for a booster as a player does: in the last moves of a
// level with its goals open, and only one it may use: in stock, or a pack it
// buys when its coins reach.
TEST(Autoplay, BoostersInTheLastMovesWhenUnlockedAndInStockOrPaidFor) {
  struct Case {
    const char* name;
    bool unlocked;
    int stock, gold;
    bool used, bought;
  };
  for (const Case& c : {Case{"unlocked, in stock", true, 2, 0, true, false}, Case{"locked", false, 2, 100000, false, false},
                        Case{"none left, no coins", true, 0, 0, false, false},
                        Case{"none left, coins for a pack", true, 0, 100000, true, true}}) {
    SCOPED_TRACE(c.name);
    eng::Random::SeedAll(1);
    FirstFixtureLevel run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.engine.StepUntil([&] { return run.mm->CanTouchBoard(); }, 600));
    UIInGame* ui = Current<UIInGame>();
    GameManager* gm = Current<GameManager>();
    ASSERT_TRUE(ui && ui->cashItemManager && gm);
    UIInGame_CashItemManager* bar = ui->cashItemManager.get();
    std::vector<int>& stock = gm->GameData().MyItemCnt;
    stock.assign(size_t(bar->CashItemCount()), c.stock);
    gm->GameData().MyGold = c.gold;
    for (int i = 0; i < bar->CashItemCount(); ++i) {
      bar->Slot(i)->lockIcon->SetActive(!c.unlocked);
      bar->UpdateCashItemSlot(i);
    }
    run.mm->CurrentLevelData.moveLimit = 3;  // the goals are far off
    eng::Random bot(1);
    const LevelOutcome o = PlayOne(run.engine, run.mm, "", bot, {}, /*start=*/false);
    ASSERT_TRUE(o.ended) << FormatOutcome(o);
    int left = 0;
    for (int n : stock) left += n;
    EXPECT_EQ(o.boosters > 0, c.used) << FormatOutcome(o);
    EXPECT_EQ(o.packsBought > 0, c.bought) << FormatOutcome(o);
    EXPECT_EQ(left, c.stock * bar->CashItemCount() + o.packsBought * ItemBuyPop::kPackSize - o.boosters)
        << "each use spends one of the stock";
    if (!c.bought) {
      EXPECT_EQ(gm->GameData().MyGold, c.gold);
    }
    EXPECT_LE(o.boosters, o.movesUsed) << "one booster between two swaps";
    EXPECT_NE(FormatOutcome(o).find(", boosters " + std::to_string(o.boosters) + PacksBought(o.packsBought) + ","),
              std::string::npos);
    DialogManager* dm = Current<DialogManager>();
    EXPECT_FALSE(dm && dm->GetDialog<BaseDialog>(DialogIds::ShopPopup) &&
                 dm->GetDialog<BaseDialog>(DialogIds::ShopPopup)->activeSelf())
        << "the coin shop never opened";
  }
}

namespace {

// A level file played on its own (--level FILE): Restart from the pause popup
// plays the same file again, and a level that cannot start takes the board
// with it instead of leaving a dead screen.
TEST(PlayScene, RestartFromPausePlaysTheSameFileAgain) {
  eng::PlayerPrefs::OpenInMemory();
  eng::Audio::Init(eng::Audio::Backend::Recording);
  {
    eng::Engine engine;
    eng::Input input;
    const std::string file = FixtureLevels().front();
    engine.RegisterScene("Level", [file] { BuildPlayScene(file); });
    engine.LoadSceneNow("Level");
    auto playing = [] {
      MatchManager* mm = Current<MatchManager>();
      return mm && mm->CurrentMatchState == MatchState::Playing && mm->CurrentStepType == ProcessType::Wait &&
             !mm->IsSwitching && mm->GameField && mm->GameField->activeSelf();
    };
    ASSERT_TRUE(engine.StepUntil(playing, 900));
    MatchManager* mm = Current<MatchManager>();
    const int moves = mm->CurrentLevelData.moveLimit;
    mm->CurrentLevelData.moveLimit = moves - 3;  // as if three moves were played
    auto* pause = Current<DialogManager>()->Open<PausePop>(DialogIds::PausePopup);
    ASSERT_NE(pause, nullptr);
    engine.StepFrames(30);
    {
      eng::LogCapture log;
      pause->moveToGameinfo();
      engine.StepFrames(30);
      EXPECT_FALSE(log.Contains("refused")) << "the file itself, not a stage 0";
    }
    ASSERT_TRUE(engine.StepUntil(playing, 900)) << "the file is played again";
    EXPECT_EQ(mm->CurrentLevelData.moveLimit, moves);
    EXPECT_EQ(mm->CurrentLevel, 0);
    EXPECT_FALSE(mm->StartGame(9999));
    EXPECT_FALSE(mm->GameField->activeSelf()) << "the board goes with a level that cannot start";
  }
  eng::Audio::Shutdown();
}

}  // namespace
