#pragma once
// The game scene with the meta game and a recording outside world: loading
// runs for real over a preference file of the test's own, the clock is the
// test's, and videos and purchases wait until the test lets them finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/RewardedVideoPort.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Url.h"
#include "ingame/UIInGame.h"
#include "meta/GameFrame.h"
#include "meta/LevelManager.h"
#include "meta/MetaScene.h"
#include "meta/MetaServices.h"
#include "meta/UIWorldMap.h"
#include "tests/support/Tapping.h"

namespace metatest {

// The composed game's frame, with the level start recorded instead of run.
struct RecordingFrame : GameFrame {
  std::vector<int> started;
  void StartLevel(int stage) override { started.push_back(stage); }
};

struct ScriptedServices : MetaServices, RewardedVideoPort {
  bool videoReady = true;
  std::vector<RewardVideoPlace> shown;
  std::function<void()> pendingReward;
  int purchases = 0;
  std::function<void()> pendingPurchase;

  bool IsAdRewardedReady(RewardVideoPlace) override { return videoReady; }
  bool ShowRewardedVideo(RewardVideoPlace p, std::function<void()> onReward) override {
    shown.push_back(p);
    pendingReward = std::move(onReward);
    return true;
  }
  void BuyCoinPack(const ShopPriceData&, int, std::function<void()> onGranted) override {
    ++purchases;
    pendingPurchase = std::move(onGranted);
  }
  void FinishVideo() {
    auto r = std::move(pendingReward);
    if (r) r();
  }
  void ConfirmPurchase() {
    auto p = std::move(pendingPurchase);
    if (p) p();
  }
};

// Local clock ticks of a day at noon.
inline int64_t Day(int year, int month, int day, int hour = 12) {
  return *ClockTicks::FromDate({year, month, day, hour, 0, 0, 0});
}

class MetaScene : public ::testing::Test {
 protected:
  // The store as a player who has played before and opened `opened` stages.
  void Prepare(int opened = 0) {
    prefsFile = eng::Paths::DataDir() + "/meta-test-prefs.json";
    std::filesystem::remove(prefsFile);
    eng::PlayerPrefs::Open(prefsFile);
    SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
    SecurityPlayerPrefs::SetInt("CurrentStage", opened);
    SecurityPlayerPrefs::SetInt("CurrenLanguage", int(Language::EN));
  }

  void Start() {
    if (prefsFile.empty()) Prepare();
    eng::Audio::Init(eng::Audio::Backend::Recording);
    eng::Device::SetForTest({.online = false, .language = "en", .country = std::nullopt});
    eng::Url::SetRecording(true);
    eng::Url::ClearOpened();
    ClockTicks::SetNowSource([this] { return now; });
    MetaServices::Install(&services);
    RewardedVideoPort::Hand(&services);
    FramePort::Hand(&frame);
    Scenes::ClearGameParts();
    Scenes::AddGamePart(&::MetaScene::AddToGameScene);
    Scenes::AddGamePart(&UIInGame::AddToGameScene);
    engine = std::make_unique<eng::Engine>();
    input = std::make_unique<eng::Input>();
    Scenes::BuildGame();
    ASSERT_TRUE(engine->StepUntil([] { return gm() && gm()->loadingDone() && gm()->GetGameState() != GAMESTATE::Main; },
                                  600));
    engine->StepFrames(3);
  }

  void TearDown() override {
    input.reset();
    engine.reset();
    Scenes::ClearGameParts();
    FramePort::Hand(nullptr);
    MetaServices::Install(nullptr);
    RewardedVideoPort::Hand(nullptr);
    ClockTicks::ResetNowSource();
    eng::Device::ClearTestAnswers();
    eng::Audio::Shutdown();
    eng::PlayerPrefs::OpenInMemory();
  }

  static GameManager* gm() { return Current<GameManager>(); }
  static UIWorldMap* map() { return Current<UIWorldMap>(); }
  static LevelManager* lm() { return Current<LevelManager>(); }
  static DialogManager* dm() { return Current<DialogManager>(); }
  GameData& data() { return gm()->GameData(); }

  // A real tap on a node's place on screen.
  void Tap(eng::Node* n) {
    ASSERT_NE(n, nullptr);
    const eng::Vec3 p = n->position();
    testsupport::WaitUntilTappable(*engine, {p.x, p.y});
    eng::Input::InjectTap({p.x, p.y}, eng::PointerSpace::Interface);
    engine->Step();
  }
  void TapNamed(eng::Node* root, const char* name) { Tap(root ? root->FindDescendant(name) : nullptr); }
  void Settle(int frames = 120) { engine->StepFrames(frames); }

  // What the store on disk holds for a key (a fresh read of the file).
  int StoredInt(const std::string& key, int def = -999) {
    eng::PlayerPrefs::Open(prefsFile);
    return SecurityPlayerPrefs::GetInt(key, def);
  }

  std::string prefsFile;
  int64_t now = Day(2026, 5, 10);
  ScriptedServices services;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<eng::Input> input;
  RecordingFrame frame;
  std::vector<int>& started = frame.started;
};

}  // namespace metatest
