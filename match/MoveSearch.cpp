#include "match/MoveSearch.h"

#include <bit>

#include "board/Board.h"
#include "board/Item.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "match/ItemActions.h"

namespace movesearch {
namespace {

constexpr int kKinds = 128;
constexpr int kUp = -kStride, kDown = kStride, kLeft = -1, kRight = 1;
constexpr int kFour[] = {kUp, kDown, kLeft, kRight};  // top, bottom, left, right
using Rows = Snapshot::Rows;

uint8_t KindRow(ItemType t) {
  const int v = int(t) + 1;
  return v >= 0 && v < kKinds - 1 ? uint8_t(v) : uint8_t(kKinds - 1);
}
ItemType KindOf(int row) { return ItemType(row - 1); }  // the last row stands for every unknown kind

// Either piece of the pair accepts the other; a leader accepts some partner,
// so a pair that combines holds at least one.
struct CombineTable {
  std::array<std::array<bool, kKinds>, kKinds> pair{};
  std::array<bool, kKinds> leader{};
  CombineTable() {
    for (int a = 0; a < kKinds; ++a)
      for (int b = 0; b < kKinds; ++b) {
        const bool ab = ItemActions::CheckCombine(KindOf(a), KindOf(b));
        pair[a][b] = ab || ItemActions::CheckCombine(KindOf(b), KindOf(a));
        leader[a] = leader[a] || ab;
      }
  }
};
const CombineTable& Combines() {
  static const CombineTable t;
  return t;
}

uint8_t ColourByte(ColorType c) {
  const int v = int(c);
  return v >= 0 && v < Snapshot::kNoPartner ? uint8_t(v) : uint8_t(Snapshot::kNoPartner - 1);
}

bool Switchable(const Snapshot& s, int p) { return s.flags[size_t(p)] & Snapshot::kSwitchable; }

bool Combine(const Snapshot& s, int a, int b) {
  return Switchable(s, a) && Switchable(s, b) && Combines().pair[s.kind[size_t(a)]][s.kind[size_t(b)]];
}

// ---- cell by cell (the hint, and boards with colours beyond the rows) ----

// Partners of colour `c` in a row from `p` (not counting it), at most `cap`.
int Run(const Snapshot& s, int p, int step, uint8_t c, int cap) {
  int n = 0;
  for (int q = p + step; n < cap && s.partner[size_t(q)] == c; q += step) ++n;
  return n;
}

// A piece of colour `c` arriving at `p` from the side `back` lines up three.
bool LinesUp(const Snapshot& s, int p, uint8_t c, int back) {
  if (!Switchable(s, p)) return false;
  int h = 0, v = 0;
  if (back != kLeft) h += Run(s, p, kLeft, c, 2);
  if (back != kRight) h += Run(s, p, kRight, c, 2 - h);
  if (h >= 2) return true;
  if (back != kUp) v += Run(s, p, kUp, c, 2);
  if (back != kDown) v += Run(s, p, kDown, c, 2 - v);
  return v >= 2;
}

bool LinesUpFrom(const Snapshot& s, int p, int d) {
  return (s.flags[size_t(p)] & Snapshot::kMatchable) && LinesUp(s, p + d, s.colour[size_t(p)], -d);
}

// The cells a piece of colour `c` arriving at `p` from `back` lines up with,
// each side outward; a side of fewer than two is left out.
void LineCells(const Snapshot& s, int p, uint8_t c, int back, std::vector<int>& out) {
  if (!Switchable(s, p)) return;
  auto axis = [&](int a, int b) {
    const size_t start = out.size();
    for (int d : {a, b})
      if (d != back)
        for (int q = p + d; s.partner[size_t(q)] == c; q += d) out.push_back(CellOf(q));
    if (out.size() - start < 2) out.resize(start);
  };
  axis(kLeft, kRight);
  axis(kUp, kDown);
}

// ---- a row at a time ----

// Cells whose piece has a swap that lines up three, by side (up, down, left,
// right), and the switchable cells on or beside a leader (where a combining
// swap may be).
struct Masks {
  std::array<Rows, 4> line{};
  Rows combine{};
  uint16_t Any(int y) const { return line[0][y] | line[1][y] | line[2][y] | line[3][y] | combine[y]; }
};

void MakeMasks(const Snapshot& s, Masks& m) {
  constexpr int kRows = kStride;
  for (int c = 0; c < Snapshot::kColours; ++c) {
    if (!(s.moverColours >> c & 1)) continue;
    const Rows& r = s.partners[size_t(c)];
    // where a piece of colour c would land with two partners in a row beside
    // it, by the way it moves (a partner behind it does not count)
    std::array<Rows, 4> land{};
    for (int y = 1; y < kRows - 1; ++y) {
      const unsigned row = r[y], up1 = r[y - 1], down1 = r[y + 1];
      const unsigned up2 = y >= 2 ? r[y - 2] : 0u, down2 = y + 2 < kRows ? r[y + 2] : 0u;
      const unsigned l1 = row << 1, l2 = row << 2, r1 = row >> 1, r2 = row >> 2;
      const unsigned left = l1 & l2, right = r1 & r2, across = left | (l1 & r1) | right;
      const unsigned above = up1 & up2, below = down1 & down2, upright = above | (up1 & down1) | below;
      const unsigned open = s.switchable[y];
      land[0][y] = uint16_t((across | above) & open);
      land[1][y] = uint16_t((across | below) & open);
      land[2][y] = uint16_t((left | upright) & open);
      land[3][y] = uint16_t((right | upright) & open);
    }
    const Rows& mv = s.movers[size_t(c)];
    for (int y = 1; y < kRows - 1; ++y) {
      m.line[0][y] |= uint16_t(mv[y] & land[0][y - 1]);
      m.line[1][y] |= uint16_t(mv[y] & land[1][y + 1]);
      m.line[2][y] |= uint16_t(mv[y] & (land[2][y] << 1));
      m.line[3][y] |= uint16_t(mv[y] & (land[3][y] >> 1));
    }
  }
  for (int y = 1; y < kRows - 1; ++y) {
    const unsigned l = s.leaders[y];
    m.combine[y] = uint16_t(s.switchable[y] & (l | l << 1 | l >> 1 | s.leaders[y - 1] | s.leaders[y + 1]));
  }
}

void CombinesAt(const Snapshot& s, int p, std::vector<Swap>& out) {
  for (int d : kFour)
    if (Combine(s, p, p + d)) out.push_back({uint8_t(CellOf(p)), uint8_t(CellOf(p + d))});
}

void SwapsAt(const Snapshot& s, int p, std::vector<Swap>& out) {
  if (!Switchable(s, p)) return;
  const size_t before = out.size();
  for (int d : kFour)
    if (LinesUpFrom(s, p, d)) out.push_back({uint8_t(CellOf(p)), uint8_t(CellOf(p + d))});
  if (out.size() == before) CombinesAt(s, p, out);
}

// Visits the cells of `rows`' set bits in cell order.
template <class Fn> void ForBits(int y, unsigned bits, Fn fn) {
  for (; bits; bits &= bits - 1) fn(y * kStride + std::countr_zero(bits));
}

template <class Fn> void ForCells(Fn fn) {
  for (int y = 0; y < MatchDefine::MaxY; ++y)
    for (int x = 0; x < MatchDefine::MaxX; ++x) fn(Pad(x, y));
}

Snapshot& Scratch() {
  static Snapshot s;
  return s;
}

}  // namespace

void Take(const MatchManagerBase& mm, Snapshot& s) {
  s.partner.fill(Snapshot::kNoPartner);
  s.colour.fill(0);
  s.flags.fill(0);
  s.kind.fill(0);
  s.partners = {};
  s.movers = {};
  s.switchable = {};
  s.leaders = {};
  s.moverColours = 0;
  s.oddColours = false;
  s.valid = mm.Boards.size() == size_t(MatchDefine::CellCount);
  if (!s.valid) return;
  const CombineTable& table = Combines();
  // The cells' pieces first, so that their loads overlap; then one pass with
  // few branches.
  std::array<const Item*, MatchDefine::CellCount> items;
  for (int i = 0; i < MatchDefine::CellCount; ++i) {
    const Board* b = mm.Boards[size_t(i)];
    items[size_t(i)] = b ? b->item : nullptr;
  }
  for (int i = 0; i < MatchDefine::CellCount; ++i) {
    const Item* it = items[size_t(i)];
    if (!it) continue;
    const Board* b = mm.Boards[size_t(i)];
    bool layersMatch = true, layersSwitch = true;
    for (const Panel* l : b->Panels) {
      layersMatch &= l->Matchable;
      layersSwitch &= l->Switchable;
    }
    const bool matchable = it->IsMatchable & layersMatch, switchable = it->IsSwitchable & layersSwitch;
    const bool partner = matchable & !b->IsItemExploding & !b->IsPlayingDropAnim;
    const int x = i % MatchDefine::MaxX + 1, y = i / MatchDefine::MaxX + 1, p = y * kStride + x;
    const uint8_t c = ColourByte(it->color), k = KindRow(it->itemType);
    s.colour[size_t(p)] = c;
    s.kind[size_t(p)] = k;
    s.flags[size_t(p)] = uint8_t(switchable * Snapshot::kSwitchable | matchable * Snapshot::kMatchable);
    s.partner[size_t(p)] = partner ? c : Snapshot::kNoPartner;
    s.switchable[y] |= uint16_t(switchable << x);
    s.leaders[y] |= uint16_t((switchable & table.leader[k]) << x);
    if (c >= Snapshot::kColours) {
      s.oddColours = s.oddColours || partner || (matchable && switchable);
      continue;
    }
    s.partners[c][y] |= uint16_t(partner << x);
    s.movers[c][y] |= uint16_t((matchable & switchable) << x);
    s.moverColours |= uint8_t((matchable & switchable) << c);
  }
}

void FindSwaps(const Snapshot& s, std::vector<Swap>& out) {
  out.clear();
  if (!s.valid) return;
  if (s.oddColours) {
    ForCells([&](int p) { SwapsAt(s, p, out); });
    return;
  }
  Masks m;
  MakeMasks(s, m);
  for (int y = 1; y <= MatchDefine::MaxY; ++y)
    ForBits(y, m.Any(y), [&](int p) {
      const unsigned bit = 1u << (p % kStride);
      const size_t before = out.size();
      for (int d = 0; d < 4; ++d)
        if (m.line[size_t(d)][y] & bit) out.push_back({uint8_t(CellOf(p)), uint8_t(CellOf(p + kFour[d]))});
      if (out.size() == before && (m.combine[y] & bit)) CombinesAt(s, p, out);
    });
}

void FindSwapsOf(const Snapshot& s, int cell, std::vector<Swap>& out) {
  out.clear();
  if (s.valid && cell >= 0 && cell < MatchDefine::CellCount)
    SwapsAt(s, Pad(cell % MatchDefine::MaxX, cell / MatchDefine::MaxX), out);
}

void FindCombiningSwaps(const Snapshot& s, std::vector<Swap>& out) {
  out.clear();
  if (!s.valid) return;
  Masks m;
  MakeMasks(s, m);
  for (int y = 1; y <= MatchDefine::MaxY; ++y) ForBits(y, m.combine[y], [&](int p) { CombinesAt(s, p, out); });
}

bool IsStuck(const Snapshot& s) {
  if (!s.valid) return true;
  if (s.oddColours) {
    std::vector<Swap> found;
    FindSwaps(s, found);
    return found.empty();
  }
  Masks m;
  MakeMasks(s, m);
  unsigned combine = 0;
  for (int y = 1; y <= MatchDefine::MaxY; ++y) {
    if (m.line[0][y] | m.line[1][y] | m.line[2][y] | m.line[3][y]) return false;
    combine |= m.combine[y];
  }
  if (!combine) return true;
  for (int y = 1; y <= MatchDefine::MaxY; ++y) {
    bool found = false;
    ForBits(y, m.combine[y], [&](int p) {
      for (int d : kFour) found = found || Combine(s, p, p + d);
    });
    if (found) return false;
  }
  return true;
}

void FindHint(const Snapshot& s, std::vector<int>& out) {
  out.clear();
  if (!s.valid) return;
  // the piece moves up, left, down, right: the first side that lines up
  constexpr int kOrder[] = {kUp, kLeft, kDown, kRight};
  for (int i = MatchDefine::CellCount - 1; i >= 0; --i) {
    const int p = Pad(i % MatchDefine::MaxX, i / MatchDefine::MaxX);
    if ((s.flags[size_t(p)] & (Snapshot::kSwitchable | Snapshot::kMatchable)) !=
        (Snapshot::kSwitchable | Snapshot::kMatchable))
      continue;
    for (int d : kOrder) {
      LineCells(s, p + d, s.colour[size_t(p)], -d, out);
      if (out.empty()) continue;
      out.push_back(i);
      return;
    }
  }
  for (int i = MatchDefine::CellCount - 1; i >= 0; --i) {
    const int p = Pad(i % MatchDefine::MaxX, i / MatchDefine::MaxX);
    for (int d : kFour)
      if (Combine(s, p, p + d)) {
        out = {i, CellOf(p + d)};
        return;
      }
  }
}

bool IsStuck(const MatchManagerBase& mm) {
  Take(mm, Scratch());
  return IsStuck(Scratch());
}

const std::vector<int>& FindHint(const MatchManagerBase& mm) {
  static std::vector<int> out;
  Take(mm, Scratch());
  FindHint(Scratch(), out);
  return out;
}

}  // namespace movesearch
