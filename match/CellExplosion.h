#pragma once
// Everything that destroys or wears down what stands on a cell goes through
// here: the piece's explosion, one layer hit, the side hits on the four
// neighbours, the one floating score per cell, the special piece born from a
// match, jam spreading. The cell's flags (IsItemExploding, IsPanelExploding,
// PanelExplodingCount) hold the turn until every part has ended.
#include "board/BoardTypes.h"

class Board;

class CellExplosion {
 public:
  // rangebrust with a delay: nothing happens on the cell until the delay has
  // passed. Otherwise the piece is marked at once and goes off after it.
  static void Explode(Board* cell, bool rangebrust, float delay, bool sound, bool comboscore);
  static void CombineExplode(Board* cell, ItemType partner);
  static void Take(Board* cell);
  static void ExplodeArounds(Board* cell);
  static void ExplodePanel(Board* cell, Board* cause);
  static void ShowScore(Board* cell, Board* at, ColorType c);
  static void CreateItemBySurpriseBalloon(Board* cell, ColorType c);
  static void JamPanelCreate(Board* cell, float delay);
  static bool CanMakeJamPanel(const Board* cell);
  static bool CanCreateJamPanelContinuously(Board* cell, bool spreading);

  // Switches the pipeline back to matching when another step is current.
  static void BackToMatch();
};
