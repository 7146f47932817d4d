/*
 * Turns a set of cells into the meshes of a line drawn around them. Cells go into a grid,
 * connected ones share a label, each label is walked into a closed corner list, and that list is
 * scaled, rounded and widened into quads. Outlines labels the same grid twice, first the cells and
 * then the gaps, so regions must be traced before the second labelling replaces their labels.
 * SetBorderMesh runs the whole path and skips a repeated build.
 */
#include "board/Border.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/Debug.h"

using eng::Vec2;

namespace {
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 Unit(Vec2 v) {
  const float l = Length(v);
  return l > 1e-6f ? Vec2{v.x / l, v.y / l} : Vec2{0, 0};
}
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
}  // namespace

// Null outside the grid, so callers may probe neighbours freely. With x from 0 to 4 and y from 2,
// the cell (3, 4) is entry 2 * 5 + 3 = 13.
Border::MeshInfo* Border::ListMeshInfo::Find(int x, int y) {
  if (x < minX || x > maxX || y < minY || y > maxY) return nullptr;
  return &entries[size_t((y - minY) * (maxX - minX + 1) + (x - minX))];
}
const Border::MeshInfo* Border::ListMeshInfo::Find(int x, int y) const {
  return const_cast<ListMeshInfo*>(this)->Find(x, y);
}

Border::ListMeshInfo Border::MakeGrid(const std::vector<Point>& points) {
  ListMeshInfo g;
  if (points.empty()) return g;
  // x starts at 0 whatever the points hold; a point with negative x finds no entry and is left
  // out.
  g.minX = 0;
  g.maxX = 0;
  g.minY = points[0].y;
  g.maxY = points[0].y;
  for (const Point& p : points) {
    g.maxX = std::max(g.maxX, p.x);
    g.minY = std::min(g.minY, p.y);
    g.maxY = std::max(g.maxY, p.y);
  }
  for (int y = g.minY; y <= g.maxY; ++y)
    for (int x = g.minX; x <= g.maxX; ++x) g.entries.push_back({x, y, false, 0});
  for (const Point& p : points)
    if (MeshInfo* m = g.Find(p.x, p.y)) m->Exist = true;
  return g;
}

// The result can exceed the number of regions left after merging. In a U of rows X.X and XXX the
// arms get 1 and 2, the lower row joins them under 1, and 2 is still returned though no entry
// carries it.
int Border::ConnectedComponentLabeling(ListMeshInfo& grid, bool eightConnected) {
  // two passes; equivalences kept as a union-find so every region ends with
  // one label, its smallest, whatever its shape
  std::vector<int> parent{0};
  auto root = [&](int a) {
    while (parent[size_t(a)] != a) a = parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
    return a;
  };
  int largest = 0;
  for (MeshInfo& e : grid.entries) {
    e.Label = 0;
    if (!e.Exist) continue;
    int seen[4], n = 0;
    auto look = [&](int x, int y) {
      if (const MeshInfo* m = grid.Find(x, y); m && m->Label != 0) seen[n++] = m->Label;
    };
    look(e.x, e.y - 1);
    look(e.x - 1, e.y);
    if (eightConnected) {
      look(e.x + 1, e.y - 1);
      look(e.x - 1, e.y - 1);
    }
    if (n == 0) {
      e.Label = ++largest;
      parent.push_back(largest);
      continue;
    }
    e.Label = *std::min_element(seen, seen + n);
    for (int i = 0; i < n; ++i) {
      const int a = root(seen[i]), b = root(e.Label);
      // The smaller root stays the parent, which makes a region's root its smallest label.
      if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
    }
  }
  for (MeshInfo& e : grid.entries)
    if (e.Label != 0) e.Label = root(e.Label);
  return largest;
}

// One bit for each of the four cells around a corner, clockwise from the upper left: 1, 2, 4, 8.
// Cells off the grid or of another label count as empty.
int Border::CheckMarchingSquare(const ListMeshInfo& grid, int x, int y, int label) {
  auto has = [&](int cx, int cy) {
    const MeshInfo* m = grid.Find(cx, cy);
    return m && m->Label == label;
  };
  return (has(x, y) ? 1 : 0) | (has(x + 1, y) ? 2 : 0) | (has(x + 1, y + 1) ? 4 : 0) | (has(x, y + 1) ? 8 : 0);
}

