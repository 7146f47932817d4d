// The level's screen: the HUD's goal slots, move counter and score gauge, and
// the popups from the goal banner to the result, with what they store.
#include <signal.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "board/BoardPreview.h"
#include "board/PanelKinds.h"
#include "core/DialogManager.h"
#include "effects/EffectManager.h"
#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/OneButtonPopup.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/ServiceRequests.h"
#include "core/TableDataManager.h"
#include <climits>

#include "core/FontManager.h"
#include "effects/Decorations.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Render.h"
#include "engine/UIPanel.h"
#include "engine/Resources.h"
#include "ingame/GameContinuePop.h"
#include "ingame/GameOverPop.h"
#include "ingame/GameResultPop.h"
#include "ingame/InGameScene.h"
#include "ingame/LevelPopups.h"
#include "ingame/MissionManager.h"
#include "ingame/MissionPop.h"
#include "ingame/PausePop.h"
#include "core/RewardedVideoPort.h"
#include "ingame/SpecialStageBonusPop.h"
#include "ingame/UIInGame_Decorations.h"
#include "effects/TextAni_Combo.h"
#include "engine/Font.h"
#include "effects/ParticleManager.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_Decorations.h"
#include "ingame/UIInGame_Mission.h"
#include "ingame/UIInGame_MoveLimit.h"
#include "ingame/UIInGame_Score.h"
#include "match/EndOfLevel.h"
#include "tests/ingame/InGameSceneTest.h"
#include "tests/match/MatchTestSupport.h"
#include "tests/support/ChildWait.h"
#include "tests/support/Tapping.h"

namespace {

// Every video ready; a shown video pays at once.
class AlwaysReady : public RewardedVideoPort {
 public:
  bool IsAdRewardedReady(RewardVideoPlace) override { return true; }
  // The reward runs inside the call, before it returns, so a test can check its effect on the next
  // line without stepping a frame. An empty reward is skipped but the video still counts as shown.
  bool ShowRewardedVideo(RewardVideoPlace, std::function<void()> reward) override {
    if (reward) reward();
    return true;
  }
};

// The keys stored and the flushes, in order.
class StoreRecorder : public SecurityPlayerPrefs::Listener {
 public:
  // Keys and flushes share one list, so a test can tell which keys were set before a flush and
  // which came after it.
  std::vector<std::string> log;
  void OnSet(const std::string& key) override { log.push_back(key); }
  void OnSave() override { log.push_back("<flush>"); }
};

// Drives the level through its state changes instead of playing the board. Start brings a stage to
// its first idle moment, Clear and Fail then force an ending, and Shown picks up the popup which
// that ending opened.
class LevelScreen : public InGameSceneTest {
 protected:
  // Starts a stage with the level and waits for play.
  void Start(int stage, const LevelData& l) {
    scene.game->ChangeGameState(GAMESTATE::InGame);
    mm->CurrentLevel = stage;
    mm->StartGame(l);
    // A failed ASSERT here only leaves Start, not the test that called it. The limits count
    // frames: 200 to reach play, then 600 more for the board to come to rest.
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 200));
    // Playing alone does not mean the board is idle, so the step must reach Wait as well before a
    // test changes scores or moves.
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Wait; }, 600));
  }
  // Sets the score outright and switches the state, so no move is played. The popup is up when
  // this returns: callers ask Shown for it with no frame in between.
  void Clear(int score) {
    mm->GameScore = score;
    mm->ChangeMatchState(MatchState::GameClear);
  }
  void Fail() {
    // The fail type goes in before the state change, because the change itself brings up the
    // continue offer.
    GoalsPort::Get().SetFailType(FailType::Limit_Move);
    mm->ChangeMatchState(MatchState::GameFail);
  }
  // Null both for a dialog that does not exist and for one that is closed. A closed dialog keeps
  // its object, which is why some tests go on using a pointer from an earlier opening.
  template <class T> T* Shown(DialogIds id) {
    T* d = Current<DialogManager>()->GetDialog<T>(id);
    return d && d->activeSelf() ? d : nullptr;
  }
  // The row counts from zero and at() throws when the table is shorter. The tests below use rows 1
  // to 3 for the continue prices and rows 7 to 9 for the gold of the first, second and third star.
  int Price(int row) { return Current<TableDataManager>()->inGamePriceDatas.at(size_t(row)).buyprice; }
  // The first clear of a special stage as the newest stage; its bonus popup.
  SpecialStageBonusPop* FirstClearOf(const SpecialLevelData& row) {
    // The newest stage is kept in the store and in GameData, and both must say one less than the
    // special stage for its clear to count as a new one. With row.levelNum 21, for example, both
    // are set to 20.
    SecurityPlayerPrefs::SetInt("CurrentStage", row.levelNum - 1);
    Data().OpenedLevel = row.levelNum - 1;
    Start(row.levelNum, StarLevel());
    // 1500 lies between the first mark and the second, so this clear earns one star and its star
    // gold is Price(7).
    Clear(1500);
    return Shown<SpecialStageBonusPop>(DialogIds::SpecialStageBonusPopup);
  }
};

}  // namespace

// ---- HUD ----

TEST_F(LevelScreen, GoalSlotsTakeTheirPlacesForOneToFourGoals) {
  UIInGame_Mission* panel = scene.hud->uiMission.get();
  ASSERT_EQ(panel->missionSlots.size(), 4u);
  std::vector<eng::Vec3> own;
  // The slots' own places are copied before the first Init, since Init moves the slots and the
  // expected places are built from where they stood.
  for (auto& s : panel->missionSlots) own.push_back(s->localPos);
  const MissionData g{MissionType::Normal, MissionKind::Red, 5};
  struct Case {
    int goals;
    std::vector<eng::Vec3> places;
  };
  // One goal sits in the middle, two keep their own x on the row y = 4, and four keep their own
  // places. With three, the first is centred on its own row while the second and third take the
  // places of slots 2 and 3.
  const std::vector<Case> cases = {
      {1, {{0, 4, 0}}},
      {2, {{own[0].x, 4, 0}, {own[1].x, 4, 0}}},
      {3, {{0, own[0].y, 0}, own[2], own[3]}},
      {4, own},
  };
  for (const Case& c : cases) {
    // The same panel is filled again for each case, so every Init has to switch on the slot the
    // case before left hidden and place the earlier ones anew.
    panel->Init(std::vector<MissionData>(size_t(c.goals), g), 7);
    for (int i = 0; i < 4; ++i) {
      UIInGame_MissionSlot* s = panel->missionSlots[size_t(i)].get();
      ASSERT_EQ(s->activeSelf(), i < c.goals) << c.goals << " goals, slot " << i;
      if (i < c.goals) {
        EXPECT_EQ(s->localPosition(), c.places[size_t(i)]) << c.goals << " goals, slot " << i;
      }
    }
  }
  EXPECT_EQ(UIInGame_Mission::StageLabel(57), "level 57");
  // The two labels together fix the rule for these large numbers: 10003 shows 3 and 10010 shows 0,
  // which is the last digit and not the distance from 10000.
  EXPECT_EQ(UIInGame_Mission::StageLabel(10003), "Lv 3");
  EXPECT_EQ(UIInGame_Mission::StageLabel(10010), "Lv 0");
}

// A potion or rock candy of a random colour draws its colour before it is
// drawn: the start of such a level says nothing of a bad colour.
TEST_F(LevelScreen, RandomColourLayersStartTheirLevelWithoutAWord) {
  GamePorts ports = scene.goals->Ports();
  ports.effects = eng::Node::Create<EffectManager>("EffectManager", scene.root);  // as the game has it
  // The ports go in before Start, so the effects are there when the level is set up.
  mm->SetPorts(ports);
  for (const char* name : {"magicpotion", "rockcandy"}) {
    SCOPED_TRACE(name);
    std::optional<LevelData> level =
        LoadLevelArgument(std::string(PRALINOR_TEST_DIR) + "/levels/obstacles/" + name + ".json");
    ASSERT_TRUE(level);
    // The capture begins after the level file is loaded, so only lines from the start and the 200
    // frames after it can fail the test.
    eng::LogCapture log;
    Start(1, *level);
    engine->StepFrames(200);
    for (const auto& line : log.lines())
      if (line.level != eng::LogLevel::Info) ADD_FAILURE() << line.text;
    int random = 0;
    for (Board* b : mm->Boards)
      for (Panel* p : b->Panels) {
        ColorType c = ColorType::None;
        if (auto* potion = dynamic_cast<Panel_MagicPotion*>(p)) c = potion->Color;
        else if (auto* rock = dynamic_cast<Panel_RockCandy*>(p)) c = rock->color;
        else continue;
        // ColorType::Rnd must not be left in the colour itself. The layer keeps Rnd in its Grade,
        // while the colour holds what was drawn, somewhere from RED to ORANGE.
        EXPECT_TRUE(ToInt(c) >= ToInt(ColorType::RED) && ToInt(c) <= ToInt(ColorType::ORANGE)) << ToInt(c);
        random += p->Grade == ToInt(ColorType::Rnd);
      }
    // Without this count the loop could pass on a board that has no such layer at all.
    EXPECT_EQ(random, 1) << "the fixture keeps its one layer of a random colour";
  }
}

