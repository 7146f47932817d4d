#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "FuzzTargets.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"

namespace fuzz {

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  // Log lines cost time on every input; PRALINOR_FUZZ_LOG=1 shows them.
  if (!std::getenv("PRALINOR_FUZZ_LOG")) eng::Debug::SetConsole(false);
  // A zone with a clock change, so that the date conversions meet one.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  // A folder of this process's own under the data folder, gone at exit.
  static std::string dir = eng::Paths::DataDir() + "/fuzz-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  eng::Paths::SetDataDir(dir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  eng::PlayerPrefs::OpenInMemory();
}

void Broken(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
