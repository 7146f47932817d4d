/*
 * Plays the start of the game, from the lead-in film and the logos through consent and the loading
 * bar to the first screen, and checks what shows, sounds and is stored at each frame. Time moves
 * only when a test steps the engine, so delays can be counted in frames. GameRun builds the game
 * scene by hand with a faked level driver, while later tests load the registered scenes or run the
 * whole application. The preference store, the audio recorder, the time scale and the Frame()
 * hooks outlive an engine, so they are reset between tests, and between runs that must not affect
 * each other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/GameManager.h"
#include "core/NetworkTime.h"
#include "core/NoticePop.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "core/UILoading.h"
#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/MovieScreen.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/Url.h"
#include "tests/core/ScriptedFrame.h"

using eng::Node;

namespace {

// An empty screen that counts how often it is entered and left, which shows both a missed change
// and a repeated one.
class CountingRoot : public UIBase {
 public:
  int starts = 0, ends = 0;
  void OnStart() override { ++starts; }
  void OnEnd() override { ++ends; }
};

// One run of the game scene's frame: the loading screen, two empty screens and
// the game manager, with the stage list and the level driver faked.
struct GameRun {
  explicit GameRun(int highestLevel = 0) {
    // The reset comes first, so a test that wants other hooks must set them after the GameRun is
    // made.
    Frame().Reset();
    Frame().IsOnline_ = [] { return false; };
    Frame().GetLanguage_ = [] { return std::string("en"); };
    Frame().LevelManagerInit_ = [this] { ++levelInits; };
    Frame().HighestLevel_ = [highestLevel] { return highestLevel; };
    Frame().SetPlayingLevel_ = [this](int i) { playing.push_back(i); };
    // The frame is kept beside the stage, because one test checks that the level starts exactly
    // one frame after the loading screen is released.
    Frame().StartLevel_ = [this](int stage) { started.push_back({stage, eng::Time::frameCount()}); };
    engine = std::make_unique<eng::Engine>();
    Node* ui = Node::Create<eng::UIRoot>("UI Root", nullptr);
    loading = UILoading::Create(ui);
    map = ui->AddChild<CountingRoot>("Map");
    map->GameState = GAMESTATE::WorldMap;
    hud = ui->AddChild<CountingRoot>("Hud");
    hud->GameState = GAMESTATE::InGame;
    camera = Node::Create<Node>("WorldCamera", nullptr);
    scenery = camera->AddChild<Node>("WorldMap");
    Node::Create<TableDataManager>("TableDataManager", nullptr);
    Node::Create<TimeManager>("TimeManager", nullptr);
    gm = Node::Create<GameManager>("GameManager", nullptr);
    gm->WorldCamera = eng::Handle<Node>(camera);
    gm->worldMap = eng::Handle<Node>(scenery);
    // The second entry is left empty on purpose, so the manager has to get past a handle with no
    // screen behind it.
    gm->uiRoot = {eng::Handle<UIBase>(loading), eng::Handle<UIBase>(), eng::Handle<UIBase>(map),
                  eng::Handle<UIBase>(hud)};
    Node::Create<SoundManager>("SoundManager", nullptr);
    // Drops whatever was recorded while the scene was built, so that Plays counts only what
    // happens once the run starts.
    eng::Audio::ClearRecorded();
  }
  ~GameRun() {
    // The nodes go first, while the hooks they may call are still in place. The hooks hold a
    // pointer to this object, so they are then cleared before it disappears.
    engine.reset();
    Frame().Reset();
  }
  // Steps until the loading screen has let go (bounded).
  int FinishLoading() {
    // The limit of 600 frames ends a run that never releases. Reaching it is not an error here, so
    // callers check the state they expect afterwards.
    engine->StepUntil([this] { return loading->released(); }, 600);
    // The count starts from 0 with each new engine, so this is also the number of frames the
    // loading took.
    return static_cast<int>(eng::Time::frameCount());
  }
  static int Plays(const std::string& clip) {
    int n = 0;
    // Each comparison adds 0 or 1.
    for (const auto& e : eng::Audio::Recorded()) n += e.event == eng::AudioEvent::Play && e.clip == clip;
    return n;
  }

  std::unique_ptr<eng::Engine> engine;
  UILoading* loading = nullptr;
  CountingRoot *map = nullptr, *hud = nullptr;
  Node *camera = nullptr, *scenery = nullptr;
  GameManager* gm = nullptr;
  int levelInits = 0;
  std::vector<int> playing;
  std::vector<std::pair<int, int64_t>> started;  // stage, frame
};

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::PlayerPrefs::OpenInMemory();
    eng::Audio::Init(eng::Audio::Backend::Recording);
  }
  void TearDown() override {
    // The time scale is global and one test raises it to 10, which would shorten the waits of the
    // tests after it.
    eng::Time::setTimeScale(1);
    eng::Audio::Shutdown();
    eng::PlayerPrefs::OpenInMemory();
  }
};

TEST_F(GameManagerTest, LoadingRunsOneStepPerFrameBehindTheBar) {
  GameRun run;
  eng::Sprite* bar = run.loading->LoadingBar.get();
  // Frame n finishes step n and fills the bar to n/8, so after frame 3 it stands at 0.375. All the
  // while the state stays Main and the scenery stays hidden.
  for (int frame = 1; frame <= 8; ++frame) {
    run.engine->Step();
    SCOPED_TRACE(frame);
    EXPECT_EQ(run.gm->loadingStep(), frame);
    EXPECT_FLOAT_EQ(bar->fillAmount(), frame / 8.f);
    EXPECT_EQ(run.gm->GetGameState(), GAMESTATE::Main);
    EXPECT_FALSE(run.loading->LoadingLabel->activeSelf());
    EXPECT_FALSE(run.scenery->activeSelf());
  }
  EXPECT_TRUE(run.camera->activeSelf());
  EXPECT_EQ(run.gm->CrruntUI(), run.loading);
  EXPECT_FALSE(run.map->activeSelf());
  // The bar is already full, but the loading takes ten frames in all: eight steps, this waiting
  // frame, and the one that shows the scenery.
  run.engine->Step();  // step 8 only waits
  EXPECT_FALSE(run.scenery->activeSelf());
  EXPECT_FALSE(run.loading->isLoadingEnd);
  run.engine->Step();  // step 9: the scenery behind the loading screen
  EXPECT_TRUE(run.gm->loadingDone());
  EXPECT_TRUE(run.loading->isLoadingEnd);
  EXPECT_TRUE(run.scenery->activeSelf());
  // The end of the steps does not change the state. That happens when the loading screen lets go,
  // which also needs its own second to be over.
  EXPECT_EQ(run.gm->GetGameState(), GAMESTATE::Main);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 1.f);
  EXPECT_EQ(run.loading->currentStep, 8);
}

TEST_F(GameManagerTest, TheBarStaysForASecondWhicheverEndsLast) {
  struct Case { float timeScale; bool timeEndsFirst; };
  // At normal speed the second outlasts the ten frames of loading. At ten times the speed it is
  // over before the tenth frame. Both orders must release the screen just once.
  for (Case c : {Case{1.f, false}, Case{10.f, true}}) {
    SCOPED_TRACE(c.timeScale);
    // The first pass stores that the first run is over. Without a new store the second pass would
    // open the world map, not the level.
    eng::PlayerPrefs::OpenInMemory();
    GameRun run;
    eng::Time::setTimeScale(c.timeScale);
    int timeEnd = -1, loadEnd = -1;
    for (int f = 1; f <= 200 && !run.loading->released(); ++f) {
      run.engine->Step();
      // Only the first frame on which each flag is seen counts, as both flags may stay set.
      if (timeEnd < 0 && run.loading->isLoadingTimeEnd) timeEnd = f;
      if (loadEnd < 0 && run.loading->isLoadingEnd) loadEnd = f;
    }
    ASSERT_TRUE(run.loading->released());
    EXPECT_EQ(loadEnd, 10);
    EXPECT_EQ(timeEnd < loadEnd, c.timeEndsFirst);
    EXPECT_EQ(eng::Time::frameCount(), std::max(timeEnd, loadEnd));  // released the moment the second one ends
    EXPECT_FALSE(run.loading->LoadingBar->activeSelf());
    EXPECT_TRUE(run.loading->LightEffect->activeSelf());
    // Two more seconds' worth of waiting at 60 frames each, long enough for a second release to
    // show up as a repeated sound, level start or screen.
    run.engine->StepFrames(120);
    EXPECT_EQ(GameRun::Plays("intro_bgm"), 1);
    EXPECT_EQ(GameRun::Plays("play_click"), 1);
    EXPECT_EQ(run.levelInits, 1);
    EXPECT_EQ(run.hud->starts, 1);  // a fresh record: the first screen comes once
    EXPECT_EQ(run.started.size(), 1u);
  }
}

// The two blocks share one store, so the second run starts from what the first one wrote. The
// braces end the first engine before the next is made.
TEST_F(GameManagerTest, AFirstRunOpensStageOneAndTheNextRunTheWorldMap) {
  {
    GameRun run;
    const int released = run.FinishLoading();
    EXPECT_EQ(run.gm->GetGameState(), GAMESTATE::InGame);
    // The flag in memory and the stored one differ from here on: the store already says the first
    // run is over, while this run still acts as the first.
    EXPECT_TRUE(run.gm->GameData().GamePlayFirst);  // the record keeps it for this run
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("GamePalyFirst", 1), 0);
    EXPECT_FALSE(run.camera->activeSelf());
    EXPECT_FALSE(run.scenery->activeSelf());
    // On the frame of the release the level has not started yet, and it must start on the next
    // one.
    EXPECT_TRUE(run.started.empty());
    run.engine->Step();
    ASSERT_EQ(run.started.size(), 1u);
    EXPECT_EQ(run.started[0].first, 1);
    EXPECT_EQ(run.started[0].second, released + 1);  // one frame later
    // The playing level counts from 0, so stage 1 is index 0.
    EXPECT_EQ(run.playing, std::vector<int>{0});
    EXPECT_EQ(run.map->starts, 0);
  }
  {
    GameRun run(4);
    run.FinishLoading();
    // Extra frames, so that a level started late by mistake would be caught.
    run.engine->StepFrames(5);
    EXPECT_EQ(run.gm->GetGameState(), GAMESTATE::WorldMap);
    EXPECT_FALSE(run.gm->GameData().GamePlayFirst);
    EXPECT_TRUE(run.started.empty());
    EXPECT_EQ(run.map->starts, 1);
    EXPECT_TRUE(run.scenery->activeSelf());
    EXPECT_FALSE(run.loading->activeSelf());
  }
}

TEST_F(GameManagerTest, AskingForTheShownStateOnlyReappliesCameraAndScenery) {
  // Marks the first run as over, so the loading leads to the world map.
  SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
  GameRun run;
  run.FinishLoading();
  ASSERT_EQ(run.gm->GetGameState(), GAMESTATE::WorldMap);
  // Both are switched off behind the manager's back. Asking again for the state already shown must
  // turn them on without ending or restarting the screen.
  run.scenery->SetActive(false);
  run.camera->SetActive(false);
  run.gm->ChangeGameState(GAMESTATE::WorldMap);
  EXPECT_TRUE(run.scenery->activeSelf());
  EXPECT_TRUE(run.camera->activeSelf());
  EXPECT_EQ(run.map->starts, 1);
  EXPECT_EQ(run.map->ends, 0);
  // A real change ends the old screen and starts the new one, once each, and hides the camera and
  // scenery of the map.
  run.gm->ChangeGameState(GAMESTATE::InGame);
  EXPECT_EQ(run.map->ends, 1);
  EXPECT_EQ(run.hud->starts, 1);
  EXPECT_FALSE(run.map->activeSelf());
  EXPECT_FALSE(run.camera->activeSelf());
  EXPECT_FALSE(run.scenery->activeSelf());
  run.gm->ChangeGameState(GAMESTATE::InGame);
  EXPECT_EQ(run.hud->starts, 1);
  EXPECT_EQ(run.hud->ends, 0);
}

TEST_F(GameManagerTest, StoredFlagsAndTheRewardCursor) {
  SecurityPlayerPrefs::SetInt("SpecialPopchk", 1);
  SecurityPlayerPrefs::SetBool(GameManager::IS_ALREADY_REACHED_WORLDMAP, false);
  GameRun run;
  run.gm->LoadMyData();
  EXPECT_TRUE(run.gm->IsShowSpecialPopup);
  EXPECT_FALSE(run.gm->IsAlreadyReachedWorldMap);
  // Quitting sets the flag in memory and stores it, whatever the load had read. The headless test
  // further down relies on the same step.
  run.engine->Quit();
  EXPECT_TRUE(run.gm->IsAlreadyReachedWorldMap);
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool(GameManager::IS_ALREADY_REACHED_WORLDMAP, false));

  // With three rewards the cursor moves 1, 2 and then wraps to 0. It is stored at each move, so a
  // restart goes on from the same reward.
  Current<TableDataManager>()->worldMapAdRewardDatas.resize(3);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    run.gm->SetRewardIndexToNext();
    seen.push_back(SecurityPlayerPrefs::GetInt("FreeRewardnowindex", -1));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(GameManagerTest, TestModeOpensStagesBeforeTheRecordIsRead) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    eng::PlayerPrefs::OpenInMemory();
    GameRun run;
    // Set after the run is built, since the constructor resets the hooks.
    Frame().LastLevel_ = [] { return 300; };
    run.gm->isTest = on;
    run.gm->openStage = 20;
    run.gm->LoadMyData();
    const GameData& g = run.gm->GameData();
    // Test mode with stage 20 open gives three stars a stage, 60 in all, and a best score of 9999
    // up to stage 20 but not for stage 21. Locks that open at stages 8 and 18 are gone, while the
    // one for stage 30 stays.
    EXPECT_EQ(g.OpenedLevel, on ? 20 : 0);
    EXPECT_EQ(g.MyGold, on ? 9999999 : 0);
    EXPECT_EQ(g.MyStar, on ? 60 : 0);
    EXPECT_FALSE(g.GamePlayFirst && on);
    EXPECT_EQ(g.CashItemCover[0], !on);  // unlocked at stage 8
    EXPECT_EQ(g.CashItemCover[1], !on);  // at 18
    EXPECT_TRUE(g.CashItemCover[2]);     // at 30: still locked
    EXPECT_EQ(run.gm->GameData().SSD_GetData(20).BestScore, on ? 9999 : 0);
    EXPECT_EQ(run.gm->GameData().SSD_GetData(21).BestScore, 0);
  }
}

TEST_F(GameManagerTest, TheLeadInAndTheLogosLeadToTheGameAfterConsentOnce) {
  EXPECT_EQ(LogoManager::ResolutionHeight(1080), 1920);
  // The height is 16/9 of the width with the fraction cut off: 1000 gives 1777.7, which becomes
  // 1777.
  EXPECT_EQ(LogoManager::ResolutionHeight(1000), 1777);
  // Steps the given time, cut down to whole frames, and returns the scene it ends in. The times
  // below are cumulative, because the engine carries on from where the last call stopped.
  auto sceneAfter = [](eng::Engine& e, double seconds) {
    e.StepFrames(static_cast<int>(seconds * eng::kFramesPerSecond));
    return e.activeScene();
  };
  auto consentShown = [] {
    Node* p = Node::Find("PrivacyPopup");
    return p && p->activeSelf();
  };
  {
    eng::Engine e;
    Scenes::Register(e);
    e.LoadSceneNow(Scenes::kLeadIn);
    EXPECT_EQ(sceneAfter(e, 1.95), Scenes::kLeadIn);
    // The end of the lead-in is met within a few frames and not at an exact one, while the check
    // before it proves that it does not come early.
    ASSERT_TRUE(e.StepUntil([&e] { return e.activeScene() == Scenes::kMain; }, 10));  // after 2 s of real time
    EXPECT_FALSE(consentShown());
    EXPECT_EQ(sceneAfter(e, 1.85), Scenes::kMain);
    EXPECT_FALSE(consentShown());
    sceneAfter(e, 0.1);  // 0.9 s + 1.0 s of logos
    ASSERT_TRUE(consentShown());
    Node::FindObjectOfType<LogoManager>()->disagreetoPrivacy();
    EXPECT_EQ(sceneAfter(e, 1), Scenes::kMain);
    EXPECT_TRUE(consentShown());
    // A refusal is stored as 0, and the fallback of -1 tells it apart from no answer at all. The
    // card stays up, so the player can still agree.
    EXPECT_EQ(eng::PlayerPrefs::GetInt(LogoManager::kAgreedKey, -1), 0);
    Node::FindObjectOfType<LogoManager>()->agreetoPrivacy();
    EXPECT_EQ(sceneAfter(e, 0.02), Scenes::kGame);
    EXPECT_NE(Current<GameManager>(), nullptr);
  }
  {
    // The store is the same as in the first block, so the consent given there is found and the
    // card is skipped.
    eng::Engine e;  // a later start: the logos, then the game at once
    Scenes::Register(e);
    e.LoadSceneNow(Scenes::kMain);
    EXPECT_EQ(sceneAfter(e, 1.85), Scenes::kMain);
    EXPECT_EQ(sceneAfter(e, 0.1), Scenes::kGame);
    EXPECT_FALSE(consentShown());
  }
}

// A store that cannot be written (a folder where prefs.json goes) is told over
// the consent, naming the file and why, until the player closes it; the
// consent stays and still answers.
TEST_F(GameManagerTest, ACannotSaveNoticeShowsOverTheConsent) {
  // The process id keeps test programs running side by side out of each other's folder.
  const std::string dir = (std::filesystem::temp_directory_path() / ("pralinor-consent-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(dir);
  // The last part of the path is created as a folder too, which is what makes opening it as a file
  // fail.
  std::filesystem::create_directories(dir + "/prefs.json");
  eng::PlayerPrefs::Open(dir + "/prefs.json");
  {
    eng::Engine e;
    Scenes::Register(e);
    e.LoadSceneNow(Scenes::kMain);
    e.StepFrames(static_cast<int>(2.1 * eng::kFramesPerSecond));
    Node* consent = Node::Find("PrivacyPopup");
    ASSERT_TRUE(consent && consent->activeSelf());
    auto* logos = Node::FindObjectOfType<LogoManager>();
    Node* notice = logos->cannotSaveNotice.get();
    ASSERT_TRUE(notice && notice->activeInHierarchy()) << "not shown over the consent";
    // The panel with the greater depth is drawn on top, so the notice must lie above the consent
    // card.
    EXPECT_GT(static_cast<eng::UIPanel*>(notice)->depth(), static_cast<eng::UIPanel*>(consent)->depth());
    const std::string text = logos->cannotSaveText->text();
    EXPECT_NE(text.find("cannot be saved"), std::string::npos) << text;
    EXPECT_NE(text.find(dir + "/prefs.json: Is a directory"), std::string::npos) << text;
    EXPECT_EQ(logos->cannotSaveOk->text(), "OK");
    auto* ok = dynamic_cast<eng::UIButton*>(notice->FindDescendant("OKButton"));
    ASSERT_NE(ok, nullptr);
    ok->onClick();
    e.StepFrames(10);
    EXPECT_FALSE(notice->activeSelf()) << "closed by the player, and not again";
    EXPECT_TRUE(consent->activeSelf());
    // closed once is told: the game's scene does not tell it again
    logos->agreetoPrivacy();
    // Long enough to reach the game scene and for its own notice to appear, if the first telling
    // had not been remembered.
    e.StepFrames(6 * eng::kFramesPerSecond);
    ASSERT_EQ(e.activeScene(), Scenes::kGame);
    auto* again = Node::FindObjectOfType<NoticePop>();
    // The notice node may be missing or merely hidden, and either is fine.
    EXPECT_FALSE(again && again->activeInHierarchy()) << "the player is told twice";
  }
  eng::PlayerPrefs::OpenInMemory();
  std::filesystem::remove_all(dir);
}

// Where nothing can open the policy or the terms, the consent card shows the address.
TEST_F(GameManagerTest, TheConsentLinksShowTheirAddressWhenNothingCanOpenIt) {
  eng::Engine e;
  Scenes::Register(e);
  e.LoadSceneNow(Scenes::kMain);
  e.StepFrames(static_cast<int>(2.1 * eng::kFramesPerSecond));
  auto* logos = Node::FindObjectOfType<LogoManager>();
  ASSERT_NE(logos, nullptr);
  eng::Label* note = logos->addressNote.get();
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->activeSelf());
  // Copied into a string, since setenv may invalidate the pointer from getenv.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  // With recording on, a link would only be noted down. It is turned off so that opening is really
  // attempted, and it fails because the PATH set above holds no program to open it with.
  eng::Url::SetRecording(false);
  for (const char* button : {"PrivacyButton", "TermsButton"}) {
    auto* b = dynamic_cast<eng::UIButton*>(Node::Find(button));
    ASSERT_NE(b, nullptr) << button;
    b->onClick();
    const std::string& url = std::string(button) == "PrivacyButton" ? logos->privacyPolicyLink : logos->termsOfServiceLink;
    ASSERT_FALSE(url.empty()) << button;
    // On the second pass the note is still showing from the first, so the check of its text is
    // what proves that the second button worked.
    EXPECT_TRUE(note->activeSelf()) << button;
    EXPECT_NE(note->text().find(url), std::string::npos) << button;
  }
  ::setenv("PATH", path.c_str(), 1);
  eng::Url::SetRecording(true);
}

TEST_F(GameManagerTest, TheLeadInPlaysItsMovieOrSaysWhyItShowsTheTitleCard) {
  const std::string oldRoot = eng::Resources::Root();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pralinor-leadin-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Data");
  struct Case {
    const char* what;
    const char* file;  // written as Data/play.mp4; null: none
    const char* log;   // "": the movie plays
  };
  // An empty log text stands for the case that plays the film from the normal resource folder. The
  // other two point the resources at the temporary folder, with no film or with a file that is not
  // one.
  for (const Case& c : {Case{"the game's movie", nullptr, ""},
                        Case{"no movie", nullptr, "play.mp4: no such file; showing the title card"},
                        Case{"a broken movie", "not a movie", "play.mp4: cannot open it"}}) {
    SCOPED_TRACE(c.what);
    if (*c.log) eng::Resources::SetRoot(dir.string());
    std::filesystem::remove(dir / "Data" / "play.mp4");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the engine looks for it.
    if (c.file) std::ofstream(dir / "Data" / "play.mp4") << c.file;
    eng::LogCapture log;
    eng::Engine e;
    Scenes::Register(e);
    e.LoadSceneNow(Scenes::kLeadIn);
    e.StepFrames(3);
    auto* movie = Node::FindObjectOfType<eng::MovieScreen>();
    if (!*c.log) {
      ASSERT_NE(movie, nullptr);
      EXPECT_EQ(movie->framesShown(), 1) << "no renderer: the first picture only";
      EXPECT_FALSE(movie->decoding());
      EXPECT_EQ(Node::Find("Title"), nullptr);
    } else {
      EXPECT_EQ(movie, nullptr);
      EXPECT_NE(Node::Find("Title"), nullptr);
      EXPECT_TRUE(log.Contains(c.log));
    }
    // the same 2 s either way
    e.StepFrames(int(1.9 * eng::kFramesPerSecond));
    EXPECT_EQ(e.activeScene(), Scenes::kLeadIn);
    ASSERT_TRUE(e.StepUntil([&e] { return e.activeScene() == Scenes::kMain; }, 10));
    eng::Resources::SetRoot(oldRoot);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(GameManagerTest, AHeadlessRunThatEndsOnItsFrameCountStoresWhatTheQuitStores) {
  namespace fs = std::filesystem;
  // Restores the data folder when the test returns, even if an ASSERT leaves it early.
  struct KeepDataDir {
    std::string dir = eng::Paths::DataDir();
    ~KeepDataDir() { eng::Paths::SetDataDir(dir); }
  } keep;
  const fs::path dir = fs::path(keep.dir) / "headless-quit";
  fs::remove_all(dir);
  eng::Paths::SetDataDir(dir.string());
  // The default store takes its place from the data folder, so the folder has to be set first.
  eng::PlayerPrefs::OpenDefault();
  {
    eng::AppOptions o;
    o.headless = true;
    o.frames = 3;
    eng::App app(o);
    ASSERT_TRUE(app.ok());
    Scenes::Register(app.engine());
    app.engine().LoadSceneNow(Scenes::kGame);
    ASSERT_NE(Current<GameManager>(), nullptr);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.framesRun(), 3);
  }
  // Opened again after the application is gone, so the checks see the file and not values still
  // held in memory.
  eng::PlayerPrefs::OpenDefault();  // what is on the disk now
  EXPECT_TRUE(fs::exists(dir / "prefs.json"));
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool(GameManager::IS_ALREADY_REACHED_WORLDMAP, false));
  eng::PlayerPrefs::OpenInMemory();
  fs::remove_all(dir);
}

}  // namespace

TEST_F(GameManagerTest, ASilentTimeServerHoldsNothingUp) {
  int offlineEnd = 0;
  {
    GameRun run;
    offlineEnd = run.FinishLoading();
  }
  // a documentation address: no answer ever comes (or the network says at once it cannot reach it)
  eng::Settings::Set(NetworkTime::kHostSetting, "192.0.2.1");
  eng::LogCapture log;
  GameRun run;
  // The constructor has just set this hook to offline, so it has to be replaced afterwards.
  Frame().IsOnline_ = [] { return true; };
  const auto start = std::chrono::steady_clock::now();
  // The same number of frames as offline shows that no step waits for the answer. The limit on
  // real time below catches a frame that blocks, which the frame count alone would miss.
  EXPECT_EQ(run.FinishLoading(), offlineEnd);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << "a frame waited for the server";
  // the failure reaches the log on the game's thread once the exchange gives up
  while (!log.Contains("Failed to get time") &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(NetworkTime::kTimeoutMs + 3000)) {
    // The failure is handed over to the game's thread, so it is logged only if frames keep
    // running. The short sleep lets real time pass for the timeout, and the loop gives up three
    // seconds after it.
    run.engine->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(log.Contains("Failed to get time"));
  eng::Settings::Reload();
}
