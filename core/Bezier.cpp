/*
 * Evaluates quadratic and cubic curves, directly from the control points or through an object that
 * caches its coefficients.
 */
#include "core/Bezier.h"

using eng::Vec2;
using eng::Vec3;

Vec3 Bezier::Bezier2(Vec3 s, Vec3 c, Vec3 e, float t) {
  float u = 1 - t;
  return s * (u * u) + c * (2 * t * u) + e * (t * t);
}
Vec2 Bezier::Bezier2(Vec2 s, Vec2 c, Vec2 e, float t) {
  float u = 1 - t;
  return s * (u * u) + c * (2 * t * u) + e * (t * t);
}
Vec3 Bezier::Bezier3(Vec3 s, Vec3 st, Vec3 et, Vec3 e, float t) {
  float u = 1 - t;
  return s * (u * u * u) + st * (3 * t * u * u) + et * (3 * t * t * u) + e * (t * t * t);
}

// For x values 0, 1, 2, 3 this gives Cx = 3, Bx = 0 and Ax = 0, a steady run.
void Bezier::SetConstant() {
  Cx = 3 * (p1.x - p0.x);
  Bx = 3 * (p2.x - p1.x) - Cx;
  Ax = p3.x - p0.x - Cx - Bx;
  Cy = 3 * (p1.y - p0.y);
  By = 3 * (p2.y - p1.y) - Cy;
  Ay = p3.y - p0.y - Cy - By;
  Cz = 3 * (p1.z - p0.z);
  Bz = 3 * (p2.z - p1.z) - Cz;
  Az = p3.z - p0.z - Cz - Bz;
  b0 = p0; b1 = p1; b2 = p2; b3 = p3;
  computed_ = true;
}

// Points are compared with the copies from the last SetConstant. Nothing clamps t; 0 gives p0 and
// 1 gives p3.
Vec3 Bezier::GetPointAtTime(float t) {
  if (!computed_ || !(b0 == p0) || !(b1 == p1) || !(b2 == p2) || !(b3 == p3)) SetConstant();
  float t2 = t * t, t3 = t2 * t;
  return {Ax * t3 + Bx * t2 + Cx * t + p0.x, Ay * t3 + By * t2 + Cy * t + p0.y, Az * t3 + Bz * t2 + Cz * t + p0.z};
}
