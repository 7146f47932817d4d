#pragma once
// Base of every effect lent from the pool: it gives itself back (`Restore`),
// and an effect switched off with its parent (a piece it was laid on went back
// to the pool) is given back on the next frame instead of staying lent,
// invisible, under someone else's object.
#include "engine/Node.h"

class PooledEffect : public eng::Node {
 public:
  // Back to the pool (hidden, under the pool, scale 1); idempotent.
  virtual void Restore();
  void OnDisable() override;
};
