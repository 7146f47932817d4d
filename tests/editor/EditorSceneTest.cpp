/*
 * Drives the level editor as a designer would: injected moves, taps and text pass through the
 * engine's frames to EditorScreen, whose model edits a level, writes it to a file and passes its
 * stage to the game scene. Tests that save first make a resource root of their own, before the
 * editor opens, so levels are not written into the checkout. The root, the preferences, the game
 * parts and the editor's last and play stages are static, so tests put them back at the end. The
 * last two feed window events to Input and type the cheat panel's code in the game.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <SDL2/SDL.h>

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
#include "core/SecurityPlayerPrefs.h"
#include "match/EndOfLevel.h"
#include "core/GameManager.h"
#include "ingame/UIInGame.h"
#include "meta/MetaScene.h"
#include "tests/support/Tapping.h"
#include "tests/support/OwnFolder.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// An engine with its input, the editor and the game scenes registered.
struct Scenery {
  // Game parts are static and may remain from an earlier test, so they are cleared before the
  // scenes are registered. A test that needs parts adds them after building this and before it
  // loads a scene.
  Scenery() {
    Screen::Reset();
    Scenes::ClearGameParts();
    EditorScene::Register(engine);
    Scenes::Register(engine);
  }
  Engine engine;
  Input input;
};

std::string SourceRoot() { return fs::path(PRALINOR_TEST_DIR).parent_path().string(); }

// A resource root of the test's own, made the current one: the checkout's
// resources but no level files, so that the editor writes there alone.
fs::path EditorRoot(const OwnFolder& own, std::initializer_list<const char*> alsoKept = {}) {
  const std::string source = SourceRoot();
  Resources::SetRoot(source);
  // Asked for while the checkout is still the root, because the new root holds only the folders
  // linked below.
  TemplateTable::Get();
  const fs::path root = own.path;
  fs::create_directories(root / "Data" / "LevelDatas");
  // LevelDatas is a real folder and only its neighbours are links. Linking the whole of Data would
  // send the editor's saves into the checkout.
  std::vector<const char*> keep = {"Config", "Table", "UI", "Font", "Art"};
  keep.insert(keep.end(), alsoKept);
  for (const char* k : keep) fs::create_directory_symlink(fs::path(source) / k, root / k);
  fs::create_directory_symlink(fs::path(source) / "Data" / "LevelDatas" / "World", root / "Data" / "LevelDatas" / "World");
  Resources::SetRoot(root.string());
  return root;
}

// The editor scene loaded on `stage` and run to its first frames.
EditorScreen* OpenEditor(Engine& engine, int stage) {
  // The editor takes its stage from this static when the scene loads, so it has to be set first.
  EditorScreen::lastStage = stage;
  engine.LoadSceneNow(EditorScene::kName);
  engine.StepFrames(2);
  return Node::FindObjectOfType<EditorScreen>();
}

Vec2 ScreenOf(Vec2 ui) { return Camera::ui().WorldToScreenPoint(Vec3(ui)).xy(); }
// Rows count downward from the top while the interface's y grows upward. Cell (3, 3) is centred
// 3.5 cells right of kGridLeft and 3.5 below kGridTop.
Vec2 CellCentre(int x, int y) {
  return {EditorScreen::kGridLeft + (float(x) + 0.5f) * EditorScreen::kCell,
          EditorScreen::kGridTop - (float(y) + 0.5f) * EditorScreen::kCell};
}

TEST(EditorSceneTest, ADesignerMakesALevelSavesItPlaysItAndComesBack) {
  const std::string source = SourceRoot();
  const OwnFolder own("pralinor-editor-scene");
  ASSERT_FALSE(own.path.empty());
  const fs::path root = EditorRoot(own);
  PlayerPrefs::OpenInMemory();

  Scenery scenery;
  Engine& engine = scenery.engine;
  auto* screen = OpenEditor(engine, 42);
  ASSERT_NE(screen, nullptr);
  // The new root has no level files of its own, so stage 42 opens with a message instead of a
  // level.
  EXPECT_NE(screen->model.message.find("has no level file"), std::string::npos);

  // Pick the ice from the palette and drag it along a row.
  const auto& groups = screen->model.palette().groups();
  // The icon is found by name, so the test holds when the palette's order changes.
  size_t ice = 0;
  while (ice < groups.size() && groups[ice].name != "IceBlock") ++ice;
  ASSERT_LT(ice, groups.size());
  // Icons fill rows from the left, centred on x = 0: the remainder gives the column and the
  // quotient the row, so index kIconsPerRow starts the second row.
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

  // The button may not take a tap in the frames just after a change, so the tap waits until it can
  // land.
  testsupport::WaitUntilTappable(engine, {-10, 610});
  Input::InjectTap({-10, 610}, PointerSpace::Interface);  // Save
  engine.StepFrames(2);
  auto level = LoadStage(42);
  ASSERT_TRUE(level) << screen->model.message;
  // The board is nine cells wide, so row 3 starts at index 27 and the dragged cells are 30 to 32.
  for (int x : {3, 4, 5}) EXPECT_EQ(level->panels[size_t(x + 27)].panelDatas.back().panelType, PanelType::IceBlock) << x;
  // The last cell of the row above, which the drag did not touch, still has its single panel.
  EXPECT_EQ(level->panels[26].panelDatas.size(), 1u);

  testsupport::WaitUntilTappable(engine, {225, 610});
  Input::InjectTap({225, 610}, PointerSpace::Interface);  // Play
  engine.StepFrames(2);
  EXPECT_EQ(engine.activeScene(), Scenes::kGame);
  EXPECT_EQ(EditorScreen::playStage, 42);
  auto* back = dynamic_cast<UIButton*>(Node::Find("Editor"));
  ASSERT_NE(back, nullptr);
  back->onClick();
  engine.StepFrames(2);
  EXPECT_EQ(engine.activeScene(), EditorScene::kName);
  // The old pointer belonged to the scene that was left, so the screen is looked up again.
  screen = Node::FindObjectOfType<EditorScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->model.m_Stage, 42);
  // Compares the whole level with the one read from disk: coming back must show what was saved,
  // not an empty stage.
  EXPECT_EQ(screen->model.CSD, *level);

  EditorScreen::playStage = 0;
  Resources::SetRoot(source);
}

// Whatever the field shows when a button is pressed is the stage that button
// acts on, Return pressed or not; a number that is no stage acts on none.
TEST(EditorSceneTest, TheStageInTheFieldIsTheStageEveryButtonActsOn) {
  const OwnFolder own("pralinor-editor-field");
  ASSERT_FALSE(own.path.empty());
  const fs::path root = EditorRoot(own);
  const fs::path levels = root / "Data" / "LevelDatas";
  LevelData two = EditorManager::NewLevel();
  // A mark to recognise this level by, wherever it is loaded or saved later.
  two.moveLimit = 33;
  // Normalised before it is written, as the name says for saves, so the text can be compared byte
  // for byte afterwards.
  two.NormaliseForSave();
  ASSERT_TRUE(WriteFileAtomic((levels / "2.txt").string(), two.ToJson()));
  PlayerPrefs::OpenInMemory();
  Scenery scenery;
  Engine& engine = scenery.engine;
  auto* screen = OpenEditor(engine, 1);
  ASSERT_NE(screen, nullptr);
  const Vec2 field{-225, 610}, load{-120, 610}, save{-10, 610}, fresh{100, 610}, play{225, 610};
  auto press = [&](Vec2 at) {
    testsupport::WaitUntilTappable(engine, at);
    Input::InjectTap(at, PointerSpace::Interface);
    engine.StepFrames(2);
  };
  // clicked into, emptied and typed into; Return never pressed
  auto type = [&](const std::string& text) {
    press(field);
    // Four presses are more than the short texts used here need; on an empty field the rest do
    // nothing.
    for (int i = 0; i < 4; ++i) Input::InjectKey(Key::Backspace);
    Input::InjectText(text);
    engine.StepFrames(1);
  };
  // Holds no value when the stage has no file, which is how the checks below tell written from
  // unwritten.
  auto written = [&](int stage) { return ReadFile((levels / (std::to_string(stage) + ".txt")).string()); };

  type("2");
  press(load);
  EXPECT_EQ(screen->model.m_Stage, 2);
  EXPECT_EQ(screen->model.CSD.moveLimit, 33) << screen->model.message;

  type("5");
  press(fresh);
  EXPECT_TRUE(written(5)) << screen->model.message;
  EXPECT_EQ(written(2), two.ToJson()) << "New replaced the stage shown before";

  type("6");
  press(save);
  auto six = written(6);
  ASSERT_TRUE(six) << screen->model.message;
  EXPECT_EQ(LevelData::FromJson(*six)->moveLimit, 33) << "the level shown is saved as stage 6";

  // a confirmation asked for one stage is not taken for another
  type("2");
  press(fresh);
  // Stage 5 was written above, so New has to ask again here instead of taking this press as the
  // yes to the question about stage 2.
  type("5");
  press(fresh);
  EXPECT_NE(screen->model.message.find("confirm"), std::string::npos) << screen->model.message;
  EXPECT_EQ(written(2), two.ToJson());

  // A number below the first stage, an empty field and a letter: neither New nor Save may fall
  // back on the stage shown before.
  for (const char* bad : {"0", "", "x"}) {
    type(bad);
    for (Vec2 button : {fresh, save}) {
      press(button);
      EXPECT_NE(screen->model.message.find("is a number from 1"), std::string::npos) << bad << ": " << screen->model.message;
    }
  }
  EXPECT_FALSE(written(0));

  type("7");
  press(play);
  EXPECT_EQ(EditorScreen::playStage, 7);
  // Play saves the level under the number in the field first, so stage 7 has a file although Save
  // was never pressed.
  EXPECT_TRUE(written(7));
  EditorScreen::playStage = 0;
  EditorScreen::lastStage = 1;
  PlayerPrefs::OpenInMemory();
  Resources::SetRoot(SourceRoot());
}

// A designer's play, even of a stage past the last one and of a level with
// no goal (which clears at once), pays nothing into the player's progress.
TEST(EditorSceneTest, PlayingAnEditedStageLeavesThePlayersProgressAsItWas) {
  const std::string source = SourceRoot();
  const OwnFolder own("pralinor-editor-play");
  ASSERT_FALSE(own.path.empty());
  const fs::path root = EditorRoot(own, {"Sound", "Data/Tutorial"});
  const std::string file = (root / "prefs.json").string();
  PlayerPrefs::Open(file);
  SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
  SecurityPlayerPrefs::SetInt("MyGold", 100);
  SecurityPlayerPrefs::SetInt("CurrentStage", 4);
  ASSERT_TRUE(SecurityPlayerPrefs::Save());
  // The exact bytes on disk before the play, so that any later write shows, whichever key it
  // touches.
  const auto before = ReadFile(file);

  Scenery scenery;
  // Added after Scenery is built, because its constructor clears the game parts.
  Scenes::AddGamePart(&::MetaScene::AddToGameScene);  // the whole game, map and level screens
  Scenes::AddGamePart(&UIInGame::AddToGameScene);
  Engine& engine = scenery.engine;
  auto* screen = OpenEditor(engine, 301);
  ASSERT_NE(screen, nullptr);
  screen->PlayGame();
  engine.StepFrames(2);
  ASSERT_EQ(engine.activeScene(), Scenes::kGame);
  // Waits up to 600 frames for the level to start, since a fixed wait would depend on how long the
  // opening takes.
  ASSERT_TRUE(engine.StepUntil([] { return Current<GameManager>()->GetGameState() == GAMESTATE::InGame; }, 600));
  engine.StepFrames(60);
  // the level's end books its play as the game does
  EndOfLevel::AnalyseGameEnd(Current<GameManager>()->GameData(), 301, true, 0, 5000, LevelData{});
  // Shows that the play really did store something, without which the unchanged file below would
  // prove nothing.
  ASSERT_TRUE(SecurityPlayerPrefs::HasKey("SSD_301")) << "booked in the play's own copy";
  // A second stretch of frames gives a delayed save time to happen before the file is compared.
  engine.StepFrames(60);
  EXPECT_EQ(ReadFile(file), before) << "nothing of the play is on disk";
  auto* back = dynamic_cast<UIButton*>(Node::Find("Editor"));
  ASSERT_NE(back, nullptr);
  back->onClick();
  engine.StepFrames(2);
  EXPECT_EQ(engine.activeScene(), EditorScene::kName);
  // Going back drops the play's copy with all it booked, and the player's own values are read
  // again.
  EXPECT_FALSE(SecurityPlayerPrefs::HasKey("SSD_301"));
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold"), 100);
  SecurityPlayerPrefs::SetInt("MyGold", 150);  // the player's own store again
  // Nothing here calls Save: a single frame must carry the change to the file, which the reopening
  // below proves. If the play's copy were still in use, 150 would be lost.
  engine.Step();
  PlayerPrefs::Open(file);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold"), 150);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrentStage"), 4);

  EditorScreen::playStage = 0;
  Scenes::ClearGameParts();
  PlayerPrefs::OpenInMemory();
  Resources::SetRoot(source);
}

TEST(EditorSceneTest, TheWindowsMouseReachesTheEditorWithButtonClicksWheelAndControl) {
  Engine engine;
  Input input;
  auto feed = [&input](Uint32 type, auto fill) {
    SDL_Event e{};
    e.type = type;
    fill(e);
    input.Feed(e);
  };
  feed(SDL_MOUSEBUTTONDOWN, [](SDL_Event& e) {
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.clicks = 2;
    e.button.x = 10;
  });
  feed(SDL_MOUSEBUTTONUP, [](SDL_Event& e) { e.button.button = SDL_BUTTON_MIDDLE; });
  feed(SDL_MOUSEBUTTONDOWN, [](SDL_Event& e) { e.button.button = SDL_BUTTON_X1; });  // not a button the editor reads
  // Wheel movements within a frame add up: 1.5 and 0.5 give the 2 expected below.
  feed(SDL_MOUSEWHEEL, [](SDL_Event& e) { e.wheel.preciseY = 1.5f; });
  feed(SDL_MOUSEWHEEL, [](SDL_Event& e) { e.wheel.preciseY = 0.5f; });
  feed(SDL_KEYDOWN, [](SDL_Event& e) { e.key.keysym.sym = SDLK_LCTRL; });
  input.Process();
  // Three button events went in and two come out, in order: the X1 button is dropped instead of
  // being taken for another.
  ASSERT_EQ(input.mouseButtons().size(), 2u);
  EXPECT_EQ(input.mouseButtons()[0].button, MouseButton::Right);
  EXPECT_TRUE(input.mouseButtons()[0].down);
  EXPECT_EQ(input.mouseButtons()[0].clicks, 2);
  EXPECT_EQ(input.mouseButtons()[1].button, MouseButton::Middle);
  EXPECT_FALSE(input.mouseButtons()[1].down);
  EXPECT_FLOAT_EQ(input.wheelAxis(), 2.f);
  EXPECT_TRUE(input.leftControl());
  feed(SDL_KEYUP, [](SDL_Event& e) { e.key.keysym.sym = SDLK_LCTRL; });
  // Clicks and wheel last for one Process, while Control stays held until its key comes up.
  input.Process();  // a frame later: nothing new, and Control let go
  EXPECT_TRUE(input.mouseButtons().empty());
  EXPECT_EQ(input.wheelAxis(), 0.f);
  EXPECT_FALSE(input.leftControl());
}

TEST(EditorSceneTest, TypingTheAccessCodeInTheGameOpensTheCheatPanel) {
  PlayerPrefs::OpenInMemory();
  Settings::Reload();
  // Salt and hash are set before the scene loads and must belong together, since the hash covers
  // both.
  Settings::Set(CheatStage::kSaltSetting, "nacl");
  Settings::Set(CheatStage::kHashSetting, CheatStage::HashAccessCode("nacl", "24681357"));
  Scenery scenery;
  Engine& engine = scenery.engine;
  engine.LoadSceneNow(Scenes::kGame);
  engine.StepFrames(2);
  auto* cheat = Node::FindObjectOfType<CheatStage>();
  ASSERT_NE(cheat, nullptr);
  // Returns the panel's state after Enter. The panel starts shut and nothing closes it between
  // tries, so the refused ones have to come first.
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
  // Drops the salt and hash set above, so that later tests start without a code.
  Settings::Reload();
}

}  // namespace
