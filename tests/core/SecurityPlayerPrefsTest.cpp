#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Settings.h"

using eng::LogCapture;
using eng::LogLevel;
using eng::PlayerPrefs;

namespace {

// Secrets of the test vectors only; the build's own live in the settings.
const std::string kKeyPass = "abcdefghijklmnopqrstuvwxyz0123";
const std::string kCipherPass = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij01";
const std::string kSalt = "\x01\x02\x03\x04\x05\x06\x07\x08";

// Worked out apart from this code: Python's hashlib (pbkdf2_hmac, md5) and
// `openssl enc -aes-256-cbc -K <key> -iv <iv> -base64`.
struct Vector {
  const char* key;
  const char* value;
  const char* platformKey;
  const char* stored;
};
const Vector kVectors[] = {
    {"MyGold", "1234", "0377210e4fe096705b9fb34de2f196c3",
     "nawC27vskkwwx3xWfjnufQcuDvr7HMOjW5bgqMGCNOWsTArcG9+5T5I6pWuOV4mv"},
    {"BestStartData", "3321", "fc598e2baa858e5f53f1fb5a87cd4ff7",
     "0ifmEnzhZ2ZNQ9qgzoU18a0Xc5qGyWIKdu+7tBtIqUJbS3CGf8kotIvBrxfHlEfL"},
    {"isBGM", "True", "78368447c8d0251def9f14fd0fcf39b9",
     "jDzOAwO8mPOzO9OsB3VjTDgRkZDM4okpH1UfDogxrE5hez6eSg+VmJ4SoIFxido0"},
    {"Empty", "", "aa50e46e0f4a9f47c88cc98e2582a348",
     "yvoVpFcCmxBp4b12S4KTye7fO0ASmsrpZ5LP2h0CjW7bpWxq2bfGy23G/TYehy2V"},
    {"SSD_12", "{\"BestScore\":-7,\"name\":\"Z\xC3\xBCrich\"}", "c15e250513061415de40e93e4ffe514c",
     "lXlF7Ot5Sg5OZPtrI4veJClF8VfW1x9cwEWRn32zAsc3ieeIPc8W7TGS9Ae1606b72GUy2INTd5g8yLi3CO6azrDzapM0cCOWm0XABWdgnU="},
};

class SecurityPlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::OpenInMemory();
    SecurityPlayerPrefs::InitWith(kKeyPass, kCipherPass, kSalt);
  }
  void TearDown() override {
    PlayerPrefs::OpenInMemory();
    eng::Settings::Reload();
    SecurityPlayerPrefs::Init();
  }
};

TEST_F(SecurityPlayerPrefsTest, WritesAndReadsTheFixedVectors) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.key);
    EXPECT_EQ(SecurityPlayerPrefs::PlatformKey(v.key), v.platformKey);
    SecurityPlayerPrefs::SetString(v.key, v.value);
    EXPECT_EQ(PlayerPrefs::GetString(v.platformKey), v.stored);

    PlayerPrefs::OpenInMemory();
    PlayerPrefs::SetString(v.platformKey, v.stored);
    EXPECT_EQ(SecurityPlayerPrefs::GetString(v.key, "<default>"), *v.value ? v.value : "<default>");
  }
  EXPECT_EQ(SecurityPlayerPrefs::MakeHash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(SecurityPlayerPrefs::MakeHash("Z\xC3\xBCrich"), "103a821a3a6a0b923c9f74a39662bb51");
}

TEST_F(SecurityPlayerPrefsTest, DerivesFromTheSettings) {
  eng::Settings::Set("prefs.keySaltPassword", kKeyPass);
  eng::Settings::Set("prefs.cipherPassword", kCipherPass);
  eng::Settings::Set("prefs.salt", "0102030405060708");
  SecurityPlayerPrefs::Init();
  SecurityPlayerPrefs::SetString("MyGold", "1234");
  EXPECT_EQ(PlayerPrefs::GetString("0377210e4fe096705b9fb34de2f196c3"), kVectors[0].stored);
}

