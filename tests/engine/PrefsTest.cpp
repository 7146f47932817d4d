#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/QuitSignals.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "tests/support/ChildWait.h"
#include "tests/support/OwnFolder.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct TempDir : OwnFolder {
  TempDir() : OwnFolder("pralinor-prefs") {}
};

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

class PrefsTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string file = dir / "prefs.json";
  void TearDown() override { PlayerPrefs::OpenInMemory(); }
};

TEST_F(PrefsTest, ValuesSurviveReopenOnlyAfterSave) {
  PlayerPrefs::Open(file);
  PlayerPrefs::SetString("name", "Zoë|\"quoted\"\n");
  PlayerPrefs::SetInt("gold", -2147483647 - 1);
  PlayerPrefs::SetFloat("volume", 0.25f);
  PlayerPrefs::SetInt("gone", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::DeleteKey("gone");
  PlayerPrefs::SetInt("unsaved", 7);  // dropped by the reopen below

  PlayerPrefs::Open(file);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "Zoë|\"quoted\"\n");
  EXPECT_EQ(PlayerPrefs::GetInt("gold"), -2147483647 - 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
  EXPECT_TRUE(PlayerPrefs::HasKey("gone"));
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));

  PlayerPrefs::DeleteKey("gone");
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Open(file);
  EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
  PlayerPrefs::DeleteAll();
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Open(file);
  EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

// The file is written from each entry's kept text: it must stay the JSON
// library's own text of the whole object, through changes, deletions and
// values it has to escape or mend.
TEST_F(PrefsTest, TheFileIsTheWholeObjectsJsonThroughChanges) {
  PlayerPrefs::Open(file);
  nlohmann::json want = nlohmann::json::object();
  auto same = [&] {
    const std::string text = want.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    EXPECT_EQ(PlayerPrefs::ToJson(), text);
    ASSERT_TRUE(PlayerPrefs::Save());
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  };
  EXPECT_EQ(PlayerPrefs::ToJson(), "{}");
  PlayerPrefs::SetString("b", "tab\tquote\"back\\ctl\x01 Zoë");
  PlayerPrefs::SetInt("a", -7);
  PlayerPrefs::SetFloat("c", 0.1f);
  PlayerPrefs::SetString("bad", std::string("\xff\xfeok"));
  PlayerPrefs::SetString("k\"ey\n", "");
  want = {{"b", "tab\tquote\"back\\ctl\x01 Zoë"}, {"a", -7}, {"c", 0.1f}, {"bad", "\xff\xfeok"}, {"k\"ey\n", ""}};
  same();
  PlayerPrefs::SetInt("a", 8);
  PlayerPrefs::SetInt("b", 1);  // another type under the key
  PlayerPrefs::DeleteKey("c");
  want["a"] = 8;
  want["b"] = 1;
  want.erase("c");
  same();
  PlayerPrefs::Open(file);  // the entries as read back
  PlayerPrefs::SetInt("z", 0);
  want["z"] = 0;
  same();
  PlayerPrefs::DeleteAll();
  want = nlohmann::json::object();
  same();
}

TEST_F(PrefsTest, AKeyOfAnotherTypeReadsAsTheDefault) {
  PlayerPrefs::OpenInMemory();
  PlayerPrefs::SetString("s", "12");
  PlayerPrefs::SetInt("i", 12);
  PlayerPrefs::SetFloat("f", 1.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
}

TEST_F(PrefsTest, InMemoryModeWritesNothing) {
  PlayerPrefs::OpenInMemory();
  PlayerPrefs::SetInt("a", 1);
  EXPECT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(FilesIn(dir.path).empty());
  EXPECT_EQ(PlayerPrefs::FilePath(), "");
}

TEST_F(PrefsTest, AFailedSaveKeepsTheEntriesAndSaysSo) {
  ASSERT_TRUE(WriteFileAtomic(dir / "blocker", "x"));
  PlayerPrefs::Open(dir / "blocker/prefs.json");  // its folder is a file
  PlayerPrefs::SetInt("gold", 5);
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::GetInt("gold"), 5);
  EXPECT_GE(log.Count(LogLevel::Error), 1);
}

