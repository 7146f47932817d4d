// Linked into every suite's program. Each case runs in a data folder of its
// own, empty when it starts, and with the settings read afresh, so that no
// case leans on what another left: the cases pass alone, shuffled or in any
// subset. The folder of a failed case is kept to look at.
// A case that runs past its limit is named and the program ends: a hang fails
// in a minute with its name, not at the run's timeout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/Resources.h"
#include "engine/Settings.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultLimitSeconds = 300;
#else
constexpr int kDefaultLimitSeconds = 60;
#endif

class Watchdog {
 public:
  void Start(const std::string& name) {
    std::snprintf(name_, sizeof name_, "%s", name.c_str());
    started_.store(Now(), std::memory_order_release);
    if (!thread_started_) {
      thread_started_ = true;
      const char* env = std::getenv("PRALINOR_CASE_LIMIT");
      limit_ = env && std::atoi(env) > 0 ? std::atoi(env) : kDefaultLimitSeconds;
      std::thread([this] { Run(); }).detach();
    }
  }
  void Stop() { started_.store(0, std::memory_order_release); }

 private:
  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  [[noreturn]] void Run() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const int64_t t = started_.load(std::memory_order_acquire);
      if (t != 0 && Now() - t > int64_t(limit_) * 1000) {
        std::fprintf(stderr, "\n%s ran past %d s: stopped (PRALINOR_CASE_LIMIT sets the limit)\n", name_, limit_);
        std::fflush(nullptr);
        std::_Exit(124);
      }
    }
  }
  char name_[512] = {};
  std::atomic<int64_t> started_{0};
  bool thread_started_ = false;
  int limit_ = kDefaultLimitSeconds;
};

// Static and trivially destroyed: its thread may still look at it while the
// program ends.
Watchdog watchdog;

class CaseSandbox : public ::testing::EmptyTestEventListener {
 public:
  CaseSandbox() {
    const char* d = std::getenv("XDG_DATA_HOME");
    base_ = d && *d == '/' ? fs::path(d) : fs::temp_directory_path() / ("pralinor-tests-" + std::to_string(::getpid()));
    base_ /= "cases";
  }
  void OnTestStart(const ::testing::TestInfo& t) override {
    std::string name = std::string(t.test_suite_name()) + "." + t.name();
    watchdog.Start(name);
    for (char& c : name)
      if (c == '/') c = '_';  // a parameterised case's name
    dir_ = base_ / name;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_, ec);
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    eng::Paths::SetDataDir("");  // read again from the variable
    // the settings as shipped: one read while a case had a resource root of
    // its own must not reach the next
    eng::Settings::Reload();
  }
  void OnTestEnd(const ::testing::TestInfo& t) override {
    watchdog.Stop();
    if (t.result() && !t.result()->Failed()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

 private:
  fs::path base_, dir_;
};

[[maybe_unused]] const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseSandbox);
  return true;
}();

}  // namespace