// Damaged entries read as absent, with one line naming the key, never the value.
TEST_F(SecurityPlayerPrefsTest, DamagedEntriesReadAsAbsentAndAreLogged) {
  const std::string platformKey = kVectors[0].platformKey;
  const std::string good = kVectors[0].stored;
  const struct {
    const char* what;
    std::string stored;
  } cases[] = {
      {"edited but still deciphers", "nawC+7vskkwwx3xWfjnufQcuDvr7HMOjW5bgqMGCNOWsTArcG9+5T5I6pWuOV4mv"},
      {"truncated", good.substr(0, good.size() - 4)},
      {"cut inside a quad", good.substr(0, good.size() - 1)},
      {"from another build", "MrgjGXlX0fBI/P0RX5+3yA51AisSopa6DnCDXxXaShqXFa/4WUFvuBEfz4pBiDO8"},
      {"shorter than a digest", "VrBmpkm9pWgb4oSrjxK9KQ=="},
      {"a digest of zeros", "wRo29auYHx5K0UuNp/TlDU404CZJOCNR99AIzexKloJi0IuqjIve/RkmlzDNpAfm"},
      {"not Base64", "not base64 at all!"},
      {"padding in the middle", "nawC=7vskkwwx3xW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerPrefs::SetString(platformKey, c.stored);
    LogCapture log;
    EXPECT_EQ(SecurityPlayerPrefs::GetString("MyGold", "none"), "none");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", -5), -5);
    EXPECT_FALSE(SecurityPlayerPrefs::HasKey("MyGold"));
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);  // once, not on every read
    EXPECT_TRUE(log.Contains("MyGold"));
    EXPECT_FALSE(log.Contains("1234"));
  }
}

TEST_F(SecurityPlayerPrefsTest, AnAbsentEntryIsTheDefaultWithoutALogLine) {
  LogCapture log;
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", 9), 9);
  EXPECT_FALSE(SecurityPlayerPrefs::HasKey("MyGold"));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SecurityPlayerPrefsTest, TypedReadsParseOrGiveTheDefault) {
  const struct {
    const char* stored;
    int32_t asInt;    // default -1
    int64_t asLong;   // default -1
    int asBool;       // default -1 (neither)
  } cases[] = {
      {"42", 42, 42, -1},
      {" -42\t", -42, -42, -1},
      {"+7", 7, 7, -1},
      {"+-7", -1, -1, -1},
      {"2147483648", -1, 2147483648LL, -1},
      {"-9223372036854775808", -1, INT64_MIN, -1},
      {"12abc", -1, -1, -1},
      {"1.5", -1, -1, -1},
      {"True", -1, -1, 1},
      {" fALSE ", -1, -1, 0},
      {"1", 1, 1, -1},
      {"yes", -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SecurityPlayerPrefs::SetString("k", c.stored);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("k", -1), c.asInt);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("k", -1), c.asLong);
    bool t = SecurityPlayerPrefs::GetBool("k", true), f = SecurityPlayerPrefs::GetBool("k", false);
    EXPECT_EQ(t == f ? int(t) : -1, c.asBool);
  }
}

TEST_F(SecurityPlayerPrefsTest, TypedWritesUseTheirTextForms) {
  SecurityPlayerPrefs::SetInt("i", -3);
  SecurityPlayerPrefs::SetLong("l", 637000000000000000LL);
  SecurityPlayerPrefs::SetBool("b", false);
  EXPECT_EQ(SecurityPlayerPrefs::GetString("i"), "-3");
  EXPECT_EQ(SecurityPlayerPrefs::GetString("l"), "637000000000000000");
  EXPECT_EQ(SecurityPlayerPrefs::GetString("b"), "False");
  // A bool read as an int, an int read as a bool: the defaults.
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("b", 8), 8);
  SecurityPlayerPrefs::SetInt("one", 1);
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool("one", true));
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool("one", false));
}

TEST_F(SecurityPlayerPrefsTest, EdgeValuesReadBackUnchanged) {
  const std::string ownDigest = "x" + SecurityPlayerPrefs::MakeHash("x");  // ends in 32 hex digits
  for (const std::string& v : {ownDigest, std::string(1000, 'z'), std::string("\xED\x95\x9C\xEA\xB8\x80 | \"")}) {
    SecurityPlayerPrefs::SetString("k", v);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("k"), v);
  }
  SecurityPlayerPrefs::SetString("k", "");
  EXPECT_EQ(SecurityPlayerPrefs::GetString("k", "def"), "def");
  EXPECT_TRUE(SecurityPlayerPrefs::HasKey("k"));
  SecurityPlayerPrefs::DeleteKey("k");
  EXPECT_FALSE(SecurityPlayerPrefs::HasKey("k"));
}

TEST_F(SecurityPlayerPrefsTest, AnotherBuildSeesNoneOfTheseEntries) {
  SecurityPlayerPrefs::SetInt("MyGold", 77);
  std::string mine = SecurityPlayerPrefs::PlatformKey("MyGold");
  SecurityPlayerPrefs::InitWith("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", kCipherPass, kSalt);
  EXPECT_NE(SecurityPlayerPrefs::PlatformKey("MyGold"), mine);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", 0), 0);
}

}  // namespace

// A store written with the shipped keys, opened again under another cipher
// password; the file as it was written.
std::optional<std::string> StoreUnderAnotherPassword(const std::filesystem::path& dir, const std::string& file) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  PlayerPrefs::Open(file);
  SecurityPlayerPrefs::SetInt("MyGold", 4321);
  if (!PlayerPrefs::Save()) return std::nullopt;
  auto original = eng::ReadFile(file);
  SecurityPlayerPrefs::InitWith(kKeyPass, "an override", kSalt);  // the settings' override
  PlayerPrefs::Open(file);
  return original;
}

