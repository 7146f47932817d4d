/*
 * Checks what the engine reports about the device it runs on: language and country, online state,
 * messages to and from the host, a persistent id, and which addresses may be opened. Much of that
 * state is process-wide, so tests clear recorded calls and overrides before relying on them, and
 * guards restore environment variables afterwards. Id tests each get a fresh temporary data
 * folder. Refused input is checked twice, by the value returned and by the number of log lines
 * captured.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/Url.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
struct LocaleCase {
  const char* locale;
  const char* language;
  const char* country;
};
// Each row is locale, expected language, expected country. An unknown region keeps the language
// but gives no country (de_XX), a malformed name falls back to English (12_34), and Chinese splits
// by region or script, so zh_HK gives zh_TW.
const LocaleCase kLocales[] = {
    {"de_DE.UTF-8", "de", "DEU"},     {"en_US", "en", "USA"},          {"fr_CA.UTF-8@euro", "fr", "CAN"},
    {"ko_KR.UTF-8", "ko", "KOR"},     {"ja_JP.eucJP", "ja", "JPN"},    {"pt_BR", "pt", "BRA"},
    {"zh_TW.UTF-8", "zh_TW", "TWN"},  {"zh_HK", "zh_TW", "HKG"},       {"zh_Hant_MO", "zh_TW", "MAC"},
    {"zh_CN.GB2312", "zh_CN", "CHN"}, {"zh_SG", "zh_CN", "SGP"},       {"zh", "zh_CN", ""},
    {"sr_RS@latin", "sr", "SRB"},     {"fil_PH", "fil", "PHL"},        {"en_GB", "en", "GBR"},
    {"de_XX", "de", ""},              {"es-419", "es", ""},            {"C", "en", ""},
    {"C.UTF-8", "en", ""},            {"POSIX", "en", ""},             {"", "en", ""},
    {"x", "en", ""},                  {"12_34", "en", ""},
};

class LocaleTable : public ::testing::TestWithParam<LocaleCase> {};

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name records the old value; a later one would otherwise save the
    // test's own value and restore that.
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  // nullopt means the variable was not set at all, which the destructor must tell apart from one
  // set to an empty string.
  std::map<std::string, std::optional<std::string>> saved_;
};

struct DataDirFixture : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char tmpl[] = "/tmp/pralinor_device_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    Paths::SetDataDir(dir);
  }
  void TearDown() override {
    // The error_code overload reports failure without throwing, so a folder already gone does not
    // fail the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string IdFile() const { return dir + "/device_id"; }
};
using DeviceId = DataDirFixture;

bool LooksLikeUuidV4(const std::string& s) {
  // The length is tested first so that the fixed positions 14 (version digit) and 19 (variant
  // digit) exist.
  if (s.size() != 36 || s[14] != '4') return false;
  if (std::string("89ab").find(s[19]) == std::string::npos) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Fails both ways: a dash out of place and a missing dash at 8, 13, 18 or 23.
    if (dash != (s[i] == '-')) return false;
    if (!dash && !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}
}  // namespace

TEST_P(LocaleTable, GivesLanguageAndCountry) {
  const LocaleCase& c = GetParam();
  EXPECT_EQ(Device::LanguageFromLocale(c.locale), c.language) << c.locale;
  EXPECT_EQ(Device::CountryFromLocale(c.locale), c.country) << c.locale;
}
INSTANTIATE_TEST_SUITE_P(Locales, LocaleTable, ::testing::ValuesIn(kLocales));

TEST(DeviceLocale, EnvironmentPrecedenceAndCountryCodes) {
  EnvGuard env;
  // An empty LC_ALL counts as unset, so the answer comes from LC_MESSAGES, ahead of LANG.
  env.Set("LC_ALL", "");
  env.Set("LC_MESSAGES", "ru_RU.UTF-8");
  env.Set("LANG", "de_DE.UTF-8");
  Device::ClearTestAnswers();
  EXPECT_EQ(Device::GetLanguage(), "ru");
  EXPECT_EQ(Device::GetCountry(), "RUS");
  env.Set("LC_ALL", "ja_JP.UTF-8");
  EXPECT_EQ(Device::CallString("GetLanguage"), "ja");
  EXPECT_EQ(Device::CallString("GetCountry_ISO_3166_1_alpha_3"), "JPN");
  env.Set("LC_ALL", nullptr);
  env.Set("LC_MESSAGES", nullptr);
  env.Set("LANG", nullptr);
  EXPECT_EQ(Device::GetLanguage(), "en");
  EXPECT_EQ(Device::GetCountry(), "");

  EXPECT_EQ(Device::Alpha3("gb"), "GBR");
  EXPECT_EQ(Device::Alpha3("ZW"), "ZWE");
  EXPECT_EQ(Device::Alpha3("AD"), "AND");
  EXPECT_EQ(Device::Alpha3("ZZ"), "");
  EXPECT_EQ(Device::Alpha3("USA"), "");
}

TEST(DeviceAnswers, TestOverridesWinAndClear) {
  EnvGuard env;
  env.Set("LC_ALL", "fr_FR.UTF-8");
  // The overrides are online state, language and country, in that order; they win over the French
  // environment set above.
  Device::SetForTest({false, "ko", "KOR"});
  EXPECT_FALSE(Device::CallBool("isOnline"));
  EXPECT_EQ(Device::CallString("GetLanguage"), "ko");
  EXPECT_EQ(Device::CallString("GetCountry_ISO_3166_1_alpha_3"), "KOR");
  // A nullopt field is not overridden, so the language comes from LC_ALL again.
  Device::SetForTest({true, std::nullopt, std::nullopt});
  EXPECT_TRUE(Device::IsOnline());
  EXPECT_EQ(Device::GetLanguage(), "fr");
  Device::ClearTestAnswers();
  Device::SetForceOnline(true);
  EXPECT_TRUE(Device::IsOnline());
  // Switched off again because the setting outlives this test.
  Device::SetForceOnline(false);
  EXPECT_EQ(Device::GetCountry(), "FRA");
}

TEST(DeviceHost, AcceptsKnownMessagesAndQuitsThroughTheLoop) {
  LogCapture log;
  Device::ClearReceived();
  for (const char* m : {"onResume", "CancelMoreGame", "GamePlaychk", "AlarmSetting", "releaseAlarm", "PluginLog"})
    EXPECT_TRUE(Device::OnHostMessage(m, "x")) << m;
  // Known messages must log nothing, so the single warning counted below belongs to the unknown
  // one.
  EXPECT_EQ(log.lines().size(), 0u);
  EXPECT_FALSE(Device::OnHostMessage("somethingElse"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);

  Engine engine;
  Device::Call("Application_MoveTaskToBack");
  EXPECT_FALSE(engine.quitRequested());
  Device::Call("Application_Finish");
  EXPECT_TRUE(engine.quitRequested());
  Device::Call("Application_KillProcess");  // still only a quit request
  EXPECT_EQ(Device::Received().back(), "Application_KillProcess");

  log.Clear();
  EXPECT_EQ(Device::CallString("noSuchMethod"), "");
  // GetLanguage answers with a string, so asking for it as a bool gives false and an error, just
  // as an unknown name does.
  EXPECT_FALSE(Device::CallBool("GetLanguage"));
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(DeviceId, IsAV4UuidKeptAcrossReads) {
  const std::string id = Device::GetDeviceUuid();
  EXPECT_TRUE(LooksLikeUuidV4(id)) << id;
  EXPECT_EQ(Device::CallString("getDeviceUuid"), id);
  auto stored = ReadFile(IdFile());
  ASSERT_TRUE(stored);
  // Only the first 36 characters are compared, leaving room for anything after the id, such as a
  // line end.
  EXPECT_EQ(stored->substr(0, 36), id);

  // Another data folder is another device.
  char tmpl[] = "/tmp/pralinor_device_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  Paths::SetDataDir(tmpl);
  EXPECT_NE(Device::GetDeviceUuid(), id);
  fs::remove_all(tmpl);
}

TEST_F(DeviceId, CorruptFileIsReplacedWithALogLine) {
  // The third entry has the right length, 36, but no dashes, so a check of length alone would let
  // it through.
  for (const char* bad : {"", "not-a-uuid", "0123456789abcdef0123456789abcdef0123", "\x01\x02garbage\n"}) {
    // The folder stays the same between passes, so the id must be read from the file again and not
    // remembered from the previous pass.
    ASSERT_TRUE(WriteFileAtomic(IdFile(), bad));
    LogCapture log;
    const std::string id = Device::GetDeviceUuid();
    EXPECT_TRUE(LooksLikeUuidV4(id)) << id;
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << bad;
    EXPECT_EQ(Device::GetDeviceUuid(), id);  // the new one is kept
  }
}

TEST(UrlOpen, OpensOnlyWebAndMailAddresses) {
  struct Case { const char* url; bool ok; };
  const Case cases[] = {
      {"https://example.org/page?a=1&b=2", true}, {"http://example.org", true}, {"HTTPS://EXAMPLE.ORG", true},
      {"mailto:someone@example.org", true},       {"https://", false},          {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},             {"--help", false},            {"", false},
      {"https://example.org/a b", false},         {"https://x.org/\n--x", false}, {"ftp://example.org", false},
  };
  Url::SetRecording(true);
  Url::ClearOpened();
  LogCapture log;
  size_t accepted = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Url::Open(c.url), c.ok) << c.url;
    accepted += c.ok;
  }
  // ASSERT stops the test here on a mismatch, before front() could be called on an empty list.
  ASSERT_EQ(Url::Opened().size(), accepted);
  EXPECT_EQ(Url::Opened().front(), "https://example.org/page?a=1&b=2");
  // One warning per refusal: of the 12 cases 4 are accepted, so 8 are expected.
  EXPECT_EQ(log.Count(LogLevel::Warning), int(std::size(cases) - accepted));
}
