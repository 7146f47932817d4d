#include "engine/ChangeFinder.h"

#include <algorithm>
#include <cstring>

#include "engine/TurnedCheck.h"
#include "engine/TurnedCopy.h"

namespace eng {
using namespace rects;

bool ChangeFinder::Same(const DrawCall& a, const DrawFrame& fa, const DrawCall& b, const DrawFrame& fb) {
  if (a.hash != b.hash || a.tex != b.tex || a.geometry != b.geometry || a.clipOn != b.clipOn ||
      std::memcmp(&a.clip, &b.clip, sizeof a.clip) != 0 || std::memcmp(&a.cover, &b.cover, sizeof a.cover) != 0 ||
      std::memcmp(&a.cover2, &b.cover2, sizeof a.cover2) != 0)
    return false;
  if (a.geometry)
    return a.vn == b.vn && a.in == b.in &&
           std::memcmp(fa.verts.data() + a.v0, fb.verts.data() + b.v0, a.vn * sizeof(SDL_Vertex)) == 0 &&
           std::memcmp(fa.idx.data() + a.i0, fb.idx.data() + b.i0, a.in * sizeof(int)) == 0;
  if (a.snapped != b.snapped) return false;
  const bool at = a.snapped ? std::memcmp(&a.px, &b.px, sizeof a.px) == 0 : std::memcmp(&a.dst, &b.dst, sizeof a.dst) == 0;
  return at && a.angle == b.angle && a.mirrored == b.mirrored &&
         std::memcmp(a.mod, b.mod, sizeof a.mod) == 0;
}

namespace {
// Two turned calls of one picture at one size, alike but for their turn
// and place (a turning light's corner moves a hair with its angle).
bool TurnedOnly(const DrawCall& a, const DrawCall& b) {
  return a.tex == b.tex && ChangeFinder::OwnTurned(b) && a.mirrored == b.mirrored && int(a.dst.w) == int(b.dst.w) &&
         int(a.dst.h) == int(b.dst.h) && a.clipOn == b.clipOn && std::memcmp(&a.clip, &b.clip, sizeof a.clip) == 0 &&
         std::memcmp(&a.cover, &b.cover, sizeof a.cover) == 0 && std::memcmp(&a.cover2, &b.cover2, sizeof a.cover2) == 0 &&
         std::memcmp(a.mod, b.mod, sizeof a.mod) == 0;
}
}  // namespace

void ChangeFinder::Find(const DrawFrame& cur, const DrawFrame& last, long dim, long dimAt) {
  waste_ = dim >= 0 ? 32 : 4;
  dirty_.clear();
  changes_.clear();
  followedAreas_.clear();
  underDim_.clear();
  // Draw calls alike in both frames, in the same order among themselves, leave
  // their pixels as they were: every pixel not under another call of either
  // frame is made by the same calls in the same order. The calls of this frame
  // are matched to alike calls of the last one, and of the matches the longest
  // run in the last frame's order is kept; the rest is redrawn.
  const size_t n = cur.cmds.size(), m = last.cmds.size();
  taken_.assign(m, 0);
  match_.assign(n, -1);
  // Each call takes the first alike call of the last frame not yet taken.
  // Where both frames begin alike, that is the call in the same place.
  size_t p = 0;
  for (; p < n && p < m && Same(cur.cmds[p], cur, last.cmds[p], last); ++p) {
    taken_[p] = 1;
    match_[p] = long(p);
  }
  // The rest of the last frame's calls by hash (open addressing), each hash
  // with its calls chained in order.
  constexpr size_t kEmpty = ~size_t(0);
  int bits = 4;
  while ((size_t(1) << bits) < 2 * (m - p)) ++bits;
  const size_t mask = (size_t(1) << bits) - 1;
  auto slotOf = [&](size_t hash) -> std::pair<size_t, size_t>& {
    size_t k = size_t(uint64_t(hash) * 0x9E3779B97F4A7C15ull >> (64 - bits));
    while (byHash_[k].second != kEmpty && byHash_[k].first != hash) k = (k + 1) & mask;
    return byHash_[k];
  };
  byHash_.assign(mask + 1, {0, kEmpty});
  chain_.assign(m, -1);
  for (size_t j = m; j-- > p;) {
    auto& slot = slotOf(last.cmds[j].hash);
    chain_[j] = slot.second == kEmpty ? -1 : long(slot.second);
    slot = {last.cmds[j].hash, j};
  }
  for (size_t i = p; i < n; ++i) {
    const DrawCall& c = cur.cmds[i];
    const auto& slot = slotOf(c.hash);
    for (long j = slot.second == kEmpty ? -1 : long(slot.second); j >= 0; j = chain_[size_t(j)])
      if (!taken_[size_t(j)] && Same(c, cur, last.cmds[size_t(j)], last)) {
        taken_[size_t(j)] = 1;
        match_[i] = j;
        break;
      }
  }
  // longest increasing run of the matched last-frame positions
  tails_.clear();
  tailAt_.clear();
  prev_.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    if (match_[i] < 0) continue;
    auto pos = std::lower_bound(tails_.begin(), tails_.end(), match_[i]);
    const size_t k = size_t(pos - tails_.begin());
    if (pos == tails_.end()) {
      tails_.push_back(match_[i]);
      tailAt_.push_back(long(i));
    } else {
      *pos = match_[i];
      tailAt_[k] = long(i);
    }
    prev_[i] = k > 0 ? tailAt_[k - 1] : -1;
  }
  keep_.assign(n, 0);
  for (long i = tailAt_.empty() ? -1 : tailAt_.back(); i >= 0; i = prev_[size_t(i)]) keep_[size_t(i)] = 1;
  std::fill(taken_.begin(), taken_.end(), 0);
  // What a call kept in both frames covers hides a change under it in either.
  coversCur_.clear();
  coversLast_.clear();
  for (size_t i = 0; i < n; ++i)
    if (keep_[i])
      for (const SDL_Rect& k : {cur.cmds[i].cover, cur.cmds[i].cover2})
        if (k.w > 0) {
          coversCur_.push_back({long(i), k});
          coversLast_.push_back({match_[i], k});
        }
  for (size_t i = 0; i < n; ++i)
    if (keep_[i]) taken_[size_t(match_[i])] = 1;
  // the pictures turned on since the last frame, each with its call there
  turned_.clear();
  turnedOf_.assign(m, -1);
  turnedAt_.assign(n, -1);
  for (size_t i = 0; i < n; ++i)
    if (!keep_[i] && OwnTurned(cur.cmds[i]))
      for (size_t j = 0; j < m; ++j)
        if (!taken_[j] && turnedOf_[j] < 0 && TurnedOnly(cur.cmds[i], last.cmds[j])) {
          turnedAt_[i] = turnedOf_[j] = long(turned_.size());
          turned_.push_back({long(i), long(j)});
          break;
        }
  auto dirty = [&](const DrawCall& c, long at, const std::vector<std::pair<long, SDL_Rect>>& covers, bool under,
                   long turned) {
    Reach(c, reach_);
    for (const SDL_Rect& r : reach_) {
      if (under) underDim_.push_back(r);
      Unhidden(r, at, covers, pieces_);
      for (const SDL_Rect& p : pieces_)
        if (p.w > 0 && p.h > 0) {
          Add(p);
          if (!c.slow) followedAreas_.push_back(p);
          changes_.push_back({turned, p});
        }
    }
  };
  for (size_t i = 0; i < n; ++i)
    if (!keep_[i]) dirty(cur.cmds[i], long(i), coversCur_, long(i) < dim, turnedAt_[i]);
  for (size_t j = 0; j < m; ++j)
    if (!taken_[j]) dirty(last.cmds[j], long(j), coversLast_, long(j) < dimAt, turnedOf_[j]);
}

