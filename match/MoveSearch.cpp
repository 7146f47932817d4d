#include "match/MoveSearch.h"

#include <algorithm>
#include <bit>
#include <cassert>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/Board.h"
#include "board/Item.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "board/Templates.h"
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
  alignas(16) std::array<Rows, 4> line{};
  alignas(16) Rows combine{};
  uint16_t Any(int y) const { return line[0][y] | line[1][y] | line[2][y] | line[3][y] | combine[y]; }
};

#if defined(__SSE2__)
// A row array as two vectors, rows 0-7 and 8-15, and the same array moved
// by whole rows (what is moved in is empty).
struct Lanes {
  __m128i lo, hi;
};
Lanes Load(const Rows& r) {
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(r.data())),
          _mm_load_si128(reinterpret_cast<const __m128i*>(r.data() + 8))};
}
void Save(const Lanes& v, Rows& r) {
  _mm_store_si128(reinterpret_cast<__m128i*>(r.data()), v.lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(r.data() + 8), v.hi);
}
bool Empty(const Lanes& v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v.lo, v.hi), _mm_setzero_si128())) == 0xFFFF;
}
// entry y holds row y - k
template <int k> Lanes Above(const Lanes& v) {
  return {_mm_slli_si128(v.lo, 2 * k), _mm_or_si128(_mm_slli_si128(v.hi, 2 * k), _mm_srli_si128(v.lo, 16 - 2 * k))};
}
// entry y holds row y + k
template <int k> Lanes Below(const Lanes& v) {
  return {_mm_or_si128(_mm_srli_si128(v.lo, 2 * k), _mm_slli_si128(v.hi, 16 - 2 * k)), _mm_srli_si128(v.hi, 2 * k)};
}

void MakeMasks(const Snapshot& s, Masks& m) {
  // The border rows and the entries past them are empty in every input, so
  // they stay empty here and the rows need no bounds.
  const Lanes open = Load(s.switchable), partners = Load(s.partners), movers = Load(s.movers);
  // the cells of each colour, split by its bits from the highest
  Lanes colour[Snapshot::kColours] = {{_mm_set1_epi8(-1), _mm_set1_epi8(-1)}};
  for (int b = 2, n = 1; b >= 0; --b, n *= 2) {
    const Lanes v = Load(s.colourBits[size_t(b)]);
    for (int i = n - 1; i >= 0; --i) {
      const Lanes all = colour[i];
      colour[2 * i] = {_mm_andnot_si128(v.lo, all.lo), _mm_andnot_si128(v.hi, all.hi)};
      colour[2 * i + 1] = {_mm_and_si128(v.lo, all.lo), _mm_and_si128(v.hi, all.hi)};
    }
  }
  Lanes line[4] = {};
  for (const Lanes& same : colour) {
    const Lanes mv = {_mm_and_si128(same.lo, movers.lo), _mm_and_si128(same.hi, movers.hi)};
    if (Empty(mv)) continue;
    const Lanes r = {_mm_and_si128(same.lo, partners.lo), _mm_and_si128(same.hi, partners.hi)};
    const Lanes up1 = Above<1>(r), up2 = Above<2>(r), down1 = Below<1>(r), down2 = Below<2>(r);
    // where a piece of colour c would land with two partners in a row beside
    // it, by the way it moves (a partner behind it does not count)
    Lanes land[4];
    auto half = [&](__m128i Lanes::*h) {
      const __m128i row = r.*h, u1 = up1.*h, u2 = up2.*h, d1 = down1.*h, d2 = down2.*h, o = open.*h;
      const __m128i l1 = _mm_slli_epi16(row, 1), l2 = _mm_slli_epi16(row, 2);
      const __m128i r1 = _mm_srli_epi16(row, 1), r2 = _mm_srli_epi16(row, 2);
      const __m128i left = _mm_and_si128(l1, l2), right = _mm_and_si128(r1, r2);
      const __m128i across = _mm_or_si128(_mm_or_si128(left, right), _mm_and_si128(l1, r1));
      const __m128i above = _mm_and_si128(u1, u2), below = _mm_and_si128(d1, d2);
      const __m128i upright = _mm_or_si128(_mm_or_si128(above, below), _mm_and_si128(u1, d1));
      land[0].*h = _mm_and_si128(_mm_or_si128(across, above), o);
      land[1].*h = _mm_and_si128(_mm_or_si128(across, below), o);
      land[2].*h = _mm_slli_epi16(_mm_and_si128(_mm_or_si128(left, upright), o), 1);
      land[3].*h = _mm_srli_epi16(_mm_and_si128(_mm_or_si128(right, upright), o), 1);
    };
    half(&Lanes::lo);
    half(&Lanes::hi);
    land[0] = Above<1>(land[0]);
    land[1] = Below<1>(land[1]);
    for (int d = 0; d < 4; ++d) {
      line[d].lo = _mm_or_si128(line[d].lo, _mm_and_si128(mv.lo, land[d].lo));
      line[d].hi = _mm_or_si128(line[d].hi, _mm_and_si128(mv.hi, land[d].hi));
    }
  }
  for (int d = 0; d < 4; ++d) Save(line[d], m.line[size_t(d)]);
  const Lanes l = Load(s.leaders), up = Above<1>(l), down = Below<1>(l);
  auto near = [&](__m128i Lanes::*h) {
    const __m128i v = l.*h;
    const __m128i sides = _mm_or_si128(_mm_slli_epi16(v, 1), _mm_srli_epi16(v, 1));
    return _mm_and_si128(open.*h, _mm_or_si128(_mm_or_si128(v, sides), _mm_or_si128(up.*h, down.*h)));
  };
  Save({near(&Lanes::lo), near(&Lanes::hi)}, m.combine);
}
#else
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
    Wide r{}, mv{};
    unsigned any = 0;
    for (int y = 0; y < kRows; ++y) {
      unsigned same = ~0u;
      for (int b = 0; b < 3; ++b) {
        const unsigned bits = s.colourBits[size_t(b)][size_t(y)];
        same &= c >> b & 1 ? bits : ~bits;
      }
      r[size_t(y + kMargin)] = uint16_t(s.partners[size_t(y)] & same);
      mv[size_t(y + kMargin)] = uint16_t(s.movers[size_t(y)] & same);
      any |= mv[size_t(y + kMargin)];
    }
    if (!any) continue;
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
#endif

