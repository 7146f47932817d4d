#pragma once
// Curve helpers; the goal display's flying icons follow Bezier2.
#include "engine/Math.h"

class Bezier {
 public:
  static eng::Vec3 Bezier2(eng::Vec3 s, eng::Vec3 c, eng::Vec3 e, float t);
  static eng::Vec2 Bezier2(eng::Vec2 s, eng::Vec2 c, eng::Vec2 e, float t);
  static eng::Vec3 Bezier3(eng::Vec3 s, eng::Vec3 st, eng::Vec3 et, eng::Vec3 e, float t);

  // A cubic curve object; recomputes its coefficients when a control point moved.
  eng::Vec3 p0, p1, p2, p3;
  eng::Vec3 GetPointAtTime(float t);

 private:
  void SetConstant();
  eng::Vec3 b0, b1, b2, b3;
  float Ax = 0, Ay = 0, Az = 0, Bx = 0, By = 0, Bz = 0, Cx = 0, Cy = 0, Cz = 0;
  bool computed_ = false;
};