std::optional<std::vector<Border::Point>> Border::DetectingMarchingSquares(const ListMeshInfo& grid, int label) {
  const MeshInfo* first = nullptr;
  for (const MeshInfo& e : grid.entries)
    if (e.Label == label) {
      first = &e;
      break;
    }
  if (!first) return std::nullopt;
  // The first match in row order has no cell of its label above or to its left, so this corner is
  // case 4 and the walk sets off to the right, keeping the region on its right hand. Cell (0, 0)
  // alone gives (-1, -1), (0, -1), (0, 0), (-1, 0), (-1, -1).
  const Point p0{first->x - 1, first->y - 1};
  int c = CheckMarchingSquare(grid, p0.x, p0.y, label);
  if (c == 0 || c == 15) return std::nullopt;
  enum Step { None, Left, Right, Up, Down };
  std::vector<Point> out{p0};
  Step prev = None;
  // a closed walk visits each corner of the grid at most twice (saddles)
  const size_t bound = 2 * (grid.entries.size() + size_t(grid.maxX - grid.minX + grid.maxY - grid.minY) + 8);
  while (out.size() <= bound) {
    Point p = out.back();
    c = CheckMarchingSquare(grid, p.x, p.y, label);
    if (c == 0 || c == 15) return std::nullopt;
    Step s = None;
    switch (c) {
      case 1: case 3: case 7: s = Left; break;
      case 2: case 6: case 14: s = Up; break;
      case 4: case 12: case 13: s = Right; break;
      case 8: case 9: case 11: s = Down; break;
      // Two cells touch only at this corner: the way in decides the way out, so the walk crosses
      // to the other cell and one outline covers both. Coming down beside the upper left cell, it
      // goes right, over the lower right one.
      case 5: s = prev == Down ? Right : Left; break;
      case 10: s = prev == Left ? Down : Up; break;
      default: return std::nullopt;
    }
    if (s == Left) --p.x;
    else if (s == Right) ++p.x;
    else if (s == Up) --p.y;
    else ++p.y;
    prev = s;
    out.push_back(p);
    if (p == p0) return out;
  }
  eng::Debug::LogError("Border: an outline did not close; it is left out");
  return std::nullopt;
}

std::vector<std::vector<Border::Point>> Border::Outlines(const std::vector<Point>& points) {
  std::vector<std::vector<Point>> out;
  ListMeshInfo grid = MakeGrid(points);
  if (grid.entries.empty()) return out;
  const int n = ConnectedComponentLabeling(grid, true);
  for (int label = 1; label <= n; ++label)
    if (auto o = DetectingMarchingSquares(grid, label)) out.push_back(std::move(*o));
  // holes: the cells without a background, labelled 4-connected
  for (MeshInfo& e : grid.entries) e.Exist = true;
  for (const Point& p : points)
    if (MeshInfo* m = grid.Find(p.x, p.y)) m->Exist = false;
  // 4-connected, so a gap does not leak out between two cells that touch diagonally, which the
  // first labelling joined. Gaps that reach the grid's edge are open and get no outline.
  const int m = ConnectedComponentLabeling(grid, false);
  std::vector<bool> outside(size_t(m) + 1, false);
  for (const MeshInfo& e : grid.entries)
    if (e.Label != 0 && (e.x == grid.minX || e.x == grid.maxX || e.y == grid.minY || e.y == grid.maxY))
      outside[size_t(e.Label)] = true;
  for (int label = 1; label <= m; ++label)
    if (!outside[size_t(label)])
      if (auto o = DetectingMarchingSquares(grid, label)) out.push_back(std::move(*o));
  return out;
}

// Expects a closed list, first point repeated at the end. A right-angled corner becomes three
// points: for corner (0, 0) with neighbours to the left and below and r = 10 these are (-10, 0),
// (-3, 3) and (0, 10), near a quarter circle. Keep r below half the shortest edge, or the cuts of
// adjacent corners meet.
std::vector<Vec2> Border::MakeRound(const std::vector<Vec2>& Q, float r) {
  std::vector<Vec2> out;
  const size_t n = Q.size();
  if (n < 3) return Q;
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec2 prev = i == 0 ? Q[n - 2] : Q[i - 1];
    const Vec2 next = Q[i + 1];
    const Vec2 a = Unit(prev - Q[i]), c = Unit(next - Q[i]);
    // no radius: the corner stays one point (no zero-length edges)
    if (r > 0 && std::fabs(Dot(a, c)) < 0.1f) {
      out.push_back(Q[i] + a * r);
      out.push_back(Q[i] + (a + c) * (r * 0.3f));
      out.push_back(Q[i] + c * r);
    } else {
      out.push_back(Q[i]);
    }
  }
  out.push_back(out.front());
  return out;
}

