#pragma once
// A headless board scene for the board tests: the engine, the pool, the two
// factories and the board side of the level driver, with its 81 cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "board/PanelManager.h"
#include "core/ObjectPool.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Random.h"

inline std::string FixturePath(const std::string& name) {
  return std::string(PRALINOR_TEST_DIR) + "/board/levels/" + name + ".json";
}

// Every cell a background, every piece a plain one of a random colour.
inline LevelData PlainLevel(std::vector<ColorType> colours = {ColorType::RED, ColorType::YELLOW, ColorType::GREEN,
                                                              ColorType::BLUE}) {
  LevelData d;
  for (auto& c : d.panels) c.panelDatas = {{PanelType::Default_Full, -1, 0, std::nullopt}};
  d.colors.assign(MatchDefine::CellCount, ColorType::Rnd);
  for (ColorType c : colours) d.appearColor[size_t(ToInt(c) - 1)] = true;
  d.defaultSpawnLine.assign(MatchDefine::MaxX, true);
  d.moveLimit = 20;
  return d;
}

inline int Idx(int x, int y) { return x + MatchDefine::MaxX * y; }

class BoardScene : public ::testing::Test {
 protected:
  std::unique_ptr<eng::Engine> engine;
  eng::Node* root = nullptr;
  MatchManagerBase* mm = nullptr;
  ItemManager* im = nullptr;

  void SetUp() override {
    eng::Random::SeedAll(20240611);
    engine = std::make_unique<eng::Engine>();
    root = eng::Node::Create<eng::Node>("Root", nullptr);
    eng::Node::Create<ObjectPool>("ObjectPool", root);
    eng::Node::Create<PanelManager>("PanelManager", root);
    im = eng::Node::Create<ItemManager>("ItemManager", root);
    mm = eng::Node::Create<MatchManagerBase>("MatchManager", root);
    mm->CreateBoard();
    ASSERT_EQ(mm->Boards.size(), 81u);
  }
  void TearDown() override { engine.reset(); }

  LevelData Fixture(const std::string& name) {
    auto d = LoadLevelFile(FixturePath(name));
    EXPECT_TRUE(d.has_value()) << name;
    return d.value_or(LevelData{});
  }
  // Lays the level out with its starting pieces settled.
  void LayOut(const LevelData& level) { mm->LayOutLevel(level, true); }
  // An empty board: backgrounds only, no piece.
  void LayOutEmpty(std::vector<ColorType> colours = {ColorType::RED, ColorType::YELLOW, ColorType::GREEN,
                                                     ColorType::BLUE}) {
    LevelData d = PlainLevel(colours);
    d.items.assign(MatchDefine::CellCount, ItemType::None);
    LayOut(d);
  }
  Board* At(int x, int y) const { return mm->GetBoard(x, y); }
  Item* Put(int x, int y, ItemType t, ColorType c) { return At(x, y)->GenItem(t, c, 0, false, false, false); }
};
