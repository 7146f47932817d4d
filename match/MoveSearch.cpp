#include "match/MoveSearch.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // Each row array here holds two empty rows before and after the snapshot's
  // rows, so every row has its neighbours and the loops have no branch.
  constexpr int kRows = kStride, kMargin = 2;
  using Wide = std::array<uint16_t, 16>;
  static_assert(kRows + 2 * kMargin <= 16);
  Wide open{};
  for (int y = 0; y < kRows; ++y) open[size_t(y + kMargin)] = s.switchable[size_t(y)];
  std::array<Wide, 4> line{};
  for (int c = 0; c < Snapshot::kColours; ++c) {
    if (!(s.moverColours >> c & 1)) continue;
    Wide r{}, mv{};
    for (int y = 0; y < kRows; ++y) {
      r[size_t(y + kMargin)] = s.partners[size_t(c)][size_t(y)];
      mv[size_t(y + kMargin)] = s.movers[size_t(c)][size_t(y)];
    }
    // where a piece of colour c would land with two partners in a row beside
    // it, by the way it moves (a partner behind it does not count); the rows
    // of the border stay empty
    std::array<Wide, 4> land{};
    for (int w = kMargin + 1; w < kMargin + kRows - 1; ++w) {
      const uint16_t row = r[size_t(w)], up1 = r[size_t(w - 1)], down1 = r[size_t(w + 1)];
      const uint16_t up2 = r[size_t(w - 2)], down2 = r[size_t(w + 2)];
      const uint16_t l1 = uint16_t(row << 1), l2 = uint16_t(row << 2), r1 = row >> 1, r2 = row >> 2;
      const uint16_t left = l1 & l2, right = r1 & r2, across = left | (l1 & r1) | right;
      const uint16_t above = up1 & up2, below = down1 & down2, upright = above | (up1 & down1) | below;
      const uint16_t o = open[size_t(w)];
      land[0][size_t(w)] = (across | above) & o;
      land[1][size_t(w)] = (across | below) & o;
      land[2][size_t(w)] = uint16_t(((left | upright) & o) << 1);
      land[3][size_t(w)] = ((right | upright) & o) >> 1;
    }
    for (int w = kMargin + 1; w < kMargin + kRows - 1; ++w) {
      const uint16_t v = mv[size_t(w)];
      line[0][size_t(w)] |= v & land[0][size_t(w - 1)];
      line[1][size_t(w)] |= v & land[1][size_t(w + 1)];
      line[2][size_t(w)] |= v & land[2][size_t(w)];
      line[3][size_t(w)] |= v & land[3][size_t(w)];
    }
  }
  for (int d = 0; d < 4; ++d)
    for (int y = 1; y < kRows - 1; ++y) m.line[size_t(d)][size_t(y)] = line[size_t(d)][size_t(y + kMargin)];
  for (int y = 1; y < kRows - 1; ++y) {
    const unsigned l = s.leaders[y];
    m.combine[y] = uint16_t(s.switchable[y] & (l | l << 1 | l >> 1 | s.leaders[y - 1] | s.leaders[y + 1]));
  }
}

template <class Out> void CombinesAt(const Snapshot& s, int p, Out& out) {
  for (int d : kFour)
    if (Combine(s, p, p + d)) out.push_back({uint8_t(CellOf(p)), uint8_t(CellOf(p + d))});
}

// Swaps gathered in this frame and handed over at the end: a byte stored
// into the caller's vector could alias its own pointers, and would make
// every push load them again.
struct SwapBuffer {
  std::array<Swap, MatchDefine::CellCount * 4> swaps;
  size_t n = 0;
  void push_back(Swap s) { swaps[n++] = s; }
  size_t size() const { return n; }
  void MoveTo(std::vector<Swap>& out) const { out.assign(swaps.begin(), swaps.begin() + long(n)); }
};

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

// An empty cell: no piece, or the border.
void Clear(Snapshot& s, size_t p, size_t n = 1) {
  std::fill_n(s.partner.begin() + long(p), n, Snapshot::kNoPartner);
  std::fill_n(s.colour.begin() + long(p), n, 0);
  std::fill_n(s.flags.begin() + long(p), n, 0);
  std::fill_n(s.kind.begin() + long(p), n, 0);
}