Border::Geometry Border::CreateLineMesh(const std::vector<Vec2>& V, float w, float u, bool flip, bool closed,
                                        LineOffset offset) {
  Geometry g;
  const size_t n = V.size();
  if (n < 2) return g;
  // Point i owns vertices 2i and 2i + 1, one on each side of the line, and a quad joins two
  // successive pairs: 5 points give 10 vertices and 4 quads.
  for (int k = 0; k < int(2 * n) - 3; k += 2) g.triangles.insert(g.triangles.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
  std::vector<float> d(n, 0.f);
  for (size_t i = 0; i + 1 < n; ++i) d[i + 1] = d[i] + Length(V[i] - V[i + 1]);
  const float L = d[n - 1];
  // The length is rounded so that, with a whole u, a closed line ends on a whole repeat and the
  // texture meets at the seam: length 2.88 and u = 3 give 9.
  const float repeats = std::floor(L + 0.5f) * u;
  for (float& di : d) di = L > 0 ? repeats * di / L : 0.f;
  auto normal = [](Vec2 e) { return Unit(Vec2{-e.y, e.x}); };
  Vec2 prevN{0, 0};
  // The first point is mitred against the last edge, and the last point looks on to V[1], so both
  // ends of a closed line get the same pair of positions.
  if (closed) prevN = normal(V[n - 1] - V[n - 2]);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 next = i == n - 1 ? V[1] : V[i + 1];
    const Vec2 e = next - V[i];
    Vec2 N = normal(e);
    if (N.x == 0 && N.y == 0) N = prevN;  // a repeated point keeps the last direction
    Vec2 M = Unit(prevN + N);
    if (M.x == 0 && M.y == 0) M = N;
    // sine of the angle between the edge and the mitre direction
    const Vec2 eu = Unit(e);
    float s = std::fabs(eu.x * M.y - eu.y * M.x);
    if (s < 0.2f) s = eu.x == 0 && eu.y == 0 ? 1.f : 0.2f;  // a hairpin: a bounded mitre
    // Dividing by the sine keeps the width across the edges: at a right angle s is about 0.71, so
    // w = 0.08 moves each side 0.057 along the mitre.
    const Vec2 h = M * (w * 0.5f / s);
    Vec2 a = V[i] - h, b = V[i] + h;
    if (offset == LineOffset::Inner) a = V[i] - h * 2, b = V[i];
    else if (offset == LineOffset::Outer) a = V[i], b = V[i] + h * 2;
    const Vec2 ta{d[i], flip ? 1.f : 0.f}, tb{d[i], flip ? 0.f : 1.f};
    g.vertices.push_back({a, ta});
    g.vertices.push_back({b, tb});
    prevN = N;
  }
  return g;
}

namespace {
// Drops the corners in the middle of straight runs (a closed list, first point
// repeated at the end): the same line in fewer, longer quads.
std::vector<Border::Point> Straighten(const std::vector<Border::Point>& in) {
  if (in.size() < 4) return in;
  const size_t n = in.size() - 1;
  std::vector<Border::Point> out;
  for (size_t i = 0; i < n; ++i) {
    const Border::Point a = in[(i + n - 1) % n], p = in[i], c = in[(i + 1) % n];
    const bool straight = (a.x == p.x && p.x == c.x) || (a.y == p.y && p.y == c.y);
    if (!straight) out.push_back(p);
  }
  if (out.empty()) return in;
  out.push_back(out.front());
  return out;
}
}  // namespace

Border::Geometry Border::CreateBorderMesh(const std::vector<Point>& points, float b, float r, float w, float u,
                                          bool straighten) {
  Geometry all;
  for (const std::vector<Point>& traced : Outlines(points)) {
    const std::vector<Point> outline = straighten ? Straighten(traced) : traced;
    std::vector<Vec2> pos;
    pos.reserve(outline.size());
    // The half block puts cell centres at multiples of b: with b = 0.72, cell (0, 0) spans -0.36
    // to 0.36.
    for (const Point& p : outline) pos.push_back({float(p.x) * b + b / 2, float(p.y) * b + b / 2});
    Geometry g = CreateLineMesh(MakeRound(pos, r), w, u, false, true, LineOffset::Centered);
    const int base = int(all.vertices.size());
    all.vertices.insert(all.vertices.end(), g.vertices.begin(), g.vertices.end());
    for (int t : g.triangles) all.triangles.push_back(base + t);
  }
  return all;
}

void Border::SetBorderMesh(const std::vector<Point>& points) {
  const std::array<float, 4> settings{BlockPixel, round, lineWidth, lineUVScale};
  // The comparison follows the order of the points, so the same cells listed differently are built
  // again.
  if (line_ && points == builtFor_ && settings == builtWith_) return;
  builtFor_ = points;
  builtWith_ = settings;
  const float b = BlockPixel * 0.01f, r = round * 0.01f, w = lineWidth * 0.01f;
  // geometry() returns this mesh with every traced corner; the two drawn below leave out those
  // inside straight runs.
  geometry_ = CreateBorderMesh(points, b, r, w, lineUVScale);
  if (!line_) {
    // the outline's rows grow downward; the board's y grows upward
    shadow_ = AddChild<eng::Mesh>("OutlineShadow");
    shadow_->setLocalScale({1, -1, 1});
    shadow_->setLocalPosition({0, 0, 0.001f});
    line_ = AddChild<eng::Mesh>("Outline");
    line_->setLocalScale({1, -1, 1});
  }
  // drawn as a cream line over a wider plum edge, in vertex colours
  auto tinted = [](Geometry g, eng::Color c) {
    for (eng::LocalVertex& v : g.vertices) v.color = c;
    return g;
  };
  Geometry edge =
      tinted(CreateBorderMesh(points, b, r, w * 2.f, lineUVScale, true), eng::Color::FromRGBA(0x2a1b48ff));
  Geometry line = tinted(CreateBorderMesh(points, b, r, w, lineUVScale, true), eng::Color::FromRGBA(0xf6e3f7ff));
  shadow_->SetGeometry(std::move(edge.vertices), std::move(edge.triangles));
  line_->SetGeometry(std::move(line.vertices), std::move(line.triangles));
}
