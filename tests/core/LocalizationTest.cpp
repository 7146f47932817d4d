/*
 * Checks how text numbers become texts and how the current language picks a font, first with small
 * files in a temporary resource root and then with the shipped table and mapping. The fixtures
 * make an engine, a table manager node and a log capture; a test then loads the table, sets the
 * language and compares what lookups, labels and the log show. The resource root, the preferences
 * and the font cache outlive a single test, so set-up and tear-down reset them, or one test's
 * files and answers could show up in the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/FontManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "core/TextLocalization.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Label.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Settings.h"

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::LogLevel;

namespace {

// Every text number the game's screens ask for, with where it shows.
struct NamedText { int index; const char* use; };
// The entries 388 to 391 are tied to a range check in ShippedTextsTest: there they must contain
// {0}, and the other numbers listed here must not.
const NamedText kNamedTexts[] = {
    {0, "game-service popup: leaderboards button"}, {1, "game-service popup: achievements button"},
    {10, "message popups: default OK; daily gift button"}, {18, "flying box: coins granted title"},
    {19, "options: title"}, {20, "options: notifications"}, {21, "options and how-to-play: title"},
    {22, "options: support"}, {23, "how-to-play and tutorials: next"},
    {25, "how-to-play page 1"}, {26, "how-to-play page 2"}, {27, "how-to-play page 3"}, {28, "how-to-play page 4"},
    {29, "how-to-play page 5"}, {30, "how-to-play page 6"}, {31, "how-to-play page 7"}, {32, "how-to-play page 8"},
    {33, "game-service popup: title"}, {34, "game-service popup: sign out"}, {35, "quit popup: title"},
    {36, "quit popup: question"}, {37, "quit popup and pause: quit"}, {38, "quit popup: keep playing; continue"},
    {39, "level word before the stage number"}, {40, "game over: replay"}, {41, "game over: message"},
    {42, "goal popup: title"}, {43, "goal popup: line"}, {44, "continue: moves ran out"}, {45, "continue: give up"},
    {46, "continue: types 3 and 4"}, {47, "continue: time bomb"}, {48, "booster name: hammer"},
    {49, "booster name: cross"}, {50, "booster name: colour"}, {51, "booster description: hammer"},
    {52, "booster description: cross"}, {53, "booster description: colour"}, {54, "pause: title"},
    {55, "pause: resume"}, {57, "result: score word"}, {129, "coin shop: title"}, {181, "options: coupon field"},
    {184, "options and language popup: language"}, {185, "booster purchase: title"}, {186, "booster purchase: buy"},
    {190, "notice popup and share popup: title"}, {191, "cloud save question"}, {192, "cloud save done"},
    {193, "cloud save failed, code follows"}, {194, "cloud load question"}, {195, "cloud load done"},
    {196, "cloud load failed, code follows"}, {204, "pause: retry"}, {223, "share popup: notice"},
    {239, "options: privacy policy"}, {240, "options: terms of service"}, {288, "video reward offer: title"},
    {289, "video reward offer: notice"}, {355, "daily gift: title"}, {357, "daily gift: double notice"},
    {358, "daily gift: watch video"}, {359, "two-button popup: default close"}, {360, "daily gift: single claim"},
    {362, "daily gift: double title"}, {366, "garden: remove plant title"}, {367, "garden: remove plant notice"},
    {368, "garden: remove button"}, {370, "air shop: title"}, {371, "air shop: not enough coins title"},
    {372, "air shop: not enough coins notice"}, {379, "garden: required level prefix"}, {380, "plant info: growth"},
    {381, "plant info: income"}, {384, "collect popup: away income"}, {385, "collect popup: row unlock"},
    {386, "plant catalogue: coming soon"}, {388, "air shop: {0} hour"}, {389, "air shop: {0} hours"},
    {390, "air shop: {0} day"}, {391, "air shop: {0} days"}, {393, "plant info: max level"},
    {394, "watering: explanation"}, {395, "watering: OK button"}, {396, "watering: title"},
    {397, "tutorial: next on the last page"},
};

// A resource root of its own, restored afterwards.
class TempRoot {
 public:
  // The old root is saved in the initialiser list, before the body replaces it.
  TempRoot() : old_(eng::Resources::Root()) {
    std::string tmpl = (fs::temp_directory_path() / "pralinor-texts-XXXXXX").string();
    // mkdtemp overwrites the six X characters inside tmpl and returns a pointer into it, so the
    // string must be writable and the result is copied into dir_ before tmpl goes.
    dir_ = mkdtemp(tmpl.data());
    eng::Resources::SetRoot(dir_);
  }
  // The error code overload of remove_all reports a failure without throwing, as a destructor must
  // not let an exception out.
  ~TempRoot() {
    eng::Resources::SetRoot(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Parent folders are made on demand, so callers can pass "Font/latin.ttf" straight away. The
  // stream is a temporary that closes at the end of its statement, so the text is on file before
  // the path is returned.
  std::string Write(const std::string& file, const std::string& text) const {
    fs::path p = fs::path(dir_) / file;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  const std::string& old() const { return old_; }

 private:
  std::string old_, dir_;
};

// Members are built from top to bottom, so the engine exists before the table manager node is
// created, and they go in reverse order after TearDown has run.
struct LocalizationTest : ::testing::Test {
  eng::Engine engine;
  TempRoot root;
  LogCapture log;
  TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);

  void SetUp() override {
    eng::PlayerPrefs::OpenInMemory();
    SecurityPlayerPrefs::InitWith("abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij01",
                                  "\x01\x02\x03\x04\x05\x06\x07\x08");
    // Each cell of the first two rows is its column's code plus the row number, so a result such
    // as "ru5" proves both the column and the row. The second row ends in a carriage return and
    // the third repeats number 5 with other texts, for the two edge cases tested below.
    root.Write("Table/Text.txt",
               "5|ko5|en5|ja5|tw5|cn5|hi5|ar5|ru5|de5|pl5|fr5\n"
               "7|ko7|en7|ja7|tw7|cn7|hi7|ar7|ru7|de7|pl7|fr7\r\n"
               "5|dup|dup|dup|dup|dup|dup|dup|dup|dup|dup|dup\n");
  }
  // TempRoot is still alive here and would put the root back too late for the reload, so this sets
  // it by hand first.
  void TearDown() override {
    eng::PlayerPrefs::OpenInMemory();
    eng::Resources::SetRoot(root.old());  // the settings read again from the real root
    eng::Settings::Reload();
    SecurityPlayerPrefs::Init();
  }
};

// Hindi, Arabic and Polish do have cells of their own here ("hi5", "ar5", "pl5"), yet "en5" is
// expected: the language decides the fallback, not an empty cell. Values outside the enum, 11 and
// -1, end at English too.
TEST_F(LocalizationTest, LooksUpTheCurrentLanguageWithEnglishForTheLanguagesWithoutTexts) {
  tables->Load_LocalizingTable();
  // The repeated number is kept as a row of its own; it is the lookup that settles on the first
  // match.
  ASSERT_EQ(tables->localizingDatas.size(), 3u);
  struct Case { Language language; const char* text; };
  const Case cases[] = {
      {Language::KO, "ko5"}, {Language::EN, "en5"},    {Language::JA, "ja5"},     {Language::ZH_TW, "tw5"},
      {Language::ZH_CN, "cn5"}, {Language::HI, "en5"}, {Language::AR, "en5"},     {Language::RU, "ru5"},
      {Language::DE, "de5"}, {Language::PL, "en5"},    {Language::FR, "fr5"},     {Language(11), "en5"},
      {Language(-1), "en5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.language));
    tables->currentLanguage = c.language;
    EXPECT_EQ(tables->GetLocalizeText(5), c.text);  // the first of two rows with that number
  }
  tables->currentLanguage = Language::FR;
  EXPECT_EQ(tables->GetLocalizeText(7), "fr7");  // the last column keeps no carriage return
  EXPECT_EQ(log.Count(LogLevel::Error), 0);

  // An unknown number gives a fixed text instead of an empty one and names the number in the log,
  // which is why the check for zero errors comes before it.
  EXPECT_EQ(tables->GetLocalizeText(99), "NULL Data");
  EXPECT_TRUE(log.Contains("99 : Localizing Data NULL"));
}

// Reading stops at the first bad row: good rows before it stay, and rows after it are not read
// even when they are well formed.
TEST_F(LocalizationTest, ABrokenTextTableNamesTheRowAndKeepsTheRowsBefore) {
  EXPECT_EQ(tables->GetLocalizeText(5), "NULL Data");  // nothing read yet
  struct Case { std::string text; size_t rows; const char* error; };
  // The number in the message counts rows from zero. In the second case "2|a|b" has three fields
  // instead of twelve, so row 1 is named and one row is kept; in the third the number field is not
  // numeric, so row 2 is named and two are kept. An empty file is no error.
  const Case cases[] = {
      {"", 0, nullptr},
      {"1|a|b|c|d|e|f|g|h|i|j|k\n2|a|b\n3|a|b|c|d|e|f|g|h|i|j|k\n", 1, "Error :1  Load_LocalizingTable"},
      {"1|a|b|c|d|e|f|g|h|i|j|k\n2|a|b|c|d|e|f|g|h|i|j|k\nthree|a|b|c|d|e|f|g|h|i|j|k\n", 2,
       "Error :2  Load_LocalizingTable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each case, so that the size below counts this case's rows alone.
    tables->localizingDatas.clear();
    log.Clear();
    root.Write("Table/Text.txt", c.text);
    tables->Load_LocalizingTable();
    EXPECT_EQ(tables->localizingDatas.size(), c.rows);
    EXPECT_EQ(log.Count(LogLevel::Error), c.error ? 1 : 0);
    if (c.error) { EXPECT_TRUE(log.Contains(c.error)); }
  }
  // A missing file, unlike an empty one, is logged as an error, with row 0 since no row was
  // reached.
  fs::remove(eng::Resources::Root() + "/Table/Text.txt");
  log.Clear();
  tables->Load_LocalizingTable();
  EXPECT_TRUE(log.Contains("Error :0  Load_LocalizingTable"));
}

// The match is exact in case and length: "zh_tw", "EN" and "ko_KR" all miss, and a miss leaves
// English without storing a choice.
TEST_F(LocalizationTest, DeviceCodesSetAndStoreTheLanguageOnlyWhenTheyMatchExactly) {
  struct Case { const char* code; Language language; bool stored; };
  const Case cases[] = {
      {"ko", Language::KO, true},     {"zh_TW", Language::ZH_TW, true}, {"zh_CN", Language::ZH_CN, true},
      {"pl", Language::PL, true},     {"fr", Language::FR, true},       {"zh_tw", Language::EN, false},
      {"EN", Language::EN, false},    {"pt", Language::EN, false},      {"", Language::EN, false},
      {"ko_KR", Language::EN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A new store for each case; otherwise the key written for "ko" would still be there when a
    // later code is expected to store nothing.
    eng::PlayerPrefs::OpenInMemory();
    tables->currentLanguage = Language::EN;
    tables->LocalTextSetting(c.code);
    EXPECT_EQ(tables->currentLanguage, c.language);
    EXPECT_EQ(SecurityPlayerPrefs::HasKey("CurrenLanguage"), c.stored);
    // The default of -1 is no language's number, so an absent value cannot pass for a stored one.
    if (c.stored) { EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrenLanguage", -1), int(c.language)); }
  }
}

// The component reads the table when it is shown or refreshed, so a changed number or language
// reaches the label at that moment.
TEST_F(LocalizationTest, TextLocalizationShowsItsNumberEachTimeItIsShown) {
  tables->Load_LocalizingTable();
  auto* label = eng::Node::Create<eng::Label>("label", nullptr);
  auto* text = label->AddChild<TextLocalization>("text");  // shown at once, before it has its number
  EXPECT_EQ(label->text(), "NULL Data");
  text->TextIndex = 7;
  // Switching off and on runs the show handling again, which now finds row 7. English is still the
  // current language, hence "en7".
  text->SetActive(false);
  text->SetActive(true);
  EXPECT_EQ(label->text(), "en7");

  tables->SetCurrentLanguage(Language::KO);
  // Korean is number 0, so the default of -1 is needed to tell a stored Korean from nothing
  // stored.
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrenLanguage", -1), 0);
  text->Refresh();
  EXPECT_EQ(label->text(), "ko7");

  auto* other = eng::Node::Create<eng::Label>("other", nullptr);
  auto* elsewhere = eng::Node::Create<TextLocalization>("elsewhere", nullptr);
  elsewhere->TextIndex = 5;
  // With no label as its parent, the component writes to the one set in Text.
  elsewhere->Text = other;
  elsewhere->Refresh();
  EXPECT_EQ(other->text(), "ko5");
  eng::Node::Create<TextLocalization>("no label", nullptr)->Refresh();  // nothing to set, nothing breaks
}

// Adds a font mapping and two font files to the text fixture. The files hold a single "x", which
// is enough because the tests compare paths and do not draw with them.
struct FontTest : LocalizationTest {
  std::string latin, cjk;
  void SetUp() override {
    LocalizationTest::SetUp();
    // The cache is static and would otherwise carry answers from an earlier test, with paths in a
    // root that has since been deleted.
    FontManager::ClearCache();
    eng::Fonts::Reset();
    latin = root.Write("Font/latin.ttf", "x");
    cjk = root.Write("Font/cjk.ttf", "x");
    // missing.ttf and none.ttf are never written. The default list of the first font therefore has
    // to fall through to latin.ttf, and the second font has no file at all.
    root.Write("Font/fonts.json", R"({
      "Font/Sansita-Bold": {"files": {"default": ["Font/missing.ttf", "Font/latin.ttf"], "ja": ["Font/cjk.ttf"]}},
      "Font/BMJUA_TTF": {"files": {"default": ["Font/none.ttf"]}}
    })");
  }
  void TearDown() override {
    FontManager::ClearCache();
    eng::Fonts::Reset();
    LocalizationTest::TearDown();
  }
  // The label gets the font "template" before the child is added, because the child sets the font
  // at once. A label that still says "template" afterwards shows that no font was put on it.
  eng::Label* LabelWithFontManager(const char* name) {
    auto* label = eng::Node::Create<eng::Label>(name, nullptr);
    label->setFont("template");
    label->AddChild<FontManager>("font");  // sets the font as it is shown
    return label;
  }
};

// A label lent again asks for the same font: the answer kept for it is
// registered again too, and a new mapping or language is not answered from it.
TEST_F(FontTest, ALabelShownAgainFindsItsFontAfterARendererReset) {
  tables->currentLanguage = Language::EN;
  eng::Label* label = LabelWithFontManager("label");
  // This forgets the renderer's registrations but leaves FontManager's cache filled, so showing
  // the label again has to register the cached font anew for Resolve to find it.
  eng::Fonts::Reset();
  label->SetActive(false);
  label->SetActive(true);
  EXPECT_EQ(label->font(), "Font/Sansita-Bold@default");
  EXPECT_EQ(eng::Fonts::Resolve(label->font()), latin);
  tables->currentLanguage = Language::JA;
  EXPECT_EQ(LabelWithFontManager("ja")->font(), "Font/Sansita-Bold@ja");
  FontManager::ClearCache();
  root.Write("Font/fonts.json", R"({"Font/Sansita-Bold": {"files": {"default": ["Font/cjk.ttf"]}}})");
  // The language is still Japanese, but the new mapping has no "ja" list, so the default list
  // answers. The name therefore ends in @default while the file is cjk.ttf.
  EXPECT_EQ(LabelWithFontManager("new mapping")->font(), "Font/Sansita-Bold@default");
  EXPECT_EQ(eng::Fonts::Resolve("Font/Sansita-Bold@default"), cjk);
}

// Names carry the list that was used: English and German share @default, Japanese has @ja. Polish,
// Arabic and Korean leave the label's font as it was.
TEST_F(FontTest, PutsTheFontOfTheLanguageOnItsLabel) {
  struct Case { Language language; const char* font; std::string file; };
  const Case cases[] = {
      {Language::EN, "Font/Sansita-Bold@default", latin}, {Language::DE, "Font/Sansita-Bold@default", latin},
      {Language::JA, "Font/Sansita-Bold@ja", cjk},         {Language::PL, "template", ""},
      {Language::AR, "template", ""},                      {Language::KO, "template", ""},  // no file for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.language));
    tables->currentLanguage = c.language;
    eng::Label* label = LabelWithFontManager("label");
    EXPECT_EQ(label->font(), c.font);
    if (!c.file.empty()) { EXPECT_EQ(eng::Fonts::Resolve(c.font), c.file); }
  }
  // One error over all six cases, so Polish and Arabic keep the template font without logging
  // anything.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);  // the missing Korean file, once
  tables->currentLanguage = Language::KO;
  LabelWithFontManager("again");
  // Still one: the failed search for Korean is remembered as well, so a second label does not log
  // it again.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(FontTest, FindsEachFontOnceAndFollowsALanguageChange) {
  tables->currentLanguage = Language::EN;
  eng::Label* first = LabelWithFontManager("first");
  fs::remove(latin);  // found once: the cache answers from now on
  eng::Label* second = LabelWithFontManager("second");
  EXPECT_EQ(second->font(), first->font());
  // Both labels were served by a single cache entry.
  EXPECT_EQ(FontManager::Fonts.size(), 1u);

  tables->currentLanguage = Language::JA;
  // A language change does not need a new label: calling FontSetting picks the font for the
  // language now current.
  first->GetComponentInChildren<FontManager>()->FontSetting();
  EXPECT_EQ(first->font(), "Font/Sansita-Bold@ja");
  // Without a label above it the call has nothing to set, and it must not log an error.
  eng::Node::Create<FontManager>("no label", nullptr)->FontSetting();
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The shipped text table and font mapping.
struct ShippedTextsTest : ::testing::Test {
  eng::Engine engine;
  LogCapture log;
  TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
  // Read while the fixture is built, before SetUp points the root at the shipped files.
  std::string old = eng::Resources::Root();
  void SetUp() override {
    eng::Resources::SetRoot(PRALINOR_TEST_DIR "/..");
    // Cleared before the first lookup, so that fonts are searched in the shipped mapping and not
    // answered from an earlier root.
    FontManager::ClearCache();
    tables->Load_LocalizingTable();
  }
  void TearDown() override {
    FontManager::ClearCache();
    eng::Fonts::Reset();
    eng::Resources::SetRoot(old);
  }
};

TEST_F(ShippedTextsTest, EveryNamedTextExistsInEveryLanguage) {
  // The table was loaded in SetUp with the capture already in place, so this covers the loading.
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  std::set<int> numbers;
  // insert reports false for a number already in the set, so a duplicate row fails here with its
  // number.
  for (const LocalizingT& t : tables->localizingDatas) EXPECT_TRUE(numbers.insert(t.index).second) << t.index;
  for (const NamedText& n : kNamedTexts) {
    SCOPED_TRACE(std::to_string(n.index) + " (" + n.use + ")");
    // A missing number ends the whole test, as its texts could not be compared in any language.
    ASSERT_TRUE(numbers.count(n.index));
    for (int l = 0; l < kLanguageCount; ++l) {
      tables->currentLanguage = Language(l);
      std::string text = tables->GetLocalizeText(n.index);
      EXPECT_FALSE(text.empty()) << "language " << l;
      EXPECT_NE(text, "NULL Data");
      // The four air shop durations need the {0} placeholder; in the other named texts it would be
      // shown to the player as it is. The comparison below fails in both directions.
      bool format = n.index >= 388 && n.index <= 391;
      EXPECT_EQ(text.find("{0}") != std::string::npos, format) << "language " << l << ": " << text;
    }
  }
  // The languages without translations carry the English text in their columns.
  for (const LocalizingT& t : tables->localizingDatas) {
    // GetLocalizeText answers English for these three languages whatever their columns hold, so
    // the loop above cannot see the columns and they are compared directly.
    EXPECT_EQ(t.hi, t.eng) << t.index;
    EXPECT_EQ(t.ar, t.eng) << t.index;
    EXPECT_EQ(t.pl, t.eng) << t.index;
  }
}

// Takes the same two steps as a label, from language to font name and from name to file, but
// without a label, and asks that the file really exists on disk.
TEST_F(ShippedTextsTest, EveryOfferedLanguageFindsAFontFile) {
  for (Language l : kOfferedLanguages) {
    SCOPED_TRACE(DeviceCode(l));
    auto font = FontManager::GetFont(FontManager::FontResourceFor(l), l);
    ASSERT_TRUE(font.has_value());
    EXPECT_TRUE(fs::is_regular_file(font->file));
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
