// The window drawn by the software renderer (only what changed is drawn, on
// the drawing thread; only the changed rectangles are shown) against a whole
// redraw of every frame, frame by frame: over a swap's cascade on a level, and
// over a tour of every scene (the world map waiting, a popup, the garden and
// its shop, a stage from the map with its goals and tutorial, the editor), and
// over a level waiting under its pause popup. The GPU's picture of the tour
// (SDL's accelerated renderer, on whatever GL the machine has: Mesa's on the
// CPU without a display) against the software renderer's, frame by frame.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/Autoplay.h"
#include "app/Campaign.h"
#include "core/Current.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "editor/EditorScene.h"
#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Redraw.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Url.h"
#include "ingame/InGameScene.h"
#include "match/MatchManager.h"
#include "meta/GardenPop.h"
#include "meta/GardenPots.h"
#include "meta/LevelManager.h"
#include "tests/match/MatchTestSupport.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using Picture = std::vector<Uint32>;

std::vector<Uint32> Target(eng::Renderer& r) {
  Picture px(size_t(r.outputWidth()) * size_t(r.outputHeight()));
  SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), r.outputWidth() * 4);
  for (Uint32& p : px) p &= 0xFFFFFFu;  // the window has no alpha
  return px;
}

// What the window shows, as RGB.
Picture Shown(eng::Renderer& r) {
  SDL_Surface* ws = SDL_GetWindowSurface(r.window());
  if (!ws) return {};
  SDL_Surface* c = SDL_ConvertSurfaceFormat(ws, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!c) return {};
  Picture px(size_t(c->w) * size_t(c->h));
  for (int y = 0; y < c->h; ++y)
    std::memcpy(px.data() + size_t(y) * size_t(c->w), static_cast<const Uint8*>(c->pixels) + size_t(y) * size_t(c->pitch),
                size_t(c->w) * 4);
  SDL_FreeSurface(c);
  for (Uint32& p : px) p &= 0xFFFFFFu;
  return px;
}

// The frames of the swap's cascade: in the window (what it
// shows, checked against the renderer's own picture), or headless drawn whole.
std::vector<Picture> Cascade(bool window) {
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::Random::SeedAll(7);
  eng::PlayerPrefs::OpenInMemory();
  auto engine = std::make_unique<eng::Engine>();
  eng::RenderOptions ro;
  ro.headless = !window;
  ro.width = 270;
  ro.height = 480;
  ro.windowDrawing = eng::WindowDrawing::Software;
  auto renderer = std::make_unique<eng::Renderer>(ro);
  auto input = std::make_unique<eng::Input>();
  std::vector<Picture> frames;
  int moving = 0;
  {
    InGameScene scene = InGameScene::Build();
    EXPECT_TRUE(renderer->ok());
    EXPECT_EQ(renderer->softwareWindow(), window);
    if (!renderer->ok() || !scene.Load(*engine)) return frames;
    MatchManager* mm = scene.match;
    scene.game->ChangeGameState(GAMESTATE::InGame);
    mm->CurrentLevel = 40;  // no tutorial
    LevelData l = GridLevel({}, true);
    l.isNormalMission = true;
    l.missionDatas = {{MissionType::Normal, MissionKind::Red, 30}};
    mm->StartGame(l);
    auto idle = [&] { return mm->CurrentMatchState == MatchState::Playing && mm->CurrentStepType == ProcessType::Wait; };
    EXPECT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 200));
    EXPECT_TRUE(engine->StepUntil(idle, 900));
    engine->StepFrames(40);  // the goal popup's close
    Board *a = nullptr, *b = nullptr;
    for (Board* c : mm->Boards)
      if (!a && c)
        if (auto to = mm->GetPossibleSwitchings(c); !to.empty()) a = c, b = to[0];
    EXPECT_TRUE(a) << "no legal swap";
    if (!a) return frames;
    const eng::Vec3 pa = a->GetPosition(), pb = b->GetPosition();
    eng::Input::InjectPress({pa.x, pa.y}, eng::PointerSpace::World);
    eng::Input::InjectMove({pb.x, pb.y}, eng::PointerSpace::World);
    eng::Input::InjectRelease({pb.x, pb.y}, eng::PointerSpace::World);
    for (int f = 0; f < 240; ++f) {
      moving += !idle();
      if (!window) {
        renderer->Invalidate();
        eng::Redraw::Mark();
      }
      engine->StepFrames(1);
      if (window) {
        Picture shown = Shown(*renderer);
        EXPECT_EQ(shown, Target(*renderer)) << "frame " << f << ": the window shows another picture";
        frames.push_back(std::move(shown));
      } else {
        frames.push_back(Target(*renderer));
      }
    }
  }
  EXPECT_GT(moving, 30) << "the swap set off a cascade";
  input.reset();
  engine.reset();
  renderer.reset();
  eng::Audio::Shutdown();
  return frames;
}

