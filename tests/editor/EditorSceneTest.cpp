#include <gtest/gtest.h>

#include <filesystem>

#include "board/LevelData.h"
#include "board/Templates.h"
#include "core/Scenes.h"
#include "editor/EditorScene.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "editor/CheatStage.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// An engine with its input, the editor and the game scenes registered.
struct Scenery {
  Scenery() {
    Screen::Reset();
    Scenes::ClearGameParts();
    EditorScene::Register(engine);
    Scenes::Register(engine);
  }
  Engine engine;
  Input input;
};

Vec2 ScreenOf(Vec2 ui) { return Camera::ui().WorldToScreenPoint(Vec3(ui)).xy(); }
Vec2 CellCentre(int x, int y) {
  return {EditorScreen::kGridLeft + (float(x) + 0.5f) * EditorScreen::kCell,
          EditorScreen::kGridTop - (float(y) + 0.5f) * EditorScreen::kCell};
}

TEST(EditorSceneTest, ADesignerMakesALevelSavesItPlaysItAndComesBack) {
  const std::string source = fs::path(PRALINOR_TEST_DIR).parent_path().string();
  Resources::SetRoot(source);
  TemplateTable::Get();
  const fs::path root = fs::path(PRALINOR_BUILD_DIR) / "test-data" / "editor-scene-root";
  fs::remove_all(root);
  fs::create_directories(root / "Data" / "LevelDatas");
  for (const char* keep : {"Config", "Table", "UI", "Font", "Art"})
    fs::create_directory_symlink(fs::path(source) / keep, root / keep);
  fs::create_directory_symlink(fs::path(source) / "Data" / "LevelDatas" / "World", root / "Data" / "LevelDatas" / "World");
  Resources::SetRoot(root.string());
  PlayerPrefs::OpenInMemory();

  Scenery scenery;
  Engine& engine = scenery.engine;
  EditorScreen::lastStage = 42;
  engine.LoadSceneNow(EditorScene::kName);
  engine.StepFrames(2);
  auto* screen = Node::FindObjectOfType<EditorScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(screen->model.message.find("has no level file"), std::string::npos);

  // Pick the ice from the palette and drag it along a row.
  const auto& groups = screen->model.palette().groups();
  size_t ice = 0;
  while (ice < groups.size() && groups[ice].name != "IceBlock") ++ice;
  ASSERT_LT(ice, groups.size());
  const Vec2 iconAt{-EditorScreen::kIcon * EditorScreen::kIconsPerRow / 2 +
                        (float(ice % EditorScreen::kIconsPerRow) + 0.5f) * EditorScreen::kIcon,
                    EditorScreen::kPaletteTop - float(ice / EditorScreen::kIconsPerRow) * EditorScreen::kIcon};
  Input::InjectMove(ScreenOf(iconAt));
  Input::InjectMouseButton(MouseButton::Left, true, ScreenOf(iconAt));
  Input::InjectMouseButton(MouseButton::Left, false, ScreenOf(iconAt));
  engine.StepFrames(1);
  Input::InjectMove(ScreenOf(CellCentre(3, 3)));
  Input::InjectMouseButton(MouseButton::Left, true, ScreenOf(CellCentre(3, 3)));
  engine.StepFrames(1);
  Input::InjectMove(ScreenOf(CellCentre(5, 3)));  // one jump: the cell between counts too
  engine.StepFrames(1);
  Input::InjectMouseButton(MouseButton::Left, false, ScreenOf(CellCentre(5, 3)));
  engine.StepFrames(1);

  Input::InjectTap({-10, 610}, PointerSpace::Interface);  // Save
  engine.StepFrames(2);
  auto level = LoadStage(42);
  ASSERT_TRUE(level) << screen->model.message;
  for (int x : {3, 4, 5}) EXPECT_EQ(level->panels[size_t(x + 27)].panelDatas.back().panelType, PanelType::IceBlock) << x;
  EXPECT_EQ(level->panels[26].panelDatas.size(), 1u);

  Input::InjectTap({225, 610}, PointerSpace::Interface);  // Play
  engine.StepFrames(2);
  EXPECT_EQ(engine.activeScene(), Scenes::kGame);
  EXPECT_EQ(EditorScreen::playStage, 42);
  auto* back = dynamic_cast<UIButton*>(Node::Find("Editor"));
  ASSERT_NE(back, nullptr);
  back->onClick();
  engine.StepFrames(2);
  EXPECT_EQ(engine.activeScene(), EditorScene::kName);
  screen = Node::FindObjectOfType<EditorScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->model.m_Stage, 42);
  EXPECT_EQ(screen->model.CSD, *level);

  EditorScreen::playStage = 0;
  Resources::SetRoot(source);
}

TEST(EditorSceneTest, TypingTheAccessCodeInTheGameOpensTheCheatPanel) {
  PlayerPrefs::OpenInMemory();
  Settings::Reload();
  Settings::Set(CheatStage::kSaltSetting, "nacl");
  Settings::Set(CheatStage::kHashSetting, CheatStage::HashAccessCode("nacl", "24681357"));
  Scenery scenery;
  Engine& engine = scenery.engine;
  engine.LoadSceneNow(Scenes::kGame);
  engine.StepFrames(2);
  auto* cheat = Node::FindObjectOfType<CheatStage>();
  ASSERT_NE(cheat, nullptr);
  auto typed = [&](const std::string& text) {
    Input::InjectText(text);
    Input::InjectKey(Key::Enter);
    engine.StepFrames(2);
    return cheat->panel->activeSelf();
  };
  EXPECT_FALSE(typed("12345678"));
  EXPECT_FALSE(typed(""));
  EXPECT_TRUE(typed("24681357")) << "a wrong try before does not spoil the next";
  cheat->OnClickClose();
  EXPECT_FALSE(cheat->panel->activeSelf());
  Settings::Reload();
}

}  // namespace
