#pragma once
// The level's scene built and loaded headless, for the suites that drive the
// HUD and its popups.
#include <gtest/gtest.h>

#include <memory>

#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/RewardedVideoPort.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "ingame/InGameScene.h"
#include "match/MatchManager.h"

class InGameSceneTest : public ::testing::Test {
 protected:
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<eng::Input> input;
  InGameScene scene;
  MatchManager* mm = nullptr;
  bool keepStore = false;  // a test that restarts the scene on the same store sets it

  void SetUp() override {
    eng::Audio::Init(eng::Audio::Backend::Recording);
    eng::Random::SeedAll(5);
    if (!keepStore) eng::PlayerPrefs::OpenInMemory();
    engine = std::make_unique<eng::Engine>();
    input = std::make_unique<eng::Input>();
    scene = InGameScene::Build();
    mm = scene.match;
    ASSERT_TRUE(scene.Load(*engine));
  }
  void TearDown() override {
    SecurityPlayerPrefs::SetListener(nullptr);
    RewardedVideoPort::Hand(nullptr);
    input.reset();
    engine.reset();
    FramePort::Hand(nullptr);
    eng::Audio::Shutdown();
  }
  GameData& Data() { return scene.game->GameData(); }
};
