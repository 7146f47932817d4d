/*
 * Turns a row of a weight table into a column number, and a column number into a piece or layer on
 * a cell. The Draw functions find the row, roll a number below its stored total and let
 * PickWeightedColumn choose; the Make functions build the chosen column through the cell. Drawing
 * leaves the board alone.
 */
#include "board/OutcomeTables.h"

#include "board/Board.h"
#include "board/Item.h"
#include "engine/Debug.h"
#include "engine/Random.h"

// The strict comparison keeps zero-weight columns out: with weights 0, 3, 2 an r of 0 to 2 gives
// column 1, and 3 or 4 gives column 2.
int PickWeightedColumn(const std::vector<int32_t>& weights, int r, bool (*allowed)(int)) {
  // 64 bits, so that adding up 32-bit weights does not overflow.
  int64_t sum = 0;
  for (int c = 0; c < int(weights.size()); ++c) {
    if (allowed && !allowed(c)) continue;
    sum += weights[size_t(c)];
    if (sum > r) return c;
  }
  return 0;
}

namespace {
// The result points into the table itself, so it holds only while the table is unchanged.
template <class Table> const std::vector<int32_t>* RowOf(const Table& t, int row, const char* what) {
  if (row < 0 || row >= int(t.List_Prob.size())) {
    eng::Debug::LogError(eng::Debug::Str(what, ": no row ", row, "; column 0 used"));
    return nullptr;
  }
  return &t.List_Prob[size_t(row)];
}
int TotalOf(const std::vector<int32_t>& totals, int row) {
  return row >= 0 && row < int(totals.size()) ? totals[size_t(row)] : 0;
}
}  // namespace

int DrawSurpriseBalloon(const SurpriseBalloonData& t, SurpriseBalloonType row, bool onBelt, eng::Random& rnd) {
  const int w = int(row);
  const std::vector<int32_t>* weights = RowOf(t, w, "SurpriseBalloonData");
  if (!weights) return 0;
  // The total must cover just the columns that take part. With weights 5, 3, 2 and the middle one
  // barred from belts it is 7; with 10, an r of 7 to 9 would pass both allowed columns and end as
  // column 0.
  const int total = TotalOf(onBelt ? t.totalonlyItem : t.total, w);
  // A total of 0 makes no roll, so the generator does not advance.
  const int r = total > 0 ? rnd.Range(0, total) : 0;
  return PickWeightedColumn(*weights, r, onBelt ? &SurpriseBalloonData::AllowedOnBelt : nullptr);
}

int DrawCandyBox(const CandyBoxData& t, CandyBoxType row, eng::Random& rnd) {
  const int w = int(row);
  const std::vector<int32_t>* weights = RowOf(t, w, "CandyBoxData");
  if (!weights) return 0;
  const int total = TotalOf(t.total, w);
  const int r = total > 0 ? rnd.Range(0, total) : 0;
  return PickWeightedColumn(*weights, r);
}

CandyBoxPiece CandyBoxPieceOf(int column) {
  using I = ItemType;
  using C = ColorType;
  // Indexed by column, so the order must stay that of the weights: column 5 gives a Rainbow
  // without colour. A column outside 0 to 14 falls back to entry 0.
  static const CandyBoxPiece kPieces[] = {
      {I::Normal, C::Rnd},       {I::RowBreaker, C::Rnd},      {I::ColumnBreaker, C::Rnd}, {I::Xbreaker, C::Rnd},
      {I::Bomb, C::Rnd},         {I::Rainbow, C::None},        {I::CandyBall, C::None},    {I::Spiral, C::None},
      {I::JellyBear, C::Rnd},    {I::TimeBomb, C::Rnd},        {I::SurpriseBalloon, C::Rnd}, {I::SwirlyCandy, C::Rnd},
      {I::CandyMon, C::Rnd},     {I::CandyMine, C::None},      {I::JuiceBottle, C::Rnd},
  };
  if (column < 0 || column >= int(std::size(kPieces))) return kPieces[0];
  return kPieces[column];
}

void MakeCandyBoxOutcome(Board* cell, int column) {
  if (!cell) return;
  CandyBoxPiece p = CandyBoxPieceOf(column);
  cell->GenItem(p.type, p.color, 0, false, false, false);
}

void MakeSurpriseBalloonOutcome(Board* cell, int column, ColorType c, eng::Random& rnd) {
  if (!cell) return;
  auto piece = [&](ItemType t, ColorType col) { cell->GenItem(t, col, 0, false, false, false); };
  // The roll happens only when this is called, so outcomes without a line piece take nothing from
  // rnd.
  auto line = [&] { piece(rnd.Range(0, 2) == 0 ? ItemType::RowBreaker : ItemType::ColumnBreaker, c); };
  auto layer = [&](PanelType k, int grade) { cell->GenPanel(k, grade, 0, std::nullopt); };
  // the cupcake and chocolate outcomes take the balloon away uncounted
  auto cleared = [&](PanelType k, int grade) {
    cell->DestroyItem();
    layer(k, grade);
  };
  using D = SurpriseBalloonDropItemType;
  // The column is the enum value itself, so renumbering the enum changes what each weight yields.
  switch (D(column)) {
    case D::Normal: piece(ItemType::Normal, c); break;
    case D::Line: line(); break;
    case D::Bomb: piece(ItemType::Bomb, c); break;
    case D::XBreaker: piece(ItemType::RowBreaker, c); break;
    case D::Rainbow: piece(ItemType::Rainbow, ColorType::None); break;
    case D::IceBlock_Normal: piece(ItemType::Normal, c); layer(PanelType::IceBlock, 1); break;
    case D::IceBlock_Line: line(); layer(PanelType::IceBlock, 1); break;
    case D::IceBlock_Bomb: piece(ItemType::Bomb, c); layer(PanelType::IceBlock, 1); break;
    case D::IceBlock_XBreaker: piece(ItemType::RowBreaker, c); layer(PanelType::IceBlock, 1); break;
    case D::IceBlock_Rainbow: piece(ItemType::Rainbow, ColorType::None); layer(PanelType::IceBlock, 1); break;
    case D::CupCake1: cleared(PanelType::CupCake, 1); break;
    case D::CupCake2: cleared(PanelType::CupCake, 2); break;
    case D::CupCake3: cleared(PanelType::CupCake, 3); break;
    case D::CupCake4: cleared(PanelType::CupCake, 4); break;
    case D::CupCake5: cleared(PanelType::CupCake, 5); break;
    case D::Chocolate: cleared(PanelType::Chocolate, 1); break;
    case D::JellyBear: piece(ItemType::JellyBear, c); break;
    case D::Spiral: piece(ItemType::Spiral, ColorType::None); break;
    case D::TimeBomb: piece(ItemType::TimeBomb, c); break;
    case D::Licorice_Normal: piece(ItemType::Normal, c); layer(PanelType::LicoriceCage, 1); break;
    case D::SwirlyCandy: piece(ItemType::SwirlyCandy, c); break;
    default: piece(ItemType::Normal, c); break;
  }
}
