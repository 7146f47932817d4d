#pragma once
// One quad of a given size, from its node's origin to (size.x, size.y), with
// an optional box collider over it. A hole carries one in the background's
// colour, so what passes over the hole shows only on the cells.
#include "engine/Input.h"
#include "engine/Mesh.h"

class UIMask : public eng::Mesh {
 public:
  eng::Vec2 size{1, 1};
  float depth = 0;  // how much nearer the viewer than its node (the collider's z)
  bool createBoxCollider = false;
  eng::Color color = eng::Color::FromRGBA(0x2b1f3dff);

  static constexpr eng::Vec2 kUvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  static constexpr int kTriangles[6] = {0, 3, 1, 2, 3, 0};

  void Awake() override { Build(); }
  // (Re)fills the quad and adds, updates or removes the collider.
  void Build();
  eng::Collider2D* collider() const { return collider_; }
  // The collider's centre, size and depth as built.
  eng::Vec3 colliderCenter() const { return {size.x / 2, size.y / 2, -depth}; }
  eng::Vec3 colliderSize() const { return {size.x, size.y, 0.0002f}; }

 private:
  eng::Collider2D* collider_ = nullptr;
};
