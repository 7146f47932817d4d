// The window drawn by the software renderer (only what changed is drawn, only
// the changed rectangles are shown) against a whole redraw of every frame,
// frame by frame over a swap's cascade on a level.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/GameManager.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Redraw.h"
#include "engine/Render.h"
#include "ingame/InGameScene.h"
#include "match/MatchManager.h"
#include "tests/match/MatchTestSupport.h"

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

TEST(WindowDrawing, TheWindowShowsWhatAWholeRedrawPaintsFrameByFrame) {
  const std::vector<Picture> window = Cascade(true), whole = Cascade(false);
  ASSERT_EQ(window.size(), 240u);
  ASSERT_EQ(window.size(), whole.size());
  for (size_t f = 0; f < window.size(); ++f) {
    ASSERT_EQ(window[f].size(), whole[f].size());
    // a nine-slice picture drawn whole at once and kept may differ from its
    // pieces drawn one by one by a level or two
    size_t differ = 0;
    for (size_t i = 0; i < window[f].size(); ++i)
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((window[f][i] >> shift) & 255) - int((whole[f][i] >> shift) & 255)) > 2) {
          ++differ;
          break;
        }
    EXPECT_EQ(differ, 0u) << "frame " << f;
  }
}

TEST(WindowDrawing, TheSettingNamesAChoiceOrLeavesItToTheWindow) {
  EXPECT_EQ(eng::ParseWindowDrawing(""), eng::WindowDrawing::Auto);
  EXPECT_EQ(eng::ParseWindowDrawing("auto"), eng::WindowDrawing::Auto);
  EXPECT_EQ(eng::ParseWindowDrawing("software"), eng::WindowDrawing::Software);
  EXPECT_EQ(eng::ParseWindowDrawing("gpu"), eng::WindowDrawing::Gpu);
  EXPECT_EQ(eng::ParseWindowDrawing("vulkan"), eng::WindowDrawing::Auto);
}

}  // namespace
