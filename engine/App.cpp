#include "engine/App.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Settings.h"

namespace eng {

App::App(AppOptions o) : opts_(std::move(o)) {
  engine_ = std::make_unique<Engine>();
  RenderOptions ro;
  ro.headless = opts_.headless;
  ro.width = opts_.width;
  ro.height = opts_.height;
  ro.title = opts_.title;
  // the interface is fitted (every text at its legible floor) for a picture
  // 960 pixels tall: a window is kept at least that big, or as big as its
  // display holds, its texts then as much smaller as the window
  ro.minWidth = Screen::kDefaultWidth;
  ro.minHeight = Screen::kDefaultHeight;
  ro.drawEveryFrame = !opts_.headless || opts_.drawHeadlessFrames;
  if (!opts_.headless) ro.windowDrawing = ParseWindowDrawing(Settings::GetString("window.renderer"));
  renderer_ = std::make_unique<Renderer>(ro);
  input_ = std::make_unique<Input>();
  if (!opts_.headless && renderer_->ok()) {
    input_->onTextInput = [](bool on) {
      if (on) SDL_StartTextInput();
      else SDL_StopTextInput();
    };
    SDL_StopTextInput();  // on by default in SDL2; only a focused field wants it
  }
}

App::~App() {
  // Scene first (its nodes may hold textures' users), then the systems.
  input_.reset();
  engine_.reset();
  renderer_.reset();
}

void App::Handle(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        // uncovered, resized, shown again: the window needs its whole picture
        // (focus, the pointer entering or leaving, a move change nothing drawn)
        Redraw::Mark();
        renderer_->Invalidate();
        break;
      default:
        break;
    }
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      renderer_->SyncOutputSize();
      return;
    }
  }
  switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: case SDL_MOUSEWHEEL: case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION:
      pace_.Input();
      break;
    default:
      break;
  }
  int winW = 0, winH = 0;
  SDL_GetWindowSize(renderer_->window(), &winW, &winH);
  input_->Feed(e, winW > 0 ? float(renderer_->outputWidth()) / float(winW) : 1.f);
}

void App::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
  // the window manager's frame comes with no event of its own
  renderer_->FollowFrame();
}

void App::WaitUntil(uint64_t due, uint64_t early) {
  // Sleeps in the event queue: an event is taken as it comes, and nothing
  // spins; the frame starts at most a millisecond late.
  const Uint64 freq = SDL_GetPerformanceFrequency();
  for (Uint64 t = SDL_GetPerformanceCounter(); t < due; t = SDL_GetPerformanceCounter()) {
    const int ms = int(((due - t) * 1000 + freq - 1) / freq);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, std::max(1, ms))) {
      Handle(e);
      if (early && pace_.sinceInput == 0) due = std::min<uint64_t>(due, early);
    }
  }
}

int App::Run() {
  if (!ok()) return 1;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 frameCounts = freq / kFramesPerSecond;
  Uint64 last = SDL_GetPerformanceCounter();
  while (!engine_->quitRequested() && (opts_.frames < 0 || framesRun_ < opts_.frames)) {
    if (opts_.headless) {
      engine_->Step(kTicksPerFrame);
    } else {
      PumpEvents();
      Uint64 now = SDL_GetPerformanceCounter();
      Ticks real = framesRun_ == 0 ? kTicksPerFrame : Ticks((now - last) * Uint64(kTicksPerSecond) / freq);
      last = now;
      const int64_t drawn = renderer_->framesRendered();
      engine_->Step(std::clamp<Ticks>(real, 1, kTicksPerFrame * kMaxFramesPerStep));
      const bool drew = renderer_->framesRendered() != drawn;
      pace_.Stepped(drew ? renderer_->followedLastFrame() : 0, int64_t(renderer_->outputWidth()) * renderer_->outputHeight(),
                    drew ? std::optional<bool>(renderer_->dimmedLastFrame()) : std::nullopt);
      // At most 60 a second; a frame with nothing new draws nothing.
      const int frames = pace_.frames();
      WaitUntil(now + frameCounts * Uint64(frames), frames > 1 ? now + frameCounts : 0);
    }
    ++framesRun_;
  }
  const bool shot = opts_.screenshot.empty() || renderer_->SaveScreenshot(opts_.screenshot);
  // A run that ends on its frame count quits the way a closed window does, so
  // what the scene keeps at quit is written in both.
  engine_->Quit();
  return shot ? 0 : 1;
}

}  // namespace eng
