#pragma once
// A simple particle emitter: a burst when it plays, optionally a steady rate
// for a while, particles flying in the bundle's local space under gravity,
// sized and coloured over their life. Draws come from the Looks() random
// stream, so a seeded run shows the same particles every time.
#include <functional>
#include <string>
#include <vector>

#include "engine/Render.h"

namespace eng {

class ParticleBundle : public Drawable {
 public:
  struct Settings {
    int burst = 20;           // particles at Play()
    float rate = 0;           // particles a second after that...
    float duration = 0;       // ...for this many seconds
    float lifetimeMin = 0.5f, lifetimeMax = 1.0f;  // seconds
    float speedMin = 1, speedMax = 3;              // local units a second
    float angle = 90, spread = 360;                // degrees: direction and cone width
    Vec2 gravity{0, -4};                           // local units a second squared
    float sizeStart = 0.3f, sizeEnd = 0.05f;       // local units
    float spinMax = 0;                             // degrees a second, either way
    Color colorStart = Color::white(), colorEnd = {1, 1, 1, 0};
    std::string atlas, sprite;  // no sprite: plain squares in the particle colour
    int maxParticles = 500;
  };
  Settings settings;
  // Runs once when the last particle of a play has gone.
  std::function<void()> onFinished;

  void Play();
  void Emit(int count);
  // Stops emitting; `clear` also takes the particles away at once.
  void Stop(bool clear = false);
  bool IsAlive() const { return emitting_ || !parts_.empty(); }
  int particleCount() const { return int(parts_.size()); }

  void Update() override;
  void OnDisable() override { Stop(true); }
  void Draw(DrawContext& ctx) override;

 private:
  struct Particle {
    Vec2 pos, vel;
    float age, life, rot, spin;
  };
  std::vector<Particle> parts_;
  bool emitting_ = false;
  bool played_ = false;
  float emitTime_ = 0, emitDebt_ = 0;
};

}  // namespace eng
