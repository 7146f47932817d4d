// The game's executable: parses the command line, opens the log, and runs the
// scene in a window or headless.
#define SDL_MAIN_HANDLED
#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>

#include "app/Autoplay.h"
#include "app/GameServices.h"
#include "app/Campaign.h"
#include "app/TestScene.h"
#include "board/BoardPreview.h"
#include "core/GameManager.h"
#include "core/Scenes.h"
#include "editor/EditorScene.h"
#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/QuitSignals.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "match/MatchManager.h"
#include "meta/GardenPop.h"
#include "meta/MetaScene.h"

namespace {

struct LaunchOptions {
  bool headless = false;
  int frames = -1;
  std::string screenshot, dataDir, resDir, level, campaign, scene;
  std::vector<std::string> autoplay;  // a range of stages, or level files
  uint64_t seed = 0;
  bool seedGiven = false;
  bool swapWhenIdle = false;
};

// One level played on its own in the window (or headless for a picture).
bool ShowLevel(eng::Engine& engine, const std::string& which) {
  if (!LoadLevelArgument(which)) {
    std::fprintf(stderr, "pralinor: level %s cannot be played (see the log)\n", which.c_str());
    return false;
  }
  static std::string shown;
  shown = which;
  engine.RegisterScene("Level", [] {
    MetaScene::AddToLevelScene();  // the coin shop a continue may open, and its store
    BuildPlayScene(shown);
    GameServices::AddToLevelScene(Services::Desktop());
  });
  engine.LoadSceneNow("Level");
  return true;
}

// Developers: the game scene with the garden opened over the map once the map
// is shown (a fresh folder's first stage comes first, as at any launch).
class OpenGardenWhenLoaded : public eng::Node {
 public:
  void Update() override {
    GameManager* gm = Current<GameManager>();
    if (!gm || !gm->loadingDone() || gm->GetGameState() != GAMESTATE::WorldMap || !GardenPop::OpenGarden()) return;
    eng::Node::Destroy(this);
  }
};

// Where the program keeps its files, for --help.
std::string FoldersHelp() {
  auto or_ = [](const std::string& s) { return s.empty() ? std::string("(no home folder)") : s; };
  std::string log = eng::Paths::StateDir();
  return "Folders:\n"
         "  data       " + or_(eng::Paths::DefaultDataDir()) +
         "\n             ($XDG_DATA_HOME/pralinor, default ~/.local/share/pralinor; --data-dir DIR instead)\n"
         "  settings   " + or_(eng::Paths::ConfigDir().empty() ? "" : eng::Paths::ConfigDir() + "/settings.json") +
         "\n             ($XDG_CONFIG_HOME/pralinor, default ~/.config/pralinor), over the resources' "
         "Config/settings.json\n"
         "  log        " + or_(log.empty() ? "" : log + "/pralinor.log") +
         "\n             ($XDG_STATE_HOME/pralinor, default ~/.local/state/pralinor; in the --data-dir folder "
         "when one is given)\n"
         "  resources  " + eng::Resources::Root() + "\n             (installed with the program, else the "
         "checkout it was built from; --res DIR instead)\n";
}

// Developers, benchmarks: the first legal swap whenever the level's board
// waits, so that a window shows one cascade after another.
class SwapWhenIdle : public eng::Node {
 public:
  void Update() override {
    MatchManager* mm = Current<MatchManager>();
    if (!mm || mm->CurrentMatchState != MatchState::Playing || mm->CurrentStepType != ProcessType::Wait ||
        mm->IsSwitching || ++waited_ < 30)
      return;
    waited_ = 0;
    SwapFirstLegal(mm);
  }

 private:
  int waited_ = 0;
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
  cli.add_option("--autoplay", opt.autoplay, "Let the bot play a RANGE of stages, or level FILEs")->expected(1, -1);
  cli.add_option("--campaign", opt.campaign, "Play a RANGE of stages through the whole game, from the world map");
  cli.add_flag("--swap-when-idle", opt.swapWhenIdle, "With --level: make a legal swap whenever the board waits (benchmarks)");
  cli.add_option("--scene", opt.scene, "Start in another scene (developers: \"Test\", \"Garden\", \"EditorMode\")");
  cli.footer(FoldersHelp);
  CLI11_PARSE(cli, argc, argv);
  opt.seedGiven = seed->count() > 0;

