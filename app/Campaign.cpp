#include "app/Campaign.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <ctime>
#include <memory>

#include "app/Autoplay.h"
#include "app/GameServices.h"
#include "board/ItemManager.h"
#include "board/PanelManager.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/Scenes.h"
#include "effects/EffectManager.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "ingame/MissionManager.h"
#include "ingame/UIInGame.h"
#include "match/MatchManager.h"
#include "meta/GameFrame.h"
#include "meta/LevelManager.h"
#include "meta/MetaScene.h"
#include "meta/UIWorldMap.h"

namespace {
GameManager* GM() { return Current<GameManager>(); }

// The processor time of this thread: what the frames cost, whatever else runs on the machine.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// `services` none: the desktop's, made when the scene is first built (after
// the command line has named the data folder).
void RegisterParts(std::shared_ptr<const Services::Backends> services) {
  Scenes::ClearGameParts();
  Scenes::AddGamePart(&MetaScene::AddToGameScene);
  Scenes::AddGamePart(&UIInGame::AddToGameScene);
  Scenes::AddGamePart([](Scenes::GameScene& g) {
    eng::Node::Create<PanelManager>("PanelManager", g.root);
    eng::Node::Create<ItemManager>("ItemManager", g.root);
    eng::Node::Create<EffectManager>("EffectManager", g.root);
  });
  Scenes::AddGamePart(&MissionManager::AddToGameScene);
  Scenes::AddGamePart(&MatchManager::AddToGameScene);
  Scenes::AddGamePart([services](Scenes::GameScene& g) {
    GameServices::AddToGameScene(g, services ? *services : Services::Desktop());
  });
  // the level driver's ports, composed once from the parts above
  Scenes::AddGamePart([](Scenes::GameScene&) {
    MatchManager* mm = Current<MatchManager>();
    MissionManager* goals = Current<MissionManager>();
    if (!mm || !goals) return;
    GamePorts ports = goals->Ports();
    ports.effects = Current<EffectManager>();
    ports.reports = &Services::LevelReports(MetaScene::Reports());
    mm->SetPorts(ports);
  });
  // the frame's port, handed in once before anything runs
  static Services::FrameOver<GameFrame> frame;
  FramePort::Hand(&frame);
}
}  // namespace

void RegisterGameParts() { RegisterParts(nullptr); }
void RegisterGameParts(const Services::Backends& services) {
  RegisterParts(std::make_shared<const Services::Backends>(services));
}

namespace {

bool OnMap() {
  GameManager* gm = GM();
  return gm && gm->loadingDone() && gm->GetGameState() == GAMESTATE::WorldMap;
}

// The map is ready for a tap: shown, its reveal and walk done, no popup up.
bool MapSettled() {
  GameManager* gm = GM();
  DialogManager* dm = Current<DialogManager>();
  LevelManager* lm = Current<LevelManager>();
  return OnMap() && gm->IsTouch && (!dm || dm->m_backDialogList.empty()) && lm && !lm->initRoutineRunning();
}

bool LevelRunning(int stage) {
  MatchManager* mm = Current<MatchManager>();
  GameManager* gm = GM();
  return mm && gm && gm->GetGameState() == GAMESTATE::InGame && mm->CurrentLevel == stage && mm->GameField &&
         mm->GameField->activeSelf();
}

class Runner {
 public:
  Runner(uint64_t seed, std::FILE* out, const CampaignOptions& opt)
      : out_(out), opt_(opt), bot_(seed * 0x9E3779B97F4A7C15ull + 7) {
    play_.boosterSeed = seed;
  }

  bool Wait(const std::function<bool()>& pred, const char* what) {
    // a quit signal stops the wait: the run ends, nothing hung
    const auto quit = [this] { return engine_->quitRequested(); };
    if (engine_->StepUntil([&] { return quit() || (!CloseNotice() && pred()); }, opt_.waitFrames)) return !quit();
    std::fprintf(out_, "campaign: WATCHDOG: %s did not happen within %d frames\n", what, opt_.waitFrames);
    return false;
  }

