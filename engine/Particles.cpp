/*
 * Simulates short-lived particles and draws them as one mesh. Play() resets the emission clocks
 * and emits the burst; each Update() then emits what the rate owes, moves the particles and drops
 * those past their life, and Draw() builds a quad for each one left. The played_ flag spans a
 * play: emitting sets it, and the update that finds nothing alive clears it and calls onFinished.
 */
#include "engine/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/Atlas.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace eng {

void ParticleBundle::Play() {
  parts_.clear();
  played_ = true;
  emitting_ = settings.rate > 0 && settings.duration > 0;
  emitTime_ = 0;
  emitDebt_ = 0;
  Emit(settings.burst);
}

void ParticleBundle::Emit(int count) {
  Random& rnd = Random::Looks();
  const Settings& s = settings;
  // The cap counts living particles, and those over it are dropped, not postponed.
  for (int i = 0; i < count && int(parts_.size()) < s.maxParticles; ++i) {
    float a = (s.angle + rnd.Range(-s.spread / 2, s.spread / 2)) * kPi / 180.f;
    float speed = rnd.Range(s.speedMin, s.speedMax);
    // The floor keeps life above zero, as Draw() divides by it.
    float life = std::max(0.01f, rnd.Range(s.lifetimeMin, s.lifetimeMax));
    float spin = s.spinMax > 0 ? rnd.Range(-s.spinMax, s.spinMax) : 0.f;
    parts_.push_back({{0, 0}, {std::cos(a) * speed, std::sin(a) * speed}, 0, life, rnd.Range(0.f, 360.f), spin});
  }
  if (count > 0) played_ = true;
}

void ParticleBundle::Stop(bool clear) {
  emitting_ = false;
  if (clear) {
    parts_.clear();
    // With played_ cleared, onFinished does not run for this play; without `clear`, the particles
    // left age out and it still does.
    played_ = false;
  }
}

void ParticleBundle::Update() {
  // Asked before the step, so the update that removes the last particle is marked too.
  if (IsAlive()) Redraw::Mark();
  float dt = Time::deltaTime();
  if (emitting_) {
    emitTime_ += dt;
    // The fraction carries over: at a rate of 24 and a dt of 0.0625, 1.5 are owed, one is emitted
    // and 0.5 stays, so the next frame emits two.
    emitDebt_ += settings.rate * dt;
    int n = int(emitDebt_);
    emitDebt_ -= float(n);
    Emit(n);
    if (emitTime_ >= settings.duration) emitting_ = false;
  }
  for (Particle& p : parts_) {
    p.age += dt;
    p.vel = p.vel + settings.gravity * dt;
    p.pos = p.pos + p.vel * dt;
    p.rot += p.spin * dt;
  }
  parts_.erase(std::remove_if(parts_.begin(), parts_.end(), [](const Particle& p) { return p.age >= p.life; }),
               parts_.end());
  if (played_ && !IsAlive()) {
    // Cleared before the callback, so that a Play() made inside it keeps its own mark.
    played_ = false;
    if (onFinished) onFinished();
  }
}

void ParticleBundle::Draw(DrawContext& ctx) {
  if (parts_.empty()) return;
  const Settings& s = settings;
  SDL_Texture* tex = nullptr;
  if (!s.sprite.empty()) {
    float px = std::max(s.sizeStart, s.sizeEnd) * ctx.PixelsPerLocalUnit(this);
    if (const Texture* t = Atlas::GetTexture(ctx.renderer, s.atlas, s.sprite, std::max(1, int(px)))) {
      tex = t->tex;
    } else {
      ctx.renderer.NoteMissing(s.atlas + "/" + s.sprite, this);
      tex = ctx.renderer.Placeholder();
    }
  }
  static std::vector<LocalVertex> v;  // drawing is one thread; room is kept
  static std::vector<int> idx;
  v.clear();
  idx.clear();
  v.reserve(parts_.size() * 4);
  idx.reserve(parts_.size() * 6);
  for (const Particle& p : parts_) {
    float t = Clamp01(p.age / p.life);
    float half = Lerp(s.sizeStart, s.sizeEnd, t) / 2;
    Color c = Lerp(s.colorStart, s.colorEnd, t);
    // Both are already scaled by half the size: at no rotation cs is half and sn is 0, so the
    // first corner is (-half, -half).
    float r = p.rot * kPi / 180.f, cs = std::cos(r) * half, sn = std::sin(r) * half;
    int base = int(v.size());
    // Corners of a square turned by the particle's rotation.
    v.push_back({{p.pos.x - cs + sn, p.pos.y - sn - cs}, {0, 1}, c});
    v.push_back({{p.pos.x + cs + sn, p.pos.y + sn - cs}, {1, 1}, c});
    v.push_back({{p.pos.x + cs - sn, p.pos.y + sn + cs}, {1, 0}, c});
    v.push_back({{p.pos.x - cs - sn, p.pos.y - sn + cs}, {0, 0}, c});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  DrawLocal(ctx, tex, v, idx);
}

}  // namespace eng
