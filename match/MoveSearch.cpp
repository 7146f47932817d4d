#include "match/MoveSearch.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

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

constexpr uint8_t kMatchable = Snapshot::kPieceMatchable | Snapshot::kLayersMatchable,
                  kSwitchable = Snapshot::kPieceSwitchable | Snapshot::kLayersSwitchable;
static_assert(unsigned(Snapshot::kLayersMatchable) == LayerList::kAllMatchable &&
              unsigned(Snapshot::kLayersSwitchable) == LayerList::kAllSwitchable);

bool Switchable(const Snapshot& s, int p) { return (s.flags[size_t(p)] & kSwitchable) == kSwitchable; }
bool Matchable(const Snapshot& s, int p) { return (s.flags[size_t(p)] & kMatchable) == kMatchable; }

// The colour of the piece at `p` if it can line up now; kNoPartner if not.
uint8_t Partner(const Snapshot& s, int p) {
  return (s.flags[size_t(p)] & (kMatchable | Snapshot::kBusy)) == kMatchable ? s.colour[size_t(p)]
                                                                             : Snapshot::kNoPartner;
}

bool Combine(const Snapshot& s, int a, int b) {
  return Switchable(s, a) && Switchable(s, b) && Combines().pair[s.kind[size_t(a)]][s.kind[size_t(b)]];
}

// ---- cell by cell (the hint, and boards with colours beyond the rows) ----

// Partners of colour `c` in a row from `p` (not counting it), at most `cap`.
int Run(const Snapshot& s, int p, int step, uint8_t c, int cap) {
  int n = 0;
  for (int q = p + step; n < cap && Partner(s, q) == c; q += step) ++n;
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
  return Matchable(s, p) && LinesUp(s, p + d, s.colour[size_t(p)], -d);
}

// The cells a piece of colour `c` arriving at `p` from `back` lines up with,
// each side outward; a side of fewer than two is left out.
void LineCells(const Snapshot& s, int p, uint8_t c, int back, std::vector<int>& out) {
  if (!Switchable(s, p)) return;
  auto axis = [&](int a, int b) {
    const size_t start = out.size();
    for (int d : {a, b})
      if (d != back)
        for (int q = p + d; Partner(s, q) == c; q += d) out.push_back(CellOf(q));
    if (out.size() - start < 2) out.resize(start);
  };
  axis(kLeft, kRight);
  axis(kUp, kDown);
}

// ---- the whole board at a time ----

// A bit plane as one vector (see Snapshot::Plane). Shifts by a bit move
// along a row; the border bits between the rows keep a run from wrapping
// around, as every pattern below needs the cell next to the one it reaches
// over. What a shift moves onto a border bit, bit 30 or 31, or lane 3 is
// cleared by the switchable or mover plane before it can move on.
typedef uint32_t Bits __attribute__((vector_size(16)));
constexpr int kRowBits = 10;

Bits Load(const Snapshot::Plane& p) {
  Bits a, b, c;
  std::memcpy(&a, p.data(), sizeof a);
  std::memcpy(&b, p.data() + 4, sizeof b);
  std::memcpy(&c, p.data() + 8, sizeof c);
  return a | b | c;
}
// lane k takes lane k - 1 (k + 1); the lane moved in is clear
Bits LaneUp(Bits v) { return __builtin_shufflevector(v, Bits{}, 4, 0, 1, 2); }
Bits LaneDown(Bits v) { return __builtin_shufflevector(v, Bits{}, 1, 2, 3, 4); }
// row y holds row y - k (y + k)
template <int k> Bits Above(Bits v) {
  static_assert(k == 1 || k == 2);
  return (v << (k * kRowBits)) | LaneUp(v >> ((3 - k) * kRowBits));
}
template <int k> Bits Below(Bits v) {
  static_assert(k == 1 || k == 2);
  return (v >> (k * kRowBits)) | LaneDown(v << ((3 - k) * kRowBits));
}
// Every cell of the board (lanes 0-2, columns 1-9 of each place).
constexpr uint32_t kLaneCells = 0x3FEu | 0x3FEu << kRowBits | 0x3FEu << (2 * kRowBits);
constexpr Bits kCells = {kLaneCells, kLaneCells, kLaneCells, 0};

