/*
 * Finds the current effect receiver through GamePorts and supplies the default link request, which
 * draws nothing but still reports its landing after the given time.
 */
#include "board/EffectsPort.h"

#include "board/GamePorts.h"
#include "board/LinkClock.h"

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Routine.h"

namespace {
// onEnd is taken by value so that the coroutine's frame holds it across the wait, when the caller
// has long returned.
eng::Routine LandAfter(double seconds, std::function<void()> onEnd) {
  co_await eng::Seconds(seconds);
  onEnd();
}
}  // namespace

EffectsPort& EffectsPort::Get() { return *GamePorts::Current().effects; }

void EffectsPort::RainbowConvertEffect(eng::Node* /*from*/, eng::Node* to, float seconds, ColorType,
                                          std::function<void()> onEnd) {
  if (!onEnd) return;
  LinkClock* clock = Current<LinkClock>();
  if (!to || seconds <= 0 || !eng::Engine::Get() || !clock) {
    onEnd();
    return;
  }
  // The routine runs on the clock and not on either node, so the landing does not depend on them.
  clock->StartRoutine(LandAfter(seconds, std::move(onEnd)));
}

eng::Color EffectsPort::GetColor(ColorType c) {
  switch (c) {
    case ColorType::RED: return eng::Color::FromRGBA(0xff4d5aff);
    case ColorType::YELLOW: return eng::Color::FromRGBA(0xffd23fff);
    case ColorType::GREEN: return eng::Color::FromRGBA(0x4fd16bff);
    case ColorType::BLUE: return eng::Color::FromRGBA(0x3f9bffff);
    case ColorType::PURPLE: return eng::Color::FromRGBA(0xb45cf0ff);
    case ColorType::ORANGE: return eng::Color::FromRGBA(0xff9433ff);
    default: return eng::Color::white();
  }
}
