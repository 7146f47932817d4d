/*
 * Flies an effect from one node to another and calls back once, on landing or when it is ended
 * early. SetInfo lifts the start node, books its lowering and the return, and starts the flight
 * whose end calls Land. Restore and OnDisable both go through HandOverCallback, which undoes a
 * lift still in place and passes on a callback not yet run.
 */
#include "effects/RainbowConvertEffect.h"

#include <algorithm>

#include "effects/EffectManager.h"
#include "engine/Random.h"
#include "engine/Tween.h"

namespace {
constexpr float kLift = 0.15f;
constexpr float kLinger = 0.3f;
}  // namespace

void RainbowConvertEffect::SetInfo(eng::Node* start, eng::Node* end, float time, ColorType colorType,
                                   const std::vector<EffectOptions>* /*options*/,
                                   std::function<void()> onComplete) {
  CompleteAction = std::move(onComplete);
  Start = eng::Handle<eng::Node>(start);
  End = eng::Handle<eng::Node>(end);
  RunTime = time;
  lifted_ = false;
  if (start) {
    start->setPosition(start->position() + eng::Vec3{0, 0, -kLift});
    // The generation tells this use of the start node from a later one, so RePosition doesn't
    // shift a node reused meanwhile.
    startGeneration_ = start->lifeGeneration();
    lifted_ = true;
  }
  // Read after the lift, so the flight begins at the lifted depth.
  StartPosition = start ? start->position() : position();
  EndPosition = end ? end->position() : StartPosition;
  setPosition(StartPosition);

  if (WorldModule && WorldModule->sheetFrames > 0) {
    if (colorType == ColorType::None) {
      // no colour of its own: the white picture, not a frame before the sheet
      WorldModule->sheetAnimation = false;
      WorldModule->settings.sprite = WorldModule->sheet + "_white";
    } else {
      WorldModule->sheetAnimation = true;
      if (colorType == ColorType::Rnd) WorldModule->SetFrameRange(0, 1);
      else WorldModule->SetFrameConstant(float(ToInt(colorType) - 1) / 6.f);
    }
  }
  Invoke("ReStore", time + kLinger, [this] { ReStore(); });
  Invoke("RePosition", time, [this] { RePosition(); });
  VibrationTime = std::min(VibrationTime, time);

  const eng::Vec3 to = EndPosition + eng::Vec3{0, 0, -0.5f};
  // With no flight time the callback runs inside SetInfo, before the systems below are started.
  if (time <= 0) {
    setPosition(to);
    Land();
  } else {
    eng::Tween::Move(this, to, time).OnComplete([this] { Land(); });
  }
  if (WorldModule) WorldModule->PlaySystem();
  if (Trail) Trail->PlaySystem();
}

void RainbowConvertEffect::Land() {
  // Taken out of the field before the call, so a callback that ends this effect isn't run a second
  // time.
  auto fn = std::move(CompleteAction);
  CompleteAction = nullptr;
  if (fn) fn();
}

void RainbowConvertEffect::RePosition() {
  if (!lifted_) return;
  // Both the timer and HandOverCallback come here; the cleared flag lets only the first one lower
  // the node.
  lifted_ = false;
  eng::Node* s = Start.get();
  if (s && s->lifeGeneration() == startGeneration_) s->setPosition(s->position() + eng::Vec3{0, 0, kLift});
}

void RainbowConvertEffect::HandOverCallback() {
  RePosition();
  if (auto fn = std::move(CompleteAction)) {
    CompleteAction = nullptr;
    // Put off through RunSoon, so with a spawner present the callback doesn't run in the middle of
    // a switch-off.
    EffectManager::RunSoon(std::move(fn));
  }
  Start.reset();
  End.reset();
}

void RainbowConvertEffect::Restore() {
  HandOverCallback();
  PooledEffect::Restore();
}

void RainbowConvertEffect::OnDisable() {
  // ended early (a level start): whoever waits on the landing still hears of it
  HandOverCallback();
  PooledEffect::OnDisable();
}
