#pragma once
// A headless level for the turn-engine tests: the engine, the pool, the two
// factories and the level driver, with boards drawn as text. No goal keeper
// is installed, so a level is never cleared or failed here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/PanelManager.h"
#include "core/ObjectPool.h"
#include "core/SoundManager.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"

// Counts the moves spent; clears or fails the level when told to.
struct TestGoals : GoalsPort {
  int movesSpent = 0;
  bool clear = false;
  bool fail = false;
  void MoveLimitApply() override { ++movesSpent; }
  bool CheckMissionClear() override { return clear; }
  bool CheckMissionFail() override {
    if (fail) SetFailType(FailType::Limit_Move);
    return fail;
  }
};

inline int Idx(int x, int y) { return x + MatchDefine::MaxX * y; }

inline ColorType ColourOf(char c) {
  switch (c) {
    case 'R': return ColorType::RED;
    case 'Y': return ColorType::YELLOW;
    case 'G': return ColorType::GREEN;
    case 'B': return ColorType::BLUE;
    case 'P': return ColorType::PURPLE;
    case 'O': return ColorType::ORANGE;
    default: return ColorType::None;
  }
}

// A board as nine rows of nine: R Y G B P O plain pieces, '.' an empty cell,
// '#' a hole, 'X' a wall, 'r' (any lower-case colour) a rainbow. Rows left
// out are filled with a pattern of the four first colours that holds no line
// and offers no move; the top row, when left out, offers one move, so that
// the board is not taken for stuck. No new piece enters unless `spawn` is set.
inline const char* kStuckRow(int y) { return y % 2 ? "GBRYGBRYG" : "RYGBRYGBR"; }

inline LevelData GridLevel(std::vector<std::string> rows, bool spawn = false) {
  LevelData d;
  for (int c = 0; c < 4; ++c) d.appearColor[size_t(c)] = true;
  d.defaultSpawnLine.assign(MatchDefine::MaxX, spawn);
  d.moveLimit = 20;
  rows.resize(MatchDefine::MaxY);
  if (rows[0].empty()) rows[0] = "RRYRBGBGR";
  for (int y = 0; y < MatchDefine::MaxY; ++y) {
    std::string& r = rows[size_t(y)];
    if (r.empty()) r = kStuckRow(y);
    for (int x = 0; x < MatchDefine::MaxX; ++x) {
      const char ch = x < int(r.size()) ? r[size_t(x)] : '.';
      const size_t i = size_t(Idx(x, y));
      auto& layers = d.panels[i].panelDatas;
      layers = {{PanelType::Default_Full, -1, 0, std::nullopt}};
      d.items[i] = ItemType::Normal;
      d.colors[i] = ColourOf(ch);
      if (ch == '.') {
        d.items[i] = ItemType::None;
      } else if (ch == '#') {
        layers = {{PanelType::Default_Empty, -1, 0, std::nullopt}};
        d.items[i] = ItemType::None;
      } else if (ch == 'X') {
        layers.push_back({PanelType::Fixed, 1, 0, std::nullopt});
        d.items[i] = ItemType::None;
      } else if (ch >= 'a' && ch <= 'z') {
        d.items[i] = ItemType::Rainbow;
        d.colors[i] = ColorType::None;
      }
    }
  }
  return d;
}

// How far a flying node goes in each of two equal stretches of `frames`
// frames from now: the same for an even pace, less in the second when eased out.
inline std::pair<float, float> TwoStretches(eng::Engine& e, const eng::Node* n, int frames) {
  const eng::Vec3 a = n->position();
  auto gone = [&] {
    const eng::Vec3 p = n->position();
    return std::hypot(p.x - a.x, p.y - a.y);
  };
  e.StepFrames(frames);
  const float first = gone();
  e.StepFrames(frames);
  return {first, gone() - first};
}

// A stuck grid with one goal (three red) and three star scores of 1000, 2000
// and 3000: a level whose end the test decides.
inline LevelData StarLevel(int moves = 20) {
  LevelData l = GridLevel({});
  l.isNormalMission = true;
  l.missionDatas = {{MissionType::Normal, MissionKind::Red, 3}};
  l.moveLimit = moves;
  l.firstScoreRate = 1000;
  l.secondScoreRate = 2000;
  l.thirdScoreRate = 3000;
  return l;
}

class MatchScene : public ::testing::Test {
 protected:
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<eng::Input> input;
  eng::Node* root = nullptr;
  MatchManager* mm = nullptr;
  std::vector<ProcessType> stepLog;
  TestGoals goals;

  void SetUp() override {
    eng::Audio::Init(eng::Audio::Backend::Recording);
    eng::Random::SeedAll(20240611);
    engine = std::make_unique<eng::Engine>();
    input = std::make_unique<eng::Input>();
    root = eng::Node::Create<eng::Node>("Root", nullptr);
    eng::Node::Create<ObjectPool>("ObjectPool", root);
    eng::Node::Create<PanelManager>("PanelManager", root);
    eng::Node::Create<ItemManager>("ItemManager", root);
    eng::Node::Create<SoundManager>("SoundManager", root);
    mm = MakeMatchManager(root);
    GamePorts ports;
    ports.goals = &goals;
    mm->SetPorts(ports);
    mm->onStepChanged = [this](ProcessType t) { stepLog.push_back(t); };
  }
  // The level driver; a test may script parts of it.
  virtual MatchManager* MakeMatchManager(eng::Node* parent) {
    return eng::Node::Create<MatchManager>("MatchManager", parent);
  }
  void TearDown() override {
    input.reset();
    engine.reset();
    eng::Audio::Shutdown();
  }

  // Starts the level, lets the set-up finish and starts play; the board settles.
  void Play(const LevelData& level) {
    mm->StartGame(level);
    engine->StepFrames(2);
    mm->ChangeMatchState(MatchState::Playing);
    ASSERT_TRUE(Settle()) << "the board did not settle";
    stepLog.clear();
    eng::Audio::ClearRecorded();
  }
  bool Idle() const {
    return mm->CurrentMatchState == MatchState::Playing && mm->CurrentStepType == ProcessType::Wait && !mm->IsSwitching;
  }
  bool Settle(int maxFrames = 600) {
    return engine->StepUntil([this] { return Idle(); }, maxFrames);
  }
  Board* At(int x, int y) const { return mm->GetBoard(x, y); }
  Item* ItemAt(int x, int y) const { return At(x, y)->item; }
  ItemType KindAt(int x, int y) const { return ItemAt(x, y) ? ItemAt(x, y)->itemType : ItemType::None; }
  ColorType ColourAt(int x, int y) const { return ItemAt(x, y) ? ItemAt(x, y)->color : ColorType::None; }

  // A swap through the touch path: press on (x, y), slide onto (tx, ty), release.
  void Drag(int x, int y, int tx, int ty) {
    const eng::Vec3 a = At(x, y)->GetPosition(), b = At(tx, ty)->GetPosition();
    eng::Input::InjectPress({a.x, a.y}, eng::PointerSpace::World);
    eng::Input::InjectMove({b.x, b.y}, eng::PointerSpace::World);
    eng::Input::InjectRelease({b.x, b.y}, eng::PointerSpace::World);
  }
  int Played(const std::string& clip) const {
    int n = 0;
    for (const auto& e : eng::Audio::Recorded())
      if (e.event == eng::AudioEvent::Play && e.clip == clip) ++n;
    return n;
  }
};
