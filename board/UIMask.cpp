/*
 * Makes a coloured rectangle with one corner on the node's origin; calling Build again after a
 * field changes refreshes the quad and resizes, adds or drops its collider.
 */
#include "board/UIMask.h"

void UIMask::Build() {
  std::vector<eng::LocalVertex> v;
  const eng::Vec2 corners[4] = {{0, 0}, {size.x, 0}, {0, size.y}, {size.x, size.y}};
  for (int i = 0; i < 4; ++i) v.push_back({corners[i], kUvs[i], color});
  SetGeometry(std::move(v), std::vector<int>(std::begin(kTriangles), std::end(kTriangles)));
  if (createBoxCollider) {
    if (!collider_) collider_ = AddChild<eng::Collider2D>("Collider");
    collider_->SetBox(size, {size.x / 2, size.y / 2});
  } else if (collider_) {
    eng::Node::Destroy(collider_);
    collider_ = nullptr;
  }
}