TEST_F(LevelScreen, JamShowsItsPercentageAndNeverTheTick) {
  UIInGame_Mission* panel = scene.hud->uiMission.get();
  // The total has to be known before Init writes the label: with 40 in all and 30 left, 10 are
  // done, and 10 / 40 gives the 25% below.
  panel->jamTotal = 40;
  panel->Init({{MissionType::Jam, MissionKind::Jam, 30}, {MissionType::Normal, MissionKind::Blue, 2}}, 3);
  UIInGame_MissionSlot* jam = panel->missionSlots[0].get();
  UIInGame_MissionSlot* blue = panel->missionSlots[1].get();
  EXPECT_EQ(jam->countLabel->text(), "25%");
  // The first argument is the slot. Nothing left of 40 reads as 100%, and the label stays on where
  // a normal goal would swap it for the tick.
  panel->UpdateMissions(0, {MissionType::Jam, MissionKind::Jam, 0});
  EXPECT_EQ(jam->countLabel->text(), "100%");
  EXPECT_TRUE(jam->countLabel->activeSelf());
  EXPECT_FALSE(jam->completeIcon->activeSelf()) << "a jam slot never ticks";
  panel->UpdateMissions(1, {MissionType::Normal, MissionKind::Blue, 0});
  EXPECT_FALSE(blue->countLabel->activeSelf());
  EXPECT_TRUE(blue->completeIcon->activeSelf());
  panel->UpdateMissions(1, {MissionType::Normal, MissionKind::Blue, 2});
  EXPECT_TRUE(blue->countLabel->activeSelf()) << "a goal raised again shows its number";
  // With a total of zero the share cannot be divided out, so the number shown is 0.
  EXPECT_EQ(UIInGame_MissionSlot::ShownNumber({MissionType::Jam, MissionKind::Jam, 5}, 0), 0) << "no jam cells";
}

TEST_F(LevelScreen, FlightsLandByTheirOrderAndNeverIntoTheNextLevel) {
  Start(3, StarLevel());
  // The three values fit a speed that drops by 0.003 for each order and stops at zero: 0.025 - 5 *
  // 0.003 = 0.010, while order 9 would come to -0.002 and is held at 0.
  EXPECT_FLOAT_EQ(UIInGame_Mission::FlightSpeed(0), 0.025f);
  EXPECT_FLOAT_EQ(UIInGame_Mission::FlightSpeed(5), 0.010f);
  EXPECT_FLOAT_EQ(UIInGame_Mission::FlightSpeed(9), 0.f);
  UIInGame* hud = scene.hud;
  // The landing callbacks read frame by reference, so each stores the number of the step in which
  // it ran. A value of -1 means the flight has not landed.
  int landed0 = -1, landed5 = -1, frame = 0;
  hud->PlayGetMissionItemAni({}, 0, MissionKind::Red, 0, false, [&] { landed0 = frame; });
  hud->PlayGetMissionItemAni({}, 0, MissionKind::Red, 5, false, [&] { landed5 = frame; });
  for (frame = 1; frame <= 80; ++frame) engine->Step();
  EXPECT_EQ(landed0, 36) << "order 0 takes 36 frames";
  EXPECT_NEAR(landed5, 65, 1) << "order 5 about 65";
  bool stale = false;
  // This flight is still in the air when the second Start replaces the level. The 80 frames that
  // follow are more than twice the 36 an order 0 flight needs, so a callback left alive would have
  // run by then.
  hud->PlayGetMissionItemAni({}, 0, MissionKind::Red, 0, false, [&] { stale = true; });
  Start(3, StarLevel());
  engine->StepFrames(80);
  EXPECT_FALSE(stale) << "a flight of the level left behind never lands";
  EXPECT_TRUE(hud->uiMission->playingMissionItems.empty());
}

TEST_F(LevelScreen, MoveCounterBumpsTurnsRedBelowSixAndWarnsAtFive) {
  Start(3, StarLevel(7));
  UIInGame_MoveLimit* moves = scene.hud->uiMoveLimit.get();
  MissionManager* keeper = scene.goals;
  keeper->MoveLimitApply();  // 7 -> 6
  // The bump is larger at the warning count: 1.2 at six moves, 1.5 at five.
  EXPECT_FLOAT_EQ(moves->bumpScale(6), 1.2f);
  // The new number appears in the course of the bump and not at the call, so each text check waits
  // ten frames first.
  engine->StepFrames(10);
  EXPECT_EQ(moves->leftMoveLabel->text(), "6");
  EXPECT_FALSE(moves->fastPulse);
  // Empties the record of clips, so a reminder found further down can only come from the step to
  // five.
  eng::Audio::ClearRecorded();
  keeper->MoveLimitApply();  // 6 -> 5
  EXPECT_FLOAT_EQ(moves->bumpScale(5), 1.5f);
  engine->StepFrames(10);
  EXPECT_EQ(moves->leftMoveLabel->text(), "5");
  EXPECT_TRUE(moves->fastPulse);
  EXPECT_EQ(moves->leftMoveLabel->color(), UIInGame::RED);
  EXPECT_EQ(moves->warnings, 1);
  auto warned = [] {
    for (const auto& e : eng::Audio::Recorded())
      if (e.clip == "5move_reminder") return true;
    return false;
  };
  // Ten frames are about 0.17 s at 60 frames a second. The 30 added below bring it to about 0.67
  // s, past the half second.
  EXPECT_FALSE(warned()) << "the reminder sounds half a second later";
  engine->StepFrames(30);
  EXPECT_TRUE(warned());
  // The count is written straight into the level and the label is not told. The five added moves
  // then lead from 3 to 8, out of the warning range, which must undo both the pulse and the red.
  keeper->levelData->moveLimit = 3;
  keeper->AddMoveCounts(MoveAddType::Post, 5);  // 3 -> 8
  EXPECT_TRUE(moves->addMoveCountsEffect->activeSelf()) << "added moves flash";
  engine->StepFrames(10);
  EXPECT_EQ(moves->leftMoveLabel->text(), "8");
  EXPECT_FALSE(moves->fastPulse);
  EXPECT_EQ(moves->leftMoveLabel->color(), moves->movesColor);
  // Four moves would pulse during play, so only the bonus time state can keep the look normal
  // here.
  mm->CurrentMatchState = MatchState::BonusTime;
  moves->SetMoveLimit(4);
  engine->StepFrames(10);
  EXPECT_FALSE(moves->fastPulse) << "bonus time keeps the normal look";
}

TEST_F(LevelScreen, ScoreGaugeLightsStarsAndTheHeroineFollows) {
  Start(3, StarLevel());
  UIInGame_Score* gauge = scene.hud->uiScore.get();
  UIInGame_TopGirlAnimation* girl = scene.hud->girlAnimation.get();
  // The rates are shares of the highest mark: 1000 of 3000 is a third.
  EXPECT_NEAR(gauge->firstScoreRate, 1.f / 3, 1e-6);
  EXPECT_FALSE(gauge->starLit(0));
  scene.hud->UpdateUIScore(2500);  // past two marks at once
  EXPECT_TRUE(gauge->starLit(0));
  EXPECT_TRUE(gauge->starLit(1));
  EXPECT_FALSE(gauge->starLit(2));
  // The heroine's index follows the number of stars lit. One update that passes two marks leaves
  // her at 2 and not at the pose for the first star.
  EXPECT_EQ(girl->playingIndex, 2) << "the higher pose";
  // A lower score than before is passed in on purpose: neither the stars nor the heroine may step
  // back.
  scene.hud->UpdateUIScore(100);
  EXPECT_TRUE(gauge->starLit(1)) << "a star once lit stays lit";
  EXPECT_EQ(girl->playingIndex, 2);
  // zero marks: nothing divides by zero, every score reaches them
  gauge->Init(0, 0, 0);
  // With all marks at zero, a score of zero already reaches each of them, so the stars light and
  // the gauge stands full.
  gauge->UpdateScore(0);
  EXPECT_TRUE(gauge->starLit(0) && gauge->starLit(2));
  EXPECT_FLOAT_EQ(gauge->scoreGauge->fillAmount(), 1.f);
}

