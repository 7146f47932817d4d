// Pictures of a board in play with its effects, written to the build folder
// (screens/), for a person to look at; the tests check that the effects are
// on screen when the picture is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "board/BoardPreview.h"
#include "board/BoardArt.h"
#include "board/Border.h"
#include "board/ItemKinds.h"
#include "core/TableDataManager.h"
#include "effects/Decorations.h"
#include "effects/EffectManager.h"
#include "effects/LineEffect.h"
#include "effects/RainbowConvertEffect.h"
#include "effects/TwinLineEffect.h"
#include "engine/Render.h"
#include "engine/UIPanel.h"
#include "effects/TextAni_Combo.h"
#include "ingame/UIBlock.h"
#include "ingame/UIInGame.h"
#include "tests/match/MatchTestSupport.h"

namespace {

class Screens : public MatchScene {
 protected:
  void SetUp() override {
    MatchScene::SetUp();
    GamePorts ports;
    ports.goals = &goals;
    ports.effects = eng::Node::Create<EffectManager>("EffectManager", root);
    mm->SetPorts(ports);
    eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
    ui = eng::Node::Create<eng::UIRoot>("UI Root", nullptr)->AddChild<UIInGame>("UIInGame");
    eng::RenderOptions o;
    o.drawEveryFrame = false;  // only the pictures taken are drawn
    renderer = std::make_unique<eng::Renderer>(o);
    std::filesystem::create_directories(Dir());
  }
  void TearDown() override {
    renderer.reset();
    MatchScene::TearDown();
  }
  static std::string Dir() { return std::string(PRALINOR_BUILD_DIR) + "/screens"; }
  void Shot(const std::string& name) { EXPECT_TRUE(renderer->SaveScreenshot(Dir() + "/" + name + ".png")); }
  template <class T> int LiveCount() { return int(eng::Node::FindObjectsOfType<T>(false).size()); }
  std::unique_ptr<eng::Renderer> renderer;
  UIInGame* ui = nullptr;
};

TEST_F(Screens, LineClearBombAndLink) {
  Play(GridLevel({}, true));
  // a row breaker swapped with a bomb: the three-wide beams and the burst
  ItemAt(3, 4)->board->GenItem(ItemType::RowBreaker, ColorType::RED, 0, false, false, false);
  ItemAt(4, 4)->board->GenItem(ItemType::Bomb, ColorType::BLUE, 0, false, false, false);
  Drag(3, 4, 4, 4);
  engine->StepUntil([this] { return LiveCount<TwinLineEffect_test>() > 0; }, 120);
  engine->StepFrames(12);
  EXPECT_GE(LiveCount<TwinLineEffect_test>(), 3);
  EXPECT_EQ(LiveCount<LineEffect>(), 1);
  Shot("bomb_line");
  ASSERT_TRUE(Settle(1200));

  // a colour bomb swapped with a plain piece: links fly to every piece of its colour
  ItemAt(4, 6)->board->GenItem(ItemType::Rainbow, ColorType::None, 0, false, false, false);
  Drag(4, 6, 4, 7);
  engine->StepUntil([this] { return LiveCount<RainbowConvertEffect>() > 0; }, 120);
  engine->StepFrames(6);
  EXPECT_GT(LiveCount<RainbowConvertEffect>(), 3);
  Shot("colour_bomb_links");
  ASSERT_TRUE(Settle(1200));

  // a column breaker on its own
  ItemAt(2, 2)->board->GenItem(ItemType::ColumnBreaker, ColorType::GREEN, 0, false, false, false);
  ItemAt(2, 2)->board->GenItem(ItemType::ColumnBreaker, ColorType::GREEN, 0, false, false, false);
  ItemAt(3, 2)->board->GenItem(ItemType::Xbreaker, ColorType::YELLOW, 0, false, false, false);
  Drag(2, 2, 3, 2);
  engine->StepUntil([this] { return LiveCount<TwinLineEffect_test>() > 0; }, 120);
  engine->StepFrames(20);
  Shot("line_cross");
  ASSERT_TRUE(Settle(1200));
}

TEST_F(Screens, EveryFixtureLevelWithItsOutline) {
  const std::filesystem::path dir = std::filesystem::path(PRALINOR_TEST_DIR) / "match" / "levels";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    std::optional<LevelData> level = LoadLevelFile(f.string());
    ASSERT_TRUE(level) << f;
    mm->StartGame(*level);
    engine->StepFrames(90);
    ASSERT_NE(mm->border, nullptr);
    EXPECT_FALSE(mm->border->geometry().vertices.empty()) << f;
    Shot("level_" + f.stem().string());
  }
}

