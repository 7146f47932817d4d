/*
 * Checks how level data is read from JSON text, written back and loaded as stages. The first tests
 * feed short texts to the reader and look at single fields, defaults and refusal messages; the
 * later ones go through real files, by swapping the resource root for a folder of their own and
 * putting it back. The reader only judges whether text fits the fields: a short DropDirs or an
 * empty panels list passes here, and the level checker is what refuses it. Most comparisons use
 * whole records, so a new field is covered once it takes part in equality.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "board/LevelData.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "tests/support/OwnFolder.h"

namespace {

std::optional<LevelData> Read(const std::string& text, std::string* err = nullptr) {
  return LevelData::FromJson(text, err);
}

// Reading starts from a default record and overwrites only the keys it meets. The lists for cells
// have 81 entries, for 9 by 9, and the spawn lines have 9.
TEST(LevelData, AFileWithOnlyTheMoveLimitKeepsEveryDefault) {
  auto d = Read(R"({"moveLimit": 12})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->moveLimit, 12);
  EXPECT_EQ(d->timeBombDropData.firstCount, 15);
  EXPECT_EQ(d->chocolate_Interval, 1);
  EXPECT_EQ(d->chocolateGenerator_Interval, 1);
  EXPECT_EQ(d->candyTreeItem, std::vector<ItemType>(4, ItemType::Xbreaker));
  EXPECT_EQ(d->candyTreeItemColor, std::vector<ColorType>(4, ColorType::Rnd));
  EXPECT_EQ(d->defaultSpawnLine, SpawnLine(9, false));
  ASSERT_TRUE(d->juiceBottleSpawnLineY);
  EXPECT_EQ(*d->juiceBottleSpawnLineY, SpawnLine(9, true));
  EXPECT_EQ(d->panels.size(), 81u);
  EXPECT_EQ(d->items, std::vector<ItemType>(81, ItemType::Normal));
  EXPECT_EQ(d->colors, std::vector<ColorType>(81, ColorType::None));
  EXPECT_TRUE(d->DropDirs.empty());
  EXPECT_FALSE(d->isUseGravity);
}

// The inner record is filled key by key as well: naming maxExist must not reset firstCount from 15
// to 0.
TEST(LevelData, ANestedRecordKeepsTheDefaultsOfKeysItLeavesOut) {
  auto d = Read(R"({"timeBombDropData": {"maxExist": 3}})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->timeBombDropData.maxExist, 3);
  EXPECT_EQ(d->timeBombDropData.firstCount, 15);
}

// Each pair is compared as a whole level, so a value landing in the wrong field shows up too. The
// numbers are the enumerators' own values, negative ones included, and changing one would change
// what existing files mean.
TEST(LevelData, EnumerationsReadTheSameByNameOrNumber) {
  struct Case {
    const char* byName;
    const char* byNumber;
  } cases[] = {
      {R"({"items": ["JellyBear"]})", R"({"items": [22]})"},
      {R"({"colors": ["Rnd"]})", R"({"colors": [7]})"},
      {R"({"panels": [{"panelDatas": [{"panelType": "PinkPortal"}]}]})",
       R"({"panels": [{"panelDatas": [{"panelType": -31}]}]})"},
      {R"({"DropDirs": [["List", "L"]]})", R"({"DropDirs": [[4, 2]]})"},
      {R"({"missionDatas": [{"type": "Artifact", "kind": "XBrearker_Line"}]})",
       R"({"missionDatas": [{"type": 7, "kind": 18}]})"},
  };
  for (const Case& c : cases) {
    auto a = Read(c.byName), b = Read(c.byNumber);
    ASSERT_TRUE(a && b) << c.byName;
    EXPECT_EQ(*a, *b) << c.byName;
  }
}

// The message must lead to the exact place, with list positions counted from 0. In ["None", 9] the
// first colour reads well and the second is no colour, so the error has to name colors[1].
TEST(LevelData, RefusesWhatItCannotReadAndNamesTheKey) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"{\"moveLimit\": ", "not JSON"},
      {"[1, 2]", "not a JSON object"},
      {R"({"moveLimit": "ten"})", "moveLimit"},
      {R"({"moveLimit": 1.5})", "moveLimit"},
      {R"({"moveLimit": 9999999999})", "moveLimit"},
      {R"({"isUseGravity": 1})", "isUseGravity"},
      {R"({"items": ["Lava"]})", "items[0]"},
      {R"({"colors": ["None", 9]})", "colors[1]"},
      {R"({"panels": [{"panelDatas": [{"panelType": 5}]}]})", "panels[0].panelDatas[0].panelType"},
      {R"({"panels": [{"panelDatas": [{"addStrValue": 3}]}]})", "addStrValue"},
      {R"({"DropDirs": [["U", "Up"]]})", "DropDirs[0][1]"},
      {R"({"spiralDropData": [1]})", "spiralDropData"},
      // out of range is refused, never wrapped or truncated (nor undefined for a float)
      {R"({"missionDatas":[{"count":44444444444444444410}]})", "missionDatas[0].count: number out of range"},
      {R"({"moveLimit": 1e300})", "moveLimit: number out of range"},
      {R"({"moveLimit": -9.3e18})", "moveLimit: number out of range"},
      {R"({"moveLimit": 2147483648})", "moveLimit: number out of range"},
      {R"({"firstScoreRate": 9.3e18})", "firstScoreRate: number out of range"},
      {R"({"firstScoreRate": 18446744073709551615})", "firstScoreRate: number out of range"},
      {R"({"focus": [1, -2147483649]})", "focus[1]: number out of range"},
      {R"({"missionType": 18446744073709551615})", "missionType: unknown value"},
      {R"({"items": [4294967296]})", "items[0]: unknown value"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a message from an earlier case cannot satisfy this one.
    std::string err;
    EXPECT_FALSE(Read(c.text, &err)) << c.text;
    EXPECT_NE(err.find(c.key), std::string::npos) << c.text << " -> " << err;
  }
}

// The counterpart of the refusals above: the outermost values still fit, 32 bits for focus and 64
// for the score rates. A number written as a fraction or with an exponent passes when its value is
// whole, so 30.0 reads as 30 although 1.5 is refused. 4.5e15 lies below 2 to the 53rd, so a double
// holds it exactly.
TEST(LevelData, WholeNumbersReadUpToTheEdgesOfTheirRange) {
  auto d = Read(R"({"moveLimit": 30.0, "focus": [-2147483648, 2147483647], "firstScoreRate": -9223372036854775808,
                    "secondScoreRate": 9223372036854775807, "thirdScoreRate": 4.5e15})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->moveLimit, 30);
  EXPECT_EQ(d->focus, (std::vector<int32_t>{INT32_MIN, INT32_MAX}));
  EXPECT_EQ(d->firstScoreRate, INT64_MIN);
  EXPECT_EQ(d->secondScoreRate, INT64_MAX);
  EXPECT_EQ(d->thirdScoreRate, 4'500'000'000'000'000);
}

// Null differs from a key left out: a missing panels key keeps 81 entries, while null gives none.
TEST(LevelData, NullListsReadAsEmptyAndNullRowLinesStayNull) {
  auto d = Read(R"({"missionDatas": null, "panels": null, "defaultSpawnLineY": null})");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->missionDatas.empty());
  EXPECT_TRUE(d->panels.empty());
  EXPECT_FALSE(d->defaultSpawnLineY.has_value());
}

// Fills one field of nearly each shape: lists of records, a nested record, names, optional text
// and a missing row line. The writer and reader must agree on all of them, in the compact and the
// indented form.
TEST(LevelData, WritesWhatItReadsBack) {
  LevelData d;
  d.missionDatas = {{MissionType::Normal, MissionKind::Red, 12}, {MissionType::Jam, MissionKind::Jam, 3}};
  d.spiralDropData = {1, 2, 3, 4, 5};
  d.surpriseBalloonType = SurpriseBalloonType::JellyBear;
  // The belt's text is JSON inside a JSON string, so its quotes have to be escaped on writing and
  // restored on reading.
  d.panels[21].panelDatas = {{PanelType::Default_Full, -1, 0, std::nullopt},
                             {PanelType::ConveyerBelt, -1, 0, std::string(R"({"Type":"Mid","MoveIndex":2})")},
                             {PanelType::BluePortal, 0, 7, std::nullopt}};
  d.items[21] = ItemType::MissonCandy3;
  d.colors[21] = ColorType::ORANGE;
  // Larger than 32 bits can hold, so a narrowed score rate would not compare equal.
  d.thirdScoreRate = 12345678901;
  d.DropDirs = {{DROP_DIR::List, DROP_DIR::U}, {DROP_DIR::R}};
  d.focus = {3, 80};
  d.swirlyCandySpawnLineY.reset();
  for (bool pretty : {false, true}) {
    auto back = Read(d.ToJson(pretty));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
  }
  // the starting piece of cell (3, 2) is entry 21
  EXPECT_NE(d.ToJson().find("\"MissonCandy3\""), std::string::npos);
}

// The reader walks the file's values in order, without the library's tree:
// what it makes of each shipped stage, written out again, is what that tree
// holds, field for field.
TEST(LevelData, EveryShippedStageReadsAsTheLibrarysTreeOfIt) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(PRALINOR_TEST_DIR).parent_path() / "Data" / "LevelDatas";
  int read = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    const auto text = eng::ReadFile(entry.path().string());
    ASSERT_TRUE(text);
    std::string err;
    const auto d = Read(*text, &err);
    ASSERT_TRUE(d) << entry.path() << ": " << err;
    // Compared as parsed trees, so spacing and the order of keys do not matter, but a key lost,
    // added or changed in value does.
    EXPECT_EQ(nlohmann::json::parse(d->ToJson()), nlohmann::json::parse(*text)) << entry.path();
    ++read;
  }
  // Without this, a folder with no matching files would pass, as the loop would check nothing.
  EXPECT_GE(read, 300);
}

TEST(LevelData, KeysGivenTwiceAndUnknownKeys) {
  // the last of a key given twice stands, a nested record as a whole
  auto twice = Read(R"({"moveLimit": 3, "moveLimit": 4,
                        "timeBombDropData": {"maxExist": 3}, "timeBombDropData": {"minExist": 1, "minExist": 2}})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->moveLimit, 4);
  // The second record replaces the first instead of merging with it. Its own repeated minExist
  // ends as 2, maxExist falls back from 3 to 0, and firstCount has its default of 15.
  EXPECT_EQ(twice->timeBombDropData, (MissionItemDropData{2, 0, 0, 0, 15}));
  // but a broken one is refused even when a good one follows
  std::string err;
  // The first value is refused as soon as it is met, so a later good one cannot mend it.
  EXPECT_FALSE(Read(R"({"moveLimit": "x", "moveLimit": 4})", &err));
  EXPECT_EQ(err, "moveLimit: expected a number");
  // unknown keys are passed over whatever they hold, at every depth
  auto unknown = Read(R"({"zz": {"moveLimit": "x", "items": [[{"a": [1, {}]}], null]}, "moveLimit": 7,
                          "panels": [{"extra": [true], "panelDatas": [{"panelType": "Jam", "note": {"k": []}}]}],
                          "spiralDropData": {"": 1, "interval": 2}, "": [1]})");
  // The moveLimit inside zz holds text, which would be refused at the top level. It must be passed
  // over there, and only the outer 7 counts.
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->moveLimit, 7);
  ASSERT_EQ(unknown->panels.size(), 1u);
  ASSERT_EQ(unknown->panels[0].panelDatas.size(), 1u);
  EXPECT_EQ(unknown->panels[0].panelDatas[0].panelType, PanelType::Jam);
  EXPECT_EQ(unknown->spiralDropData.interval, 2);
  // and text that is not JSON, or not whole, is refused as such
  for (const char* text : {"", "{} {}", R"({"items": ["Nor\u00"]})", "{\"items\": [\"Nor\xFFmal\"]}", R"({"a": 1,})"}) {
    EXPECT_FALSE(Read(text, &err)) << text;
    EXPECT_EQ(err, "not JSON") << text;
  }
}

// The mark is the three bytes EF BB BF, and it is dropped only when complete.
TEST(LevelData, SkipsALeadingByteOrderMark) {
  auto d = Read("\xEF\xBB\xBF{\"moveLimit\": 3}");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->moveLimit, 3);
  EXPECT_FALSE(Read("\xEF\xBB{\"moveLimit\": 3}")) << "half a mark is no mark";
}

// A stage file written with the mark opens in play, as a stage of the
// resources and as a level file, the same as the shipped one.
TEST(LevelData, AStageFileWithTheMarkOpensInPlay) {
  namespace fs = std::filesystem;
  const std::string source = fs::path(PRALINOR_TEST_DIR).parent_path().string();
  const OwnFolder own("pralinor-level-bom");
  ASSERT_FALSE(own.path.empty());
  const fs::path root = own.path;
  fs::create_directories(root / "Data" / "LevelDatas");
  // Read while the root still points at the shipped resources, to serve as the measure for both
  // ways of opening the marked copy.
  const auto shipped = LoadStage(12);
  ASSERT_TRUE(shipped);
  const auto text = eng::ReadFile(source + "/Data/LevelDatas/12.txt");
  // Confirms that the shipped text starts with its brace, so the copy below carries exactly one
  // mark.
  ASSERT_TRUE(text && text->rfind("{", 0) == 0);
  const fs::path marked = root / "Data" / "LevelDatas" / "12.txt";
  ASSERT_TRUE(eng::WriteFileAtomic(marked.string(), "\xEF\xBB\xBF" + *text));
  const auto file = LoadLevelFile(marked.string());
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, *shipped);
  const std::string before = eng::Resources::Root();
  eng::Resources::SetRoot(root.string());
  const auto stage = LoadStage(12);
  // Put back before the next ASSERT, which returns on failure and would otherwise leave the other
  // root in force for later tests.
  eng::Resources::SetRoot(before);
  ASSERT_TRUE(stage);
  EXPECT_EQ(*stage, *shipped);
}

// With only Up sides, saving turns gravity off and drops the row line, which is written as null.
// In the second level one added Left in cell 40 is enough to turn it on and keep the row line,
// even though that cell still has Up as well.
TEST(LevelData, SavingTurnsGravityOnExactlyWhenASideIsNotUp) {
  LevelData d;
  d.CreateGravity();
  d.NormaliseForSave();
  EXPECT_FALSE(d.isUseGravity);
  EXPECT_FALSE(d.spiralSpawnLineY.has_value());
  EXPECT_NE(d.ToJson().find("\"spiralSpawnLineY\":null"), std::string::npos);

  LevelData g;
  g.CreateGravity();
  g.DropDirs[40] = {DROP_DIR::U, DROP_DIR::L};
  g.NormaliseForSave();
  EXPECT_TRUE(g.isUseGravity);
  EXPECT_TRUE(g.spiralSpawnLineY.has_value());
}

// A default level has no entries, so the 81 counted here all come from this call.
TEST(LevelData, CreateGravityAppendsOneUpEntryPerCell) {
  LevelData d;
  d.CreateGravity();
  ASSERT_EQ(d.DropDirs.size(), 81u);
  for (const auto& e : d.DropDirs) EXPECT_EQ(e, std::vector<DROP_DIR>{DROP_DIR::U});
}

TEST(ConveyerBeltData, ReadsItsRecordFromText) {
  auto b = ConveyerBeltData::FromJson(R"({"Type":"End","Dir_In":1,"Dir_Out":"Left","MoveIndex":4})");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Type, ConveyerBeltType::End);
  EXPECT_EQ(b->Dir_In, ConveyerBeltDir::Top);
  EXPECT_EQ(b->Dir_Out, ConveyerBeltDir::Left);
  EXPECT_EQ(b->MoveIndex, 4);
  // Both sides are optionals, so a failed second read would count as unequal instead of being
  // dereferenced.
  EXPECT_EQ(ConveyerBeltData::FromJson(b->ToJson()), b);
  std::string err;
  EXPECT_FALSE(ConveyerBeltData::FromJson(R"({"Type":"Side"})", &err));
  EXPECT_NE(err.find("Type"), std::string::npos);
}

// A stage read again by a reader that keeps it is not parsed again, but a
// file changed under it (the editor's save) reads as it is now, and a refused
// one is refused each time.
TEST(LevelData, AStageReadAgainIsWhatItsFileHoldsNow) {
  namespace fs = std::filesystem;
  std::string t = (fs::temp_directory_path() / "pralinor-levels-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X characters in t itself, so the path may be taken
  // from t only after this call.
  ASSERT_TRUE(mkdtemp(t.data()));
  const fs::path root = t;
  // Cleans up on each way out of the test, a failed ASSERT included: first the old root returns,
  // then the folder goes. The old root is stored here, before SetRoot changes it.
  struct Root {
    std::string was;
    fs::path dir;
    ~Root() {
      eng::Resources::SetRoot(was);
      fs::remove_all(dir);
    }
  } keep{eng::Resources::Root(), root};
  fs::create_directories(root / "Data" / "LevelDatas");
  // stage 1's file with its move limit changed
  const std::optional<std::string> shipped = eng::Resources::LoadText(StagePath(1));
  ASSERT_TRUE(shipped && LoadStage(1));  // the checker's tables too, from the shipped resources
  const size_t at = shipped->find("\"moveLimit\":20");
  ASSERT_NE(at, std::string::npos);
  // Each call starts from the untouched shipped text, so the position found above stays right
  // however long the last limit was. The limit is put in as raw JSON, which lets a caller write a
  // quoted string where a number belongs.
  auto write = [&](const std::string& limit) {
    std::string text = *shipped;
    text.replace(at, std::string("\"moveLimit\":20").size(), "\"moveLimit\":" + limit);
    std::ofstream(root / "Data" / "LevelDatas" / "7.txt") << text;
  };
  eng::Resources::SetRoot(root.string());
  // The same reader serves all the calls below; a new one each time would have nothing kept to go
  // stale.
  LevelReader reader;
  write("12");
  auto first = reader.LoadStage(7);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->moveLimit, 12);
  first->moveLimit = 3;  // a copy: what a level start changes stays with it
  EXPECT_EQ(reader.LoadStage(7)->moveLimit, 12);
  // 30 is as long as 12, so the file keeps its size and a reader that compared sizes alone would
  // return the old level.
  write("30");
  EXPECT_EQ(reader.LoadStage(7)->moveLimit, 30);
  write("\"many\"");
  // Twice, each with its own capture: the second attempt must neither fall back on the last good
  // level nor skip the log line.
  for (int i = 0; i < 2; ++i) {
    eng::LogCapture log;
    EXPECT_FALSE(reader.LoadStage(7));
    EXPECT_TRUE(log.Contains("Level 7 refused"));
  }
}

TEST(LevelData, AStageWithoutAResourceIsRefusedWithALogLine) {
  eng::LogCapture log;
  EXPECT_FALSE(LoadStage(99999));
  EXPECT_TRUE(log.Contains("Level 99999 refused: no resource \"Data/LevelDatas/99999\""));
}

}  // namespace