template <class Out> void CombinesAt(const Snapshot& s, int p, Out& out) {
  if (!Switchable(s, p)) return;
  constexpr int kW = MatchDefine::MaxX, kCellSteps[] = {-kW, kW, -1, 1};  // kFour in cells
  const std::array<bool, kKinds>& with = Combines().pair[s.kind[size_t(p)]];
  const int cell = CellOf(p);
  for (int d = 0; d < 4; ++d) {
    const int q = p + kFour[d];
    if (Switchable(s, q) && with[s.kind[size_t(q)]]) out.push_back({uint8_t(cell), uint8_t(cell + kCellSteps[d])});
  }
}

// Swaps gathered in this frame and handed over at the end: a byte stored
// into the caller's vector could alias its own pointers, and would make
// every push load them again. Room for one more than every swap: a swap is
// written before it is known to count.
struct SwapBuffer {
  std::array<Swap, MatchDefine::CellCount * 4 + 1> swaps;
  size_t n = 0;
  void push_back(Swap s) { swaps[n++] = s; }
  void push_back_if(Swap s, unsigned keep) {
    swaps[n] = s;
    n += keep;
  }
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


// An empty cell: no piece, or the border.
void Clear(Snapshot& s, size_t p, size_t n) {
  std::fill_n(s.partner.begin() + long(p), n, Snapshot::kNoPartner);
  std::fill_n(s.colour.begin() + long(p), n, 0);
  std::fill_n(s.flags.begin() + long(p), n, 0);
  std::fill_n(s.kind.begin() + long(p), n, 0);
}

// One padded row of the snapshot as it is read from the cells, before its
// bytes are copied out: local, so no byte stored here can alias a cell, and
// whole so the row is handled in one vector. The border columns and the
// lanes past them stay zero (an empty cell).
struct Row {
  alignas(16) std::array<uint8_t, 16> colour{}, flags{}, kind{};
};
static_assert(kStride <= 16);

// The row's bytes and bit rows into the snapshot; sets `odd` if a partner or
// mover has a colour beyond the rows. With `spill` the byte copies are whole
// vectors that run into the next row (to be written after); without, they
// write the row's own bytes alone, in two overlapping halves.
void Store(const Row& r, int y, Snapshot& s, bool& odd, bool spill) {
  const size_t row = size_t(y * kStride);
#if defined(__SSE2__)
  constexpr unsigned kCells = ((1u << MatchDefine::MaxX) - 1) << 1;  // a row's columns, without the border
  static_assert(kStride > 8);
  auto load = [](const std::array<uint8_t, 16>& a) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(a.data()));
  };
  static_assert(MatchDefine::MaxY * kStride + 16 <= kPadded);
  auto store = [&](std::array<uint8_t, kPadded>& a, __m128i v) {
    if (spill) return _mm_storeu_si128(reinterpret_cast<__m128i*>(a.data() + row), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a.data() + row), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a.data() + row + kStride - 8), _mm_srli_si128(v, kStride - 8));
  };
  // bit b of each byte, one bit a column
  auto flag = [](__m128i v, int b) { return unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 7 - b))) & kCells; };
  const __m128i colour = load(r.colour), flags = load(r.flags);
  const __m128i isPartner = _mm_cmpeq_epi8(_mm_and_si128(flags, _mm_set1_epi8(Snapshot::kPartner)),
                                           _mm_set1_epi8(Snapshot::kPartner));
  store(s.partner, _mm_or_si128(_mm_and_si128(isPartner, colour), _mm_andnot_si128(isPartner, _mm_set1_epi8(-1))));
  store(s.colour, colour);
  store(s.flags, flags);
  store(s.kind, load(r.kind));
  const unsigned partners = unsigned(_mm_movemask_epi8(isPartner)) & kCells;
  const unsigned movers = flag(flags, 0) & flag(flags, 1);
  s.switchable[size_t(y)] = uint16_t(flag(flags, 0));
  s.leaders[size_t(y)] = uint16_t(flag(flags, 3));
  const __m128i inRows = _mm_cmpeq_epi8(_mm_min_epu8(colour, _mm_set1_epi8(Snapshot::kColours - 1)), colour);
  odd |= ((partners | movers) & ~unsigned(_mm_movemask_epi8(inRows))) != 0;
  s.partners[size_t(y)] = uint16_t(partners);
  s.movers[size_t(y)] = uint16_t(movers);
  for (int b = 0; b < 3; ++b) s.colourBits[size_t(b)][size_t(y)] = uint16_t(flag(colour, b));