bool None(Bits v) {
#if defined(__SSE2__)
  const __m128i x = __m128i(v);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(x, _mm_setzero_si128())) == 0xFFFF;
#else
  return (v[0] | v[1] | v[2] | v[3]) == 0;
#endif
}

// Cells whose piece has a swap that lines up three, by side (up, down, left,
// right), and the switchable cells on or beside a leader (where a combining
// swap may be).
struct Masks {
  Bits line[4];
  Bits combine;
};

// False, with only the combining cells made, when a partner or mover has a
// colour beyond the planes.
bool MakeMasks(const Snapshot& s, Masks& m) {
  const Bits open = Load(s.switchable), partners = Load(s.partners), movers = Load(s.movers);
  const Bits l = Load(s.leaders);
  m.combine = open & (l | l << 1 | l >> 1 | Above<1>(l) | Below<1>(l));
  if (!None((partners | movers) & Load(s.wide))) return false;
  // Colours are compared for all cells at once, not a colour at a time: for
  // each cell a, whether a and the cell at an offset from it have one colour
  // (off the board that is colour 0: every use below also asks that both
  // cells hold a partner or a mover).
  const Bits c0 = Load(s.colourBits[0]), c1 = Load(s.colourBits[1]), c2 = Load(s.colourBits[2]);
  auto same = [&](auto other) { return kCells & ~((c0 ^ other(c0)) | (c1 ^ other(c1)) | (c2 ^ other(c2))); };
  const Bits b0 = Below<1>(c0), b1 = Below<1>(c1), b2 = Below<1>(c2);  // the colour of the cell below
  const Bits sameRight = same([](Bits v) { return v >> 1; }), sameRight2 = same([](Bits v) { return v >> 2; });
  const Bits sameBelow = kCells & ~((c0 ^ b0) | (c1 ^ b1) | (c2 ^ b2));
  const Bits sameBelow2 = same([](Bits v) { return Below<2>(v); });
  const Bits sameBelowRight = kCells & ~((c0 ^ (b0 >> 1)) | (c1 ^ (b1 >> 1)) | (c2 ^ (b2 >> 1)));
  const Bits sameBelowLeft = kCells & ~((c0 ^ (b0 << 1)) | (c1 ^ (b1 << 1)) | (c2 ^ (b2 << 1)));
  // Where a piece would land beside two partners of one colour, by where
  // they stand from the landing cell q: two to its left, two to its right,
  // one each side, two above, two below, one above and one below.
  const Bits left1 = partners << 1, right1 = partners >> 1, up1 = Above<1>(partners), down1 = Below<1>(partners);
  const Bits left2 = left1 & (partners << 2) & (sameRight << 2);
  const Bits right2 = right1 & (partners >> 2) & (sameRight >> 1);
  const Bits across = left1 & right1 & (sameRight2 << 1);
  const Bits aboveBelow = Above<1>(sameBelow2);  // q - s against q + s
  const Bits up2 = up1 & Above<2>(partners) & Above<2>(sameBelow);
  const Bits down2 = down1 & Below<2>(partners) & Below<1>(sameBelow);
  const Bits upDown = up1 & down1 & aboveBelow;
  // The moving piece against one partner of each pair, as seen from q: a
  // piece from below (q + s) against q - 1, q + 1 and q - s; from above
  // (q - s) against q - 1, q + 1 and q + s; from the right (q + 1) against
  // q - 1, q - s and q + s; from the left (q - 1) against q + 1, q - s, q + s.
  const Bits belowLeftOfQ = sameBelowRight << 1, belowRightOfQ = sameBelowLeft >> 1;
  const Bits aboveLeftOfQ = Above<1>(sameBelowLeft), aboveRightOfQ = Above<1>(sameBelowRight);
  const Bits sides = left2 | across, upright = up2 | upDown;
  m.line[0] = movers & Above<1>(open & ((sides & belowLeftOfQ) | (right2 & belowRightOfQ) | (up2 & aboveBelow)));
  m.line[1] = movers & Below<1>(open & ((sides & aboveLeftOfQ) | (right2 & aboveRightOfQ) | (down2 & aboveBelow)));
  m.line[2] = movers & ((open & ((left2 & (sameRight2 << 1)) | (upright & aboveRightOfQ) | (down2 & belowRightOfQ))) << 1);
  m.line[3] = movers & ((open & ((right2 & (sameRight2 << 1)) | (upright & aboveLeftOfQ) | (down2 & belowLeftOfQ))) >> 1);
  return true;
}

