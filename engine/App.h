#pragma once
// The main loop driver: an Engine with a renderer and input, run in a window
// (60 frames a second at most, vertical sync off, a slow frame counting as at
// most three frames of time; between frames it sleeps in the event queue, and
// a frame in which nothing changed draws and presents nothing) or headless
// (every frame exactly one frame of time, as fast as it goes).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Render.h"

union SDL_Event;

namespace eng {

struct AppOptions {
  bool headless = false;
  int frames = -1;         // stop after this many frames; < 0: until quit
  std::string screenshot;  // written after the last frame when set
  int width = Screen::kDefaultWidth, height = Screen::kDefaultHeight;
  std::string title = "Pralinor";
  // Headless runs draw only the screenshot unless this is set.
  bool drawHeadlessFrames = false;
};

class App {
 public:
  explicit App(AppOptions o);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // False when the renderer could not be made (logged).
  bool ok() const { return renderer_ && renderer_->ok(); }
  Engine& engine() { return *engine_; }
  Renderer& renderer() { return *renderer_; }
  Input& input() { return *input_; }

  // Runs until quit or the frame count, ending through the engine's quit either
  // way; writes the screenshot. 0 on success.
  int Run();
  int framesRun() const { return framesRun_; }

  static constexpr int kMaxFramesPerStep = 3;

 private:
  void PumpEvents();
  void Handle(const SDL_Event& e);
  void WaitUntil(uint64_t due);
  AppOptions opts_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Input> input_;
  int framesRun_ = 0;
};

}  // namespace eng