  if (!opt.resDir.empty()) eng::Resources::SetRoot(std::filesystem::absolute(opt.resDir).string());
  if (!opt.dataDir.empty()) eng::Paths::SetDataDir(opt.dataDir);
  if (eng::Paths::DataDir().empty()) {
    std::fprintf(stderr,
                 "pralinor: cannot tell where to keep your progress: HOME is not set and the user database "
                 "has no home folder for this user. Set HOME or XDG_DATA_HOME, or pass --data-dir DIR.\n");
    return 2;
  }
  if (!eng::Resources::Exists("Config/settings")) {
    std::fprintf(stderr, "pralinor: the game's resources are not in %s; pass --res DIR\n",
                 eng::Resources::Root().c_str());
    return 2;
  }
  // One copy of the game a data folder: a second one would overwrite the
  // first one's progress with its own.
  const bool botOnly = !opt.autoplay.empty() && opt.campaign.empty();  // keeps nothing
  std::string lockWhy;
  const auto lock = botOnly ? eng::Paths::Lock::Held : eng::Paths::LockDataDir(&lockWhy);
  if (lock == eng::Paths::Lock::InUse) {
    const std::string line = "pralinor: " + lockWhy + "; close it first, or pass another --data-dir";
    std::fprintf(stderr, "%s\n", line.c_str());
    if (!opt.headless && opt.campaign.empty())
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Pralinor", line.c_str(), nullptr);
    return 4;
  }
  const std::string logFile = eng::Paths::LogFile();
  if (!logFile.empty()) eng::MakePrivateDirs(std::filesystem::path(logFile).parent_path().string());
  eng::Debug::OpenLogFile(logFile);
  // a folder with no lock (read-only) still plays: the store tells the player
  // it cannot save
  if (lock == eng::Paths::Lock::Unmade)
    eng::Debug::LogWarning("pralinor: the data folder cannot be locked (" + lockWhy +
                           "); playing on, with nothing to stop a second copy");
  if (opt.headless && opt.frames < 0) opt.frames = 1;
  // Headless runs repeat exactly; a window gets a fresh seed unless told.
  // The bot and the campaign are headless too.
  uint64_t s = opt.seedGiven || opt.headless || !opt.campaign.empty() || !opt.autoplay.empty()
                   ? opt.seed
                   : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  eng::Random::SeedAll(s);
  // every mode: a SIGINT ignored by whoever started the game is taken again
  eng::InstallQuitSignals();  // before the window and the sound, which then leave them be
  if (!opt.autoplay.empty() || !opt.campaign.empty()) {
    // The bot alone, or the whole game with the bot's hands: headless, a line
    // per level on standard output; the game's own log lines go to the log only.
    if (eng::Debug::LogFileOpen()) eng::Debug::SetConsole(false);
    eng::Audio::Init(eng::Audio::Backend::Recording);
    eng::Audio::SetRecordLimit(0);  // sources keep their clocks; the list of events is for tests
    int code = !opt.campaign.empty() ? RunCampaign(opt.campaign, s)
               : opt.autoplay.size() == 1 && ParseStageRange(opt.autoplay[0]) ? RunAutoplay(opt.autoplay[0], s)
                                                                              : RunAutoplayFiles(opt.autoplay, s);
    eng::Audio::Shutdown();
    eng::Debug::CloseLogFile();
    // stopped by a signal: the caller sees it, as from any other run
    if (const int sig = eng::QuitSignal()) code = 128 + sig;
    return code;
  }
  eng::Audio::Init(opt.headless ? eng::Audio::Backend::Recording : eng::Audio::Backend::Mixer);

  int rc = 1;
  {
    eng::AppOptions ao;
    ao.headless = opt.headless;
    ao.frames = opt.frames;
    ao.screenshot = opt.screenshot;
    eng::App app(ao);
    if (app.ok()) {
      eng::Engine& engine = app.engine();
      engine.RegisterScene(kTestSceneName, BuildTestScene);
      RegisterGameParts();
      Scenes::Register(engine);
      EditorScene::Register(engine);
      engine.RegisterScene("Garden", [] {
        Scenes::GameScene g = Scenes::BuildGame();
        eng::Node::Create<OpenGardenWhenLoaded>("OpenGardenWhenLoaded", g.root);
      });
      bool started = true;
      if (!opt.level.empty()) {
        started = ShowLevel(engine, opt.level);
        if (started && opt.swapWhenIdle) eng::Node::Create<SwapWhenIdle>("SwapWhenIdle", nullptr);
      } else {
        engine.LoadSceneNow(opt.scene.empty() ? Scenes::kLeadIn : opt.scene);
        started = engine.activeScene() == (opt.scene.empty() ? Scenes::kLeadIn : opt.scene);
      }
      rc = started ? app.Run() : 1;
      if (opt.headless) {
        std::printf("pralinor: %d frames headless at %dx%d, seed %llu", app.framesRun(),
                    app.renderer().outputWidth(), app.renderer().outputHeight(), (unsigned long long)s);
        if (!opt.screenshot.empty()) std::printf(rc == 0 ? ", screenshot %s" : ", screenshot %s FAILED", opt.screenshot.c_str());
        std::printf("\n");
        if (!eng::PlayerPrefs::WriteFailure().empty() || eng::PlayerPrefs::Unsaved()) {
          std::fprintf(stderr, "pralinor: the player data was NOT stored: %s\n",
                       eng::PlayerPrefs::WriteFailure().c_str());
          rc = rc ? rc : 3;
        }
        // ended by a signal, as a campaign or the bot is: the caller sees it
        if (const int sig = eng::QuitSignal()) rc = 128 + sig;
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