// Frames kept as their changes from the frame before: a tour's hundreds of
// frames in little memory.
class Film {
 public:
  void Add(const Picture& p) {
    std::vector<std::pair<uint32_t, Uint32>> d;
    if (last_.size() != p.size()) last_.assign(p.size(), 0);
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i] != last_[i]) d.push_back({uint32_t(i), p[i]});
    sizes_.push_back(p.size());
    changes_.push_back(std::move(d));
    last_ = p;
  }
  size_t size() const { return changes_.size(); }
  // Frame f, given frame f - 1 in `p` (empty before the first).
  void Next(size_t f, Picture& p) const {
    if (p.size() != sizes_[f]) p.assign(sizes_[f], 0);
    for (const auto& [i, v] : changes_[f]) p[i] = v;
  }

 private:
  std::vector<size_t> sizes_;
  std::vector<std::vector<std::pair<uint32_t, Uint32>>> changes_;
  Picture last_;
};

// Pixels of `a` off from `b` by more than two levels in a channel: a
// nine-slice picture drawn whole at once and kept may differ from its pieces
// drawn one by one by a level or two.
size_t Differ(const Picture& a, const Picture& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)) > 2) {
        ++differ;
        break;
      }
  return differ;
}

// Pixels of `a` far off from every pixel of `b` round the same place (a
// channel off by more than a quarter), and the same of `b` from `a`: a
// picture's edge a pixel over, as two renderers round them, is not off.
size_t FarOff(const Picture& a, const Picture& b, int w) {
  if (a.size() != b.size() || w <= 0) return std::max(a.size(), b.size());
  const int h = int(a.size()) / w;
  auto near = [](Uint32 p, Uint32 q) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)) > 64) return false;
    return true;
  };
  auto offFrom = [&](const Picture& x, const Picture& y) {
    size_t off = 0;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        const Uint32 p = x[size_t(py) * size_t(w) + size_t(px)];
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
          for (int dx = -1; dx <= 1 && !found; ++dx) {
            const int qx = px + dx, qy = py + dy;
            found = qx >= 0 && qy >= 0 && qx < w && qy < h && near(p, y[size_t(qy) * size_t(w) + size_t(qx)]);
          }
        off += !found;
      }
    return off;
  };
  return offFrom(a, b) + offFrom(b, a);
}

void ExpectSameFilms(const Film& window, const Film& whole, const std::vector<std::string>& scenes) {
  ASSERT_EQ(window.size(), whole.size());
  Picture a, b;
  for (size_t f = 0; f < window.size(); ++f) {
    window.Next(f, a);
    whole.Next(f, b);
    EXPECT_EQ(Differ(a, b), 0u) << "frame " << f << " (" << scenes[f] << ")";
  }
}

// How a tour is drawn: in a window by the software renderer (only what
// changed), headless drawn whole every frame, or in a window by the GPU.
enum class Drawing { Window, Whole, Gpu };