// A file that does not read: one line, a copy beside it, an empty store, and
// the next save writes a good file.
TEST_F(PrefsTest, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  const std::vector<std::string> broken = {
      "",                        // empty
      "{\"gold\": 12, \"na",     // truncated
      "[1, 2, 3]",               // not an object
      "\x01\x02garbage\xff",     // not text
      "{\"a\":1}{\"b\":2}",      // trailing data
  };
  for (const auto& bytes : broken) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    TempDir d;
    std::string f = d / "prefs.json";
    ASSERT_TRUE(WriteFileAtomic(f, bytes));
    LogCapture log;
    PlayerPrefs::Open(f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("gold"));

    std::vector<std::string> names = FilesIn(d.path);
    ASSERT_EQ(names.size(), 2u);
    std::string copy = names[0] == "prefs.json" ? names[1] : names[0];
    EXPECT_EQ(copy.rfind("prefs.json.corrupt-", 0), 0u) << copy;
    EXPECT_EQ(ReadFile(d / copy), bytes);

    log.Clear();
    PlayerPrefs::Open(f);  // the next start finds an empty store, and no second copy
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(FilesIn(d.path).size(), 2u);

    PlayerPrefs::SetInt("gold", 3);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Open(f);
    EXPECT_EQ(PlayerPrefs::GetInt("gold"), 3);
  }
}

TEST_F(PrefsTest, EntriesOfUnknownTypesAreSkippedNotTheWholeFile) {
  ASSERT_TRUE(WriteFileAtomic(file, R"({"gold": 4, "list": [1], "flag": true, "big": 99999999999})"));
  LogCapture log;
  PlayerPrefs::Open(file);
  EXPECT_EQ(PlayerPrefs::GetInt("gold"), 4);
  EXPECT_FALSE(PlayerPrefs::HasKey("list"));
  EXPECT_FALSE(PlayerPrefs::HasKey("big"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// A number out of its type's range is skipped like a wrong type, never
// wrapped into another value (2^64-1 is not -1, 2^32+1 is not 1).
TEST_F(PrefsTest, NumbersOutOfRangeAreSkippedNotWrapped) {
  ASSERT_TRUE(WriteFileAtomic(file, R"({"max": 18446744073709551615, "wrap": 4294967297, "low": -2147483649,
                                        "huge": 1e300, "edge": -2147483648, "top": 2147483647, "f": 3.5e38})"));
  LogCapture log;
  PlayerPrefs::Open(file);
  for (const char* key : {"max", "wrap", "low", "huge"}) EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
  EXPECT_EQ(PlayerPrefs::GetInt("edge"), INT32_MIN);
  EXPECT_EQ(PlayerPrefs::GetInt("top"), INT32_MAX);
  EXPECT_FALSE(PlayerPrefs::HasKey("f"));  // past the largest float
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("5 entries of an unknown type or out of range skipped"));
}

// A folder where the file belongs: one line a start, an empty store, and no
// copy left beside it (there is nothing to copy).
TEST_F(PrefsTest, AFolderInPlaceOfTheFileLeavesNothingBehind) {
  fs::create_directory(file);
  for (int start = 0; start < 3; ++start) {
    LogCapture log;
    PlayerPrefs::Open(file);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(file + " is not a regular file; starting empty"));
    EXPECT_FALSE(PlayerPrefs::HasKey("gold"));
    PlayerPrefs::SetInt("gold", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(PlayerPrefs::GetInt("gold"), 1);  // kept in memory
    EXPECT_EQ(FilesIn(dir.path), std::vector<std::string>{"prefs.json"});
  }
}

// A file too large to read is moved aside whole (it may be the player's
// progress), and the store starts empty.
TEST_F(PrefsTest, AFileOverTheSizeLimitIsMovedAsideWhole) {
  Settings::Set("files.maxBytes", "64");
  const std::string big = "{\"gold\": 7, \"pad\": \"" + std::string(100, 'x') + "\"}";
  ASSERT_TRUE(WriteFileAtomic(file, big));
  LogCapture log;
  PlayerPrefs::Open(file);
  Settings::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("gold"));
  EXPECT_TRUE(log.Contains("cannot read " + file + ": larger than 64 bytes (setting files.maxBytes)"));
  std::vector<std::string> names = FilesIn(dir.path);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("prefs.json.corrupt-", 0), 0u);
  EXPECT_EQ(ReadFile(dir / names[0]), big);
}

