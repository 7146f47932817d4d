#pragma once
// One particle system of an effect: the engine's emitter plus a texture sheet.
// Frame k of a sheet of `sheetFrames` pictures is the sprite "<sheet>_<k>";
// the frame over time is a fraction of the sheet (k / T), either one constant
// or a range drawn from the looks stream at each play.
#include <string>

#include "engine/Particles.h"

class FxSystem : public eng::ParticleBundle {
 public:
  std::string sheet;     // picture-name prefix; empty: the emitter's own sprite
  int sheetFrames = 0;   // pictures in the sheet
  bool sheetAnimation = false;
  float frameLow = 0, frameHigh = 0;

  void SetFrameConstant(float v) { frameLow = frameHigh = v; }
  void SetFrameRange(float lo, float hi) { frameLow = lo, frameHigh = hi; }
  // The start colour's red, green and blue; each end keeps its own alpha.
  void SetStartRgb(eng::Color c);
  // Duration plus start lifetime: how long a play can show anything.
  float Span() const { return settings.duration + settings.lifetimeMax; }

  // Picks this play's frame, then plays.
  void PlaySystem();
  // The sheet frame the last play showed (-1: no sheet).
  int shownFrame() const { return shown_; }
  // The picture a frame value stands for on this sheet (-1: no sheet).
  int FrameIndex(float v) const;

 private:
  int shown_ = -1;
};