// A new score ends the bump before it: only the newest text lands, and the
// label settles at full size whether the bump was cut short, hidden or reset.
TEST_F(LevelScreen, ScoreBumpsCutShortShowOnlyTheNewestScore) {
  Start(3, StarLevel());
  UIInGame_Score* gauge = scene.hud->uiScore.get();
  eng::Label* label = gauge->scoreLabel.get();
  ASSERT_TRUE(label);
  ASSERT_EQ(label->text(), "0");
  struct Step {
    int score, frames;
    const char* shown;
  };
  // The text lands between the 6th and the 12th frame of a bump. 100 is cut off after 2 frames and
  // 250 after 5, so the label still reads 0, while 400 and 90 get their full 12. The last step
  // shows that a lower score is written like any other.
  for (const Step& s : std::vector<Step>{{100, 2, "0"}, {250, 5, "0"}, {400, 12, "400"}, {90, 12, "90"}}) {
    gauge->UpdateScore(s.score);
    engine->StepFrames(s.frames);
    EXPECT_EQ(label->text(), s.shown) << s.score;
  }
  // Once the last bump is over nothing may go on animating the label, and its scale must be back
  // at one. A bump that was cut off could otherwise leave it enlarged.
  EXPECT_FALSE(eng::Tween::IsTweening(label));
  EXPECT_EQ(label->localScale(), eng::Vec3::one());
  gauge->UpdateScore(500);
  engine->StepFrames(2);
  // Hidden for one frame in the middle of the bump to 500. The gauge comes back with the last text
  // that landed, 90, and the next score must bump as usual.
  gauge->SetActive(false);
  engine->StepFrames(1);
  gauge->SetActive(true);
  EXPECT_EQ(label->text(), "90") << "a hidden bump ends without its text";
  gauge->UpdateScore(600);
  engine->StepFrames(12);
  EXPECT_EQ(label->text(), "600");
  gauge->UpdateScore(700);
  engine->StepFrames(2);
  // Init falls two frames into the bump to 700. Twelve more frames would be enough for that bump
  // to land, so the 0 shows that it was dropped.
  gauge->Init(1000, 2000, 3000);
  engine->StepFrames(12);
  EXPECT_EQ(label->text(), "0") << "a reset gauge drops the bump in flight";
  EXPECT_EQ(label->localScale(), eng::Vec3::one());
  UIInGame_MoveLimit* moves = scene.hud->uiMoveLimit.get();
  // The move counter keeps the same rule. The bump to 9 is cut after two frames, the label holds
  // its old text five frames into the bump to 8, and the 8 is there after twelve.
  const std::string before = moves->leftMoveLabel->text();
  moves->SetMoveLimit(9);
  engine->StepFrames(2);
  moves->SetMoveLimit(8);
  engine->StepFrames(5);
  EXPECT_EQ(moves->leftMoveLabel->text(), before) << "the cut-short bump never lands";
  engine->StepFrames(7);
  EXPECT_EQ(moves->leftMoveLabel->text(), "8");
  EXPECT_EQ(moves->leftMoveLabel->localScale(), eng::Vec3::one());
}

TEST_F(LevelScreen, ScoreToStars) {
  const LevelData l = StarLevel();
  struct Case {
    int score;
    int stars;
  };
  // Each mark counts as reached at exactly its value, as 1999 and 2000 show. A clear never gives
  // fewer than one star, not even with a score of 0.
  for (const Case& c : std::vector<Case>{{0, 1}, {999, 1}, {1999, 1}, {2000, 2}, {2999, 2}, {3000, 3}, {90000, 3}})
    EXPECT_EQ(EndOfLevel::Stars(c.score, l), c.stars) << c.score;
  LevelData zero = l;
  zero.firstScoreRate = zero.secondScoreRate = zero.thirdScoreRate = 0;
  // Zero marks are all reached by a score of 0, which gives three stars, in step with the gauge.
  EXPECT_EQ(EndOfLevel::Stars(0, zero), 3);
}

TEST_F(LevelScreen, SkipRunsOnceAndPauseWaitsForAnIdleBoard) {
  Start(3, StarLevel());
  int skips = 0;
  scene.hud->ShowSkipButton([&] { ++skips; });
  scene.hud->SkipButtonClick();
  // The second click finds the callback already used up, so a double tap cannot skip twice.
  scene.hud->SkipButtonClick();
  EXPECT_EQ(skips, 1);
  mm->IsSwitching = true;
  scene.hud->OnPauseButtonClicked();
  EXPECT_FALSE(Shown<PausePop>(DialogIds::PausePopup)) << "no pause during a swap";
  mm->IsSwitching = false;
  scene.hud->OnPauseButtonClicked();
  EXPECT_TRUE(Shown<PausePop>(DialogIds::PausePopup));
  // The words begin at a combo of 4. Below that the index is -1, meaning no word, and 12 gives 5,
  // not 8, because long combos stay on the last word.
  EXPECT_EQ(UIInGame::ComboIndex(3), -1);
  EXPECT_EQ(UIInGame::ComboIndex(4), 0);
  EXPECT_EQ(UIInGame::ComboIndex(12), 5);
  // A bomb's sprite name depends on its colour. The rainbow's does not, so the 4 passed with it
  // leaves no trace in the name.
  EXPECT_EQ(UIInGame::GetItemTypeToSpritName(ItemType::Bomb, int(ColorType::GREEN)), "item_03_bomb");
  EXPECT_EQ(UIInGame::GetItemTypeToSpritName(ItemType::Rainbow, 4), "item_rainbow");
}

// Bonus time's skip button stands over the booster bar (padlocks included):
// drawn above it and taking the taps anywhere on it.
TEST_F(LevelScreen, TheSkipButtonIsOverTheBoosterBar) {
  Start(4, StarLevel());  // no tutorial, every booster still locked
  int skips = 0;
  scene.hud->ShowSkipButton([&] { ++skips; });
  engine->StepFrames(30);
  eng::UIButton* skip = scene.hud->skipButton.get();
  ASSERT_TRUE(skip && skip->activeInHierarchy());
  // what draws later is on top: (panel depth, depth), tree order for ties
  std::vector<std::pair<eng::Node*, std::pair<int, int>>> drawn;
  // The walk gathers every drawable with its sorting key. Pairs compare the panel depth first and
  // the node's own depth second.
  eng::WalkScene([&](eng::Node* n, const eng::LayerInfo& layer) {
    if (auto* d = dynamic_cast<eng::Drawable*>(n)) drawn.push_back({n, {layer.panelDepth, d->depth()}});
  });
  // Starts at the largest key so that the first drawable under the button replaces it. What
  // remains is the lowest key, since the bar has to lie below the button's deepest part and not
  // just below its top.
  std::pair<int, int> lowestOfSkip{INT_MAX, INT_MAX};
  for (auto& [n, key] : drawn)
    if (n->IsChildOf(skip)) lowestOfSkip = std::min(lowestOfSkip, key);
  eng::Node* bar = scene.hud->FindDescendant("cashItemManager");
  ASSERT_NE(bar, nullptr);
  // The padlocks must really be on screen, otherwise the comparison would leave them out without
  // notice.
  ASSERT_TRUE(bar->FindDescendant("lockIcon")->activeInHierarchy());
  for (auto& [n, key] : drawn)
    if (n->IsChildOf(bar)) {
      // Strictly less: an equal key would leave the order to the tree, and moving a node could
      // then bring the bar to the front.
      EXPECT_LT(key, lowestOfSkip) << n->name() << " draws over the skip button";
    }
  const eng::Vec3 c = skip->position();
  // Five points over a width of 200, because the button must take taps along its length and not
  // only in the middle. A hit on one of its children counts as its own.
  for (float dx : {-100.f, -50.f, 0.f, 50.f, 100.f}) {
    eng::Node* hit = eng::Input::HitTest(eng::Camera::ui().WorldToScreenPoint({c.x + dx, c.y, 0}).xy());
    EXPECT_TRUE(hit && (hit == skip || hit->IsChildOf(skip))) << dx << ": " << (hit ? hit->name() : "nothing");
  }
  testsupport::WaitUntilTappable(*engine, {c.x - 100, c.y});
  // The tap goes in at the left end, not the centre, and is handled by the Step after it. One tap
  // must run the callback exactly once.
  eng::Input::InjectTap({c.x - 100, c.y}, eng::PointerSpace::Interface);
  engine->Step();
  EXPECT_EQ(skips, 1);
}

// The level's scene on its own (--level, the bot) names the game's two fonts
// as the game scene does: none falls back to the default face.
TEST(LevelSceneFonts, TheLevelSceneRegistersTheGamesFonts) {
  // Font registrations and the cache outlive a single test in the same process. Without clearing
  // both, names registered by an earlier scene could make this pass.
  eng::Fonts::Reset();
  FontManager::ClearCache();
  eng::Engine engine;
  // The scene is built but not loaded and its result is dropped: building it has to be enough to
  // register the fonts.
  InGameScene::Build();
  eng::LogCapture log;
  for (const char* font : {"Font/BMJUA_TTF", "Font/Sansita-Bold"})
    EXPECT_NE(eng::Fonts::Resolve(font), eng::Fonts::kFallbackFile) << font;
  EXPECT_FALSE(log.Contains("is unknown"));
  FramePort::Hand(nullptr);
}

// ---- goal popup ----