// Every file the game reads goes through ReadFile: one limit, special files
// refused (a device that never ends, a pipe that would block), each with a
// line naming the file; a missing file is no fault of its own.
TEST_F(PrefsTest, ReadFileRefusesSpecialFilesAndFilesOverTheLimit) {
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Settings::Set("files.maxBytes", "10");
  ASSERT_TRUE(WriteFileAtomic(dir / "ten", "0123456789"));
  ASSERT_TRUE(WriteFileAtomic(dir / "eleven", "0123456789A"));
  struct Case { std::string path; ReadFailure why; const char* line; };
  const Case cases[] = {
      {"/dev/zero", ReadFailure::NotAFile, "cannot read /dev/zero: not a regular file"},
      {fifo, ReadFailure::NotAFile, "pipe: not a regular file"},
      {dir.path, ReadFailure::NotAFile, "not a regular file"},
      {dir / "eleven", ReadFailure::TooLarge, "eleven: larger than 10 bytes (setting files.maxBytes)"},
      {dir / "missing", ReadFailure::Missing, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    ReadFailure why = ReadFailure::None;
    EXPECT_FALSE(ReadFile(c.path, &why));
    EXPECT_EQ(why, c.why);
    if (c.line) EXPECT_TRUE(log.Contains(c.line));
    else EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_EQ(ReadFile(dir / "ten"), "0123456789");
  Settings::Reload();
  EXPECT_EQ(MaxFileBytes(), size_t(kDefaultMaxFileBytes));
  EXPECT_EQ(ReadFile(dir / "eleven"), "0123456789A");
}

// A save killed at any moment leaves the old or the new file, whole, and the
// next open sweeps away the temporary file it may have left.
TEST_F(PrefsTest, ASaveKilledMidwayLeavesTheOldOrTheNewFile) {
  auto blob = [](int n) { return std::string(size_t(20000 + (n % 7) * 9000), char('a' + n % 26)); };
  PlayerPrefs::Open(file);
  PlayerPrefs::SetInt("n", 0);
  PlayerPrefs::SetString("blob", blob(0));
  ASSERT_TRUE(PlayerPrefs::Save());

  int lastSeen = 0;
  const int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      PlayerPrefs::Open(file);
      for (int n = PlayerPrefs::GetInt("n") + 1; n < 1000000; ++n) {
        PlayerPrefs::SetInt("n", n);
        PlayerPrefs::SetString("blob", blob(n));
        PlayerPrefs::Save();
        if (write(ready[1], "s", 1) != 1) _exit(1);
      }
      _exit(0);
    }
    close(ready[1]);
    // Time one save, then kill at a moment that sweeps across the next ones.
    char c;
    ASSERT_TRUE(childwait::Read(ready[0], &c, 1, pid)) << "the writer never saved";
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(childwait::Read(ready[0], &c, 1, pid)) << "the writer never saved again";
    auto cycle = std::chrono::steady_clock::now() - t0;
    std::this_thread::sleep_for(cycle * (round + 0.5) / kRounds);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(ready[0]);

    auto text = ReadFile(file);
    ASSERT_TRUE(text) << "round " << round;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_TRUE(j.is_object()) << "round " << round;
    int n = j.at("n").get<int>();
    EXPECT_GE(n, lastSeen);
    EXPECT_EQ(j.at("blob").get<std::string>(), blob(n)) << "round " << round;
    lastSeen = n;

    LogCapture log;
    PlayerPrefs::Open(file);
    EXPECT_EQ(log.lines().size(), 0u);
    EXPECT_EQ(FilesIn(dir.path), std::vector<std::string>{"prefs.json"}) << "round " << round;
  }
  EXPECT_GT(lastSeen, 0);  // the children did get some saves through
}

