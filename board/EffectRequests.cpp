/*
 * Hands out the installed effect receiver, or one shared default object while none is installed,
 * and maps piece colours to display colours.
 */
#include "board/EffectRequests.h"

namespace {
EffectRequests& NoOp() {
  static EffectRequests none;
  return none;
}
EffectRequests* g_live = nullptr;
}  // namespace

EffectRequests& EffectRequests::Get() { return g_live ? *g_live : NoOp(); }

// The pointer is borrowed: the object must outlive its installation. Passing null brings the
// default back.
void EffectRequests::Install(EffectRequests* e) { g_live = e; }

eng::Color EffectRequests::GetColor(ColorType c) {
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