TEST_F(LevelScreen, GoalBannerStartsPlayOnceAndItsVideoAddsThreeMovesOnce) {
  AlwaysReady ads;
  RewardedVideoPort::Hand(&ads);
  // These steps are written out instead of calling Start, which would run on until play has begun,
  // and the banner must still be open here.
  scene.game->ChangeGameState(GAMESTATE::InGame);
  mm->CurrentLevel = 3;
  mm->StartGame(StarLevel(10));
  auto* pop = Shown<MissionPop>(DialogIds::MissionPopup);
  ASSERT_TRUE(pop);
  EXPECT_TRUE(pop->MovePulsAdObj->activeSelf());
  pop->ADtoMovePlus();
  pop->ADtoMovePlus();
  // The starting 10 plus one reward of 3 gives 13. A second reward from the repeated call would
  // make it 16.
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, 13) << "+3 once per opening";
  EXPECT_EQ(mm->CurrentMatchState, MatchState::PrepareGame);
  int playing = 0;
  // Counts entries into the Match step while the state is Playing, which is how the beginning of
  // play shows itself. A second start would raise it to 2.
  mm->onStepChanged = [&](ProcessType t) { playing += t == ProcessType::Match && mm->CurrentMatchState == MatchState::Playing; };
  pop->Click_MissionPop();
  pop->Click_MissionPop();
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 60));
  // Runs past the banner's own time. The clicks have already started play, and the banner running
  // out must not start it again.
  engine->StepFrames(int(MissionPop::kBannerSeconds * 60) + 10);
  EXPECT_EQ(playing, 1) << "play starts exactly once";
}

// ---- result ----

// The result's texts follow a language chosen after it was first shown.
TEST_F(LevelScreen, TheResultSpeaksTheLanguageChosenSinceItWasMade) {
  Start(1, StarLevel());
  Clear(3100);
  auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
  ASSERT_TRUE(result);
  // Closed but not destroyed: the second clear shows the same object, so texts set only when it
  // was made would still be in the old language.
  Current<DialogManager>()->Close(result);
  Current<TableDataManager>()->currentLanguage = Language::RU;
  Start(2, StarLevel());
  Clear(3100);
  ASSERT_TRUE(Shown<GameResultPop>(DialogIds::GameResultPopup));
  EXPECT_EQ(DialogLayout::Find<eng::Label>(result, "adLabel")->text(), "Смотреть: x5");
  EXPECT_EQ(DialogLayout::Find<eng::Label>(result, "newscoreLabel")->text(), "Новый рекорд!");
  Current<TableDataManager>()->currentLanguage = Language::EN;
}

// The exit is there from the start; retry and next come with the end of the
// presentation, and leaving before it still books the clear and ends the level.
TEST_F(LevelScreen, TheResultOffersItsExitAtOnceAndRetryAndNextAfterTheStars) {
  Start(1, StarLevel());
  Clear(3100);
  auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->exitButton->activeSelf());
  EXPECT_FALSE(result->restart->activeSelf());
  EXPECT_FALSE(result->nextlevel->activeSelf());
  // Five seconds at 60 frames a second, enough for the presentation to end by itself without a
  // tap.
  engine->StepFrames(5 * 60);
  EXPECT_TRUE(result->exitButton->activeSelf());
  EXPECT_TRUE(result->restart->activeSelf());
  EXPECT_TRUE(result->nextlevel->activeSelf());
  Start(2, StarLevel());
  Clear(3100);
  ASSERT_TRUE(Shown<GameResultPop>(DialogIds::GameResultPopup));
  engine->StepFrames(10);
  // Ten frames in, the presentation is still running, so the record checked below cannot depend on
  // its end.
  result->PlayExit();
  engine->StepFrames(60);
  EXPECT_EQ(Data().GetBestStarCount(2), 3);
  EXPECT_FALSE(mm->GameField->activeSelf());
}

TEST_F(LevelScreen, AClearStoresItsRecordGoldStarsAndUnlockInOneWrite) {
  Start(1, StarLevel());
  StoreRecorder rec;
  // Attached only after Start, so what the start of the level stores is not in the log.
  SecurityPlayerPrefs::SetListener(&rec);
  Clear(3100);
  SecurityPlayerPrefs::SetListener(nullptr);
  auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
  ASSERT_TRUE(result);
  // a kill can only fall before or after the whole booking
  const std::vector<std::string> clear(rec.log.begin(), rec.log.begin() + std::min<size_t>(rec.log.size(), 6));
  // Five keys, then one flush. Only the first six entries are compared, so further records may
  // follow, but a flush between two of the keys would fail here.
  EXPECT_EQ(clear, (std::vector<std::string>{"SSD_1", "BestStartData", "MyGold", "MyStar", "CurrentStage",
                                             "<flush>"}));
  // A first clear with three stars pays all three star rows at once.
  EXPECT_EQ(Data().MyGold, Price(7) + Price(8) + Price(9));
  EXPECT_EQ(Data().MyStar, 3);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrentStage", 0), 1);
  EXPECT_EQ(Data().SSD_GetData(1).BestStartCnt, 3);
  EXPECT_EQ(Data().SSD_GetData(1).TotalClearCnt, 1);
  // the driver's own record updates reach the disk a frame later
  SecurityPlayerPrefs::SetListener(&rec);
  // Emptied so that the next frame is judged alone: it may flush once, but may set no key through
  // this store.
  rec.log.clear();
  engine->Step();
  EXPECT_EQ(rec.log, std::vector<std::string>{"<flush>"});
}

// Each star pays its gold once, to the first clear that reaches it: a clear
// pays the stars from the stage's best before it up to its own.
TEST_F(LevelScreen, StarGoldIsPaidOncePerStar) {
  const int s1 = Price(7), s2 = Price(8), s3 = Price(9);
  // Indexed by the number of stars. Entry 0 is not used for a clear, since the clear that sets up
  // a case runs only for one star or more.
  const int scoreFor[] = {0, 1500, 2500, 3000};  // a clear of one, two or three stars
  struct Case {
    int before, after, gold;
  };
  // Gold is paid for the stars above the old best and no others. From 1 to 3 stars that is s2 +
  // s3, and from 3 to 2 it is nothing. A lower result never takes gold back.
  const std::vector<Case> cases = {{0, 1, s1},      {0, 2, s1 + s2}, {0, 3, s1 + s2 + s3}, {1, 2, s2}, {1, 3, s2 + s3},
                                   {2, 3, s3},      {3, 3, 0},       {2, 1, 0},           {3, 2, 0}};
  // Every case gets a stage of its own, so the best stars of one case cannot reach into the next.
  int stage = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " stars before, " + std::to_string(c.after) + " now");
    if (c.before > 0) {
      Start(stage, StarLevel());
      Clear(scoreFor[c.before]);
      ASSERT_TRUE(Shown<GameResultPop>(DialogIds::GameResultPopup));
    }
    Start(stage, StarLevel());
    // Taken after the clear that sets up the case, so the differences below belong to the second
    // clear alone.
    const int gold = Data().MyGold, stars = Data().MyStar;
    Clear(scoreFor[c.after]);
    auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->totalrewardgold, c.gold);
    EXPECT_EQ(Data().MyGold - gold, c.gold);
    // The star total grows by the gain only. From 2 stars to 1 the difference is -1, and max turns
    // it into 0.
    EXPECT_EQ(Data().MyStar - stars, std::max(0, c.after - c.before));
    std::array<bool, 3> coins{};
    for (int i = 0; i < 3; ++i) coins[size_t(i)] = result->rewardgoldlist[size_t(i)]->activeSelf();
    // The popup can be initialised again after the clear is booked. It must then show the same
    // amounts from that booking and not work them out from the best it has just raised, which
    // would give no gold.
    result->OnInit();  // a second initialisation pays nothing more
    EXPECT_EQ(Data().MyGold - gold, c.gold);
    // and shows what the first did: the star coins of this clear and its new best
    result->BgClickEvent();
    EXPECT_EQ(result->totalrewardgold, c.gold);
    EXPECT_EQ(result->rewardgold->text(), "+" + std::to_string(c.gold));
    // a coin for each star not earned before
    for (int i = 0; i < 3; ++i) {
      // The coins mark the stars still open before this clear, whether or not it reached them.
      // With 1 star before and 2 now, slots 1 and 2 show a coin although the third star was not
      // earned.
      EXPECT_EQ(coins[size_t(i)], i >= c.before) << i;
      EXPECT_EQ(result->rewardgoldlist[size_t(i)]->activeSelf(), coins[size_t(i)]) << i;
    }
    // An equal score is no new best, as the case from 3 stars to 3 shows.
    EXPECT_EQ(result->newscore->activeSelf(), scoreFor[c.after] > scoreFor[c.before]);
    ++stage;
  }
  // 7 lies outside the 0 to 3 stars that a stage can hold.
  EXPECT_EQ(EndOfLevel::StarGold(7), (std::array<int, 3>{0, 0, 0})) << "a broken stored value pays nothing";
}

