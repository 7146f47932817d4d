#pragma once
// The two covers of the in-level screen, laid against the top and bottom
// edges of the board's visible rows: what comes in from above the board (new
// pieces about to fall in, shots flying out) shows only once it is inside.
// The covers sit below every other panel of the screen.
#include "engine/Sprite.h"
#include "engine/UIPanel.h"

class UIBlock : public eng::UIPanel {
 public:
  eng::UISprite* Top_spr = nullptr;
  eng::UISprite* Bottom_spr = nullptr;

  void Awake() override;
  void OnEnable() override { Place(); }
  // The board moves at every level start: the covers follow.
  void LateUpdate() override;
  void Place();

  // The interface y of a board y: to the screen by the board camera, back by the interface camera.
  static float BoardToInterfaceY(float boardY);
  // The board's top and bottom edges, from the board root's y and its all-hole rows.
  static void BoardEdges(float rootY, int emptyTop, int emptyBottom, float& top, float& bottom);

 private:
  float placedRoot_ = 1e9f;
  int placedTop_ = -1, placedBottom_ = -1;
  uint64_t placedScreen_ = 0;
};