// Every picture of the board's and the effects' atlases on a tile, page by
// page, for a look at whether each piece, layer, obstacle and effect reads at a glance.
TEST_F(Screens, ArtSheets) {
  constexpr int kCols = 9, kRows = 15, kPage = kCols * kRows;
  ui->SetActive(false);  // no board, no covers
  for (const char* atlas : {"Board", "Effects"}) {
    std::vector<std::string> names = SeagullAnimation::FramesWithPrefix(atlas, "");
    ASSERT_GT(names.size(), 50u) << atlas;
    for (size_t page = 0; page * kPage < names.size(); ++page) {
      auto* sheet = eng::Node::Create<eng::Node>("Sheet", nullptr);
      for (size_t k = 0; k < size_t(kPage) && page * kPage + k < names.size(); ++k) {
        const float x = (float(k % kCols) - 4) * 0.76f, y = (7 - float(k / kCols)) * 0.8f;
        auto* tile = sheet->AddChild<eng::Sprite>("tile", "Board", k % 2 ? "tile_dark" : "tile_light",
                                                  eng::Vec2{0.74f, 0.74f});
        tile->setPosition({x, y, -5});
        auto* s = sheet->AddChild<eng::Sprite>("art", atlas, names[page * kPage + k], eng::Vec2{0.66f, 0.66f});
        s->setPosition({x, y, -5.1f});
      }
      Shot(std::string("art_") + atlas + "_" + std::to_string(page + 1));
      eng::Node::Destroy(sheet);
    }
  }
}

// The candy mons' looks on their fixture level: one mid-meal, one full with the
// stage-96 hint; the mines' and swirly candies' looks on theirs.
TEST_F(Screens, CandyMonSwirlyAndMineLooks) {
  const std::filesystem::path dir = std::filesystem::path(PRALINOR_TEST_DIR) / "levels" / "obstacles";
  std::optional<LevelData> level = LoadLevelFile((dir / "candymon.json").string());
  ASSERT_TRUE(level);
  mm->StartGame(*level);
  engine->StepFrames(90);
  std::vector<Item_CandyMon*> mons;
  for (Board* b : mm->Boards)
    if (auto* m = b->item ? dynamic_cast<Item_CandyMon*>(b->item.get()) : nullptr) mons.push_back(m);
  ASSERT_FALSE(mons.empty());
  Board* other = mons[0]->board == At(2, 2) ? At(6, 2) : At(2, 2);
  mons.push_back(dynamic_cast<Item_CandyMon*>(other->GenItem(ItemType::CandyMon, ColorType::BLUE, 0, false, false, false)));
  ASSERT_NE(mons[1], nullptr);
  mons[0]->AteCount = Item_CandyMon::MAX_EAT_COUNT;
  mons[0]->SetFullSprite();
  mons[0]->TutorialEffect->SetActive(true);
  mons[1]->PlayEatAnimation();
  engine->StepFrames(7);  // the third frame of the meal
  EXPECT_NE(mons[0]->SpriteRender->picture().find("_full"), std::string::npos);
  EXPECT_NE(mons[1]->SpriteRender->picture().find("_eat"), std::string::npos);
  Shot("candymon_looks");

  level = LoadLevelFile((dir / "balloon_swirly.json").string());
  ASSERT_TRUE(level);
  mm->StartGame(*level);
  engine->StepFrames(90);
  int changing = 0;
  for (Board* b : mm->Boards)
    if (b->item && b->item->itemType == ItemType::SwirlyCandy && changing++ % 2 == 0)
      b->item->SetSprite(ToInt(b->item->color) - 1 + 6);  // the look about to change
  EXPECT_GT(changing, 0);
  Shot("swirly_looks");

  level = LoadLevelFile((dir / "candymine.json").string());
  ASSERT_TRUE(level);
  mm->StartGame(*level);
  engine->StepFrames(92);  // mid-way through an idle turn of the legs
  int mines = 0;
  for (Board* b : mm->Boards)
    if (auto* m = b->item ? dynamic_cast<Item_CandyMine*>(b->item.get()) : nullptr; m && mines++ % 2 == 1) m->SetExplosionSprite();
  EXPECT_GT(mines, 0);
  engine->StepFrames(3);
  Shot("mine_looks");
}

TEST_F(Screens, ComboBannerAndCovers) {
  Play(GridLevel({"#########", "#########", "", "", "", "", "", "", "#########"}, true));
  ui->ShowComboText(7);
  engine->StepFrames(15);
  EXPECT_EQ(LiveCount<TextAni_Combo>(), 1);
  Shot("combo_banner");
}

}  // namespace

namespace {

TEST(Covers, EdgesFollowTheAllHoleRows) {
  float top = 0, bottom = 0, top2 = 0, bottom2 = 0;
  UIBlock::BoardEdges(2.88f, 0, 0, top, bottom);
  EXPECT_NEAR(top, 3.24f, 1e-5);
  EXPECT_NEAR(bottom, 3.24f - 6.48f, 1e-5);
  UIBlock::BoardEdges(2.88f, 2, 1, top2, bottom2);
  EXPECT_NEAR(top - top2, 1.44f, 1e-5);
  EXPECT_NEAR(bottom2 - bottom, 0.72f, 1e-5);
}

}  // namespace
