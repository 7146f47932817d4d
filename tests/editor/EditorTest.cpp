/*
 * Drives the level editor the way a user would, with a palette entry selected, a cell pressed,
 * entered or released and the wheel turned, then checks the level data it holds and the stage
 * files it writes. The fixture gives each test a temporary resource root and a new level on the 9
 * by 9 grid, where cell (x, y) has index x + 9 * y. The tests go from placing single layers to
 * multi-cell layers, belts and portals, then on to gravity, saving and reading back. The resource
 * root is shared state, so set-up switches it in a fixed order and tear-down puts it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "board/LevelChecker.h"
#include "board/Templates.h"
#include "core/FileHelpers.h"
#include "editor/EditorManager.h"
#include "engine/Resources.h"
#include "tests/support/OwnFolder.h"

namespace fs = std::filesystem;
using P = PanelType;

namespace {

const std::string kSource = fs::path(PRALINOR_TEST_DIR).parent_path().string();

// A resource root of its own, so that saving never writes into the tree.
class EditorTest : public ::testing::Test {
 public:
  // The template table has to be read before the root moves, because the temporary root holds
  // nothing but an empty Data/LevelDatas. The editor is loaded last, once both are in place.
  void SetUp() override {
    eng::Resources::SetRoot(kSource);
    TemplateTable::Get();  // read while the real root is set
    // With an empty path, root_ / "Data" would be relative and the folders would appear in the
    // working directory.
    ASSERT_FALSE(own_.path.empty());
    root_ = own_.path;
    fs::create_directories(root_ / "Data" / "LevelDatas");
    eng::Resources::SetRoot(root_.string());
    ed.Load(EditorManager::NewLevel());
  }
  // The root is static and outlives the fixture, so a later test in the same process would
  // otherwise look in a folder that is gone.
  void TearDown() override { eng::Resources::SetRoot(kSource); }

  // The grade is part of the lookup: the tests pass -1 for kinds such as the background or belts,
  // 0 for artifacts, and a real grade for layers such as ice.
  const PanelComp* Panel(P t, int grade = 1) { return ed.palette().GetPanelComp(t, grade); }
  EBoard& Cell(int x, int y) { return *ed.GetEBoard(x + 9 * y); }
  // Keeps the order in which the cell stores its layers, so comparing the result checks the
  // stacking as well as the kinds.
  std::vector<P> Kinds(int x, int y) {
    std::vector<P> out;
    for (const PanelData& p : ed.CSD.panels[size_t(x + 9 * y)].panelDatas) out.push_back(p.panelType);
    return out;
  }
  ItemType Piece(int x, int y) { return ed.CSD.items[size_t(x + 9 * y)]; }
  // The selection outlasts the click. A right click takes away what the selected entry stands for,
  // so removals need a matching entry too.
  void Click(int x, int y, const Comp* c, EditorManager::Button b = EditorManager::Button::Left) {
    ed.SetSelectComp(c);
    ed.PointerDown(x + 9 * y, b);
    ed.PointerUp();
  }
  // Needs at least one point. Cells between two points are not filled in, so a path with a gap
  // reaches the editor as a pointer that jumped.
  void Drag(const Comp* c, std::vector<std::pair<int, int>> path) {
    ed.SetSelectComp(c);
    ed.PointerDown(path[0].first + 9 * path[0].second, EditorManager::Button::Left);
    for (size_t i = 1; i < path.size(); ++i) ed.PointerEnter(path[i].first + 9 * path[i].second);
    ed.PointerUp();
  }
  // Any belt layer on the cell must carry a readable record, as both optionals are dereferenced. A
  // cell without a belt is reported by its position and yields a default record, which lets the
  // test go on.
  ConveyerBeltData Belt(int x, int y) {
    for (const PanelData& p : ed.CSD.panels[size_t(x + 9 * y)].panelDatas)
      if (p.panelType == P::ConveyerBelt) return *ConveyerBeltData::FromJson(*p.addStrValue);
    ADD_FAILURE() << "no belt at " << x << "," << y;
    return {};
  }

  // Reads the raw text of the current stage, for checks on the JSON itself. Call it after a
  // successful save, since a missing file leaves nothing to dereference.
  std::string JFileMgrRead() { return *JFileMgr::File_Read_String(EditorManager::StageFile(ed.m_Stage)); }
  // Parses the file without the level checker, so even a bare {"moveLimit":3} can be read back.
  std::optional<LevelData> ReadStage(int stage) {
    auto text = JFileMgr::File_Read_String(EditorManager::StageFile(stage));
    return text ? LevelData::FromJson(*text) : std::nullopt;
  }

  OwnFolder own_{"pralinor-editor"};
  fs::path root_;
  EditorManager ed;
};

TEST_F(EditorTest, PlacementRules) {
  const auto* full = Panel(P::Default_Full, -1);
  const auto* hole = Panel(P::Default_Empty, -1);
  // The actions take the fixture as an argument because the table is built once and run later
  // against a freshly loaded level.
  struct Case {
    const char* what;
    std::function<void(EditorTest&)> act;
    std::vector<P> kinds;
    ItemType piece;
  };
  const Case cases[] = {
      {"ice keeps the piece", [](EditorTest& t) { t.Click(0, 0, t.Panel(P::IceBlock)); },
       {P::Default_Full, P::IceBlock}, ItemType::Normal},
      {"a layer on a hole brings the background back",
       [hole](EditorTest& t) {
         t.Click(0, 0, hole);
         t.Click(0, 0, t.Panel(P::Syrup));
       },
       {P::Default_Full, P::Syrup}, ItemType::None},
      {"removing the background makes a hole", [full](EditorTest& t) { t.Click(0, 0, full, EditorManager::Button::Right); },
       {P::Default_Empty}, ItemType::None},
      {"removing a hole gives a full cell with a random piece",
       [hole](EditorTest& t) {
         t.Click(0, 0, hole);
         t.Click(0, 0, hole, EditorManager::Button::Right);
       },
       {P::Default_Full}, ItemType::Normal},
      {"a generator clears the piece and the layers",
       [](EditorTest& t) {
         t.Click(0, 0, t.Panel(P::Biscuit));
         t.Click(0, 0, t.Panel(P::Generator_Sprial));
       },
       {P::Default_Full, P::Generator_Sprial}, ItemType::None},
      {"a fixed block takes the piece's place", [](EditorTest& t) { t.Click(0, 0, t.Panel(P::Fixed)); },
       {P::Default_Full, P::Fixed}, ItemType::None},
      {"removing the fixed block brings a piece",
       [](EditorTest& t) {
         t.Click(0, 0, t.Panel(P::Fixed));
         t.Click(0, 0, t.Panel(P::Fixed), EditorManager::Button::Right);
       },
       {P::Default_Full}, ItemType::Normal},
      {"a colour changer clears the biscuit",
       [](EditorTest& t) {
         t.Click(0, 0, t.Panel(P::Biscuit));
         t.Click(0, 0, t.Panel(P::ColorChanger, -1));
       },
       {P::Default_Full, P::ColorChanger}, ItemType::Normal},
      {"an artifact sits under a biscuit and clears a fixed block",
       [](EditorTest& t) {
         t.Click(0, 0, t.Panel(P::Fixed));
         // One click puts down two layers: the biscuit in the expected list comes with the
         // artifact.
         t.Click(0, 0, t.Panel(P::Artifact2X1_A, 0));
       },
       {P::Default_Full, P::Artifact2X1_A, P::Biscuit}, ItemType::None},
      {"removing a piece leaves a random one",
       [](EditorTest& t) { t.Click(0, 0, t.ed.palette().GetItemComp(ItemType::Bomb, ColorType::RED), EditorManager::Button::Right); },
       {P::Default_Full}, ItemType::Normal},
      {"removing a piece with Control leaves none",
       [](EditorTest& t) {
         // The flag lives on the editor, which the following cases share, so it is cleared again
         // right after the click.
         t.ed.isControl = true;
         // The cell holds an ordinary piece, not a red bomb: a right click with a piece entry
         // removes whatever piece is there.
         t.Click(0, 0, t.ed.palette().GetItemComp(ItemType::Bomb, ColorType::RED), EditorManager::Button::Right);
         t.ed.isControl = false;
         EXPECT_EQ(t.ed.CSD.colors[0], ColorType::None) << "an empty cell is written without a colour";
       },
       {P::Default_Full}, ItemType::None},
      {"no piece on a cell that cannot hold one",
       [](EditorTest& t) {
         t.Click(0, 0, t.Panel(P::CupCake));
         t.Click(0, 0, t.ed.palette().GetItemComp(ItemType::Bomb, ColorType::RED));
       },
       {P::Default_Full, P::CupCake}, ItemType::None},
      {"a portal keeps its number on the warp slot",
       [](EditorTest& t) { t.Click(0, 0, t.Panel(P::BluePortal)); },
       {P::Default_Full, P::BluePortal}, ItemType::Normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting over keeps one case's layers out of the next, as they all work on cell (0, 0).
    ed.Load(EditorManager::NewLevel());
    c.act(*this);
    EXPECT_EQ(Kinds(0, 0), c.kinds);
    // Only the piece's kind is compared, since its colour may be random.
    EXPECT_EQ(Piece(0, 0), c.piece);
  }
}

TEST_F(EditorTest, MultiCellLayersStayInsideTheGridAndWhole) {
  const auto* a2x2 = Panel(P::Artifact2X2_A, 0);
  const LevelData before = ed.CSD;
  // The three anchors overrun the right edge, the bottom edge and both. From (8, 0), index 8, the
  // right-hand part would be index 9, which is (0, 1); from (0, 8), index 72, the lower part would
  // be 81, past the last cell.
  for (auto [x, y] : {std::pair{8, 0}, std::pair{0, 8}, std::pair{8, 8}}) {
    SCOPED_TRACE(x * 10 + y);
    Click(x, y, a2x2);
    EXPECT_EQ(ed.CSD, before) << "no part wraps into the next row or falls off the grid";
    EXPECT_NE(ed.message.find("does not fit"), std::string::npos);
  }
  // The last anchor that fits: the parts cover (7, 7) to (8, 8), with D in the bottom right
  // corner.
  Click(7, 7, a2x2);
  EXPECT_EQ(Kinds(8, 8), (std::vector<P>{P::Default_Full, P::Artifact2X2_D, P::Biscuit}));
  EXPECT_EQ(ed.panelCounts().at(P::Artifact2X2_A), 4) << "the counts list every part under the first";
  // Plain background and ordinary pieces are left out of the counts, although nearly the whole
  // grid consists of them.
  EXPECT_FALSE(ed.panelCounts().count(P::Default_Full));
  EXPECT_FALSE(ed.itemCounts().count(ItemType::Normal));

  // A pastry over a corner of the artifact's neighbour and then over the
  // artifact itself: what is replaced goes as a whole.
  Click(6, 6, Panel(P::GiantPastry_A, 3));
  // The pastry at (6, 6) reached (7, 7), the artifact's first part. Taking it off must leave that
  // part and its biscuit there.
  Click(6, 6, Panel(P::GiantPastry_A, 3), EditorManager::Button::Right);
  EXPECT_EQ(Kinds(7, 7), (std::vector<P>{P::Default_Full, P::Artifact2X2_A, P::Biscuit}));
  // Now the pastry covers (7, 6) to (8, 7), the upper half of the artifact.
  Click(7, 6, Panel(P::GiantPastry_A, 2));
  EXPECT_EQ(Kinds(8, 6), (std::vector<P>{P::Default_Full, P::GiantPastry_B}));
  // The click lands on the artifact's second part while the entry names the first, so removal has
  // to find the whole from any of its cells.
  Click(8, 7, Panel(P::Artifact2X2_A, 0), EditorManager::Button::Right);
  // Row 7 keeps background and pastry, two layers; row 8 keeps the background alone, so the
  // biscuits went with the artifact.
  for (auto [x, y] : {std::pair{7, 7}, std::pair{8, 7}, std::pair{7, 8}, std::pair{8, 8}})
    EXPECT_EQ(Kinds(x, y).size(), y == 7 ? 2u : 1u) << "the pastry stays, the artifact goes: " << x << "," << y;
  EXPECT_EQ(FindLevelFault(ed.CSD), std::nullopt);
}

TEST_F(EditorTest, BeltsChainAlongTheDragAndCloseIntoRings) {
  const auto* belt = Panel(P::ConveyerBelt, -1);
  // Rows count downwards, so the step from (2, 1) to (2, 2) leaves by Bottom and enters by Top.
  Drag(belt, {{1, 1}, {2, 1}, {2, 2}});  // an L
  using T = ConveyerBeltType;
  using D = ConveyerBeltDir;
  // The record holds type, way in, way out and the chain's number, which is the index of its first
  // cell: 1 + 9 * 1 = 10.
  EXPECT_EQ(Belt(1, 1), (ConveyerBeltData{T::Start, D::Left, D::Right, 10}));
  EXPECT_EQ(Belt(2, 1), (ConveyerBeltData{T::Mid, D::Left, D::Bottom, 10}));
  EXPECT_EQ(Belt(2, 2), (ConveyerBeltData{T::End, D::Top, D::Right, 10}));
  EXPECT_EQ(FindLevelFault(ed.CSD), std::nullopt);

  // Four cells round a square; turning the end toward the start closes the ring.
  Drag(belt, {{5, 5}, {6, 5}, {6, 6}, {5, 6}});
  // Although the last cell touches the first, the drag alone does not close the ring, because the
  // end still points away.
  EXPECT_EQ(Belt(5, 5).Type, T::Start);
  // Entering with no button held lays nothing; it picks the cell that the wheel will turn.
  ed.PointerEnter(5 + 9 * 6);
  ed.Wheel(1);  // End out: Right -> Top, toward the start
  EXPECT_EQ(Belt(5, 6), (ConveyerBeltData{T::Mid, D::Right, D::Top, 50}));
  // Closing the ring changes the far end as well: the start becomes a middle piece and its way in
  // turns from Left to Bottom, facing (5, 6). The number stays 5 + 9 * 5 = 50.
  EXPECT_EQ(Belt(5, 5), (ConveyerBeltData{T::Mid, D::Bottom, D::Right, 50}));
  EXPECT_EQ(FindLevelFault(ed.CSD), std::nullopt);

  // A drag that jumps lays no belt at all.
  Drag(belt, {{0, 7}, {2, 7}});
  EXPECT_EQ(Kinds(0, 7), (std::vector<P>{P::Default_Full}));
  EXPECT_EQ(Kinds(2, 7), (std::vector<P>{P::Default_Full}));

  // A removed belt forgets its record: a new start beside it stays a start.
  Click(2, 2, belt, EditorManager::Button::Right);
  EXPECT_EQ(Cell(2, 2).conveyerBeltData, EBoard::NewBelt());
}

TEST_F(EditorTest, PortalNumbersAndTheWheel) {
  LevelData d = EditorManager::NewLevel();
  // Numbers 3 and 5 differ from the palette's 1, so a number leaking from the loaded level would
  // show up in the next placement.
  d.panels[3].panelDatas.push_back({P::BluePortal, 1, 3, std::nullopt});
  d.panels[5].panelDatas.push_back({P::PinkPortal, 1, 5, std::nullopt});
  ed.Load(d);
  EXPECT_EQ(ed.GetEBoard(5)->m_WPanelValue, 5);
  Click(0, 4, Panel(P::BluePortal));
  EXPECT_EQ(ed.CSD.panels[36].panelDatas.back().addValue, 1) << "loading leaves the palette's number alone";
  // With Control held, the wheel changes the number of the portal under the pointer.
  ed.isControl = true;
  ed.PointerEnter(36);
  ed.Wheel(-1);
  // The second step down has no effect: the number goes 1, 0, 0.
  ed.Wheel(-1);
  EXPECT_EQ(ed.CSD.panels[36].panelDatas.back().addValue, 0);
  // One step up gives 1 at once, so the step lost at zero was not stored as a negative number.
  ed.Wheel(1);
  EXPECT_EQ(ed.CSD.panels[36].panelDatas.back().addValue, 1);
}

TEST_F(EditorTest, GravityIsSettledOnSave) {
  LevelData d = EditorManager::NewLevel();
  // A level without drop directions is given the full 81 on loading.
  d.DropDirs.clear();
  ed.Load(d);
  EXPECT_EQ(ed.CSD.DropDirs.size(), 81u);
  ASSERT_EQ(ed.SaveStage(), EditorManager::Written::Yes) << ed.message;
  auto text = JFileMgrRead();
  auto j = nlohmann::json::parse(text);
  // Every cell still drops the default way, so the save records no gravity and writes the row
  // spawn lines as null.
  EXPECT_FALSE(j["isUseGravity"].get<bool>());
  EXPECT_TRUE(j["defaultSpawnLineY"].is_null());
  EXPECT_TRUE(j["juiceBottleSpawnLineY"].is_null());
  EXPECT_EQ(j["DropDirs"].size(), 81u);

  // Seeing the row lines of such a level says why they are all on.
  ed.SetSwitch(false);
  EXPECT_NE(ed.message.find("row (Y) lines"), std::string::npos);
  // Changes entry 2 of the first line while the row lines are showing; going to the column lines
  // and back must not lose it or move it across.
  ed.SetToggle(0, 2, false);
  ed.SetSwitch(true);
  ed.SetSwitch(false);
  EXPECT_FALSE(ed.toggles[0][2]) << "a change stays on the lines it was made on";
  ed.SetSwitch(true);

  // One cell with a direction of its own is enough to turn gravity on, and the row lines are then
  // written with the change made above. Cell (4, 4) is index 40.
  Click(4, 4, ed.palette().GetDropComp(DROP_DIR::L));
  ASSERT_EQ(ed.SaveStage(), EditorManager::Written::Yes) << ed.message;
  j = nlohmann::json::parse(JFileMgrRead());
  EXPECT_TRUE(j["isUseGravity"].get<bool>());
  EXPECT_EQ(j["defaultSpawnLineY"][2], false);
  EXPECT_EQ(j["DropDirs"][40], (nlohmann::json{"U", "L"}));
}

TEST_F(EditorTest, NewStageAsksBeforeReplacingAFile) {
  ed.m_Stage = 7;
  ed.LoadStage();
  EXPECT_NE(ed.message.find("has no level file"), std::string::npos);
  EXPECT_EQ(ed.NewStage(false), EditorManager::Written::Yes);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call. Its limit of 3 tells this file from a new level.
  std::ofstream(EditorManager::StageFile(7)) << "{\"moveLimit\":3}";
  EXPECT_EQ(ed.NewStage(false), EditorManager::Written::NeedsConfirm);
  // Being asked to confirm must leave the file as it was.
  EXPECT_EQ(ReadStage(7)->moveLimit, 3);
  EXPECT_EQ(ed.NewStage(true), EditorManager::Written::Yes);
  EXPECT_EQ(ReadStage(7)->moveLimit, EditorManager::kNewLevelMoves);
  ed.m_Stage = 0;
  EXPECT_EQ(ed.SaveStage(), EditorManager::Written::Refused);
}

TEST_F(EditorTest, EveryShippedAndFixtureLevelRoundTrips) {
  std::vector<fs::path> files;
  // Reads from the source tree, as the fixture's own root has no levels in it.
  for (auto& e : fs::directory_iterator(fs::path(kSource) / "Data" / "LevelDatas"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  for (auto& suite : fs::directory_iterator(PRALINOR_TEST_DIR))
    for (const char* sub : {"levels", "levels/obstacles"})
      if (fs::is_directory(suite.path() / sub))
        for (auto& e : fs::directory_iterator(suite.path() / sub))
          if (e.path().extension() == ".json" || e.path().extension() == ".txt") files.push_back(e.path());
  // Guards against a wrong path, with which the loop would check next to nothing and still pass.
  ASSERT_GT(files.size(), 10u);
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    std::ifstream in(f);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto level = LevelData::FromJson(text);
    ASSERT_TRUE(level);
    EditorManager e;
    e.Load(*level);
    // The expected level gets the same changes that loading and saving make: directions filled in,
    // absent lines set to nine times false, then the save's own normalising. Anything else that
    // differs is a loss.
    LevelData want = *level;
    if (want.DropDirs.empty()) want.CreateGravity();
    for (SpawnLine* l : {&want.defaultSpawnLine, &want.missionCandySpawnLine, &want.spiralSpawnLine,
                         &want.candyBallSpawnLine, &want.timeBombSpawnLine, &want.surpriseBalloonSpawnLine,
                         &want.swirlyCandySpawnLine, &want.juiceBottleSpawnLine})
      if (l->empty()) l->assign(9, false);  // what the toggles show for an absent line
    want.NormaliseForSave();
    EXPECT_EQ(e.PrepareForSave(), want);
    // Every cell written back from what it shows keeps every layer.
    for (int i = 0; i < 81; ++i) e.GetEBoard(i)->SaveCopyData();
    for (int i = 0; i < 81; ++i) {
      // Writing a cell back orders its layers by slot, while a file may list them otherwise, so
      // only the expected side is sorted.
      auto sorted = [](std::vector<PanelData> v) {
        for (PanelData& p : v)  // a belt record compares by value, not by its spelling
          if (p.panelType == P::ConveyerBelt) p.addStrValue = ConveyerBeltData::FromJson(*p.addStrValue)->ToJson();
        std::sort(v.begin(), v.end(), [](const PanelData& a, const PanelData& b) {
          return EBoard::SlotOf(a.panelType) < EBoard::SlotOf(b.panelType);
        });
        return v;
      };
      EXPECT_EQ(e.CSD.panels[size_t(i)].panelDatas, sorted(want.panels[size_t(i)].panelDatas)) << "cell " << i;
      // Cells without a piece are left out of the piece and colour comparison.
      if (want.items[size_t(i)] != ItemType::None) {
        EXPECT_EQ(e.CSD.items[size_t(i)], want.items[size_t(i)]) << "cell " << i;
        EXPECT_EQ(e.CSD.colors[size_t(i)], want.colors[size_t(i)]) << "cell " << i;
      }
      EXPECT_EQ(e.CSD.DropDirs[size_t(i)], want.DropDirs[size_t(i)]) << "cell " << i;
    }
  }
}

TEST_F(EditorTest, AWrittenLevelPassesTheCheckerAndReadsBackIdentical) {
  ed.m_Stage = 12;
  ed.LoadStage();
  Click(2, 2, Panel(P::IceBlock, 2));
  Drag(Panel(P::ConveyerBelt, -1), {{0, 5}, {1, 5}, {2, 5}});
  // Both portals take the palette's number, so the blue and the pink one form a pair.
  Click(4, 0, Panel(P::BluePortal));
  Click(4, 8, Panel(P::PinkPortal));
  Click(6, 3, ed.palette().GetEtcComp(EtcType::Focus));
  ASSERT_EQ(ed.SaveStage(), EditorManager::Written::Yes) << ed.message;
  auto back = LoadStage(12);  // the game's own reader, checker included
  ASSERT_TRUE(back);
  // The editor's own data must equal the file, so whatever saving settles has to be settled in
  // memory too.
  EXPECT_EQ(*back, ed.CSD);

  // A level the game would refuse is not written.
  Click(0, 0, Panel(P::BluePortal));
  // The added blue portal has no pink partner, and a refused save has to leave the earlier file in
  // place.
  EXPECT_EQ(ed.SaveStage(), EditorManager::Written::Refused);
  EXPECT_NE(ed.message.find("not saved"), std::string::npos);
  EXPECT_EQ(*LoadStage(12), *back);
}

// A saved level keeps the form of the file it replaces: no byte-order mark
// added and its mode kept; a new one is as the shipped files are.
TEST_F(EditorTest, ASaveWritesTheShippedFilesOwnForm) {
  const fs::path dir = root_ / "Data" / "LevelDatas";
  auto mode = [](const fs::path& p) { return unsigned(fs::status(p).permissions() & fs::perms::mask); };
  // Three bytes are the length of the UTF-8 mark, and enough to recognise the start of the JSON. A
  // missing file gives an empty string.
  auto starts = [](const fs::path& p) { return eng::ReadFile(p.string()).value_or("").substr(0, 3); };
  fs::copy_file(fs::path(kSource) / "Data" / "LevelDatas" / "1.txt", dir / "1.txt");
  // Set outright, so the result does not depend on the mode the source file happens to have.
  fs::permissions(dir / "1.txt", fs::perms(0644));
  ed.m_Stage = 1;
  ed.LoadStage();
  ASSERT_EQ(ed.SaveStage(), EditorManager::Written::Yes) << ed.message;
  EXPECT_EQ(starts(dir / "1.txt"), "{\"m") << "no mark in front";
  EXPECT_EQ(mode(dir / "1.txt"), 0644u);
  // a file that had a mark keeps it, and a file of its own mode keeps that
  ASSERT_TRUE(eng::WriteFileAtomic((dir / "2.txt").string(), "\xEF\xBB\xBF" + *eng::ReadFile((dir / "1.txt").string())));
  // Differs from the 0644 of a new file, so a mode that was kept cannot be confused with the
  // default.
  fs::permissions(dir / "2.txt", fs::perms(0664));
  ed.m_Stage = 2;
  // Replaces the first stage's level in memory; otherwise the comparison below would hold even if
  // the load had done nothing.
  ed.Load(EditorManager::NewLevel());
  ed.LoadStage();
  ASSERT_EQ(ed.message, "Stage 2 loaded") << "a file with the mark opens";
  EXPECT_EQ(ed.CSD, *ReadStage(1));
  ASSERT_EQ(ed.SaveStage(), EditorManager::Written::Yes) << ed.message;
  EXPECT_EQ(starts(dir / "2.txt"), "\xEF\xBB\xBF");
  EXPECT_EQ(mode(dir / "2.txt"), 0664u);
  ed.m_Stage = 40;  // no file yet
  ASSERT_EQ(ed.NewStage(false), EditorManager::Written::Yes) << ed.message;
  EXPECT_EQ(starts(dir / "40.txt"), "{\"m");
  EXPECT_EQ(mode(dir / "40.txt"), 0644u);
}

}  // namespace