  // Taps the stage's button on the map, scrolling the list to it first.
  bool TapStage(int stage) {
    LevelManager* lm = Current<LevelManager>();
    if (!lm) return false;
    // The garden tutorial waits over the map once a level was left: skipped
    // with the back key, as a player may.
    if (FramePort::Get().IsTutorial()) {
      eng::Input::InjectKey(eng::Key::Back);
      engine_->Step();
    }
    LevelSlot* slot = lm->FindLevel(stage);
    if (!slot || !slot->activeInHierarchy()) {
      if (eng::UIScrollView* v = lm->list.get()) v->ScrollToIndex((stage - 1) / LevelManager::kSlotsPerRow);
      engine_->Step();
      slot = lm->FindLevel(stage);
    }
    if (!slot || !slot->button) return false;
    const eng::Vec3 p = slot->button->position();
    eng::Input::InjectTap({p.x, p.y}, eng::PointerSpace::Interface);
    return true;
  }

  int Run(const std::vector<int>& stages) {
    RegisterGameParts();
    engine_ = std::make_unique<eng::Engine>();
    input_ = std::make_unique<eng::Input>();
    Scenes::Register(*engine_);
    engine_->LoadSceneNow(Scenes::kGame);
    if (!Wait([] { return GM() && GM()->loadingDone() && GM()->GetGameState() != GAMESTATE::Main; }, "loading"))
      return 1;
    const int progress = GM()->GameData().OpenedLevel;
    int first = 0;
    while (!opt_.replayCleared && first < int(stages.size()) && stages[size_t(first)] <= progress) ++first;
    // A stage opens when the one before it is cleared: the range must begin
    // at or before the next stage to play.
    if (first < int(stages.size()) && stages[size_t(first)] > progress + 1) {
      std::fprintf(out_,
                   "campaign: stage %d is not open yet: progress %d, the next stage to play is %d"
                   " (try --campaign %d-%d)\n",
                   stages[size_t(first)], progress, progress + 1, progress + 1, stages.back());
      return 2;
    }
    std::fprintf(out_, "campaign: progress %d, starting at stage %d\n", progress,
                 first < int(stages.size()) ? stages[size_t(first)] : progress + 1);
    int rc = 0, cleared = 0;
    for (size_t i = size_t(first); i < stages.size() && rc == 0; ++i) {
      // "next" on the result leads straight into the following stage
      const int next = i + 1 < stages.size() && stages[i + 1] == stages[i] + 1 ? stages[i + 1] : 0;
      rc = PlayStage(stages[i], next);
      cleared += rc == 0 ? 1 : 0;
      // a level's nodes are freed all over the heap: hand the free pages back,
      // so that a long run stays at the size of what it holds
#ifdef __GLIBC__
      malloc_trim(0);
#endif
    }
    const int now = FramePort::Get().HighestLevel();
    if (engine_->quitRequested()) std::fprintf(out_, "campaign: stopped by a quit signal\n");
    std::fprintf(out_, "campaign: %d stages cleared this run, progress %d, data in %s\n", cleared, now,
                 eng::Paths::DataDir().c_str());
    input_.reset();
    engine_.reset();  // the last write, tried once more
    if (!eng::PlayerPrefs::WriteFailure().empty()) {
      std::fprintf(out_, "campaign: the progress was NOT stored: %s\n", eng::PlayerPrefs::WriteFailure().c_str());
      rc = rc ? rc : 3;
    }
    std::fflush(out_);
    return rc;
  }