TEST_F(PrefsTest, AnAtomicWriteKeepsTheReplacedFilesMode) {
  auto mode = [](const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
  };
  ASSERT_TRUE(WriteFileAtomic(dir / "new", "a"));
  EXPECT_EQ(mode(dir / "new"), 0600u) << "a new file is private unless asked";
  ASSERT_TRUE(WriteFileAtomic(dir / "shared", "a", nullptr, 0644));
  EXPECT_EQ(mode(dir / "shared"), 0644u);
  for (unsigned m : {0644u, 0664u, 0640u}) {
    ASSERT_TRUE(WriteFileAtomic(dir / "kept", "x"));
    ASSERT_EQ(::chmod((dir / "kept").c_str(), m), 0);
    ASSERT_TRUE(WriteFileAtomic(dir / "kept", "y"));
    EXPECT_EQ(mode(dir / "kept"), m);
  }
}

// ---- the store writes itself ------------------------------------------------

// Sets what it is told in its frame's Update, and a key at quit.
struct Setter : Node {
  std::function<void()> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate();
  }
  void OnApplicationQuit() override { PlayerPrefs::SetInt("quitSeen", 1); }
};

// What the file on disk holds for a key (-1: absent).
int OnDisk(const std::string& path, const std::string& key) {
  auto text = ReadFile(path);
  if (!text) return -1;
  auto j = nlohmann::json::parse(*text, nullptr, false);
  return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : -1;
}

TEST_F(PrefsTest, AFramesChangesAreOnDiskByItsEndInOneWriteAndAnIdleFrameWritesNothing) {
  PlayerPrefs::Open(file);
  Engine engine;
  Setter* setter = Node::Create<Setter>("Setter", nullptr);
  engine.Step();
  EXPECT_EQ(PlayerPrefs::Writes(), 0) << "nothing changed, nothing written";
  setter->onUpdate = [] {
    PlayerPrefs::SetInt("gold", 10);
    PlayerPrefs::SetInt("stars", 3);
    PlayerPrefs::SetString("name", "a");
  };
  engine.Step();
  EXPECT_EQ(PlayerPrefs::Writes(), 1) << "three changes, one write";
  EXPECT_EQ(OnDisk(file, "gold"), 10);
  EXPECT_EQ(OnDisk(file, "stars"), 3);
  engine.StepFrames(5);
  EXPECT_EQ(PlayerPrefs::Writes(), 1) << "the same values again are no change";
  setter->onUpdate = nullptr;
  PlayerPrefs::DeleteKey("stars");  // between frames: written at the next frame's end
  EXPECT_TRUE(PlayerPrefs::Unsaved());
  engine.Step();
  EXPECT_EQ(OnDisk(file, "stars"), -1);
  EXPECT_EQ(PlayerPrefs::Writes(), 2);
  EXPECT_FALSE(PlayerPrefs::Unsaved());
  // what a quit handler stores reaches the disk as well
  engine.Quit();
  EXPECT_EQ(OnDisk(file, "quitSeen"), 1);
}

// A write that fails is told (the file and why), is not retried every
// frame, and is tried again at the next change.
TEST_F(PrefsTest, AFailedWriteIsToldOnceAndTriedAgainAtTheNextChange) {
  const std::string sub = dir / "sub";
  fs::create_directories(sub);
  PlayerPrefs::Open(sub + "/prefs.json");
  fs::create_directories(sub + "/prefs.json");  // a folder where the file goes
  Engine engine;
  LogCapture log;
  PlayerPrefs::SetInt("gold", 1);
  engine.Step();
  EXPECT_EQ(PlayerPrefs::WriteFailure(), sub + "/prefs.json: Is a directory");
  const int errors = log.Count(LogLevel::Error);
  EXPECT_GE(errors, 1);
  engine.StepFrames(10);
  EXPECT_EQ(log.Count(LogLevel::Error), errors) << "no retry without a change";
  fs::remove(sub + "/prefs.json");
  PlayerPrefs::SetInt("gold", 2);
  engine.Step();
  EXPECT_EQ(PlayerPrefs::WriteFailure(), "");
  EXPECT_EQ(OnDisk(sub + "/prefs.json", "gold"), 2);
}