#else
  (void)spill;
  constexpr uint8_t kMover = Snapshot::kSwitchable | Snapshot::kMatchable;
  unsigned switchable = 0, leaders = 0, partners = 0, movers = 0;
  std::array<unsigned, 3> colourBits{};
  for (size_t x = 0; x < size_t(kStride); ++x) {
    const uint8_t c = r.colour[x], f = r.flags[x];
    const bool partner = f & Snapshot::kPartner, mover = (f & kMover) == kMover;
    s.partner[row + x] = partner ? c : Snapshot::kNoPartner;
    s.colour[row + x] = c;
    s.flags[row + x] = f;
    s.kind[row + x] = r.kind[x];
    switchable |= unsigned(f & Snapshot::kSwitchable) << x;
    leaders |= unsigned(f >> 3 & 1) << x;
    partners |= unsigned(partner) << x;
    movers |= unsigned(mover) << x;
    for (size_t b = 0; b < 3; ++b) colourBits[b] |= unsigned(c >> b & 1) << x;
    odd |= c >= Snapshot::kColours && (partner || mover);
  }
  s.switchable[size_t(y)] = uint16_t(switchable);
  s.leaders[size_t(y)] = uint16_t(leaders);
  s.partners[size_t(y)] = uint16_t(partners);
  s.movers[size_t(y)] = uint16_t(movers);
  for (size_t b = 0; b < 3; ++b) s.colourBits[b][size_t(y)] = uint16_t(colourBits[b]);
#endif
}

// Reads the cells of padded row y (1 to MaxY) into `r`.
void ReadRow(const Board* const* boards, const CombineTable& table, int y, Row& r) {
  boards += (y - 1) * MatchDefine::MaxX;
  for (int x = 1; x <= MatchDefine::MaxX; ++x) {
    const Board* b = boards[x - 1];
    const Item* it = b ? b->item.get() : nullptr;
    if (!it) continue;
    bool layersMatch = true, layersSwitch = true;
    for (const Panel* l : b->Panels) {
      layersMatch &= l->Template().Matchable;
      layersSwitch &= l->Template().Switchable;
    }
    const unsigned matchable = it->Template().IsMatchable & layersMatch,
                   switchable = it->Template().IsSwitchable & layersSwitch;
    const unsigned partner = matchable & !b->IsItemExploding & !b->IsPlayingDropAnim;
    const uint8_t k = KindRow(it->itemType);
    r.colour[size_t(x)] = ColourByte(it->color);
    r.kind[size_t(x)] = k;
    r.flags[size_t(x)] = uint8_t(switchable * Snapshot::kSwitchable | matchable * Snapshot::kMatchable |
                                 partner * Snapshot::kPartner | (switchable & table.leader[k]) * Snapshot::kLeader);
  }
}

