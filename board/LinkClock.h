#pragma once
// Lands the do-nothing effects port's stand-in links. A node of its own, so
// that nothing done to either end of a link (a piece going back to the pool)
// can drop a landing: a conversion waits for every one of them. The level
// driver makes one with its scene.
#include "core/Current.h"
#include "engine/Node.h"

class LinkClock : public eng::Node {
 public:
  void Awake() override { SetCurrent<LinkClock>(this); }
};