// A folder found where the file goes at opening is told at once, before any
// write (the first screen can say so), and a write that works clears it.
TEST_F(PrefsTest, AFolderInThePlaceOfTheFileIsToldFromTheOpening) {
  fs::create_directories(file);
  PlayerPrefs::Open(file);
  EXPECT_EQ(PlayerPrefs::WriteFailure(), file + ": Is a directory");
  fs::remove(file);
  PlayerPrefs::SetInt("gold", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::WriteFailure(), "");
}

// A pending write with no change after it is tried again every few seconds,
// and at quit, so a folder that comes back gets what the player was shown.
TEST_F(PrefsTest, APendingWriteIsRetriedEveryFewSecondsAndAtQuit) {
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "at quit" : "by time");
    const std::string sub = dir / (quit ? "quit" : "timed");
    fs::create_directories(sub + "/prefs.json");
    PlayerPrefs::Open(sub + "/prefs.json");
    Engine engine;
    LogCapture log;
    PlayerPrefs::SetInt("gold", 1990);
    engine.Step();
    ASSERT_NE(PlayerPrefs::WriteFailure(), "");
    if (!quit) engine.StepFrames(int(PlayerPrefs::kRetrySeconds * 60 * 3));  // three retries that fail
    fs::remove(sub + "/prefs.json");
    if (quit) {
      engine.Quit();
    } else {
      engine.StepFrames(int(PlayerPrefs::kRetrySeconds * 60) + 2);
    }
    EXPECT_EQ(OnDisk(sub + "/prefs.json", "gold"), 1990);
    EXPECT_EQ(PlayerPrefs::WriteFailure(), "");
    // the repeated failure is told once, and once its end
    int failed = 0, again = 0;
    for (const auto& l : log.lines()) {
      failed += l.text.find("cannot write " + sub) != std::string::npos;
      again += l.text.find(sub + "/prefs.json works again") != std::string::npos;
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(again, 1);
  }
}

// A full disk is tried once every few seconds, not every frame: each try
// writes the whole store again.
int gWriteTries = 0;
int FullDisk(const std::string&) {
  ++gWriteTries;
  return ENOSPC;
}

TEST_F(PrefsTest, AFailedWriteIsTriedAgainOnlyEveryFewSeconds) {
  PlayerPrefs::Open(file);
  Engine engine;
  gWriteTries = 0;
  SetWriteHook(FullDisk);
  PlayerPrefs::SetInt("gold", 7);
  engine.Step();
  EXPECT_EQ(gWriteTries, 1);
  const int pace = int(PlayerPrefs::kRetrySeconds * kFramesPerSecond);
  engine.StepFrames(pace - 2);
  EXPECT_EQ(gWriteTries, 1) << "tried again before its time";
  engine.StepFrames(3);
  EXPECT_EQ(gWriteTries, 2);
  engine.StepFrames(3 * pace);
  EXPECT_EQ(gWriteTries, 5);
  SetWriteHook(nullptr);  // room again
  engine.StepFrames(pace + 1);
  EXPECT_EQ(OnDisk(file, "gold"), 7);
  EXPECT_EQ(PlayerPrefs::WriteFailure(), "");
}

// A child with the quit signals installed, running `body`; returns once it
// called its `ready` (-1 when it could not start).
pid_t ForkReady(const std::function<void(const std::function<void()>& ready)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    InstallQuitSignals();
    body([w = fds[1]] {
      if (write(w, "s", 1) != 1) _exit(1);
    });
    _exit(4);
  }
  close(fds[1]);
  char c;
  const bool up = pid > 0 && childwait::Read(fds[0], &c, 1, pid);
  close(fds[0]);
  return up ? pid : -1;
}

