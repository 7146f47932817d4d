#pragma once
// A scene with the pool and the effect spawner on a stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ObjectPool.h"
#include "effects/EffectManager.h"
#include "effects/ParticleManager.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Time.h"

class EffectScene : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Random::SeedAll(7);
    engine = std::make_unique<eng::Engine>();
    pool = eng::Node::Create<ObjectPool>("ObjectPool", nullptr);
    fx = eng::Node::Create<EffectManager>("EffectManager", nullptr);
    engine->Step();  // the spawner's first frame
  }
  void TearDown() override {
    eng::Time::setTimeScale(1);
    engine.reset();
  }
  // Frames until `seconds` of game time have passed (60 frames a second).
  void Run(double seconds) { engine->StepFrames(int(std::lround(seconds * 60 / eng::Time::timeScale()))); }
  // Every lent (active) object of a kind under the effects' root.
  template <class T> std::vector<T*> Live() {
    std::vector<T*> out;
    for (T* t : eng::Node::FindObjectsOfType<T>(false)) out.push_back(t);
    return out;
  }
  std::vector<ParticleManager*> LiveBundles(const std::string& templateName) {
    std::vector<ParticleManager*> out;
    for (ParticleManager* p : Live<ParticleManager>())
      if (p->name() == templateName) out.push_back(p);
    return out;
  }

  std::unique_ptr<eng::Engine> engine;
  ObjectPool* pool = nullptr;
  EffectManager* fx = nullptr;
};
