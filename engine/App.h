#pragma once
// The main loop driver: an Engine with a renderer and input, run in a window
// (60 frames a second at most, vertical sync off, a slow frame counting as at
// most three frames of time; between frames it sleeps in the event queue, and
// a frame in which nothing changed draws and presents nothing; a screen that
// waits for input while only small parts of it move steps at a lower rate,
// back at the full one with the next input) or headless (every frame exactly
// one frame of time, as fast as it goes).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

  // above kDimmedStillFrames, so a still step's lateness is not lost
  static constexpr int kMaxFramesPerStep = 5;

  // Frames of the display a step lasts: 1, or kCalmFrames once the window has
  // had no input for kCalmAfter frames and every frame since drew again at
  // most kCalmShare of the window (a drifting cloud, a pulsing counter), and
  // kStillFrames once it has stayed so for kStillAfter steps more: a player
  // who has not touched the screen for seconds is not following those.
  static constexpr int kCalmFrames = 2;
  static constexpr int kCalmAfter = 90;
  static constexpr double kCalmShare = 0.20;
  static constexpr int kStillFrames = 3;
  static constexpr int kStillAfter = 90;
  // Still under a popup's dim (a result waiting for Next, a pause): what
  // moves there is the popup's slow light and the dimmed scene's drift.
  static constexpr int kDimmedStillFrames = 4;
  static_assert(kStillFrames < kDimmedStillFrames && kDimmedStillFrames < kMaxFramesPerStep);
  struct Pace {
    int sinceInput = 0;  // frames
    int calm = 0;        // frames in a row that drew at most kCalmShare
    bool dimmed = false;  // the last frame drawn had a popup's dim over the window
    void Input() { sinceInput = calm = 0; }
    // after a step that changed `changed` of `pixels` (0 when it drew
    // nothing), slow decorations left out; `dimmed` when it drew a popup's
    // dim (a step that drew nothing leaves that as it was)
    void Stepped(int64_t changed, int64_t pixels, std::optional<bool> dim = std::nullopt) {
      ++sinceInput;
      calm = double(changed) <= kCalmShare * double(pixels) ? calm + 1 : 0;
      if (dim) dimmed = *dim;
    }
    int frames() const {
      if (sinceInput < kCalmAfter || calm < kCalmAfter) return 1;
      if (calm < kCalmAfter + kStillAfter) return kCalmFrames;
      return dimmed ? kDimmedStillFrames : kStillFrames;
    }
  };

 private:
  void PumpEvents();
  void Handle(const SDL_Event& e);
  // Sleeps in the event queue until `due`; with `early`, input cuts the
  // wait short at that time.
  void WaitUntil(uint64_t due, uint64_t early = 0);
  AppOptions opts_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Input> input_;
  int framesRun_ = 0;
  Pace pace_;
};

}  // namespace eng