// A lane's bit as a padded position, and as a cell.
constexpr int PadOfBit(int lane, int bit) { return (3 * lane + bit / kRowBits + 1) * kStride + bit % kRowBits; }
constexpr int CellOfBit(int lane, int bit) { return (3 * lane + bit / kRowBits) * MatchDefine::MaxX + bit % kRowBits - 1; }

// Visits the cells of the set bits of `v` in cell order, as padded positions.
template <class Fn> void ForBits(Bits v, Fn fn) {
  for (int k = 0; k < 3; ++k)
    for (uint32_t bits = v[k]; bits; bits &= bits - 1) fn(PadOfBit(k, std::countr_zero(bits)));
}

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
// every push load them again.
struct SwapBuffer {
  std::array<Swap, MatchDefine::CellCount * 4> swaps;
  size_t n = 0;
  void push_back(Swap s) { swaps[n++] = s; }
  size_t size() const { return n; }
  void MoveTo(std::vector<Swap>& out) const { out.assign(swaps.begin(), swaps.begin() + long(n)); }
};

// The bits of a byte moved to every fourth bit: bit i to bit 4i.
struct Spread {
  std::array<uint32_t, 256> of{};
  constexpr Spread() {
    for (unsigned v = 0; v < 256; ++v)
      for (unsigned i = 0; i < 8; ++i) of[v] |= (v >> i & 1u) << (4 * i);
  }
};
constexpr Spread kSpread;

// A lane's four side masks taken a byte at a time as nibble words: bit 4i + d
// of word j is side d (up, down, left, right) of lane bit 8j + i, so the set
// bits of the words, in order, are the lane's swaps in the order they are
// listed. The swap each bit stands for:
struct NibbleSwaps {
  std::array<std::array<Swap, 128>, 3> of{};
  constexpr NibbleSwaps() {
    constexpr int kSteps[] = {-MatchDefine::MaxX, MatchDefine::MaxX, -1, 1};
    for (int k = 0; k < 3; ++k)
      for (int n = 0; n < 128; ++n) {
        const int cell = CellOfBit(k, n / 4);
        // bits off the board stand for no swap: they are never set
        if (cell >= 0 && cell < MatchDefine::CellCount && cell + kSteps[n % 4] >= 0)
          of[size_t(k)][size_t(n)] = {uint8_t(cell), uint8_t(cell + kSteps[n % 4])};
      }
  }
};
constexpr NibbleSwaps kNibbleSwaps;

void SwapsAt(const Snapshot& s, int p, std::vector<Swap>& out) {
  if (!Switchable(s, p)) return;
  const size_t before = out.size();
  for (int d : kFour)
    if (LinesUpFrom(s, p, d)) out.push_back({uint8_t(CellOf(p)), uint8_t(CellOf(p + d))});
  if (out.size() == before) CombinesAt(s, p, out);
}


template <class Fn> void ForCells(Fn fn) {
  for (int y = 0; y < MatchDefine::MaxY; ++y)
    for (int x = 0; x < MatchDefine::MaxX; ++x) fn(Pad(x, y));
}


