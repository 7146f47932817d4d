/*
 * Checks which levels are refused before play and which are let through. Two tables drive most of
 * it: each row changes a fresh plain level, and the result goes to FindLevelFault, with the
 * refused ones also going through CheckLevelData for their log line. The single tests after them
 * read files and stages from disk, or try level data that lies just on the accepted side of a
 * rule. Expected texts are fragments of the log line, so rewording a refusal means changing its
 * row here too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "BoardTestSupport.h"
#include "board/LevelChecker.h"
#include "engine/Debug.h"

namespace {

// Puts a layer on top of what the cell already has, so the plain level's ground stays. A row that
// wants the ground gone assigns panelDatas instead.
void Add(LevelData& d, int x, int y, PanelType k, int grade = 1, int value = 0,
         std::optional<std::string> text = std::nullopt) {
  d.panels[size_t(Idx(x, y))].panelDatas.push_back({k, grade, value, std::move(text)});
}
// Builds the text a belt layer carries: Belt("Start", "Left", "Right", 3) gives
// {"Type":"Start","Dir_In":"Left","Dir_Out":"Right","MoveIndex":3}.
std::string Belt(const char* type, const char* in, const char* out, int n) {
  return eng::Debug::Str(R"({"Type":")", type, R"(","Dir_In":")", in, R"(","Dir_Out":")", out,
                         R"(","MoveIndex":)", n, "}");
}
// Gives each cell a single Up side. Rows that write DropDirs by index call this first, since the
// list of a default level is empty.
void OwnGravity(LevelData& d) {
  d.isUseGravity = true;
  d.CreateGravity();
}

// The name also becomes the test's name, so two rows must still differ once CaseName has replaced
// their punctuation.
struct Fault {
  const char* name;
  std::function<void(LevelData&)> spoil;
  const char* expected;  // a fragment of the log line
};

// Cells are numbered y * 9 + x: index 10 is cell (1, 1), 30 is (3, 3) and 5 is (5, 0). Each row
// has to break a level in a way that gives the expected reason first, because only one line is
// logged.
const Fault kFaults[] = {
    // budgets and goals no stage could mean
    {"a negative move budget", [](LevelData& d) { d.moveLimit = -5; }, "moveLimit -5: a stage gives at least 1 move"},
    {"no move at all", [](LevelData& d) { d.moveLimit = 0; }, "moveLimit 0: a stage gives at least 1 move"},
    {"a budget past the bound", [](LevelData& d) { d.moveLimit = kMaxMoveLimit + 1; }, "moveLimit 1000: a stage gives at most 999 moves"},
    {"the largest budget a file can hold", [](LevelData& d) { d.moveLimit = 2147483647; }, "moveLimit 2147483647"},
    {"a negative goal count",
     [](LevelData& d) { d.missionDatas = {{MissionType::Normal, MissionKind::Red, 20}, {MissionType::Normal, MissionKind::IceBlock, -1000}}; },
     "missionDatas[1].count -1000: a goal count is 0 or more"},
    {"a goal count just below 0", [](LevelData& d) { d.missionDatas = {{MissionType::Normal, MissionKind::Red, -1}}; },
     "missionDatas[0].count -1: a goal count is 0 or more"},
    {"short panels", [](LevelData& d) { d.panels.pop_back(); }, "panels holds 80 entries, not 81"},
    {"long colours", [](LevelData& d) { d.colors.push_back(ColorType::RED); }, "colors holds 82"},
    {"short spawn line", [](LevelData& d) { d.timeBombSpawnLine.pop_back(); }, "timeBombSpawnLine holds 8"},
    {"five colour flags", [](LevelData& d) { d.appearColor.pop_back(); }, "appearColor holds 5"},
    {"gravity without all sides", [](LevelData& d) { OwnGravity(d); d.DropDirs.pop_back(); }, "DropDirs holds 80"},
    {"gravity with a null row line", [](LevelData& d) { OwnGravity(d); d.candyBallSpawnLineY.reset(); },
     "candyBallSpawnLineY is null"},
    {"a cell with only a mark", [](LevelData& d) { OwnGravity(d); d.DropDirs[10] = {DROP_DIR::List}; },
     "cell (1, 1) has no side"},
    {"no ground", [](LevelData& d) { d.panels[30].panelDatas = {{PanelType::IceBlock, 1, 0, {}}}; },
     "cell (3, 3) has neither a background nor a hole"},
    {"one colour", [](LevelData& d) { d.appearColor = {false, false, true, false, false, false}; },
     "only 1 colour(s)"},
    // two colours cascade for ever: every refill can line up again
    {"two colours", [](LevelData& d) { d.appearColor = {true, false, false, false, true, false}; },
     "only 2 colour(s) can appear (appearColor); at least three are needed, or the board can never settle"},
    {"a plain piece without colour", [](LevelData& d) { d.colors[5] = ColorType::None; },
     "cell (5, 0): a Normal piece needs a colour"},
    {"a rock candy of no colour", [](LevelData& d) { Add(d, 2, 2, PanelType::RockCandy, 9); }, "grade 9 is no colour"},
    // grades run 1 to 7 (7: one of the level's colours): the first past the last
    {"a rock candy one grade past its last", [](LevelData& d) { Add(d, 2, 2, PanelType::RockCandy, 8); },
     "RockCandy grade 8 is no colour"},
    {"a magic potion one grade past its last", [](LevelData& d) { Add(d, 2, 2, PanelType::MagicPotion, 8); },
     "MagicPotion grade 8 is no colour"},
    {"a magic potion below its first grade", [](LevelData& d) { Add(d, 2, 2, PanelType::MagicPotion, 0); },
     "MagicPotion grade 0 is no colour"},
    {"a graded artifact", [](LevelData& d) { Add(d, 0, 0, PanelType::Artifact1X2_A, 1); Add(d, 1, 0, PanelType::Artifact1X2_B, 1); },
     "artifact grade 1"},
    {"a four-cell ring",
     [](LevelData& d) {
       // Each side leads to the next cell: (3, 3) right to (4, 3), down to (4, 4), left to (3, 4),
       // and up to (3, 3) again. All four have exactly one side, which matters because cells with
       // several sides are accepted in a ring.
       OwnGravity(d);
       d.DropDirs[size_t(Idx(3, 3))] = {DROP_DIR::R};
       d.DropDirs[size_t(Idx(4, 3))] = {DROP_DIR::D};
       d.DropDirs[size_t(Idx(4, 4))] = {DROP_DIR::L};
       d.DropDirs[size_t(Idx(3, 4))] = {DROP_DIR::U};
     },
     "gravity goes round in a ring"},
    {"a ring through a portal",
     [](LevelData& d) {
       // The exit at the top of column 4 is fed by the entrance at its bottom, and the entrance is
       // fed from above, down the same column. Plain downward gravity therefore closes the ring
       // without any side being changed.
       Add(d, 4, 8, PanelType::BluePortal, 0, 1);
       Add(d, 4, 0, PanelType::PinkPortal, 0, 1);
     },
     "gravity goes round in a ring"},
    {"holes in a ring",
     [](LevelData& d) {
       OwnGravity(d);
       // The same four cells as in the ring above, but their layers are replaced by a lone hole,
       // which is reported with a different text. Only the first entry spells out std::tuple: the
       // list takes its element type from it.
       for (auto [x, y, s] : {std::tuple{3, 3, DROP_DIR::R}, {4, 3, DROP_DIR::D}, {4, 4, DROP_DIR::L}, {3, 4, DROP_DIR::U}}) {
         d.panels[size_t(Idx(x, y))].panelDatas = {{PanelType::Default_Empty, -1, 0, {}}};
         d.DropDirs[size_t(Idx(x, y))] = {s};
       }
     },
     "lead round in a ring"},
    {"a belt without its record", [](LevelData& d) { Add(d, 0, 4, PanelType::ConveyerBelt, -1); }, "no belt record"},
    {"two entrances for one exit",
     [](LevelData& d) {
       // The last argument is the number that pairs an entrance with an exit; both entrances carry
       // 1.
       Add(d, 2, 5, PanelType::BluePortal, 0, 1);
       Add(d, 3, 5, PanelType::BluePortal, 0, 1);
       Add(d, 6, 0, PanelType::PinkPortal, 0, 1);
     },
     "share the number 1"},
    {"two exits for one entrance",
     [](LevelData& d) {
       Add(d, 2, 5, PanelType::BluePortal, 0, 1);
       Add(d, 6, 0, PanelType::PinkPortal, 0, 1);
       Add(d, 7, 0, PanelType::PinkPortal, 0, 1);
     },
     "portal exits (6, 0) and (7, 0) share the number 1"},
    {"a focus mark off the board", [](LevelData& d) { d.focus = {81}; }, "focus cell 81"},
};

class LevelFault : public ::testing::TestWithParam<Fault> {};

// A case's name as a test name.
auto CaseName = [](const auto& info) {
  // Test names may hold only letters, digits and underscores, so "a four-cell ring" becomes
  // "a_four_cell_ring". The cast is there because isalnum is undefined for negative char values.
  std::string n = info.param.name;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
};

TEST_P(LevelFault, IsRefusedWithOneLineNamingTheLevelAndTheFault) {
  LevelData d = PlainLevel();
  // Shows that the plain level has no fault of its own, so the refusal below comes from the row's
  // change. The message dereferences the result only when the assertion fails, that is, when there
  // is a fault to print.
  ASSERT_FALSE(FindLevelFault(d)) << *FindLevelFault(d);
  GetParam().spoil(d);
  eng::LogCapture log;
  EXPECT_FALSE(CheckLevelData(d, "fixture"));
  // Must be an ASSERT, since the lines below index the first entry.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("Level fixture refused: "), std::string::npos);
  EXPECT_NE(log.lines()[0].text.find(GetParam().expected), std::string::npos) << log.lines()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Faults, LevelFault, ::testing::ValuesIn(kFaults), CaseName);

// Levels that still play, with the board's own log line at lay-out where it
// has to make do; the checker lets them through.
struct Playable {
  const char* name;
  std::function<void(LevelData&)> change;
};

// Several rows are the accepted neighbours of rows in kFaults: 1 move against 0, 999 against 1000,
// a goal count of 0 against -1, and grades 1 and 7 against 0 and 8. Moving a bound means changing
// both tables.
const Playable kPlayable[] = {
    {"one move", [](LevelData& d) { d.moveLimit = 1; }},
    {"the largest budget", [](LevelData& d) { d.moveLimit = kMaxMoveLimit; }},
    // a count the board fills in at the start
    {"a goal of count 0", [](LevelData& d) { d.missionDatas = {{MissionType::Normal, MissionKind::IceBlock, 0}}; }},
    {"a belt start without its end",
     [](LevelData& d) { Add(d, 0, 4, PanelType::ConveyerBelt, -1, 0, Belt("Start", "Left", "Right", 3)); }},
    {"a belt cell fed from nowhere",
     [](LevelData& d) {
       // The end at (2, 4) takes in from its left, but (1, 4) has no belt.
       Add(d, 0, 4, PanelType::ConveyerBelt, -1, 0, Belt("Start", "Left", "Right", 1));
       Add(d, 2, 4, PanelType::ConveyerBelt, -1, 0, Belt("End", "Left", "Right", 1));
     }},
    {"a rock candy and a magic potion at their first and last grades",
     [](LevelData& d) {
       Add(d, 2, 2, PanelType::RockCandy, 1);
       Add(d, 3, 2, PanelType::RockCandy, 7);
       Add(d, 4, 2, PanelType::MagicPotion, 1);
       Add(d, 5, 2, PanelType::MagicPotion, 7);
     }},
    {"an exit without an entrance", [](LevelData& d) { Add(d, 2, 2, PanelType::PinkPortal, 0, 5); }},
    {"an entrance without an exit", [](LevelData& d) { Add(d, 2, 2, PanelType::BluePortal, 0, 5); }},
    {"two entrances numbered 1 and 2 and one exit",
     [](LevelData& d) {
       // Number 1 forms a pair and number 2 is left without an exit. No number is used twice on
       // the same side, which is what would be refused.
       Add(d, 2, 8, PanelType::BluePortal, 0, 1);
       Add(d, 6, 8, PanelType::BluePortal, 0, 2);
       Add(d, 4, 0, PanelType::PinkPortal, 0, 1);
     }},
    {"a candy tree without its last part",
     [](LevelData& d) {
       // The parts fill three cells of a two by two square; (3, 3) stays without its part.
       Add(d, 2, 2, PanelType::CandyTree_A);
       Add(d, 3, 2, PanelType::CandyTree_B);
       Add(d, 2, 3, PanelType::CandyTree_C);
     }},
    {"a pastry part on the edge", [](LevelData& d) { Add(d, 0, 0, PanelType::GiantPastry_D, 3); }},
    {"an artifact cut off by the board's edge",
     [](LevelData& d) {
       // Column 8 is the last one, so the parts to the right of these two would lie off the board.
       // The grade is 0 because grade 1 is refused for an artifact.
       Add(d, 8, 7, PanelType::Artifact2X3_A, 0);
       Add(d, 8, 8, PanelType::Artifact2X3_D, 0);
     }},
};

class LevelPlayable : public ::testing::TestWithParam<Playable> {};

TEST_P(LevelPlayable, IsAccepted) {
  LevelData d = PlainLevel();
  GetParam().change(d);
  EXPECT_FALSE(FindLevelFault(d)) << *FindLevelFault(d);
}

INSTANTIATE_TEST_SUITE_P(Playable, LevelPlayable, ::testing::ValuesIn(kPlayable), CaseName);

TEST(LevelChecker, AcceptsEveryFixtureAndEveryShippedStage) {
  for (const char* name : {"holes", "walls", "portals", "generators", "belts", "gravity", "multicell", "layers"}) {
    // A new capture for each fixture, so that an error is charged to the file that caused it.
    eng::LogCapture log;
    EXPECT_TRUE(LoadLevelFile(FixturePath(name))) << name;
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << name;
  }
  for (int stage = 1; stage <= 10; ++stage) EXPECT_TRUE(LoadStage(stage)) << stage;
}

TEST(LevelChecker, AcceptsRingsOfCellsWithSeveralSides) {
  // the refill does not follow a source that has more than one side
  LevelData d = PlainLevel();
  OwnGravity(d);
  // The two cells name each other, right and left, but each also names up.
  d.DropDirs[size_t(Idx(3, 3))] = {DROP_DIR::U, DROP_DIR::R};
  d.DropDirs[size_t(Idx(4, 3))] = {DROP_DIR::U, DROP_DIR::L};
  EXPECT_FALSE(FindLevelFault(d));
}

// Three failures at different stages: no file, a file that cannot be read as one, and a file that
// reads well but breaks a rule. Each must log its own reason next to the path.
TEST(LevelChecker, ABrokenFileIsRefusedWithItsReason) {
  eng::LogCapture log;
  EXPECT_FALSE(LoadLevelFile(std::string(PRALINOR_TEST_DIR) + "/board/levels/missing.json"));
  EXPECT_TRUE(log.Contains("missing.json refused: file not found"));
  // a device that never ends is refused at once, not read until memory runs out
  log.Clear();
  EXPECT_FALSE(LoadLevelFile("/dev/zero"));
  EXPECT_TRUE(log.Contains("cannot read /dev/zero: not a regular file"));
  EXPECT_TRUE(log.Contains("Level /dev/zero refused: file not readable"));
  // a file read whole whose budget no stage gives: its name, the key and why
  LevelData d = PlainLevel();
  d.moveLimit = -5;
  // The process id keeps test processes running at the same time from writing over each other's
  // file.
  const std::string file = (std::filesystem::temp_directory_path() / ("pralinor-moves-" + std::to_string(getpid()) + ".json")).string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read back.
  std::ofstream(file) << d.ToJson();
  log.Clear();
  EXPECT_FALSE(LoadLevelFile(file));
  std::filesystem::remove(file);
  EXPECT_TRUE(log.Contains("Level " + file + " refused: moveLimit -5: a stage gives at least 1 move"));
}

// The smallest number of colours that passes; two are refused in kFaults.
TEST(LevelChecker, ThreeColoursAreEnough) {
  LevelData d = PlainLevel({ColorType::RED, ColorType::GREEN, ColorType::PURPLE});
  EXPECT_FALSE(FindLevelFault(d));
}

}  // namespace
