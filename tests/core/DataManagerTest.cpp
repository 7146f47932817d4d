/*
 * Tests the loading of world, level and outcome data, the records kept in player preferences, and
 * the helpers for files, binary text, enums and random draws. Most loader tests point the resource
 * root at a temporary folder, write a file there and load it, so they do not depend on the shipped
 * data. Bad input is expected to give an empty result instead of an exception, and a log capture
 * opened just before the call tells the quiet failures from the reported ones.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include <cereal/types/vector.hpp>

#include "core/DataManager.h"
#include "core/Extensions.h"
#include "core/BinaryRecord.h"
#include "core/WorldData.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "tests/support/OwnFolder.h"

using eng::LogCapture;
using eng::LogLevel;
namespace fs = std::filesystem;

enum class Dir { Left = 0, Top = 1, Right = 2, Bottom = 3 };
// Has gaps and a negative value, so adding one to the number would not reach the next value;
// stepping has to go through the declared list.
enum class Sparse { A = -4, B = 2, C = 9 };
// The specialisation has to stand in the namespace of the template, which is why the enums and
// these lists are outside the unnamed namespace. The order of the array is the order in which Next
// and Before step.
template <> struct DeclaredValues<Dir> {
  static constexpr std::array values{Dir::Left, Dir::Top, Dir::Right, Dir::Bottom};
};
template <> struct DeclaredValues<Sparse> {
  static constexpr std::array values{Sparse::A, Sparse::B, Sparse::C};
};

namespace {

struct TempDir : OwnFolder {
  TempDir() : OwnFolder("pralinor-data") {}
};

// A resource root of its own, with the files a test puts there.
class ResourceRoot : public ::testing::Test {
 protected:
  TempDir root;
  void SetUp() override { eng::Resources::SetRoot(root.path); }
  // The root is shared by the whole process and has to be handed back, or later tests of the
  // shipped data would look in this test's folder.
  void TearDown() override { eng::Resources::SetRoot(""); }
  // A failed write is recorded as a fatal failure, but that returns only from this helper; the
  // test body goes on.
  void Put(const std::string& path, const std::string& text) { ASSERT_TRUE(eng::WriteFileAtomic(root / path, text)); }
};

// Builds one JSON row of equal numbers: Row(3, 1) gives "[1,1,1]".
std::string Row(int columns, int value) {
  std::string s = "[";
  for (int i = 0; i < columns; ++i) s += (i ? "," : "") + std::to_string(value);
  return s + "]";
}

TEST(ShippedWorldData, HasAGoalFamilyForEachOfThe300Stages) {
  auto w = DataManager::LoadWorld();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->StageCount(), 300);
  // Stages are keyed by their number as text, "1" to "300". Checking each key as well as the count
  // shows that the numbering has no gap.
  for (int s = 1; s <= 300; ++s) EXPECT_TRUE(w->m_DicMissionType.count(std::to_string(s))) << s;
  EXPECT_EQ(WorldData::MissionTypeName(w->m_DicMissionType.at("1")), "Normal");
}

TEST(ShippedOutcomeTables, ReadWhenPresent) {
  // Both files must be there before anything is loaded, since a missing candy box table logs an
  // error and would fail the check below.
  if (!eng::Resources::Exists("Data/LevelDatas/Item/SurpriseBalloonData") ||
      !eng::Resources::Exists("Data/LevelDatas/Item/CandyBoxData"))
    GTEST_SKIP() << "the outcome tables are not shipped yet";
  LogCapture log;
  EXPECT_TRUE(DataManager::LoadSurpriseBalloonData());
  EXPECT_TRUE(DataManager::LoadCandyBoxData());
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

using WorldDataReader = ResourceRoot;

// The text opens with a UTF-8 byte order mark, which the reader has to skip. A family may be given
// by name or by number; 3 reads as MissionCandy.
TEST_F(WorldDataReader, ReadsNamesAndNumbersOfTheFamilies) {
  Put("Data/LevelDatas/World/WorldData.txt",
      "\xEF\xBB\xBF{\"m_DicMissionType\":{\"1\":\"Normal\",\"2\":\"Artifact\",\"3\":3}}");
  auto w = DataManager::LoadWorld();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->StageCount(), 3);
  EXPECT_EQ(WorldData::MissionTypeName(w->m_DicMissionType.at("2")), "Artifact");
  EXPECT_EQ(WorldData::MissionTypeName(w->m_DicMissionType.at("3")), "MissionCandy");
  // Writing the data out and reading it again must give the same map, whichever way each family
  // was spelled at first.
  auto again = DataManager::FromJsonText<WorldData>(DataManager::Serialize(*w), "");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->m_DicMissionType, w->m_DicMissionType);
}

// An absent file is an ordinary case for these two loaders and must not log. A file that is
// present but unreadable does, as the next test shows.
TEST_F(WorldDataReader, MissingGivesNoneQuietly) {
  LogCapture log;
  EXPECT_FALSE(DataManager::LoadWorld());
  EXPECT_FALSE(DataManager::LoadStage(7));
  EXPECT_TRUE(log.lines().empty());
}

// Covers text that is not JSON, text cut short, a missing map, a map of the wrong type, and
// families that are an unknown name, an unknown number or null. Each round overwrites the same
// file and must give exactly one error naming it.
TEST_F(WorldDataReader, MalformedGivesNoneWithALogLine) {
  for (const char* text : {"not json", "{\"m_DicMissionType\":{\"1\":\"Norm", "{}", "{\"m_DicMissionType\":[]}",
                           "{\"m_DicMissionType\":{\"1\":\"Boss\"}}", "{\"m_DicMissionType\":{\"1\":8}}",
                           "{\"m_DicMissionType\":{\"1\":null}}"}) {
    SCOPED_TRACE(text);
    Put("Data/LevelDatas/World/WorldData.txt", text);
    LogCapture log;
    EXPECT_FALSE(DataManager::LoadWorld());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("Data/LevelDatas/World/WorldData"));
  }
}

// The level comes back as plain JSON, found by its stage number; a single field is enough here, as
// no level rules are applied at this point.
TEST_F(WorldDataReader, ALevelFileReadsAsItsJson) {
  Put("Data/LevelDatas/7.txt", "{\"moveCount\": 20}");
  auto level = DataManager::LoadStage(7);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->at("moveCount"), 20);
}

using OutcomeTables = ResourceRoot;

// The default shape is 10 rows of 21 weights for the balloon and 5 rows of 15 for the candy box.
// Rows read from a file must have these same lengths.
TEST_F(OutcomeTables, NewTablesAreAllZeros) {
  SurpriseBalloonData b;
  CandyBoxData c;
  ASSERT_EQ(b.List_Prob.size(), 10u);
  ASSERT_EQ(c.List_Prob.size(), 5u);
  for (const auto& r : b.List_Prob) EXPECT_EQ(r, std::vector<int32_t>(21, 0));
  for (const auto& r : c.List_Prob) EXPECT_EQ(r, std::vector<int32_t>(15, 0));
}

TEST_F(OutcomeTables, ReadAndTotalTheirRows) {
  Put("Data/LevelDatas/Item/SurpriseBalloonData.txt",
      "{\"List_Prob\":[" + Row(21, 1) + ",[0,0,0,0,0,0,0,0,0,0,5,0,0,0,0,0,0,0,0,0,0]]}");
  Put("Data/LevelDatas/Item/CandyBoxData.txt", "{\"List_Prob\":[" + Row(15, 2) + "]}");
  auto b = DataManager::LoadSurpriseBalloonData();
  auto c = DataManager::LoadCandyBoxData();
  ASSERT_TRUE(b && c);
  ASSERT_EQ(b->List_Prob.size(), 2u);  // a file replaces the whole list
  // The totals are filled by InitTotal. For the balloon's first row of ones that is 21 in total
  // and 9 over the nine item columns. The second row has its only weight, 5, in column 10, which
  // is not one of them, so its item total is 0. The candy box row gives 15 * 2 = 30.
  b->InitTotal();
  c->InitTotal();
  EXPECT_EQ(b->total, (std::vector<int32_t>{21, 5}));
  EXPECT_EQ(b->totalonlyItem, (std::vector<int32_t>{9, 0}));  // columns 0-4, 16, 17, 18, 20
  EXPECT_EQ(c->total, (std::vector<int32_t>{30}));
}

TEST_F(OutcomeTables, MalformedTablesGiveNoneWithALogLine) {
  // In the two oversized cases substr(1) drops the row's opening bracket, so that the big weight
  // takes its place in front: 1 + 20 columns for the balloon and 1 + 14 for the box. The length is
  // then right and the value alone must cause the refusal.
  const struct {
    const char* what;
    std::string balloon, box;
  } cases[] = {
      {"not json", "{\"List_Prob\":[[1,2", "{\"List_Prob\":[[1,2"},
      {"short row", "{\"List_Prob\":[" + Row(20, 1) + "]}", "{\"List_Prob\":[" + Row(14, 1) + "]}"},
      {"long row", "{\"List_Prob\":[" + Row(22, 1) + "]}", "{\"List_Prob\":[" + Row(16, 1) + "]}"},
      {"negative weight", "{\"List_Prob\":[" + Row(21, -1) + "]}", "{\"List_Prob\":[" + Row(15, -1) + "]}"},
      {"no list", "{}", "{}"},
      {"text weight", "{\"List_Prob\":[[\"1\"]]}", "{\"List_Prob\":[[\"1\"]]}"},
      // out of range: refused, not wrapped (2^32 is not 0) nor undefined (1e300)
      {"weight past 32 bits", "{\"List_Prob\":[[4294967296," + Row(20, 1).substr(1) + "]}",
       "{\"List_Prob\":[[4294967296," + Row(14, 1).substr(1) + "]}"},
      {"huge float weight", "{\"List_Prob\":[[1e300," + Row(20, 1).substr(1) + "]}",
       "{\"List_Prob\":[[1e300," + Row(14, 1).substr(1) + "]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("Data/LevelDatas/Item/SurpriseBalloonData.txt", c.balloon);
    Put("Data/LevelDatas/Item/CandyBoxData.txt", c.box);
    LogCapture log;
    EXPECT_FALSE(DataManager::LoadSurpriseBalloonData());
    EXPECT_FALSE(DataManager::LoadCandyBoxData());
    // Two errors for the two loaders together. The candy box one uses the same message for a
    // malformed table as for a missing file.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("CandyBoxData.txt 파일이 존재하지 않습니다."));
  }
}

// The two loaders differ when their file is absent: the balloon one stays quiet, the candy box one
// logs, so there is exactly one line after both calls.
TEST_F(OutcomeTables, AMissingCandyBoxTableIsLogged) {
  LogCapture log;
  EXPECT_FALSE(DataManager::LoadSurpriseBalloonData());
  EXPECT_FALSE(DataManager::LoadCandyBoxData());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "CandyBoxData.txt 파일이 존재하지 않습니다.");
}

// Opens the preferences in memory, so the test starts without stored entries and leaves nothing on
// disk. A stored "-1" marks a record as none and is as quiet as an absent key; only text that
// cannot be parsed is logged.
TEST(StoredRecords, MinusOneAbsentAndBrokenEntriesReadAsNone) {
  eng::PlayerPrefs::OpenInMemory();
  LogCapture log;
  EXPECT_FALSE(DataManager::LoadFromPlayerPrefs<WorldData>("SSD_1"));
  SecurityPlayerPrefs::SetString("SSD_1", "-1");
  EXPECT_FALSE(DataManager::LoadFromPlayerPrefs<WorldData>("SSD_1"));
  EXPECT_TRUE(log.lines().empty());
  SecurityPlayerPrefs::SetString("SSD_1", "{\"m_DicMiss");
  EXPECT_FALSE(DataManager::LoadFromPlayerPrefs<WorldData>("SSD_1"));
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means that the line begins
  // with this text.
  EXPECT_EQ(log.lines()[0].text.rfind("DataManager.LoadFromPlayerPrefs() .error : SSD_1", 0), 0u);
}

TEST(FileHelpers, TextFilesCarryAByteOrderMarkThatReadsAway) {
  TempDir d;
  // The path uses backslashes and a folder that does not exist yet; the helper must accept the
  // first and create the second.
  ASSERT_TRUE(JFileMgr::File_Create_String(d.path + "\\sub\\level.txt", "{\"a\":\"\xC3\xA9\"}"));
  auto raw = eng::ReadFile(d / "sub/level.txt");
  ASSERT_TRUE(raw);
  // The raw file holds the three mark bytes in front and the two-byte UTF-8 letter unchanged.
  // Reading through the helper removes the mark and nothing else.
  EXPECT_EQ(*raw, "\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}");
  EXPECT_EQ(JFileMgr::File_Read_String(d / "sub/level.txt"), "{\"a\":\"\xC3\xA9\"}");
  EXPECT_FALSE(JFileMgr::File_Read_String(d / "missing.txt"));

  ASSERT_TRUE(eng::WriteFileAtomic(d / "file", "x"));
  LogCapture log;
  EXPECT_FALSE(JFileMgr::File_Create_String(d / "file/level.txt", "x"));  // its folder is a file
  EXPECT_GE(log.Count(LogLevel::Error), 1);
}

struct Slot {
  int plant = 0;
  std::vector<int> times;
  template <class A> void serialize(A& ar) { ar(plant, times); }
};
// A different type, there to show that text written for Slot is refused by its type tag before its
// fields are read.
struct Other {
  int x = 0;
  template <class A> void serialize(A& ar) { ar(x); }
};

TEST(FileHelpers, BinaryObjectTextReadsBackOnlyAsItsOwnType) {
  std::string text = Serializer::ObjectToStringSerialize(Slot{7, {1, 2, 3}});
  EXPECT_TRUE(base64::Decode(text));
  auto back = Serializer::Deserialize<Slot>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->plant, 7);
  EXPECT_EQ(back->times, (std::vector<int>{1, 2, 3}));

  LogCapture log;
  EXPECT_FALSE(Serializer::Deserialize<Slot>(""));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(Serializer::Deserialize<Other>(text));
  EXPECT_FALSE(Serializer::Deserialize<Slot>("%%%%"));
  // Eight characters are two whole base64 groups, so the shorter text still decodes and the
  // failure comes from the data ending too soon. With the wrong type and the characters outside
  // the alphabet this makes three logged errors; the empty text before them is quiet.
  EXPECT_FALSE(Serializer::Deserialize<Slot>(text.substr(0, text.size() - 8)));
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

// Every length prefix is checked against what is left before anything is
// allocated: a damaged prefix fails at once with a line, whatever it claims.
TEST(FileHelpers, BinaryObjectTextRefusesLengthsPastItsEnd) {
  const std::string good = Serializer::ObjectToStringSerialize(Slot{7, {1, 2, 3}});
  auto bytes = base64::Decode(good);
  ASSERT_TRUE(bytes);
  std::string longList = *bytes;  // the list's count is the 8 bytes before its 12 bytes of numbers
  // Twenty bytes from the end are the 8-byte count and the three 4-byte numbers. Read
  // little-endian, the new count is 2^60 - 1, far more than the 12 bytes that follow, so it has to
  // be refused before a list of that size is allocated.
  longList.replace(longList.size() - 20, 8, std::string("\xff\xff\xff\xff\xff\xff\xff\x0f", 8));
  const struct { const char* what; std::string text; } cases[] = {
      {"a 4 GiB type tag in 12 bytes", "AQAAAAABAAAAYWJj"},
      {"a list of 2^60 numbers", base64::Encode(longList)},
      {"the numbers cut short", base64::Encode(bytes->substr(0, bytes->size() - 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_FALSE(Serializer::Deserialize<Slot>(c.text));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("Serializer.Deserialize: "));
  }
  // The checks must not refuse sound text: the undamaged record still reads, and so does a list
  // with count 0 and no bytes after it.
  EXPECT_TRUE(Serializer::Deserialize<Slot>(good));
  EXPECT_TRUE(Serializer::Deserialize<Slot>(Serializer::ObjectToStringSerialize(Slot{1, {}})));  // an empty list
}

TEST(Extensions, NextAndBeforeWrapAroundTheDeclaredValues) {
  const Dir order[] = {Dir::Left, Dir::Top, Dir::Right, Dir::Bottom};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Extensions::Next(order[i]), order[(i + 1) % 4]);
    // Adding 3 modulo 4 is one step back without a negative index: from Left at 0 it gives 3,
    // Bottom.
    EXPECT_EQ(Extensions::Before(order[i]), order[(i + 3) % 4]);
  }
  EXPECT_EQ(Extensions::Next(Sparse::B), Sparse::C);
  EXPECT_EQ(Extensions::Next(Sparse::C), Sparse::A);
  EXPECT_EQ(Extensions::Before(Sparse::A), Sparse::C);
  // A number that is not in the declared list has no successor, so the first declared value is
  // returned.
  EXPECT_EQ(Extensions::Next(static_cast<Sparse>(5)), Sparse::A);  // not declared
}

// 300 draws over three elements give about 100 each, and the bound of 60 is far below that. The
// fixed seed makes every run draw the same sequence. An empty list has nothing to return, so it
// gives the type's default, 0 for int, and logs one error.
TEST(ListExtension, DrawsEveryElementAndNothingElse) {
  eng::Random rng(7);
  std::vector<int> list = {10, 20, 30};
  std::map<int, int> seen;
  for (int i = 0; i < 300; ++i) ++seen[ListExtension::GetRandom(list, rng)];
  EXPECT_EQ(seen.size(), 3u);
  for (auto [v, n] : seen) EXPECT_GT(n, 60) << v;
  LogCapture log;
  EXPECT_EQ(ListExtension::GetRandom(std::vector<int>{}, rng), 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

}  // namespace
