#pragma once
// Weighted draws from the two outcome tables (the records live with the data
// readers) and what each drawn column puts on a cell.
#include <cstdint>
#include <vector>

#include "board/BoardTypes.h"
#include "core/OutcomeData.h"

class Board;
namespace eng {
class Random;
}

// The column whose running sum of weights first exceeds r; columns for which
// `allowed` is false add nothing. Column 0 when none does (all weights 0).
int PickWeightedColumn(const std::vector<int32_t>& weights, int r, bool (*allowed)(int) = nullptr);

// A draw from a row; r is uniform in [0, total). On a belt cell the balloon
// draws only among the outcomes a belt can carry.
int DrawSurpriseBalloon(const SurpriseBalloonData& t, SurpriseBalloonType row, bool onBelt, eng::Random& rnd);
int DrawCandyBox(const CandyBoxData& t, CandyBoxType row, eng::Random& rnd);

// What a column makes on the cell: the balloon's in its colour c, the candy
// box's with a random colour of the level where the piece has one.
void MakeSurpriseBalloonOutcome(Board* cell, int column, ColorType c, eng::Random& rnd);
void MakeCandyBoxOutcome(Board* cell, int column);

// The piece a candy-box column puts on its cell.
struct CandyBoxPiece {
  ItemType type;
  ColorType color;
};
CandyBoxPiece CandyBoxPieceOf(int column);