// One padded row of the snapshot's bytes, read from it and then from the
// cells that changed (or from every cell), before it is stored back: local,
// so no byte stored here can alias a cell, and whole so the row is handled in
// one vector. The lanes past the row are not stored back.
struct Row {
  alignas(16) std::array<uint8_t, 16> colour, flags, kind;
};
static_assert(kStride <= 16 && MatchDefine::MaxY * kStride + 16 <= kPadded);

void LoadRow(const Snapshot& s, int y, Row& r) {
  const size_t row = size_t(y * kStride);
  std::copy_n(s.colour.begin() + long(row), 16, r.colour.begin());
  std::copy_n(s.flags.begin() + long(row), 16, r.flags.begin());
  std::copy_n(s.kind.begin() + long(row), 16, r.kind.begin());
}

// Where padded row y's bits go in a plane (Snapshot::Plane): the entry, and
// how far the bits move.
struct PlaceOfRow {
  std::array<uint8_t, MatchDefine::MaxY + 1> entry{}, shift{};
  constexpr PlaceOfRow() {
    for (int y = 1; y <= MatchDefine::MaxY; ++y) {
      const int i = y - 1, place = i % 3;
      entry[size_t(y)] = uint8_t(place * 4 + i / 3);
      shift[size_t(y)] = uint8_t(place * kRowBits);
    }
  }
};
constexpr PlaceOfRow kPlaceOfRow;

// The row's bytes and bit planes into the snapshot.
void Store(const Row& r, int y, Snapshot& s) {
  const size_t row = size_t(y * kStride), at = kPlaceOfRow.entry[size_t(y)];
  const unsigned shift = kPlaceOfRow.shift[size_t(y)];
  auto plane = [&](Snapshot::Plane& p, unsigned bits) { p[at] = bits << shift; };
#if defined(__SSE2__)
  auto load = [](const std::array<uint8_t, 16>& a) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(a.data()));
  };
  // the row's own bytes alone, in two overlapping halves: a whole vector
  // would run into the next row, which a load of that row right after could
  // not take from the store in flight
  auto store = [&](std::array<uint8_t, kPadded>& a, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a.data() + row), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a.data() + row + kStride - 8), _mm_srli_si128(v, kStride - 8));
  };
  const __m128i colour = load(r.colour), flags = load(r.flags);
  store(s.colour, colour);
  store(s.flags, flags);
  store(s.kind, load(r.kind));
  // the row's own lanes, the border columns included (they are clear)
  const __m128i own = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i f = _mm_and_si128(flags, own), c = _mm_and_si128(colour, own);
  // bit b of each byte, one bit a column
  auto flag = [](__m128i v, int b) { return unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 7 - b))); };
  // bit 0: the piece and its layers matchable; bit 1: both switchable
  const __m128i both = _mm_and_si128(f, _mm_srli_epi16(f, 2));
  const unsigned matchable = flag(both, 0), switchable = flag(both, 1);
  plane(s.switchable, switchable);
  plane(s.movers, switchable & matchable);
  plane(s.partners, matchable & ~flag(f, 4));
  plane(s.leaders, switchable & flag(f, 5));
  for (int b = 0; b < 3; ++b) plane(s.colourBits[size_t(b)], flag(c, b));
  const __m128i narrow = _mm_cmpeq_epi8(_mm_and_si128(c, _mm_set1_epi8(-Snapshot::kColours)), _mm_setzero_si128());
  plane(s.wide, ~unsigned(_mm_movemask_epi8(narrow)) & 0xFFFFu);
#else
  for (size_t x = 0; x < size_t(kStride); ++x) {
    s.colour[row + x] = r.colour[x];
    s.flags[row + x] = r.flags[x];
    s.kind[row + x] = r.kind[x];
  }
  unsigned switchable = 0, matchable = 0, busy = 0, leaders = 0, wide = 0;
  std::array<unsigned, 3> colourBits{};
  for (size_t x = 0; x < size_t(kStride); ++x) {
    const uint8_t c = r.colour[x], f = r.flags[x];
    switchable |= unsigned((f & kSwitchable) == kSwitchable) << x;
    matchable |= unsigned((f & kMatchable) == kMatchable) << x;
    busy |= unsigned((f & Snapshot::kBusy) != 0) << x;
    leaders |= unsigned((f & Snapshot::kLeaderKind) != 0) << x;
    for (size_t b = 0; b < 3; ++b) colourBits[b] |= unsigned(c >> b & 1) << x;
    wide |= unsigned(c >= Snapshot::kColours) << x;
  }
  plane(s.switchable, switchable);
  plane(s.movers, switchable & matchable);
  plane(s.partners, matchable & ~busy);
  plane(s.leaders, switchable & leaders);
  for (size_t b = 0; b < 3; ++b) plane(s.colourBits[b], colourBits[b]);
  plane(s.wide, wide);