TEST_F(LevelScreen, ALowerScoreKeepsTheBestScoreAndShowsNoNewBest) {
  struct Case {
    int score, best;
    bool newBest;
  };
  // All four rounds play the same stage, so the best carries over: 3500 is set, 2500 and 3000
  // leave it, and 3600 replaces it. The order of the cases matters.
  for (const Case& c : {Case{3500, 3500, true}, Case{2500, 3500, false}, Case{3000, 3500, false}, Case{3600, 3600, true}}) {
    SCOPED_TRACE(c.score);
    Start(3, StarLevel());
    Clear(c.score);
    auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
    ASSERT_TRUE(result);
    result->BgClickEvent();  // the tap that skips to the end of the presentation
    EXPECT_EQ(Data().SSD_GetData(3).BestScore, c.best);
    EXPECT_EQ(result->newscore->activeSelf(), c.newBest);
  }
}

TEST_F(LevelScreen, NextStartsTheOpenedStageOnceAndTheLastStageOpensNothing) {
  Start(1, StarLevel());
  Clear(3000);
  auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
  ASSERT_TRUE(result);
  result->BgClickEvent();
  EXPECT_TRUE(result->nextlevel->activeSelf());
  int starts = 0;
  mm->onStepChanged = [&](ProcessType) {};
  // The serial is static and keeps counting from one test to the next, so only the difference says
  // how many levels were started.
  const int before = LevelPopups::levelSerial;
  result->nextlevelclick();
  result->nextlevelclick();
  engine->StepFrames(60);
  starts = LevelPopups::levelSerial - before;
  EXPECT_EQ(starts, 1) << "pressed twice, started once";
  EXPECT_EQ(mm->CurrentLevel, 2);
  EXPECT_TRUE(mm->GameField->activeSelf());
  // the last stage
  SecurityPlayerPrefs::SetInt("CurrentStage", 299);
  Data().OpenedLevel = 299;
  Start(300, StarLevel());
  Clear(3000);
  // Whether stage 300 is a special one depends on the table, so the bonus is closed if it came up.
  // Only then is the result on screen.
  if (auto* bonus = Shown<SpecialStageBonusPop>(DialogIds::SpecialStageBonusPopup)) bonus->BackButtonClick();
  ASSERT_TRUE(Shown<GameResultPop>(DialogIds::GameResultPopup));
  // Stage 300 was the newest, so its clear still raises the stored count from 299 to 300, although
  // there is no stage after it to open.
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrentStage", 0), 300) << "the stage count: every stage shows its stars";
  EXPECT_TRUE(scene.game->IsClearNewStage);
  result->PlayExit();
  engine->StepFrames(60);
  EXPECT_FALSE(mm->GameField->activeSelf());
  EXPECT_FALSE(scene.hud->activeSelf()) << "the map's turn";
  // a replay of the last stage is no new clear and opens nothing
  scene.game->IsClearNewStage = false;
  Start(300, StarLevel());
  Clear(3000);
  if (auto* bonus = Shown<SpecialStageBonusPop>(DialogIds::SpecialStageBonusPopup)) bonus->BackButtonClick();
  ASSERT_TRUE(Shown<GameResultPop>(DialogIds::GameResultPopup));
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrentStage", 0), 300);
  EXPECT_FALSE(scene.game->IsClearNewStage);
  // One character for each stage: a 301st would mean that the clear had written a record for a
  // stage that does not exist.
  EXPECT_EQ(Data().BestStartData.size(), 300u) << "a digit a stage, none for a stage 301";
  // and next after it starts nothing: there is no stage 301
  const int serial = LevelPopups::levelSerial;
  // The press is accepted, but it must leave the serial unchanged and the field hidden, so the
  // player ends up outside the level.
  Shown<GameResultPop>(DialogIds::GameResultPopup)->nextlevelclick();
  engine->StepFrames(60);
  EXPECT_EQ(LevelPopups::levelSerial, serial);
  EXPECT_FALSE(mm->GameField->activeSelf());
}

// Every banner a player reads comes from the text table, in the current
// language, in a face that has its letters.
TEST_F(LevelScreen, TheWordBannersSpeakTheCurrentLanguage) {
  Start(1, StarLevel());
  TableDataManager* tables = Current<TableDataManager>();
  for (Language lang : kOfferedLanguages) {
    SCOPED_TRACE(std::string(DeviceCode(lang)));
    tables->SetCurrentLanguage(lang);
    // Takes the first combo word, the last one, and the word shown for shuffling, which follows
    // directly after the combo words in the same list.
    for (int index : {0, 5, UIInGame::kComboWords}) {
      // A combo word is reached through its combo length, and the words begin at 4, so index 5 is
      // asked for as a combo of 9.
      if (index == UIInGame::kComboWords) scene.hud->ShowShufflingText();
      else scene.hud->ShowComboText(index + 4);
      ArchedText* shown = nullptr;
      // Banners come from a pool, so several may exist. Only one that is active in the scene and
      // has this very word switched on counts as shown.
      for (TextAni_Combo* b : eng::Node::FindObjectsOfType<TextAni_Combo>())
        if (b->activeInHierarchy() && b->text_ArchedText[size_t(index)]->activeSelf()) shown = b->text_ArchedText[size_t(index)];
      ASSERT_NE(shown, nullptr) << index;
      EXPECT_EQ(shown->text(), tables->GetLocalizeText(TextAni_Combo::kWordTexts[size_t(index)]));
      // Lists the characters of the text that the font cannot draw. Empty means the whole word is
      // readable in this language.
      EXPECT_EQ(eng::Fonts::MissingGlyphs(shown->font(), shown->text()), "") << shown->font();
      // Long enough for the banner to leave, so the next word is not mistaken for this one.
      engine->StepFrames(70);  // the banner goes back
    }
  }
  tables->SetCurrentLanguage(Language::EN);
}

// Bonus time sends the heroine up from below with her sparkle, and both go back
// to the pool once the show is over.
TEST_F(LevelScreen, TheBonusTimeHeroineRisesWithHerSparkle) {
  Start(1, StarLevel());
  scene.hud->ShowBonusTimeTextEffect();
  auto* heroine = eng::Node::FindObjectOfType<BonusTime_BrimselCelebrating>();
  ASSERT_NE(heroine, nullptr);
  eng::Node* sparkle = nullptr;
  int lent = 0;
  // Counts the active sparkles as well as finding one, since a sparkle left over from an earlier
  // loan would show up as a second child.
  for (const auto& c : heroine->children())
    if (c->name() == "PF_BonusTime_Effect1" && c->activeSelf()) sparkle = c.get(), ++lent;
  ASSERT_NE(sparkle, nullptr) << "no sparkle under her";
  EXPECT_EQ(lent, 1);
  EXPECT_TRUE(sparkle->activeInHierarchy());
  EXPECT_EQ(sparkle->localPosition(), eng::Vec3{});
  engine->StepFrames(20);
  int particles = 0;
  // Adds up all of the effect's systems, as one of them may have no live particle at this frame.
  for (FxSystem* s : static_cast<ParticleManager*>(sparkle)->m_ListParticle) particles += s->particleCount();
  EXPECT_GT(particles, 0);
  // 20 + 16 = 36 frames make the 0.6 s, and the 60 after them bring it to 96 frames, or 1.6 s.
  engine->StepFrames(16);  // 0.6 s: risen
  EXPECT_NEAR(heroine->localPosition().y, -140, 1);
  engine->StepFrames(60);  // 1.6 s: both gone
  EXPECT_FALSE(heroine->activeInHierarchy());
  EXPECT_FALSE(sparkle->activeInHierarchy());
}

TEST_F(LevelScreen, AnOlderStageClearedLeavesTheUnlockAlone) {
  // Store and GameData both say that five stages are open, so stage 2 is an old one. Its clear may
  // raise its own record but not this number.
  SecurityPlayerPrefs::SetInt("CurrentStage", 5);
  Data().OpenedLevel = 5;
  Start(2, StarLevel());
  Clear(3000);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrentStage", 0), 5);
  EXPECT_FALSE(scene.game->IsClearNewStage);
}

// What a clear tells the game service and the map, in order.
struct ClearListener : FramePort, ServiceRequests {
  // Calls from both interfaces go into one list, so the order between the map and the game service
  // can be checked too.
  std::vector<std::string> log;
  // Answers from the store, so during a clear it gives the stage count as it has been stored up to
  // that moment.
  int HighestLevel() override { return SecurityPlayerPrefs::GetInt("CurrentStage", 0); }
  void SetRewardStar(int stars) override { log.push_back("map stars " + std::to_string(stars)); }
  void SetNextPlayButtonClicked(bool on) override { log.push_back(on ? "map next" : "map exit"); }
  void CompareAchivenment(int type, int value) override {
    log.push_back("achievement " + std::to_string(type) + " " + std::to_string(value));
  }
  void UpdateLeaderBoard(int type, int value) override {
    log.push_back("leaderboard " + std::to_string(type) + " " + std::to_string(value));
  }
  void LogScreen(const std::string& name, int stage) override { log.push_back(name + std::to_string(stage)); }
  void LogEvent_UseGold(int stage, const std::string& what, int coins) override {
    log.push_back("gold " + std::to_string(stage) + " " + what + " " + std::to_string(coins));
  }
};

