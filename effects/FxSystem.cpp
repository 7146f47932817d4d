/*
 * Turns a fraction of a texture sheet into a picture name just before the emitter plays, so a
 * sheet play overwrites settings.sprite.
 */
#include "effects/FxSystem.h"

#include <cmath>

#include "engine/Random.h"

void FxSystem::SetStartRgb(eng::Color c) {
  settings.colorStart = {c.r, c.g, c.b, settings.colorStart.a};
  settings.colorEnd = {c.r, c.g, c.b, settings.colorEnd.a};
}

int FxSystem::FrameIndex(float v) const {
  if (sheet.empty() || sheetFrames < 1) return -1;
  // the value 1 (the sheet's end) shows the last picture
  int k = int(std::floor(v * float(sheetFrames) + 1e-3f));
  // On 6 pictures 1/6 gives 1, and 1 gives 6, clamped to 5; the small addend offsets products
  // rounded just under a whole number.
  return eng::Clamp(k, 0, sheetFrames - 1);
}

void FxSystem::PlaySystem() {
  if (sheetAnimation && !sheet.empty() && sheetFrames > 0) {
    float v = frameLow == frameHigh ? frameLow : eng::Random::Looks().Range(frameLow, frameHigh);
    shown_ = FrameIndex(v);
    settings.sprite = sheet + "_" + std::to_string(shown_);
  } else {
    shown_ = -1;
  }
  Play();
}