// Mesa's GL keeps a few allocations to the end of the process, and unloads
// its driver first: kept loaded, the leak checker names it and its
// suppressions (tests/screens/gl.supp) pass it over.
void KeepGlLoaded() {
  for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

// A renderer of the tour's size.
std::unique_ptr<eng::Renderer> TourRenderer(Drawing how) {
  if (how == Drawing::Gpu) KeepGlLoaded();
  eng::RenderOptions ro;
  ro.headless = how == Drawing::Whole;
  ro.width = 270;
  ro.height = 480;
  ro.windowDrawing = how == Drawing::Gpu ? eng::WindowDrawing::Gpu : eng::WindowDrawing::Software;
  auto r = std::make_unique<eng::Renderer>(ro);
  // the GPU's picture is read before it is shown (a shown frame's buffer is gone)
  if (how == Drawing::Gpu) r->SetDrawEveryFrame(false);
  return r;
}

// Steps a frame and keeps it: what the window shows, checked against the
// renderer's own picture, or headless drawn whole, or the GPU's picture.
void Frame(Drawing how, eng::Engine& engine, eng::Renderer& renderer, Film& film) {
  if (how == Drawing::Whole) renderer.Invalidate();
  if (how != Drawing::Window) eng::Redraw::Mark();
  engine.StepFrames(1);
  if (how == Drawing::Gpu) {
    renderer.Render();
    film.Add(Target(renderer));
    renderer.Present();
    return;
  }
  if (how == Drawing::Whole) {
    film.Add(Target(renderer));
    return;
  }
  Picture shown = Shown(renderer);
  EXPECT_EQ(Differ(shown, Target(renderer)), 0u) << "frame " << film.size() << ": the window shows another picture";
  film.Add(shown);
}

TEST(WindowDrawing, TheWindowShowsWhatAWholeRedrawPaintsFrameByFrame) {
  const std::vector<Picture> window = Cascade(true), whole = Cascade(false);
  ASSERT_EQ(window.size(), 240u);
  ASSERT_EQ(window.size(), whole.size());
  for (size_t f = 0; f < window.size(); ++f) EXPECT_EQ(Differ(window[f], whole[f]), 0u) << "frame " << f;
}

// The tour of the game's scenes for a player who cleared 40 stages, each
// frame of it filmed; `scenes` names the scene of each frame.
// `pace`: instead the window's pace, fed from each frame drawn, after the
// map has waited still and then its shop has waited over its dim.
Film Tour(Drawing how, std::vector<std::string>* scenes = nullptr, std::pair<int, int>* pace = nullptr) {
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::Device::SetForTest({.online = false, .language = "en", .country = std::nullopt});
  eng::Url::SetRecording(true);
  eng::Fonts::Reset();
  const std::string prefs = eng::Paths::DataDir() + "/window-tour.json";
  std::filesystem::remove(prefs);
  eng::PlayerPrefs::Open(prefs);
  SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
  SecurityPlayerPrefs::SetInt("CurrentStage", 40);
  SecurityPlayerPrefs::SetInt(GameManager::IS_ALREADY_REACHED_WORLDMAP, 1);
  eng::Random::SeedAll(7);
  auto engine = std::make_unique<eng::Engine>();
  auto input = std::make_unique<eng::Input>();
  auto renderer = TourRenderer(how);
  if (pace) renderer->SetDrawEveryFrame(true);
  Film film;
  [&] {
    ASSERT_TRUE(renderer->ok());
    if (how == Drawing::Gpu) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(renderer->sdl(), &info);
      ASSERT_TRUE(!renderer->softwareWindow() && !(info.flags & SDL_RENDERER_SOFTWARE))
          << "no GL context for the GPU's renderer (" << SDL_GetError()
          << "): scripts/deps installs Mesa's EGL and GL; PRALINOR_NO_GPU_TEST=1 leaves this test out";
    }
    RegisterGameParts();
    Scenes::Register(*engine);
    EditorScene::Register(*engine);
    engine->LoadSceneNow(Scenes::kGame);
    auto gm = [] { return Current<GameManager>(); };
    auto dm = [] { return Current<DialogManager>(); };
    ASSERT_TRUE(engine->StepUntil([&] { return gm() && gm()->loadingDone() && gm()->GetGameState() == GAMESTATE::WorldMap; }, 900))
        << "the map did not open";
    if (pace) {
      eng::App::Pace p;
      const int64_t pixels = int64_t(renderer->outputWidth()) * renderer->outputHeight();
      auto wait = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
          const int64_t drawn = renderer->framesRendered();
          engine->StepFrames(1);
          const bool drew = renderer->framesRendered() != drawn;
          p.Stepped(drew ? renderer->followedLastFrame() : 0, pixels,
                    drew ? std::optional<bool>(renderer->dimmedLastFrame()) : std::nullopt);
        }
        return p.frames();
      };
      pace->first = wait(300);
      ASSERT_TRUE(dm()->Open(DialogIds::ShopPopup));
      pace->second = wait(300);
      return;
    }
    auto film_ = [&](const char* scene, int frames) {
      for (int i = 0; i < frames; ++i) {
        Frame(how, *engine, *renderer, film);
        if (scenes) scenes->push_back(scene);
      }
    };
    film_("map", 120);  // clouds, the balloon, the marker
    ASSERT_TRUE(dm()->Open(DialogIds::ShopPopup));
    film_("map+ShopPopup", 60);
    dm()->CloseAll();
    film_("map, the popup closing", 30);
    ASSERT_TRUE(GardenPop::OpenGarden());
    film_("garden", 90);
    ASSERT_TRUE(GardenPop::IsGardenOpen());
    PlantSlot* pot = Current<GardenPop>()->GetFirstPlantSlot();
    ASSERT_TRUE(pot);
    pot->OnClicked();
    film_("garden's catalogue", 60);
    dm()->CloseAll();
    ASSERT_TRUE(dm()->Open(DialogIds::ShopPopup));
    film_("garden+ShopPopup", 45);
    dm()->CloseAll();
    GardenPop::CloseGarden();
    film_("garden closing", 45);
    // the next stage's button, the list scrolled to it first
    LevelManager* lm = Current<LevelManager>();
    ASSERT_TRUE(lm && lm->list);
    lm->list->ScrollToIndex((41 - 1) / LevelManager::kSlotsPerRow);
    film_("map, scrolled", 2);
    LevelSlot* slot = lm->FindLevel(41);
    ASSERT_TRUE(slot);
    slot->OnLevelSlotClicked();
    film_("stage 41: goals, tutorial", 240);
    ASSERT_EQ(gm()->GetGameState(), GAMESTATE::InGame);
    MatchManager* mm = Current<MatchManager>();
    ASSERT_TRUE(mm);
    mm->GameScore = 100000;
    mm->ChangeMatchState(MatchState::GameClear);
    film_("stage 41's result", 240);
    engine->LoadScene(EditorScene::kName);
    film_("editor", 40);
    ASSERT_FALSE(gm()) << "the editor did not open";
  }();
  input.reset();
  engine.reset();
  renderer.reset();
  eng::Device::ClearTestAnswers();
  eng::Audio::Shutdown();
  eng::PlayerPrefs::OpenInMemory();
  return film;
}