TEST_F(LevelScreen, AClearReportsToTheGameServiceAndTellsTheMap) {
  struct Case {
    const char* what;
    int stage, score;
    bool next;
    std::vector<std::string> log;
  };
  // The second case replays the stage of the first with a lower score. The map is still told 3
  // stars, the stage's best, although 2500 earns only two, and of the achievements only the one
  // carrying the score is sent.
  const std::vector<Case> cases = {
      {"the newest stage, a best score, three new stars", 1, 3100, true,
       {"leaderboard 0 3100", "map stars 3", "achievement 2 3", "leaderboard 3 3", "leaderboard 2 1",
        "achievement 0 1", "achievement 4 3100", "map next"}},
      {"an older stage again: no best, no new stars, no unlock", 1, 2500, false,
       {"map stars 3", "achievement 4 2500", "map exit"}},
  };
  ClearListener rec;
  FramePort::Hand(&rec);
  ServiceRequests::Hand(&rec);
  // The first case scores 3100, just above this, so its score goes to the leaderboard. With a
  // higher value here that line would be missing from the log.
  Data().MyBestScore = 3000;  // posted while signed in before
  for (const Case& c : cases) {
    rec.log.clear();
    Start(c.stage, StarLevel());
    // The start of a level logs its screen and nothing else. The list is emptied after this check,
    // so the next comparison holds the clear alone.
    EXPECT_EQ(rec.log, std::vector<std::string>{"ThreeMatch Screen " + std::to_string(c.stage)});
    rec.log.clear();
    Clear(c.score);
    auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
    ASSERT_TRUE(result) << c.what;
    result->BgClickEvent();
    c.next ? result->nextlevelclick() : result->PlayExit();
    EXPECT_EQ(rec.log, c.log) << c.what;
    engine->StepFrames(30);
  }
  ServiceRequests::Hand(nullptr);
}

// ---- continue, game over, pause ----

TEST_F(LevelScreen, ContinuePricesByStageAndFailureCount) {
  EXPECT_EQ(GameContinuePop::Price(1), Price(1));
  EXPECT_EQ(GameContinuePop::Price(2), Price(2));
  // The price rises up to the third failure and then stays there.
  for (int f : {3, 4, 5}) EXPECT_EQ(GameContinuePop::Price(f), Price(3)) << f;
  EXPECT_EQ(GameContinuePop::Price(0), 0);
  AlwaysReady ads;
  RewardedVideoPort::Hand(&ads);
  struct Case {
    int stage, failure;
    bool video;
    std::string price;
  };
  // Up to stage 20 a continue is free, however often the level has failed. From stage 21 the first
  // failure offers a video in place of the price, and later ones ask for coins.
  for (const Case& c : std::vector<Case>{{20, 1, false, "FREE"},
                                         {20, 3, false, "FREE"},
                                         {21, 1, true, std::to_string(Price(1))},
                                         {21, 2, false, std::to_string(Price(2))},
                                         {21, 4, false, std::to_string(Price(3))}}) {
    Start(c.stage, StarLevel());
    // Fail adds one to this count, so it is set one lower: for a second failure it starts at 1.
    mm->countineFailCount = c.failure - 1;
    Fail();
    auto* offer = Shown<GameContinuePop>(DialogIds::GameContinuePopup);
    ASSERT_TRUE(offer);
    // The two buttons exclude each other, so exactly one of them is on in each case.
    EXPECT_EQ(offer->freecontinue->activeSelf(), c.video) << c.stage << " / " << c.failure;
    EXPECT_EQ(offer->continugold->activeSelf(), !c.video) << c.stage << " / " << c.failure;
    if (!c.video) {
      EXPECT_EQ(offer->continuegoldlabel->text(), c.price) << c.stage << " / " << c.failure;
    }
  }
}

TEST_F(LevelScreen, ContinueForCoinsPaysOnceOrSendsToTheShop) {
  Start(25, StarLevel(1));
  // Exactly the price of the first failure. A second payment from the double click would have no
  // coins left to take.
  Data().MyGold = Price(1);
  mm->CurrentLevelData.moveLimit = 0;
  Fail();
  auto* offer = Shown<GameContinuePop>(DialogIds::GameContinuePopup);
  ASSERT_TRUE(offer);
  // The listener made for the clear serves here as well, since it also records gold that is spent.
  ClearListener spent;
  ServiceRequests::Hand(&spent);
  offer->Click_Continue();
  offer->Click_Continue();
  ServiceRequests::Hand(nullptr);
  EXPECT_EQ(spent.log, std::vector<std::string>{"gold 25 Continu " + std::to_string(Price(1))}) << "one spend, logged once";
  EXPECT_EQ(Data().MyGold, 0) << "exactly the price, paid once";
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", -1), 0);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 120));
  // A continue gives five moves on top of the 0 that were left.
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, 5);
  // a second failure, too few coins: nothing paid, the offer stays
  mm->CurrentLevelData.moveLimit = 0;
  Fail();
  // The count carries on from the first failure within the same level, so the offer now costs
  // Price(2), and the player has 0 coins.
  ASSERT_EQ(offer->failCnt, 2);
  offer->Click_Continue();
  EXPECT_EQ(Data().MyGold, 0);
  EXPECT_TRUE(offer->activeSelf());
  // giving up leads to game over, which reports the loss once
  const int fails = Data().SSD_GetData(25).TotalFailCnt;
  offer->Click_EndGame();
  auto* over = Shown<GameOverPop>(DialogIds::GameOverPopup);
  ASSERT_TRUE(over);
  // A second initialisation of the popup must not report the loss again.
  over->OnInit();
  EXPECT_EQ(Data().SSD_GetData(25).TotalFailCnt, fails + 1);
  over->BackButtonClick();
  engine->StepFrames(60);
  EXPECT_FALSE(mm->GameField->activeSelf()) << "back leads to the map, not a replay";
  // Leaving for the map keeps the failed state. Had a replay begun, the state would have moved on.
  EXPECT_EQ(mm->CurrentMatchState, MatchState::GameFail);
}

TEST_F(LevelScreen, RetryCountsAFailureOnlyWithFiveMovesOrFewer) {
  struct Case {
    int moves;
    int failsAdded;
  };
  // Five is the border: 6 moves left adds nothing to FailCount, 5 and 1 add one each. TotalFailCnt
  // goes up by one in all three cases.
  for (const Case& c : std::vector<Case>{{6, 0}, {5, 1}, {1, 1}}) {
    Start(4, StarLevel(c.moves));
    // A copy, not a reference, so that the retry cannot change the values it is compared with.
    const SSD before = Data().SSD_GetData(4);
    Current<DialogManager>()->Open(DialogIds::PausePopup);
    auto* pause = Shown<PausePop>(DialogIds::PausePopup);
    ASSERT_TRUE(pause);
    pause->moveToGameinfo();
    // The second press comes before any frame has run and must neither report another loss nor
    // start another level.
    pause->moveToGameinfo();
    const SSD after = Data().SSD_GetData(4);
    EXPECT_EQ(after.FailCount - before.FailCount, c.failsAdded) << c.moves << " moves left";
    EXPECT_EQ(after.TotalFailCnt - before.TotalFailCnt, 1) << "reported as a loss once";
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 200)) << "restarted";
  }
  // Two moves left would count as a failure on a retry, so this shows that quitting follows a
  // different rule.
  Start(4, StarLevel(2));
  const SSD before = Data().SSD_GetData(4);
  Current<DialogManager>()->Open(DialogIds::PausePopup);
  Shown<PausePop>(DialogIds::PausePopup)->QuitClick();
  engine->StepFrames(60);
  EXPECT_EQ(Data().SSD_GetData(4).FailCount, before.FailCount) << "quitting never counts a failure";
  EXPECT_FALSE(mm->GameField->activeSelf());
}

// ---- decorations ----

TEST_F(LevelScreen, TheGoalBannerAndTheResultCarryTheirDecorations) {
  eng::RenderOptions o;
  // Nothing is drawn while the frames are stepped. The renderer is here for the one picture at the
  // end.
  o.drawEveryFrame = false;
  eng::Renderer renderer(o);
  const std::string dir = std::string(PRALINOR_BUILD_DIR) + "/screens";
  std::filesystem::create_directories(dir);
  Start(1, StarLevel());
  // Asked of the manager and not through Shown, because the banner has closed by the time play
  // begins. For the same reason the search below includes inactive nodes.
  auto* mission = Current<DialogManager>()->GetDialog<MissionPop>(DialogIds::MissionPopup);
  ASSERT_TRUE(mission);
  auto* candies = mission->GetComponentInChildren<TitleTextAnim>(true);
  ASSERT_TRUE(candies);
  EXPECT_EQ(candies->rList.size(), 6u);
  Clear(3100);
  auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
  ASSERT_TRUE(result);
  engine->StepFrames(150);  // the stars have come in
  eng::Node* light = result->FindDescendant("rotatingLight");
  ASSERT_TRUE(light && light->parent());
  // It is the light's parent that turns, so the angle is read there. Any value but zero shows that
  // it has been moving.
  auto* turning = dynamic_cast<Rotate*>(light->parent());
  ASSERT_TRUE(turning);
  EXPECT_NE(turning->localRotation(), 0.f);
  auto* cheer = result->GetComponentInChildren<PlayAni>(true);
  ASSERT_TRUE(cheer && cheer->animator);
  EXPECT_TRUE(cheer->animator->GetBool("Win"));
  EXPECT_TRUE(cheer->animator->IsInState("Win"));
  EXPECT_TRUE(renderer.SaveScreenshot(dir + "/result_popup.png"));
}