#endif
}

// Reads one cell into column x of `r`.
inline void ReadCell(const Board* b, const CombineTable& table, size_t x, Row& r) {
  const Item* it = b ? b->item.get() : nullptr;
  if (!it) {
    r.colour[x] = r.flags[x] = r.kind[x] = 0;
    return;
  }
  const uint32_t layers = b->Panels.Summary();
  const ItemTemplate& t = it->Template();
  const uint8_t k = KindRow(it->itemType);
  r.colour[x] = ColourByte(it->color);
  r.kind[x] = k;
  r.flags[x] = uint8_t(t.IsMatchable * Snapshot::kPieceMatchable | t.IsSwitchable * Snapshot::kPieceSwitchable |
                       (layers & (Snapshot::kLayersMatchable | Snapshot::kLayersSwitchable)) |
                       (int(b->IsItemExploding) | int(b->IsPlayingDropAnim)) * Snapshot::kBusy |
                       table.leader[k] * Snapshot::kLeaderKind);
}

// Reads again, of each padded row y (1 to MaxY), the cells `cells[y - 1]`
// (bit x for column x).
void TakeRows(const MatchManagerBase& mm, const std::array<uint16_t, MatchDefine::MaxY>& cells, Snapshot& s) {
  const Board* const* boards = mm.Boards.data();
  const CombineTable& table = Combines();
  for (int y = 1; y <= MatchDefine::MaxY; ++y) {
    unsigned which = cells[size_t(y - 1)];
    if (!which) continue;
    const Board* const* row = boards + (y - 1) * MatchDefine::MaxX;
    Row r;
    if (which == CellChanges::kAllColumns) {
      r.colour[0] = r.flags[0] = r.kind[0] = 0;  // the border column
      r.colour[kStride - 1] = r.flags[kStride - 1] = r.kind[kStride - 1] = 0;
      for (size_t x = 0; x < size_t(MatchDefine::MaxX); ++x) ReadCell(row[x], table, x + 1, r);
    } else {
      LoadRow(s, y, r);
      for (; which; which &= which - 1) {
        const int x = std::countr_zero(which);
        ReadCell(row[x], table, size_t(x + 1), r);
      }
    }
    Store(r, y, s);
  }
}

void TakeAll(const MatchManagerBase& mm, Snapshot& s) {
  s.valid = mm.Boards.size() == size_t(MatchDefine::CellCount);
  // the border rows clear, and every byte of the rows between written by them
  for (auto* a : {&s.colour, &s.flags, &s.kind}) {
    std::fill_n(a->begin(), kStride, uint8_t(0));
    std::fill_n(a->end() - kStride, kStride, uint8_t(0));
  }
  for (Snapshot::Plane& p : s.colourBits) p = {};
  for (Snapshot::Plane* p : {&s.partners, &s.movers, &s.switchable, &s.leaders, &s.wide}) *p = {};
  if (!s.valid) {
    s.colour = s.flags = s.kind = {};
    return;
  }
  std::array<uint16_t, MatchDefine::MaxY> all;
  all.fill(CellChanges::kAllColumns);
  TakeRows(mm, all, s);
}

}  // namespace

void Take(const MatchManagerBase& mm, Snapshot& s) {
  TakeAll(mm, s);
}