TEST(WindowDrawing, EveryScenesWindowShowsWhatAWholeRedrawPaints) {
  std::vector<std::string> scenes;
  const Film window = Tour(Drawing::Window, &scenes);
  const Film whole = Tour(Drawing::Whole);
  ASSERT_EQ(window.size(), 972u);
  ExpectSameFilms(window, whole, scenes);
}

// The GPU's picture of every screen: the same as the software renderer's but
// for its rounding (its own smooth scaling and blending are a level or a few
// off, its triangles' edges a pixel), not a part of the picture missing,
// out of place or left over from an earlier frame.
TEST(WindowDrawing, EveryScreenDrawnByTheGpuLooksAsTheSoftwareRenderersDoes) {
  if (const char* off = std::getenv("PRALINOR_NO_GPU_TEST"); off && *off == '1')
    GTEST_SKIP() << "PRALINOR_NO_GPU_TEST=1: the GPU's drawing is not tested";
  std::vector<std::string> scenes;
  const Film gpu = Tour(Drawing::Gpu, &scenes);
  const Film whole = Tour(Drawing::Whole);
  ASSERT_EQ(gpu.size(), 972u);
  ASSERT_EQ(whole.size(), gpu.size());
  Picture a, b;
  size_t worst = 0, worstAt = 0;
  for (size_t f = 0; f < gpu.size(); ++f) {
    gpu.Next(f, a);
    whole.Next(f, b);
    const size_t off = FarOff(a, b, 270);
    if (off > worst) worst = off, worstAt = f;
  }
  EXPECT_LT(worst, a.size() / 200) << "frame " << worstAt << " (" << scenes[worstAt] << "): " << worst
                                   << " pixels far off the software renderer's";
}

// Stage 5 started and waiting for a move, its goal popup gone, the hint showing.
bool StartLevel(eng::Engine& engine) {
  engine.RegisterScene("Level", [] { BuildPlayScene("5"); });
  engine.LoadSceneNow("Level");
  auto idle = [] {
    MatchManager* mm = Current<MatchManager>();
    return mm && mm->CurrentMatchState == MatchState::Playing && mm->CurrentStepType == ProcessType::Wait &&
           !mm->IsSwitching;
  };
  if (!engine.StepUntil(idle, 1200)) return false;
  engine.StepFrames(120);
  return true;
}

