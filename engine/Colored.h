#pragma once
// Anything with a tint that colour and alpha tweens can drive (sprites, labels, ...).
#include "engine/Math.h"

namespace eng {

class Colored {
 public:
  virtual ~Colored() = default;
  virtual Color color() const = 0;
  virtual void setColor(Color c) = 0;
  float alpha() const { return color().a; }
  void setAlpha(float a) {
    Color c = color();
    c.a = a;
    setColor(c);
  }
};

}  // namespace eng