const Snapshot& KeptSnapshot::Of(const MatchManagerBase& mm) {
  const CellChanges& changes = mm.cellChanges;
  if (!tracked_ || board_ != changes.Id() || cells_ != mm.Boards.data() || layers_ != PanelTemplateEpoch()) {
    TakeAll(mm, snap_);
    // only cells that report to this board's record can be read again by rows
    tracked_ = snap_.valid && std::all_of(mm.Boards.begin(), mm.Boards.end(),
                                          [&mm](const Board* b) { return !b || b->matchManager == &mm; });
    board_ = changes.Id();
    cells_ = mm.Boards.data();
    layers_ = PanelTemplateEpoch();
  } else if (changes.SearchTick() != seen_) {
    std::array<uint16_t, MatchDefine::MaxY> cells{};
    for (unsigned rows = changes.RowsSince(seen_); rows; rows &= rows - 1) {
      const int y = std::countr_zero(rows);
      cells[size_t(y)] = changes.CellsSince(y, seen_);
    }
    TakeRows(mm, cells, snap_);
  }
  seen_ = changes.SearchTick();
  return snap_;
}

void FindSwaps(const Snapshot& s, std::vector<Swap>& out) {
  out.clear();
  if (!s.valid) return;
  Masks m;
  if (!MakeMasks(s, m)) return ForCells([&](int p) { SwapsAt(s, p, out); });
  SwapBuffer found;
  // pushed through a local count: the count in `found` is stored to by
  // every byte stored (a byte may alias anything)
  Swap* const into = found.swaps.data();
  size_t n = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32_t up = m.line[0][k], down = m.line[1][k], left = m.line[2][k], right = m.line[3][k];
    // cells with no swap that lines up, where two pieces may combine: their
    // turn comes as an up bit that is not one
    const uint32_t alone = m.combine[k] & ~(up | down | left | right);
    const std::array<Swap, 128>& swaps = kNibbleSwaps.of[size_t(k)];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      auto byte = [j](uint32_t v) { return size_t(v >> (8 * j) & 0xFF); };
      uint32_t nibbles = kSpread.of[byte(up | alone)] | kSpread.of[byte(down)] << 1 | kSpread.of[byte(left)] << 2 |
                         kSpread.of[byte(right)] << 3;
      if (!alone) {
        for (; nibbles; nibbles &= nibbles - 1) into[n++] = swaps[size_t(32 * j + std::countr_zero(nibbles))];
        continue;
      }
      for (; nibbles; nibbles &= nibbles - 1) {
        const int i = std::countr_zero(nibbles), bit = 8 * j + i / 4;
        if (i % 4 == 0 && (alone >> bit & 1)) {
          found.n = n;
          CombinesAt(s, PadOfBit(k, bit), found);
          n = found.n;
        } else {
          into[n++] = swaps[size_t(32 * j + i)];
        }
      }
    }
  }
  found.n = n;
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
  MakeMasks(s, m);  // the combining cells are made whatever the colours
  ForBits(m.combine, [&](int p) { CombinesAt(s, p, out); });
}

bool IsStuck(const Snapshot& s) {
  if (!s.valid) return true;
  Masks m;
  if (!MakeMasks(s, m)) {
    std::vector<Swap> found;
    FindSwaps(s, found);
    return found.empty();
  }
  if (!None(m.line[0] | m.line[1] | m.line[2] | m.line[3])) return false;
  bool found = false;
  ForBits(m.combine, [&](int p) {
    for (int d : kFour) found = found || Combine(s, p, p + d);
  });
  return !found;
}

void FindHint(const Snapshot& s, std::vector<int>& out) {
  out.clear();
  if (!s.valid) return;
  // the piece moves up, left, down, right: the first side that lines up
  constexpr int kOrder[] = {kUp, kLeft, kDown, kRight};
  for (int i = MatchDefine::CellCount - 1; i >= 0; --i) {
    const int p = Pad(i % MatchDefine::MaxX, i / MatchDefine::MaxX);
    if (!Switchable(s, p) || !Matchable(s, p)) continue;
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

}  // namespace movesearch
