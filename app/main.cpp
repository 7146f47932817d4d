// The game's executable: parses the command line, opens the log, and runs the
// scene in a window or headless.
#define SDL_MAIN_HANDLED
#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/TestScene.h"
#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Resources.h"

namespace {

struct LaunchOptions {
  bool headless = false;
  int frames = -1;
  std::string screenshot, dataDir, resDir, level, autoplay;
  uint64_t seed = 0;
  bool seedGiven = false;
};

}  // namespace

int main(int argc, char** argv) {
  LaunchOptions opt;
  CLI::App cli{"Pralinor: a match-three puzzle game"};
  cli.set_version_flag("--version", PRALINOR_VERSION);
  cli.add_flag("--headless", opt.headless, "Run without a window (software rendering)");
  cli.add_option("--frames", opt.frames, "Stop after N frames (headless default: 1)")->check(CLI::Range(0, 1 << 30));
  cli.add_option("--screenshot", opt.screenshot, "Write a PNG of the last frame to FILE");
  cli.add_option("--data-dir", opt.dataDir, "Player data folder (default: $XDG_DATA_HOME/pralinor)");
  cli.add_option("--res", opt.resDir, "Resource root folder")->check(CLI::ExistingDirectory);
  auto* seed = cli.add_option("--seed", opt.seed, "Seed of the random streams");
  cli.add_option("--level", opt.level, "Play one level (FILE or stage number)");
  cli.add_option("--autoplay", opt.autoplay, "Let the bot play a RANGE of stages");
  CLI11_PARSE(cli, argc, argv);
  opt.seedGiven = seed->count() > 0;

  if (!opt.level.empty() || !opt.autoplay.empty()) {
    std::fprintf(stderr, "%s: not available yet\n", opt.level.empty() ? "--autoplay" : "--level");
    return 2;
  }
  if (!opt.resDir.empty()) eng::Resources::SetRoot(std::filesystem::absolute(opt.resDir).string());
  if (!opt.dataDir.empty()) eng::Paths::SetDataDir(opt.dataDir);
  eng::Debug::OpenLogFile(eng::Paths::DataDir() + "/pralinor.log");
  if (opt.headless && opt.frames < 0) opt.frames = 1;
  // Headless runs repeat exactly; a window gets a fresh seed unless told.
  uint64_t s = opt.seedGiven || opt.headless
                   ? opt.seed
                   : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  eng::Random::SeedAll(s);
  eng::Audio::Init(opt.headless ? eng::Audio::Backend::Recording : eng::Audio::Backend::Mixer);

  int rc = 1;
  {
    eng::AppOptions ao;
    ao.headless = opt.headless;
    ao.frames = opt.frames;
    ao.screenshot = opt.screenshot;
    eng::App app(ao);
    if (app.ok()) {
      app.engine().RegisterScene(kTestSceneName, BuildTestScene);
      app.engine().LoadSceneNow(kTestSceneName);
      rc = app.Run();
      if (opt.headless) {
        std::printf("pralinor: %d frames headless at %dx%d, seed %llu", app.framesRun(),
                    app.renderer().outputWidth(), app.renderer().outputHeight(), (unsigned long long)s);
        if (!opt.screenshot.empty()) std::printf(rc == 0 ? ", screenshot %s" : ", screenshot %s FAILED", opt.screenshot.c_str());
        std::printf("\n");
      }
    } else {
      std::fprintf(stderr, "pralinor: cannot open the %s\n", opt.headless ? "offscreen renderer" : "window");
    }
  }
  eng::Audio::Shutdown();
  SDL_Quit();
  eng::Debug::CloseLogFile();
  return rc;
}