// Reads the rows of `rows` (bit y - 1 for padded row y) again; `oddRows`
// keeps which rows hold a colour beyond the bit rows.
void TakeRows(const MatchManagerBase& mm, unsigned rows, Snapshot& s, uint16_t& oddRows) {
  const Board* const* boards = mm.Boards.data();
  const CombineTable& table = Combines();
  for (; rows; rows &= rows - 1) {
    const int y = std::countr_zero(rows) + 1;
    Row r;
    ReadRow(boards, table, y, r);
    bool odd = false;
    // the next row is read after this one: this row's copies may run into it
    Store(r, y, s, odd, y < MatchDefine::MaxY && (rows >> y & 1));
    oddRows = uint16_t(odd ? oddRows | 1u << (y - 1) : oddRows & ~(1u << (y - 1)));
  }
  s.oddColours = oddRows != 0;
}

void TakeAll(const MatchManagerBase& mm, Snapshot& s, uint16_t& oddRows) {
  s.oddColours = false;
  s.valid = mm.Boards.size() == size_t(MatchDefine::CellCount);
  oddRows = 0;
  if (!s.valid) {
    Clear(s, 0, kPadded);
    s.colourBits = {};
    s.partners = {};
    s.movers = {};
    s.switchable = {};
    s.leaders = {};
    return;
  }
  // Every byte below is written once, the border included; of the bit rows,
  // those no cell writes are cleared first (rows 1-9 are written after).
  auto clearEdges = [](Rows& r) {
    r[0] = 0;
    std::fill_n(r.begin() + 1 + MatchDefine::MaxY, r.size() - 1 - MatchDefine::MaxY, uint16_t(0));
  };
  for (Rows& r : s.colourBits) clearEdges(r);
  for (Rows* r : {&s.partners, &s.movers, &s.switchable, &s.leaders}) clearEdges(*r);
  Clear(s, 0, kStride);
  Clear(s, size_t(kPadded - kStride), kStride);
  TakeRows(mm, CellChanges::kAllRows, s, oddRows);
}

}  // namespace

void Take(const MatchManagerBase& mm, Snapshot& s) {
  uint16_t oddRows = 0;
  TakeAll(mm, s, oddRows);
}

const Snapshot& KeptSnapshot::Of(const MatchManagerBase& mm) {
  const CellChanges& changes = mm.cellChanges;
  if (!tracked_ || board_ != changes.Id() || cells_ != mm.Boards.data() || layers_ != PanelTemplateEpoch()) {
    TakeAll(mm, snap_, oddRows_);
    // only cells that report to this board's record can be read again by rows
    tracked_ = snap_.valid && std::all_of(mm.Boards.begin(), mm.Boards.end(),
                                          [&mm](const Board* b) { return !b || b->matchManager == &mm; });
    board_ = changes.Id();
    cells_ = mm.Boards.data();
    layers_ = PanelTemplateEpoch();
  } else if (changes.SearchTick() != seen_) {
    TakeRows(mm, changes.RowsSince(seen_), snap_, oddRows_);
  }
  seen_ = changes.SearchTick();
  return snap_;
}

const Snapshot& Kept(const MatchManagerBase& mm) {
  static KeptSnapshot kept;
  const Snapshot& s = kept.Of(mm);
#ifndef NDEBUG
  // else some write of what the snapshot reads did not go through the cell's setters
  static Snapshot fresh;
  Take(mm, fresh);
  assert(s == fresh);
#endif
  return s;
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
  constexpr int kW = MatchDefine::MaxX;
  for (int y = 1; y <= MatchDefine::MaxY; ++y) {
    const unsigned up = m.line[0][y], down = m.line[1][y], left = m.line[2][y], right = m.line[3][y];
    const int first = (y - 1) * kW - 1;  // the cell of padded column 0
    // which sides count is known from the masks: no branch on them
    ForBits(y, m.Any(y), [&](int p) {
      const int x = p - y * kStride;
      const int cell = first + x;
      const size_t before = found.size();
      found.push_back_if({uint8_t(cell), uint8_t(cell - kW)}, up >> x & 1);
      found.push_back_if({uint8_t(cell), uint8_t(cell + kW)}, down >> x & 1);
      found.push_back_if({uint8_t(cell), uint8_t(cell - 1)}, left >> x & 1);
      found.push_back_if({uint8_t(cell), uint8_t(cell + 1)}, right >> x & 1);
      if (found.size() == before && (m.combine[y] >> x & 1)) CombinesAt(s, p, found);
    });
  }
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

bool IsStuck(const MatchManagerBase& mm) { return IsStuck(Kept(mm)); }

const std::vector<int>& FindHint(const MatchManagerBase& mm) {
  static std::vector<int> out;
  FindHint(Kept(mm), out);
  return out;
}

}  // namespace movesearch