// ---- special stage ----

TEST_F(LevelScreen, ASpecialStagesFirstClearShowsItsBonusThenTheResult) {
  const auto& rows = Current<TableDataManager>()->specialLevelDatas;
  ASSERT_FALSE(rows.empty());
  const SpecialLevelData row = rows.front();
  auto* bonus = FirstClearOf(row);
  ASSERT_TRUE(bonus);
  EXPECT_FALSE(Shown<GameResultPop>(DialogIds::GameResultPopup)) << "the bonus comes first";
  // Checked while the bonus is still open: the coins belong to the clear and do not wait for the
  // popup to close. The 1500 points add the gold of one star.
  EXPECT_EQ(Data().MyGold, row.bonusGold + Price(7)) << "the clear is booked with its bonus";
  EXPECT_EQ(bonus->bonusGold, row.bonusGold);
  engine->StepFrames(120);
  EXPECT_FALSE(bonus->showADButton->activeSelf()) << "no video on the first special bonus";
  bonus->BackButtonClick();
  auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
  ASSERT_TRUE(result);
  // The same sum as before the popup was closed, so closing it pays nothing further.
  EXPECT_EQ(Data().MyGold, row.bonusGold + Price(7));
  // The default is true, so false can only come from a value that was stored.
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool(SpecialStageBonusPop::IS_FIRST_SPECIAL_STAGE_BONUS_KEY, true));
  // a second clear pays no bonus and goes straight to the result
  result->PlayExit();
  engine->StepFrames(30);
  Start(row.levelNum, StarLevel());
  Clear(1500);
  EXPECT_FALSE(Shown<SpecialStageBonusPop>(DialogIds::SpecialStageBonusPopup));
  EXPECT_TRUE(Shown<GameResultPop>(DialogIds::GameResultPopup));
}

// Air written as the garden writes it, the lines where they end, the theme's
// celebration, and a video that doubles coins and air.
TEST_F(LevelScreen, ASpecialBonusShowsItsLinesItsCelebrationAndAVideoDoublesIt) {
  // Keeps the air in memory and adds up every grant, so a bonus paid twice would show as a doubled
  // amount.
  struct AirBook : ReportsPort {
    Decimal air;
    int saves = 0;
    void AddMyAir(const Decimal& a) override { air = air + a; }
    void SaveMyAir() override { ++saves; }
  } book;
  GamePorts ports = scene.goals->Ports();
  ports.reports = &book;
  mm->SetPorts(ports);
  AlwaysReady ads;
  RewardedVideoPort::Hand(&ads);
  // Marks the first special bonus as already seen, since the popup offers no video on that one.
  SecurityPlayerPrefs::SetBool(SpecialStageBonusPop::IS_FIRST_SPECIAL_STAGE_BONUS_KEY, false);  // a video is offered
  struct Case {
    int row;  // of the special-stage table
    bool gold, air;
    std::string goldText, airText;
    eng::Vec3 goldAt, airAt;
    float scale;
    bool video;
  };
  // A line that stands alone is centred and drawn at 1.2, while two lines move apart to x = -110
  // and x = 230 at normal size. The last case is the one that watches the video.
  const std::vector<Case> cases = {
      {0, true, false, "+200", "", {44, 233, 0}, {}, 1.2f, false},
      {2, false, true, "", "+3.50K", {}, {44, 233, 0}, 1.2f, false},
      {1, true, true, "+380", "+3.40K", {-110, 233, 0}, {230, 233, 0}, 1.f, true},
  };
  const auto& rows = Current<TableDataManager>()->specialLevelDatas;
  for (const Case& c : cases) {
    ASSERT_LT(size_t(c.row), rows.size());
    const SpecialLevelData row = rows[size_t(c.row)];
    SCOPED_TRACE(row.levelNum);
    // Coins and air start from zero in every case, so the sums below hold only what this clear
    // pays.
    Data().MyGold = 0;
    book.air = Decimal();
    auto* bonus = FirstClearOf(row);
    ASSERT_TRUE(bonus);
    EXPECT_EQ(book.air, row.bonusWater) << "paid before the popup";
    engine->StepFrames(150);
    EXPECT_EQ(bonus->bonusGoldTrans->activeSelf(), c.gold);
    EXPECT_EQ(bonus->bonusWaterTrans->activeSelf(), c.air);
    if (c.gold) {
      EXPECT_EQ(bonus->bonusGoldLabel->text(), c.goldText);
      EXPECT_EQ(bonus->bonusGoldTrans->localPosition(), c.goldAt);
      EXPECT_FLOAT_EQ(bonus->bonusGoldTrans->localScale().x, c.scale);
    }
    if (c.air) {
      EXPECT_EQ(bonus->bonusWaterLabel->text(), c.airText);
      EXPECT_EQ(bonus->bonusWaterTrans->localPosition(), c.airAt);
      EXPECT_FLOAT_EQ(bonus->bonusWaterTrans->localScale().x, c.scale);
    }
    // the celebration of the stage's theme plays at the popup's middle
    ASSERT_TRUE(bonus->celebration) << "no celebration";
    EXPECT_TRUE(bonus->celebration->activeInHierarchy());
    EXPECT_EQ(bonus->celebration->parent(), bonus);
    // Hell has an effect of its own and every other theme takes the gold one.
    EXPECT_EQ(bonus->celebration->name(), row.theme == SpecialLevelTheme::Hell ? "PF_SpecialStage_Hell" : "PF_SpecialStage_Gold");
    ASSERT_TRUE(bonus->showADButton->activeSelf());
    if (c.video) {
      bonus->ShowAdButtonClicked();
      // The video pays the bonus a second time on top of the booking. The star gold is not part of
      // the bonus, so it stays single.
      EXPECT_EQ(Data().MyGold, 2 * row.bonusGold + Price(7)) << "twice the coins, and the star gold";
      EXPECT_EQ(book.air, row.bonusWater * Decimal(2));
    } else {
      bonus->BackButtonClick();
      EXPECT_EQ(Data().MyGold, row.bonusGold + Price(7));
    }
    auto* result = Shown<GameResultPop>(DialogIds::GameResultPopup);
    ASSERT_TRUE(result);
    // Leaves the level, so that the next case begins with the result closed.
    result->PlayExit();
    engine->StepFrames(30);
  }
}

// ---- a clear survives a kill ----