// A level waiting under its pause popup (the popup opening, then waiting
// over the board's hint, the drifting clouds and the pulsing counters), each
// frame filmed.
Film PausedLevel(bool window, int width, int height, std::vector<int64_t>* redrawn = nullptr) {
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::PlayerPrefs::OpenInMemory();
  eng::Random::SeedAll(1);
  auto engine = std::make_unique<eng::Engine>();
  eng::RenderOptions ro;
  ro.headless = !window;
  ro.width = width;
  ro.height = height;
  ro.windowDrawing = eng::WindowDrawing::Software;
  auto renderer = std::make_unique<eng::Renderer>(ro);
  auto input = std::make_unique<eng::Input>();
  Film film;
  [&] {
    ASSERT_TRUE(renderer->ok());
    ASSERT_TRUE(StartLevel(*engine));
    ASSERT_TRUE(Current<DialogManager>()->Open(DialogIds::PausePopup));
    for (int f = 0; f < 150; ++f) {
      Frame(window ? Drawing::Window : Drawing::Whole, *engine, *renderer, film);
      if (redrawn) redrawn->push_back(renderer->redrawnLastFrame());
    }
  }();
  input.reset();
  engine.reset();
  renderer.reset();
  eng::Audio::Shutdown();
  return film;
}

TEST(WindowDrawing, ThePausePopupsWindowShowsWhatAWholeRedrawPaintsAndDrawsNothingUnderItsCard) {
  std::vector<int64_t> redrawn;
  const Film window = PausedLevel(true, 270, 480, &redrawn), whole = PausedLevel(false, 270, 480);
  ASSERT_EQ(window.size(), 150u);
  ExpectSameFilms(window, whole, std::vector<std::string>(150, "pause popup"));
  // waiting, what changes under the card (the hint's pieces) is not drawn
  // again: what is left is the clouds, the counters and the video button
  int64_t most = 0;
  for (size_t f = 60; f < redrawn.size(); ++f) most = std::max(most, redrawn[f]);
  EXPECT_LT(most, int64_t(270) * 480 * 12 / 100);
}

// The interface's text keeps to its legible floor in a picture 960 pixels
// tall: a window asked smaller keeps to that size, or to the largest of its
// shape that the display holds.
TEST(WindowDrawing, AWindowIsKeptTallEnoughForItsTextToStayLegible) {
  eng::Screen::Reset();
  auto engine = std::make_unique<eng::Engine>();
  eng::RenderOptions ro;
  ro.headless = false;
  ro.minWidth = eng::Screen::kDefaultWidth;
  ro.minHeight = eng::Screen::kDefaultHeight;
  ro.windowDrawing = eng::WindowDrawing::Software;  // no GL driver's own leaks
  eng::Renderer renderer(ro);
  ASSERT_TRUE(renderer.ok() && renderer.window());
  int minW = 0, minH = 0;
  SDL_GetWindowMinimumSize(renderer.window(), &minW, &minH);
  ASSERT_GT(minH, 0);
  renderer.SetOutputSize(400, 1000);  // as a player drags its corner
  EXPECT_GE(eng::Screen::viewport().h, float(minH) - 1) << "a picture of " << eng::Screen::viewport().w << "x"
                                                        << eng::Screen::viewport().h;
  EXPECT_GE(eng::Screen::viewport().w, float(minW) - 1);
  renderer.SetOutputSize(800, 1200);
  EXPECT_EQ(eng::Screen::height(), 1200) << "a larger one is as asked";
}