// SIGTERM and SIGINT end the run as a closed window does: the quit handlers
// run and what they stored is on disk.
TEST_F(PrefsTest, ASignalQuitsAtTheFramesEndAndTheStoreIsWritten) {
  for (int sig : {SIGTERM, SIGINT}) {
    fs::remove(file);
    const pid_t pid = ForkReady([this](const std::function<void()>& ready) {
      PlayerPrefs::Open(file);
      Engine engine;
      Node::Create<Setter>("Setter", nullptr)->onUpdate = [] { PlayerPrefs::SetInt("frames", PlayerPrefs::GetInt("frames") + 1); };
      engine.Step();
      ready();
      for (int f = 0; f < 1000000 && !engine.quitRequested(); ++f) {
        engine.Step();
        usleep(200);
      }
      _exit(engine.quitRequested() ? 0 : 3);
    });
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, sig);
    int status = 0;
    ASSERT_TRUE(childwait::Wait(pid, &status)) << "signal " << sig << " did not end the game";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig;
    EXPECT_EQ(OnDisk(file, "quitSeen"), 1) << "signal " << sig;
    EXPECT_GE(OnDisk(file, "frames"), 1) << "signal " << sig;
  }
}

// A frame that never ends (a runaway draw) does not hold a quit signal off:
// the run ends within a second of it.
TEST_F(PrefsTest, ASignalEndsAStuckRunWithinASecond) {
  const pid_t pid = ForkReady([](const std::function<void()>& ready) {
    ready();
    for (;;) pause();  // no frame ever ends
  });
  ASSERT_GT(pid, 0);
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto took = std::chrono::steady_clock::now() - sent;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "still running 3 s after SIGTERM";
  }
  EXPECT_LT(took, std::chrono::milliseconds(kQuitGraceMs + 300));
  EXPECT_TRUE(WIFEXITED(status));
}

// ---- settings ---------------------------------------------------------------

class SettingsTest : public ::testing::Test {
 protected:
  TempDir res, config;
  std::string oldConfig;
  void SetUp() override {
    if (const char* c = getenv("XDG_CONFIG_HOME")) oldConfig = c;
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    Resources::SetRoot(res.path);
  }
  void TearDown() override {
    if (oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    Resources::SetRoot("");
    Settings::Reload();
  }
  void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(path, text)); }
};

TEST_F(SettingsTest, TheUserFileOverridesKeyByKey) {
  Write(res / "Config/settings.json", R"({"host": "a.example", "port": 123, "keep": "base", "n": "42"})");
  Write(config / "pralinor/settings.json", R"({"host": "b.example", "port": 9})");
  Settings::Reload();
  EXPECT_EQ(Settings::GetString("host"), "b.example");
  EXPECT_EQ(Settings::GetInt("port"), 9);
  EXPECT_EQ(Settings::GetString("keep"), "base");
  EXPECT_EQ(Settings::GetInt("n"), 42);
  EXPECT_EQ(Settings::GetInt("host", -1), -1);
  EXPECT_EQ(Settings::GetString("missing", "def"), "def");
  EXPECT_FALSE(Settings::Has("missing"));
}

TEST_F(SettingsTest, ABrokenUserFileIsIgnoredWithoutLoggingValues) {
  Write(res / "Config/settings.json", R"({"password": "s3cr3t-value"})");
  Write(config / "pralinor/settings.json", R"({"password": "0ther-s3cr3t", )");
  LogCapture log;
  Settings::Reload();
  EXPECT_EQ(Settings::GetString("password"), "s3cr3t-value");
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_FALSE(log.Contains("s3cr3t"));
}

TEST_F(SettingsTest, TheShippedFileHoldsTheStoreSecretsInTheirForms) {
  Resources::SetRoot("");
  Settings::Reload();
  std::string keyPass = Settings::GetString("prefs.keySaltPassword");
  std::string cipherPass = Settings::GetString("prefs.cipherPassword");
  std::string salt = Settings::GetString("prefs.salt");
  EXPECT_EQ(keyPass.size(), 30u);
  EXPECT_EQ(keyPass.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  EXPECT_EQ(cipherPass.size(), 38u);
  EXPECT_EQ(salt.size(), 16u);
  EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_FALSE(Settings::GetString("time.server").empty());
}

}  // namespace