// A fresh process whose first use of the store is a write: the cipher must be
// ready before that write, or the entry never reads back.
// Progress written under another cipher password is never replaced unkept:
// the file is kept aside whole before the first entry that does not read is
// overwritten, so going back to the old password brings the progress back.
TEST_F(SecurityPlayerPrefsTest, AChangedCipherPasswordKeepsTheOldFileAsideBeforeReplacingAnything) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(eng::Paths::DataDir()) / "cipher-change";
  const std::string file = (dir / "prefs.json").string();
  const auto original = StoreUnderAnotherPassword(dir, file);
  ASSERT_TRUE(original);
  LogCapture log;
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", 0), 0) << "unreadable with these keys";
  SecurityPlayerPrefs::SetInt("Other", 1);  // a new key replaces nothing
  EXPECT_FALSE(log.Contains("kept as"));
  SecurityPlayerPrefs::SetInt("MyGold", 10);
  SecurityPlayerPrefs::SetInt("MyGold", 11);
  ASSERT_TRUE(PlayerPrefs::Save());
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("prefs.json.kept-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u) << "one copy, before the first overwrite";
  EXPECT_EQ(eng::ReadFile(kept[0].string()), original);
  EXPECT_TRUE(log.Contains("prefs.cipherPassword"));

  // the override removed: the kept file has the progress
  SecurityPlayerPrefs::InitWith(kKeyPass, kCipherPass, kSalt);
  PlayerPrefs::Open(kept[0].string());
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", 0), 4321);
  PlayerPrefs::OpenInMemory();
  fs::remove_all(dir);
}

// A disk full when the copy is made: the file is not replaced until the copy
// is whole on disk, and the copy is written once there is room.
int FailKeptCopies(const std::string& path) { return path.find(".kept-") != std::string::npos ? ENOSPC : 0; }

TEST_F(SecurityPlayerPrefsTest, NothingIsReplacedBeforeTheKeptCopyIsWholeOnDisk) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(eng::Paths::DataDir()) / "cipher-full";
  const std::string file = (dir / "prefs.json").string();
  const auto original = StoreUnderAnotherPassword(dir, file);
  ASSERT_TRUE(original);
  eng::SetWriteHook(FailKeptCopies);
  SecurityPlayerPrefs::SetInt("MyGold", 10);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_NE(PlayerPrefs::WriteFailure(), "");
  EXPECT_EQ(eng::ReadFile(file), original) << "replaced with no copy kept";
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".kept-"), std::string::npos) << "an empty or partial copy";
  eng::SetWriteHook(nullptr);  // room again
  EXPECT_TRUE(PlayerPrefs::Save());
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("prefs.json.kept-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(eng::ReadFile(kept[0].string()), original);
  EXPECT_NE(eng::ReadFile(file), original);
  SecurityPlayerPrefs::InitWith(kKeyPass, kCipherPass, kSalt);
  PlayerPrefs::OpenInMemory();
  fs::remove_all(dir);
}

TEST(SecurityPlayerPrefsFreshProcess, FirstUseIsAWrite) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PlayerPrefs::OpenInMemory();
        SecurityPlayerPrefs::SetInt("MyGold", 1234);
        std::exit(SecurityPlayerPrefs::GetInt("MyGold", -1) == 1234 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A fresh process: a store kept in memory derives no key; the first store on
// disk derives it once, and it is not derived again for the rest of the run.
TEST(SecurityPlayerPrefsFreshProcess, TheKeyIsDerivedOncePerRunAndNeverForAStoreInMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("pralinor-key-" + std::to_string(::getpid()) + ".json")).string();
  EXPECT_EXIT(
      {
        PlayerPrefs::OpenInMemory();
        SecurityPlayerPrefs::SetInt("MyGold", 12);
        bool ok = SecurityPlayerPrefs::GetInt("MyGold", -1) == 12 && SecurityPlayerPrefs::Derivations() == 0;
        PlayerPrefs::Open(file);
        SecurityPlayerPrefs::SetInt("MyGold", 34);
        ok = ok && SecurityPlayerPrefs::GetInt("MyGold", -1) == 34 && SecurityPlayerPrefs::Derivations() == 1;
        ok = ok && SecurityPlayerPrefs::Save();
        PlayerPrefs::OpenInMemory();
        SecurityPlayerPrefs::SetInt("MyGold", 56);
        PlayerPrefs::Open(file);
        ok = ok && SecurityPlayerPrefs::GetInt("MyGold", -1) == 34 && SecurityPlayerPrefs::Derivations() == 1;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(file);
}