void Take(const MatchManagerBase& mm, Snapshot& s) {
  s.moverColours = 0;
  s.oddColours = false;
  s.valid = mm.Boards.size() == size_t(MatchDefine::CellCount);
  if (!s.valid) {
    Clear(s, 0, kPadded);
    s.partners = {};
    s.movers = {};
    s.switchable = {};
    s.leaders = {};
    return;
  }
  // Every byte and row below is written once, the border included.
  constexpr size_t kLastRow = size_t(kPadded - kStride);
  Clear(s, 0, kStride);
  Clear(s, kLastRow, kStride);
  for (Rows* r : {&s.switchable, &s.leaders}) (*r)[0] = (*r)[kStride - 1] = 0;
  for (int c = 0; c < Snapshot::kColours; ++c)
    for (Rows* r : {&s.partners[size_t(c)], &s.movers[size_t(c)]}) (*r)[0] = (*r)[kStride - 1] = 0;
  const CombineTable& table = Combines();
  const Board* const* boards = mm.Boards.data();
  bool odd = false;
  // The bytes a cell at a time; the bit rows by colour from them, a row at a time.
  for (int y = 1, i = 0; y <= MatchDefine::MaxY; ++y) {
    Clear(s, size_t(y * kStride));
    Clear(s, size_t(y * kStride + kStride - 1));
    unsigned leaders = 0;
    for (int x = 1; x <= MatchDefine::MaxX; ++x, ++i) {
      const Board* b = boards[i];
      const Item* it = b ? b->item : nullptr;
      if (!it) {
        Clear(s, size_t(y * kStride + x));
        continue;
      }
      bool layersMatch = true, layersSwitch = true;
      for (const Panel* l : b->Panels) {
        layersMatch &= l->Template().Matchable;
        layersSwitch &= l->Template().Switchable;
      }
      const bool matchable = it->Template().IsMatchable & layersMatch,
                 switchable = it->Template().IsSwitchable & layersSwitch;
      const bool partner = matchable & !b->IsItemExploding & !b->IsPlayingDropAnim;
      const uint8_t c = ColourByte(it->color), k = KindRow(it->itemType);
      const size_t p = size_t(y * kStride + x);
      s.colour[p] = c;
      s.kind[p] = k;
      s.flags[p] = uint8_t(switchable * Snapshot::kSwitchable | matchable * Snapshot::kMatchable);
      s.partner[p] = partner ? c : Snapshot::kNoPartner;
      leaders |= unsigned(switchable & table.leader[k]) << x;
      odd |= (c >= Snapshot::kColours) & (partner | (matchable & switchable));
    }
    s.leaders[size_t(y)] = uint16_t(leaders);
  }
  constexpr uint8_t kMover = Snapshot::kSwitchable | Snapshot::kMatchable;
  uint8_t moverColours = 0;
  for (int y = 1; y <= MatchDefine::MaxY; ++y) {
    const size_t row = size_t(y * kStride);
#if defined(__SSE2__)
    constexpr unsigned kCells = ((1u << MatchDefine::MaxX) - 1) << 1;  // a row's columns, without the border
    // a row's bytes with the next row's first five: those bits are masked off
    static_assert(MatchDefine::MaxY * kStride + 16 <= kPadded);
    auto load = [&](const std::array<uint8_t, kPadded>& a) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + row));
    };
    auto bits = [](__m128i eq) { return unsigned(_mm_movemask_epi8(eq)) & kCells; };
    const __m128i partner = load(s.partner), colour = load(s.colour), flags = load(s.flags);
    const unsigned movers = bits(_mm_cmpeq_epi8(flags, _mm_set1_epi8(char(kMover))));
    s.switchable[size_t(y)] = uint16_t(bits(_mm_cmpeq_epi8(_mm_and_si128(flags, _mm_set1_epi8(Snapshot::kSwitchable)),
                                                           _mm_set1_epi8(Snapshot::kSwitchable))));
    for (int c = 0; c < Snapshot::kColours; ++c) {
      const __m128i cc = _mm_set1_epi8(char(c));
      const unsigned m = bits(_mm_cmpeq_epi8(colour, cc)) & movers;
      s.partners[size_t(c)][size_t(y)] = uint16_t(bits(_mm_cmpeq_epi8(partner, cc)));
      s.movers[size_t(c)][size_t(y)] = uint16_t(m);
      moverColours |= uint8_t((m != 0) << c);
    }
#else
    s.switchable[size_t(y)] = 0;
    for (int c = 0; c < Snapshot::kColours; ++c) s.partners[size_t(c)][size_t(y)] = s.movers[size_t(c)][size_t(y)] = 0;
    for (int x = 1; x <= MatchDefine::MaxX; ++x) {
      const uint8_t c = s.colour[row + size_t(x)], f = s.flags[row + size_t(x)], pc = s.partner[row + size_t(x)];
      s.switchable[size_t(y)] |= uint16_t((f & Snapshot::kSwitchable) << x);
      if (pc < Snapshot::kColours) s.partners[pc][size_t(y)] |= uint16_t(1u << x);
      if (c < Snapshot::kColours && (f & kMover) == kMover) {
        s.movers[c][size_t(y)] |= uint16_t(1u << x);
        moverColours |= uint8_t(1u << c);
      }
    }
#endif
  }
  s.moverColours = moverColours;
  s.oddColours = odd;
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
  SwapBuffer found;
  for (int y = 1; y <= MatchDefine::MaxY; ++y)
    ForBits(y, m.Any(y), [&](int p) {
      const unsigned bit = 1u << (p - y * kStride);
      const size_t before = found.size();
      const uint8_t cell = uint8_t(CellOf(p));
      for (int d = 0; d < 4; ++d)
        if (m.line[size_t(d)][y] & bit) found.push_back({cell, uint8_t(CellOf(p + kFour[d]))});
      if (found.size() == before && (m.combine[y] & bit)) CombinesAt(s, p, found);
    });
  found.MoveTo(out);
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