bool ChangeFinder::OwnTurned(const DrawCall& c) {
  return !c.geometry && !c.fill && c.tex && c.exact && TurnedDrawable(c.angle) && int(c.dst.w) > 0 && int(c.dst.h) > 0;
}


void ChangeFinder::Reach(const DrawCall& c, std::vector<SDL_Rect>& out) {
  // a picture turned by our own turned copy (the only turned copy that draws
  // the same under any clip) changes only the bands of it its turned
  // rectangle reaches, not its box's corners
  if (!OwnTurned(c)) return void(out.assign(1, c.bounds));
  static constexpr uint8_t kPlain[4] = {255, 255, 255, 255};
  // bands of 8 rows; a join adding fewer pixels than a few rows of a
  // light's costs less than another area to walk the calls over
  TurnedReach(TurnedFor(nullptr, c.dst, c.angle, c.mirrored, kPlain), c.bounds, 8, 2048, out);
}

long ChangeFinder::DimAt(const DrawFrame& f, const SDL_Rect& output) {
  for (size_t i = f.cmds.size(); i-- > 0;) {
    const DrawCall& c = f.cmds[i];
    if (c.fill && c.cover.w == 0 && Inside(output, c.px) && (!c.clipOn || Inside(output, c.clip))) return long(i);
  }
  return -1;
}

void ChangeFinder::Whole(const SDL_Rect& output) {
  dirty_.assign(1, output);
  changes_.assign(1, {-1, output});
  turned_.clear();
  followedAreas_.clear();
  underDim_.clear();
}

bool ChangeFinder::DimHeld(long dim, long dimAt) const {
  return dim >= 0 && dimAt >= 0 && size_t(dim) < keep_.size() && keep_[size_t(dim)] && match_[size_t(dim)] == dimAt;
}

