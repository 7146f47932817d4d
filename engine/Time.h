#pragma once
// The game clock. Game time is counted in integer ticks so that runs are exact:
// 6000 ticks a second, a 60 fps frame is 100 ticks. Game time follows timeScale,
// real time does not.
#include <cmath>
#include <cstdint>

namespace eng {

using Ticks = int64_t;
constexpr Ticks kTicksPerSecond = 6000;
constexpr Ticks kTicksPerFrame = 100;
constexpr int kFramesPerSecond = 60;

// Every duration the game writes in seconds becomes ticks here, nowhere else.
inline Ticks SecondsToTicks(double seconds) { return static_cast<Ticks>(std::llround(seconds * kTicksPerSecond)); }
inline double TicksToSeconds(Ticks t) { return static_cast<double>(t) / kTicksPerSecond; }

class Time {
 public:
  static int64_t frameCount() { return frame_; }
  static Ticks gameTicks() { return game_; }
  static Ticks realTicks() { return real_; }
  static Ticks deltaTicks() { return deltaGame_; }
  static Ticks unscaledDeltaTicks() { return deltaReal_; }
  static double time() { return TicksToSeconds(game_); }
  static double realtimeSinceStartup() { return TicksToSeconds(real_); }
  static float deltaTime() { return static_cast<float>(TicksToSeconds(deltaGame_)); }
  static float unscaledDeltaTime() { return static_cast<float>(TicksToSeconds(deltaReal_)); }
  static float timeScale() { return scale_; }
  static void setTimeScale(float s) { scale_ = s < 0 ? 0 : s; }

  // Advances one frame by `realTicks` of real time (100 headless).
  static void Advance(Ticks realTicks);
  static void Reset();

 private:
  static inline int64_t frame_ = 0;
  static inline Ticks game_ = 0, real_ = 0, deltaGame_ = 0, deltaReal_ = 0;
  static inline float scale_ = 1.f;
  static inline double carry_ = 0;  // fraction of a tick left over by a non-integer scale
};

}  // namespace eng