class KilledAfterAClear : public LevelScreen {
 protected:
  std::string dir;
  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's store.
    dir = (std::filesystem::temp_directory_path() / ("pralinor-kill-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    eng::PlayerPrefs::Open(dir + "/prefs.json");
    // Set before the base SetUp, which would otherwise replace the file just opened with a store
    // in memory.
    keepStore = true;
    LevelScreen::SetUp();
  }
  void TearDown() override {
    // The scene goes first while its store is still open. The store then moves back to memory, and
    // only after that is its directory removed.
    LevelScreen::TearDown();
    eng::PlayerPrefs::OpenInMemory();
    std::filesystem::remove_all(dir);
  }
};

// The hook is a plain function, so its counters are globals. Each forked child works on its own
// copy and the parent's stay at zero, so every round counts from the start.
int gKillAtWrite = 0, gWritesSeen = 0;
int KillAtWrite(const std::string&) {
  // SIGKILL cannot be caught, so the process ends at this very write, with no destructors and no
  // last flush.
  if (++gWritesSeen == gKillAtWrite) ::raise(SIGKILL);
  return 0;
}

// Killed at each write of the clear's booking: the disk holds all of it or
// none (and then a replay pays it all), never the stars without their gold.
TEST_F(KilledAfterAClear, AKillAtAnyWriteOfTheBookingLeavesAllOrNothing) {
  // The level is started once, in the parent. Each child is a copy of that running level, so all
  // rounds clear from the same point.
  Start(1, StarLevel());
  for (int at = 1; at <= 4; ++at) {
    SCOPED_TRACE("killed at write " + std::to_string(at));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gKillAtWrite = at;
      eng::SetWriteHook(KillAtWrite);
      Clear(3000);
      // Runs on for half a second, because the writes of a clear do not all come from the call
      // itself: a further flush follows a frame later.
      for (int f = 0; f < 30; ++f) engine->Step();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent's copy of the store knows nothing of the child's writes, so the file is read
    // again as a restart would do.
    eng::PlayerPrefs::Open(dir + "/prefs.json");
    GameData restarted;
    restarted.LoadData_PlayerPrefs(false);
    // The stars decide which of the two outcomes this is, and gold, star total and unlock must
    // then agree with it. A mixture of the two fails.
    const bool booked = restarted.SSD_GetData(1).BestStartCnt == 3;
    EXPECT_EQ(restarted.MyGold, booked ? Price(7) + Price(8) + Price(9) : 0);
    EXPECT_EQ(restarted.MyStar, booked ? 3 : 0);
    EXPECT_EQ(restarted.OpenedLevel, booked ? 1 : 0);
    // Emptied and written back to the file, so that the next round cannot find the booking of this
    // one.
    eng::PlayerPrefs::DeleteAll();
    eng::PlayerPrefs::Save();
  }
  std::printf("kill table: a clear, 4 kills at a write point\n");
}

TEST_F(KilledAfterAClear, TheClearIsThereAfterARestart) {
  Start(1, StarLevel());
  // A fixed seed gives the same delays on every run.
  eng::Random pick(17);
  for (int round = 0; round < 6; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // the game: clear the level, then keep running until killed
      ::close(ready[0]);
      Clear(3000);
      const char c = 1;
      // Sent as soon as Clear returns, before a single frame is stepped. From this byte on, the
      // clear has to be on the disk.
      if (::write(ready[1], &c, 1) != 1) ::_exit(2);
      // An upper bound: 20000 frames with at least 100 microseconds each last two seconds or more,
      // far beyond the longest delay of 20 ms, and a child that is never killed still ends.
      for (int f = 0; f < 20000; ++f) {
        engine->Step();
        ::usleep(100);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_TRUE(childwait::Read(ready[0], &c, 1, child)) << "the game did not report its clear";
    ::close(ready[0]);
    // the first round at once, the others at random moments
    if (round > 0) std::this_thread::sleep_for(std::chrono::microseconds(pick.Range(0, 20000)));
    ::kill(child, SIGKILL);
    // Waits until the child is really gone, so it can no longer write to the file that is read
    // next.
    int status = 0;
    ::waitpid(child, &status, 0);
    // a restart reads the store from the disk
    eng::PlayerPrefs::Open(dir + "/prefs.json");
    GameData restarted;
    restarted.LoadData_PlayerPrefs(false);
    // Unlike the kills at a write, there is no second outcome here: the clear was reported, so it
    // must be complete.
    EXPECT_EQ(restarted.SSD_GetData(1).BestStartCnt, 3) << "round " << round;
    EXPECT_EQ(restarted.OpenedLevel, 1) << "round " << round;
    EXPECT_EQ(restarted.MyGold, Price(7) + Price(8) + Price(9)) << "round " << round;
    EXPECT_EQ(restarted.MyStar, 3) << "round " << round;
    // back to before the clear for the next round
    eng::PlayerPrefs::DeleteAll();
    eng::PlayerPrefs::Save();
  }
}

// A special stage's first clear, killed at each write from the clear to the
// result popup: its bonus (coins and air), the bonus's "paid" mark and the
// clear are all on disk or none is, so the replay pays the bonus once and
// never for a clear that was not stored.
TEST_F(KilledAfterAClear, ASpecialStagesBonusIsOnDiskWithItsMarkAndTheClearOrNotAtAll) {
  // the air goes to the store, as the garden's reports send it with no garden open
  struct AirToTheStore : ReportsPort {
    // Sends the air through the same store as the coins, so a kill can separate the two only if
    // they are flushed apart.
    void AddMyAir(const Decimal& a) override { PlayerRecord::GrantAir(a); }
    void SaveMyAir() override { SecurityPlayerPrefs::Save(); }
  } reports;
  GamePorts ports = scene.goals->Ports();
  ports.reports = &reports;
  mm->SetPorts(ports);
  const auto& rows = Current<TableDataManager>()->specialLevelDatas;
  ASSERT_GT(rows.size(), 1u);
  const SpecialLevelData row = rows[1];  // coins and air
  ASSERT_GT(row.bonusGold, 0);
  ASSERT_GT(row.bonusWater, Decimal());
  SecurityPlayerPrefs::SetInt("CurrentStage", row.levelNum - 1);
  Data().OpenedLevel = row.levelNum - 1;
  Start(row.levelNum, StarLevel());
  // The opened stage must be in the file before it is copied, or a restored round would begin with
  // the special stage still locked.
  ASSERT_TRUE(SecurityPlayerPrefs::Save());
  const std::string file = dir + "/prefs.json", before = dir + "/before.json";
  std::filesystem::copy_file(file, before, std::filesystem::copy_options::overwrite_existing);
  int kills = 0;
  // The number of writes is not fixed in advance. Each round kills one write later, until a child
  // gets through to its own exit.
  for (int at = 1;; ++at) {
    ASSERT_LT(at, 40) << "the clear never stopped writing";
    SCOPED_TRACE("killed at write " + std::to_string(at));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gWritesSeen = 0;
      gKillAtWrite = at;
      eng::SetWriteHook(KillAtWrite);
      Clear(1500);
      // The bonus needs time on screen before it is closed, and closing it leads to the result.
      // Writes made on that way are kill points as well.
      engine->StepFrames(30);
      if (auto* bonus = Shown<SpecialStageBonusPop>(DialogIds::SpecialStageBonusPopup)) bonus->BackButtonClick();
      engine->StepFrames(30);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // True when a signal ended the child, false when it reached its _exit.
    const bool killed = WIFSIGNALED(status);
    eng::PlayerPrefs::Open(file);
    GameData restarted;
    restarted.LoadData_PlayerPrefs(false);
    const auto& marks = restarted.ClearedSpecialStages;
    const bool paid = std::find(marks.begin(), marks.end(), row.levelNum) != marks.end();
    const bool booked = restarted.SSD_GetData(row.levelNum).BestStartCnt > 0;
    // The mark says that the bonus was paid and the stars say that the clear was stored. Either
    // one without the other means a bonus lost or one paid for nothing.
    EXPECT_EQ(paid, booked) << (paid ? "the bonus is paid for a clear that is not stored" : "the clear is stored, its bonus not marked");
    // Without the mark, a stored clear would still be expected to hold its star gold, so a failure
    // here shows which part of the money went wrong.
    EXPECT_EQ(restarted.MyGold, paid ? row.bonusGold + Price(7) : booked ? Price(7) : 0);
    EXPECT_EQ(PlayerRecord::Air().ToString(), (paid ? row.bonusWater : Decimal()).ToString())
        << "air without its mark is paid again";
    // If nothing was stored the special stage is still the next one to play, so the player can
    // earn the clear and its bonus again.
    EXPECT_EQ(restarted.OpenedLevel, booked ? row.levelNum : row.levelNum - 1);
    // back to before the clear
    std::filesystem::copy_file(before, file, std::filesystem::copy_options::overwrite_existing);
    eng::PlayerPrefs::Open(file);
    // Left only after the checks, so the round without a kill is examined too and must show the
    // complete booking.
    if (!killed) break;
    ++kills;
  }
  // At least one child must have died at a write. Otherwise the hook never took effect and the
  // loop has shown nothing.
  EXPECT_GE(kills, 1);
  std::printf("kill table: a special stage's first clear, %d kills at a write point\n", kills);
}

TEST_F(LevelScreen, TheVideoButtonSaysWhenNoVideoIsReadyAndItsRewardDropsASpecial) {
  Start(3, StarLevel());
  UIInGame* hud = scene.hud;
  // No video port has been handed over yet, so the first press finds no video. The button must
  // stay for another try.
  hud->OnShowAdButtonClicked();
  EXPECT_TRUE(hud->adNotReady->activeSelf()) << "no video: the button says so";
  EXPECT_TRUE(hud->adButtonObj->activeSelf());
  AlwaysReady ads;
  RewardedVideoPort::Hand(&ads);
  hud->OnShowAdButtonClicked();
  EXPECT_FALSE(hud->adButtonObj->activeSelf()) << "hidden for the rest of the level";
  auto* gift = Shown<OneButtonPopup>(DialogIds::OneButtonPopup);
  ASSERT_TRUE(gift);
  // rfind with position 0 can only match at the very start, so a result of 0 means that the name
  // begins with item_.
  EXPECT_EQ(gift->shown().ImageName.rfind("item_", 0), 0u) << gift->shown().ImageName;
  EXPECT_EQ(gift->shown().TitleIndex, 18);
  gift->OnOKClickButton();
  // Counts the pieces on the board that are not normal ones. Boards without a piece are passed
  // over.
  auto specials = [&] {
    int n = 0;
    for (Board* b : mm->Boards)
      if (b->item && b->item->itemType != ItemType::Normal) ++n;
    return n;
  };
  EXPECT_EQ(specials(), 0) << "the piece is still flying";
  // Also accepts a change of step, since a special that lands may set the board going and be used
  // up before it can be counted.
  EXPECT_TRUE(engine->StepUntil([&] { return specials() > 0 || mm->CurrentStepType != ProcessType::Wait; }, 120));
  Start(3, StarLevel());
  EXPECT_TRUE(hud->adButtonObj->activeSelf()) << "back with the next level";
}