 private:
  int PlayStage(int stage, int next) {
    int boosters = 0, packs = 0;  // boosters used and packs bought over the attempts
    for (int attempt = 1; attempt <= opt_.attempts; ++attempt) {
      // The first run of a fresh folder goes straight into stage 1.
      if (!LevelRunning(stage)) {
        if (!Wait([stage] { return MapSettled() || LevelRunning(stage); }, "the world map")) return 1;
        if (!LevelRunning(stage)) {
          LevelManager* lm = Current<LevelManager>();
          if (!lm || stage > int(lm->levelDatas.size()) || !lm->levelDatas[size_t(stage - 1)].IsOpen) {
            std::fprintf(out_, "stage %d: locked (progress %d)\n", stage, FramePort::Get().HighestLevel());
            return 1;
          }
          if (!TapStage(stage)) {
            std::fprintf(out_, "stage %d: no button to tap\n", stage);
            return 1;
          }
          // The level runs, or the game went in and came back to the map at once (no level to play).
          // A tap on a button only just come on screen is not taken (the input's guard):
          // tapped again, as a player would.
          bool wentIn = false;
          int frames = 0;
          if (!Wait([this, stage, &wentIn, &frames] {
                wentIn = wentIn || GM()->GetGameState() == GAMESTATE::InGame;
                if (!wentIn && ++frames % 90 == 0 && MapSettled()) TapStage(stage);
                return LevelRunning(stage) || (wentIn && OnMap());
              },
                    "the level start"))
            return 1;
          if (!LevelRunning(stage)) {
            std::fprintf(out_, "stage %d: not played (no playable level)\n", stage);
            return 1;
          }
        }
      }
      const double t0 = ThreadSeconds();
      LevelOutcome o = PlayStartedLevel(*engine_, Current<MatchManager>(), std::to_string(stage), bot_, play_, next > 0);
      if (opt_.levelFrames) {
        opt_.levelFrames->frames += o.frames;
        opt_.levelFrames->seconds += ThreadSeconds() - t0;
      }
      boosters += o.boosters;
      packs += o.packsBought;
      if (!o.ended) {
        std::fprintf(out_, "%s\n", FormatOutcome(o).c_str());
        return 1;
      }
      if (!o.cleared) {
        if (!Wait([] { return OnMap(); }, "the way back to the map")) return 1;
        continue;
      }
      // by next: the map walked on and the following stage starts; by exit:
      // the map reveals the stars, then walks on
      if (!Wait([next] { return MapSettled() || (next > 0 && LevelRunning(next)); }, "the map after a clear"))
        return 1;
      // the map has walked on: its highest open stage is the progress
      if (FramePort::Get().HighestLevel() < std::min(stage, LevelManager::kLastLevel - 1)) {
        std::fprintf(out_, "stage %d: cleared, but the map did not walk on (progress %d)\n", stage,
                     FramePort::Get().HighestLevel());
        return 1;
      }
      std::fprintf(out_, "stage %d: clear after %d attempt%s, score %d, stars %d, moves %d/%d, boosters %d%s, frames %lld; progress %d\n",
                   stage, attempt, attempt == 1 ? "" : "s", o.score, o.stars, o.movesUsed, o.moveLimit, boosters,
                   PacksBought(packs).c_str(), (long long)o.frames, FramePort::Get().HighestLevel());
      std::fflush(out_);
      return 0;
    }
    std::fprintf(out_, "stage %d: not cleared in %d attempts\n", stage, opt_.attempts);
    return 1;
  }

  std::FILE* out_;
  CampaignOptions opt_;
  eng::Random bot_;
  AutoplayOptions play_;
  std::unique_ptr<eng::Engine> engine_;
  std::unique_ptr<eng::Input> input_;
};

}  // namespace

int RunCampaign(const std::string& range, uint64_t seed, std::FILE* out, const CampaignOptions& opt) {
  auto stages = ParseStageRange(range);
  if (!stages) {
    std::fprintf(out, "campaign: \"%s\" is not a range of stages (like 1-10)\n", range.c_str());
    return 2;
  }
  eng::Random::SeedAll(seed);
  // No time server: a run must repeat exactly.
  eng::Device::SetForTest({.online = false, .language = std::nullopt, .country = std::nullopt});
  return Runner(seed, out, opt).Run(*stages);
}
