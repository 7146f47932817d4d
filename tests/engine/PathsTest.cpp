/*
 * Checks which folders and log path come from the environment, how the log rolls over at its size
 * limit, and the modes of the folders and files made on the way. The folder tests change real
 * environment variables and the process-wide data folder, so their fixture puts both back after
 * each test. The log and mode tests write real files in a temporary folder named after the process
 * id, and close the log before they look at the result.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "engine/Debug.h"
#include "engine/Resources.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Sets (or, with nullopt, unsets) variables for one test and puts them back.
class Env {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    // Only the first Set of a name saves the old value. A second one, as in a loop over cases,
    // would otherwise save the test's own value and the destructor would restore that.
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~Env() {
    for (auto& [name, v] : saved_) {
      if (v) setenv(name.c_str(), v->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class PathsTest : public ::testing::Test {
 protected:
  // Destroyed after TearDown has run, so the variables go back last.
  Env env;
  std::string keptData;
  void SetUp() override {
    // DataDir() also answers when no folder was given, so DataDirGiven() is asked first; putting a
    // default back as a given folder would move the log in later tests.
    keptData = Paths::DataDirGiven() ? Paths::DataDir() : "";
    Paths::SetDataDir("");
  }
  void TearDown() override { Paths::SetDataDir(keptData); }
};

TEST_F(PathsTest, FoldersFollowTheXdgVariablesAndTheHomeFolder) {
  // Read from the user database, so it does not depend on the HOME that the cases change.
  const std::string userHome = getpwuid(getuid())->pw_dir;
  struct Case {
    std::optional<std::string> home, data, config, state;
    std::string wantData, wantConfig, wantLog;
  } cases[] = {
      {"/h", std::nullopt, std::nullopt, std::nullopt, "/h/.local/share/pralinor", "/h/.config/pralinor",
       "/h/.local/state/pralinor/pralinor.log"},
      {"/h", "/d", "/c", "/s", "/d/pralinor", "/c/pralinor", "/s/pralinor/pralinor.log"},
      // empty and relative values are ignored, as the XDG rules say
      {"/h", "", "rel", "", "/h/.local/share/pralinor", "/h/.config/pralinor",
       "/h/.local/state/pralinor/pralinor.log"},
      // no HOME: the user database's home, never a shared folder
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, userHome + "/.local/share/pralinor",
       userHome + "/.config/pralinor", userHome + "/.local/state/pralinor/pralinor.log"},
      {"", std::nullopt, "/c", std::nullopt, userHome + "/.local/share/pralinor", "/c/pralinor",
       userHome + "/.local/state/pralinor/pralinor.log"},
  };
  // Each case sets or unsets all four variables, so nothing carries over from the case before.
  for (const Case& c : cases) {
    env.Set("HOME", c.home);
    env.Set("XDG_DATA_HOME", c.data);
    env.Set("XDG_CONFIG_HOME", c.config);
    env.Set("XDG_STATE_HOME", c.state);
    SCOPED_TRACE(c.wantData);
    EXPECT_EQ(Paths::DefaultDataDir(), c.wantData);
    EXPECT_EQ(Paths::ConfigDir(), c.wantConfig);
    EXPECT_EQ(Paths::LogFile(), c.wantLog);
  }
}

TEST_F(PathsTest, AGivenDataFolderKeepsTheLogToo) {
  env.Set("XDG_STATE_HOME", "/s");
  const std::string dir = (fs::temp_directory_path() / ("pralinor-paths-given-" + std::to_string(getpid()))).string();
  env.Set("XDG_DATA_HOME", dir);
  EXPECT_EQ(Paths::DataDir(), dir + "/pralinor");  // the default, in use
  EXPECT_FALSE(Paths::DataDirGiven());
  EXPECT_EQ(Paths::LogFile(), "/s/pralinor/pralinor.log");
  // A given folder is used as it is, with no "pralinor" added, and for the log it wins over
  // XDG_STATE_HOME, which is still "/s" here.
  Paths::SetDataDir(dir);
  EXPECT_TRUE(Paths::DataDirGiven());
  EXPECT_EQ(Paths::LogFile(), dir + "/pralinor.log");
  fs::remove_all(dir);
}

// Reads the raw bytes, newlines included; a file that cannot be opened gives an empty string, so a
// search in it finds nothing.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(LogFile, RollsOverToOnePreviousFileAtItsLimit) {
  const fs::path dir = fs::temp_directory_path() / ("pralinor-log-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string log = (dir / "pralinor.log").string();
  // A file already past the limit is rolled over when it is opened.
  std::ofstream(log) << std::string(2000, 'x') << '\n';
  Debug::SetConsole(false);
  Debug::OpenLogFile(log, 1000);
  // 2000 letters and the newline: the old file was moved whole, not cut.
  EXPECT_EQ(fs::file_size(log + ".1"), 2001u);
  // Each message is 96 or 97 characters long, 3870 in all, so the limit of 1000 is passed several
  // times.
  for (int i = 0; i < 40; ++i) Debug::Log("line " + std::to_string(i) + std::string(90, '.'));
  Debug::CloseLogFile();
  Debug::SetConsole(true);
  EXPECT_LT(fs::file_size(log), 1000u);
  // The margin of 100 over the limit leaves room for a last line that crosses it, yet stays far
  // below the 2001 bytes of the first file.
  EXPECT_LE(fs::file_size(log + ".1"), 1100u);  // the old oversized one is gone
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
  // The newest lines are in the file, the ones just before in the previous.
  EXPECT_NE(Slurp(log).find("line 39."), std::string::npos);
  EXPECT_NE(Slurp(log + ".1").find("line 3"), std::string::npos);
  fs::remove_all(dir);
}

// A previous file that cannot be replaced (a folder in its place) empties the
// log instead, so that it never grows without bound, and says so once.
TEST(LogFile, ARollThatCannotMoveEmptiesTheFileAndSaysSoOnce) {
  const fs::path dir = fs::temp_directory_path() / ("pralinor-logroll-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string log = (dir / "pralinor.log").string();
  // The folder has something in it, so neither a rename over it nor a plain remove can clear the
  // way.
  fs::create_directories(log + ".1/inside");
  Debug::SetConsole(false);
  LogCapture seen;
  Debug::OpenLogFile(log, 1000);
  // At least 9690 characters against a limit of 1000: the roll fails many times, while the message
  // about it may come only once.
  for (int i = 0; i < 100; ++i) Debug::Log("line " + std::to_string(i) + std::string(90, '.'));
  Debug::CloseLogFile();
  Debug::SetConsole(true);
  EXPECT_LT(fs::file_size(log), 1100u);
  EXPECT_NE(Slurp(log).find("line 99."), std::string::npos);
  int told = 0;
  for (const auto& l : seen.lines()) told += l.text.find("cannot roll over to " + log + ".1") != std::string::npos;
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(fs::is_directory(log + ".1/inside")) << "the folder in the way is left alone";
  fs::remove_all(dir);
}

// Whatever the umask, the folders the game makes are 0700 and its files 0600.
TEST(PrivateFiles, FoldersAre0700AndFiles0600WhateverTheUmask) {
  // A mask of 000 takes no bits away, so the modes must be asked for when things are made; 022
  // alone would still let group and others read.
  for (mode_t mask : {mode_t(000), mode_t(022)}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const fs::path dir = fs::temp_directory_path() / ("pralinor-modes-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const mode_t old = ::umask(mask);
    const fs::path data = dir / "share" / "pralinor";
    ASSERT_TRUE(MakePrivateDirs(data.string()));
    Debug::SetConsole(false);
    Debug::OpenLogFile((data / "pralinor.log").string(), 1000);
    Debug::Log(std::string(1200, 'x'));  // and the new one after its roll
    Debug::CloseLogFile();
    Debug::SetConsole(true);
    // The folder "sub" does not exist yet: the write has to make it, and its mode is checked below
    // too.
    ASSERT_TRUE(WriteFileAtomic((data / "sub" / "prefs.json").string(), "{}"));
    const int fd = OpenPrivateAppend((data / "events.jsonl").string());
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::umask(old);
    // Keeps the permission bits without the file type. A path that cannot be read gives 01, which
    // equals neither expected mode, so a missing file fails the check.
    auto mode = [](const fs::path& p) {
      struct stat st{};
      return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 01;
    };
    for (const fs::path& d : {dir / "share", data, data / "sub"}) EXPECT_EQ(mode(d), 0700u) << d;
    for (const fs::path& f : {data / "pralinor.log", data / "pralinor.log.1", data / "sub" / "prefs.json",
                              data / "events.jsonl"})
      EXPECT_EQ(mode(f), 0600u) << f;
    fs::remove_all(dir);
  }
}

}  // namespace
