#pragma once
// A test's finger waits as a player's does: the input takes no press on a
// button in its first moment on screen (engine/Input.h).
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"

namespace testsupport {

// Steps until a press at `ui` (interface units) reaches what lies there past
// that moment; at most a second.
inline void WaitUntilTappable(eng::Engine& engine, eng::Vec2 ui) {
  for (int i = 0; i < eng::kFramesPerSecond; ++i) {
    const eng::Vec3 px = eng::Camera::ui().WorldToScreenPoint({ui.x, ui.y, 0});
    const eng::Collider2D* c = eng::Input::HitTest({px.x, px.y});
    if (!c || !eng::IsInterfaceNode(c) || eng::Input::PastAppearGuard(*c)) return;
    engine.Step();
  }
}

}  // namespace testsupport