// A window on an X server of the test's own: SDL's X11 frame buffer, as a
// player's desktop without a GPU gives it.
class OnServer {
 public:
  OnServer() : display_(640, 720) {
    if (!display_.x) return;
    for (const char* v : {"DISPLAY", "SDL_VIDEODRIVER"})
      if (const char* was = std::getenv(v)) was_.emplace_back(v, was);
    setenv("DISPLAY", display_.name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  ~OnServer() {
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    for (const auto& [v, was] : was_) setenv(v.c_str(), was.c_str(), 1);
  }
  bool ok() const { return display_.x != nullptr; }
  // What the server shows of this process's window.
  xtest::ServerPicture Shown() {
    const xtest::XWindow w = xtest::WindowOf(display_.x, xtest::RootOf(display_.x), getpid());
    if (w) return xtest::Shown(display_.x, w);
    xtest::ServerPicture none;
    none.why = "no window of the game on the server";
    return none;
  }

 private:
  xtest::VirtualDisplay display_;
  std::vector<std::pair<std::string, std::string>> was_;
};

// A won level's result popup (the light turning round its card over the
// dimmed level) in a window on the server, drawn straight into the window's
// pixels or copied into them: after every frame, and after the window is made
// larger and then smaller again, the server shows the renderer's picture.
class WindowOnServer : public ::testing::TestWithParam<bool> {};

TEST_P(WindowOnServer, ShowsTheRenderersPictureFrameByFrameAndAfterResizes) {
  ASSERT_TRUE(xtest::OnPath("Xvfb")) << "Xvfb is not installed (scripts/deps installs it)";
  OnServer server;
  ASSERT_TRUE(server.ok()) << "no virtual display could be started";
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::PlayerPrefs::OpenInMemory();
  eng::Random::SeedAll(1);
  auto engine = std::make_unique<eng::Engine>();
  eng::RenderOptions ro;
  ro.headless = false;
  ro.width = 270;
  ro.height = 480;
  ro.windowDrawing = eng::WindowDrawing::Software;
  ro.drawIntoWindow = GetParam();
  auto renderer = std::make_unique<eng::Renderer>(ro);
  auto input = std::make_unique<eng::Input>();
  [&] {
    ASSERT_TRUE(renderer->ok() && renderer->softwareWindow());
    EXPECT_EQ(renderer->drawsIntoWindow(), GetParam());
    ASSERT_TRUE(StartLevel(*engine));
    MatchManager* mm = Current<MatchManager>();
    mm->GameScore = 100000;
    mm->ChangeMatchState(MatchState::GameClear);
    int frame = 0;
    auto frames = [&](int n, const char* when) {
      for (int i = 0; i < n; ++i, ++frame) {
        engine->StepFrames(1);
        const xtest::ServerPicture shown = server.Shown();
        ASSERT_EQ(shown.w, renderer->outputWidth()) << when << ", frame " << frame << ": " << shown.why;
        ASSERT_EQ(shown.h, renderer->outputHeight()) << when << ", frame " << frame;
        const Picture drawn = Target(*renderer);
        size_t off = 0;
        for (size_t p = 0; p < drawn.size() && p < shown.rgb.size(); ++p) off += shown.rgb[p] != drawn[p];
        EXPECT_EQ(off, 0u) << when << ", frame " << frame << ": pixels the window shows otherwise";
        EXPECT_EQ(renderer->drawsIntoWindow(), GetParam()) << when;
      }
    };
    frames(150, "the result opening and waiting");
    EXPECT_TRUE(Current<DialogManager>()->IsActive(DialogIds::GameResultPopup) && renderer->dimmedLastFrame())
        << "the result popup waits over its dim";
    renderer->SetOutputSize(300, 560);
    frames(30, "made larger");
    renderer->SetOutputSize(270, 480);
    frames(30, "made smaller again");
  }();
  input.reset();
  engine.reset();
  renderer.reset();
  eng::Audio::Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Drawn, WindowOnServer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "IntoItsPixels" : "CopiedIntoThem");
                         });

TEST(WindowDrawing, TheSettingNamesAChoiceOrLeavesItToTheWindow) {
  EXPECT_EQ(eng::ParseWindowDrawing(""), eng::WindowDrawing::Auto);
  EXPECT_EQ(eng::ParseWindowDrawing("auto"), eng::WindowDrawing::Auto);
  EXPECT_EQ(eng::ParseWindowDrawing("software"), eng::WindowDrawing::Software);
  EXPECT_EQ(eng::ParseWindowDrawing("gpu"), eng::WindowDrawing::Gpu);
  EXPECT_EQ(eng::ParseWindowDrawing("vulkan"), eng::WindowDrawing::Auto);
}

// What changed is known from the frame's calls on the GPU too: a still map,
// and its shop waiting over its dim, step as seldom there as in a software
// window.
TEST(WindowDrawing, AStillScreenDrawnByTheGpuStepsAtTheSoftwareWindowsPace) {
  if (const char* off = std::getenv("PRALINOR_NO_GPU_TEST"); off && *off == '1')
    GTEST_SKIP() << "PRALINOR_NO_GPU_TEST=1: the GPU's drawing is not tested";
  std::pair<int, int> software{}, gpu{};
  Tour(Drawing::Window, nullptr, &software);
  Tour(Drawing::Gpu, nullptr, &gpu);
  EXPECT_EQ(software.first, eng::App::kStillFrames) << "the still map";
  EXPECT_EQ(software.second, eng::App::kDimmedStillFrames) << "the shop waiting over its dim";
  EXPECT_EQ(gpu.first, software.first) << "the still map on the GPU";
  EXPECT_EQ(gpu.second, software.second) << "the shop waiting on the GPU";
}

}  // namespace