int64_t ChangeFinder::UnionArea(const std::vector<SDL_Rect>& rects, const SDL_Rect& within) {
  // slab by slab between the rectangles' left and right edges: the spans
  // of those crossing it, joined
  std::vector<int> xs;
  for (const SDL_Rect& r : rects) {
    xs.push_back(std::clamp(r.x, within.x, within.x + within.w));
    xs.push_back(std::clamp(r.x + r.w, within.x, within.x + within.w));
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  int64_t total = 0;
  std::vector<std::pair<int, int>> spans;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    spans.clear();
    for (const SDL_Rect& r : rects)
      if (r.x <= xs[k] && r.x + r.w >= xs[k + 1]) {
        const int top = std::max(r.y, within.y), bottom = std::min(r.y + r.h, within.y + within.h);
        if (top < bottom) spans.push_back({top, bottom});
      }
    std::sort(spans.begin(), spans.end());
    int64_t covered = 0;
    int top = 0, bottom = 0;
    bool open = false;
    for (const auto& [t, b] : spans) {
      if (open && t <= bottom) {
        bottom = std::max(bottom, b);
        continue;
      }
      if (open) covered += bottom - top;
      top = t;
      bottom = b;
      open = true;
    }
    if (open) covered += bottom - top;
    total += covered * (xs[k + 1] - xs[k]);
  }
  return total;
}

void ChangeFinder::Unhidden(SDL_Rect r, long at, const std::vector<std::pair<long, SDL_Rect>>& covers,
                        std::vector<SDL_Rect>& out) {
  static thread_local std::vector<SDL_Rect> cut;
  // A cover over a good part of a piece leaves the strips around it (up to
  // four); a turning light behind a card redraws the rays that show, not the
  // card. Small covers and a piece cut into many are left whole: each area
  // costs a walk over the frame's calls.
  constexpr size_t kMostPieces = 8;
  out.clear();
  out.push_back(r);
  for (int pass = 0; pass < 2; ++pass)  // one cut may make the rest fit under another cover
    for (const auto& [i, c] : covers) {
      if (i <= at) continue;
      for (size_t k = 0; k < out.size();) {
        const SDL_Rect p = out[k];
        SDL_Rect in{};
        if (!SDL_IntersectRect(&p, &c, &in)) {
          ++k;
          continue;
        }
        const bool across = in.w == p.w, down = in.h == p.h;  // cut off whole, as one piece
        if (!across && !down && (4 * int64_t(in.w) * in.h < int64_t(p.w) * p.h || out.size() + 3 > kMostPieces)) {
          ++k;
          continue;
        }
        out.erase(out.begin() + long(k));
        cut.clear();
        Outside(p, in, cut);
        out.insert(out.begin() + long(k), cut.begin(), cut.end());
        k += cut.size();
      }
    }
}

void ChangeFinder::Add(SDL_Rect r, bool cut) {
  auto area = [](const SDL_Rect& a) { return int64_t(a.w) * a.h; };
  // Overlapping areas become one, unless their union would add more than a
  // quarter of their pixels (a heroine's corner over a light's strips, whose
  // union would take in the card between them): then only what lies outside
  // the area there is added. Under a popup's dim an area costs only the copy
  // of the kept picture and the few calls over the dim, not a walk over all
  // the calls: there a union adding a 32nd is cut (a cloud drifting under
  // the dim is not joined with the light's bands it touches).
  for (size_t i = 0; i < dirty_.size();) {
    if (!Overlap(dirty_[i], r)) {
      ++i;
      continue;
    }
    const SDL_Rect both = Union(r, dirty_[i]);
    if (Inside(r, dirty_[i])) return;
    if (cut && dirty_.size() < kMaxAreas && waste_ * (area(both) - area(r) - area(dirty_[i])) > area(r) + area(dirty_[i])) {
      SDL_Rect in{};
      SDL_IntersectRect(&r, &dirty_[i], &in);
      std::vector<SDL_Rect> outside;
      Outside(r, in, outside);
      for (const SDL_Rect& p : outside) Add(p);
      return;
    }
    r = both;
    dirty_.erase(dirty_.begin() + long(i));
    i = 0;
  }
  dirty_.push_back(r);
  // Past a handful, the two whose union adds the fewest pixels become one
  // (one more drifting cloud must not redraw the whole span of them all).
  if (dirty_.size() <= kMaxAreas) return;
  const auto [bi, bj] = CheapestPair(dirty_);
  const SDL_Rect both = Union(dirty_[bi], dirty_[bj]);
  dirty_.erase(dirty_.begin() + long(bj));
  dirty_.erase(dirty_.begin() + long(bi));
  Add(both, false);  // it may now overlap another
}

}  // namespace eng
