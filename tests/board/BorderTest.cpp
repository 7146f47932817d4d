#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "board/Border.h"

namespace {

using P = Border::Point;

// Cells from a picture: '#' has a background.
std::vector<P> Cells(const std::vector<std::string>& rows) {
  std::vector<P> out;
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
      if (rows[size_t(y)][size_t(x)] == '#') out.push_back({x, y});
  return out;
}

// The corners where an outline turns (the walk also lists every corner of a straight run).
std::vector<P> Turns(const std::vector<P>& o) {
  std::vector<P> out;
  const size_t n = o.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    const P a = o[(i + n - 1) % n], p = o[i], c = o[(i + 1) % n];
    if (!((a.x == p.x && p.x == c.x) || (a.y == p.y && p.y == c.y))) out.push_back(p);
  }
  return out;
}

TEST(BorderOutline, SingleCell) {
  auto outlines = Border::Outlines({{0, 0}});
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0], (std::vector<P>{{-1, -1}, {0, -1}, {0, 0}, {-1, 0}, {-1, -1}}));
}

TEST(BorderOutline, FullBoardRunsThroughItsFourCorners) {
  std::vector<std::string> rows(9, std::string(9, '#'));
  auto outlines = Border::Outlines(Cells(rows));
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].front(), outlines[0].back());
  EXPECT_EQ(Turns(outlines[0]), (std::vector<P>{{-1, -1}, {8, -1}, {8, 8}, {-1, 8}}));
  EXPECT_EQ(outlines[0].size(), 37u);  // every corner of the 36 unit steps, the first twice
}

TEST(BorderOutline, DiamondWithAnInnerHole) {
  const std::vector<std::string> diamond = {
      "..#..",
      ".###.",
      "##.##",
      ".###.",
      "..#..",
  };
  auto outlines = Border::Outlines(Cells(diamond));
  ASSERT_EQ(outlines.size(), 2u);  // the region, then the hole
  EXPECT_EQ(Turns(outlines[0]), (std::vector<P>{{1, -1}, {2, -1}, {2, 0}, {3, 0}, {3, 1}, {4, 1}, {4, 2}, {3, 2},
                                                {3, 3}, {2, 3}, {2, 4}, {1, 4}, {1, 3}, {0, 3}, {0, 2}, {-1, 2},
                                                {-1, 1}, {0, 1}, {0, 0}, {1, 0}}));
  EXPECT_EQ(outlines[1], (std::vector<P>{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}));
}

TEST(BorderOutline, SeparateRegionsHolesAndCornerContacts) {
  // two regions apart: two lines
  EXPECT_EQ(Border::Outlines(Cells({"##...##", "##...##"})).size(), 2u);
  // touching only at a corner: one region (8-connected), one line through the saddle
  auto diagonal = Border::Outlines(Cells({"#.", ".#"}));
  ASSERT_EQ(diagonal.size(), 1u);
  EXPECT_EQ(diagonal[0].size(), 9u);
  // a hole on the outer ring opens to the outside: one line around it
  std::vector<std::string> notch(9, std::string(9, '#'));
  notch[0][4] = '.';
  EXPECT_EQ(Border::Outlines(Cells(notch)).size(), 1u);
  std::vector<std::string> middle(9, std::string(9, '#'));
  middle[4][4] = '.';
  EXPECT_EQ(Border::Outlines(Cells(middle)).size(), 2u);
  // two holes touching at a corner are two holes (4-connected)
  auto holes = Border::Outlines(Cells({"####", "#.##", "##.#", "####"}));
  EXPECT_EQ(holes.size(), 3u);
  EXPECT_TRUE(Border::Outlines({}).empty());
}

TEST(BorderOutline, RoundedCornersAndLineMesh) {
  const std::vector<eng::Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  auto round = Border::MakeRound(square, 0.07f);
  ASSERT_EQ(round.size(), 13u);  // three points a corner, the first repeated
  EXPECT_NEAR(round[0].y, 0.07f, 1e-6);  // toward the previous point (0, 1)
  EXPECT_NEAR(round[1].x, 0.021f, 1e-6);
  EXPECT_NEAR(round[1].y, 0.021f, 1e-6);
  EXPECT_NEAR(round[2].x, 0.07f, 1e-6);

  auto strip = Border::CreateLineMesh({{0, 0}, {2, 0}}, 0.1f, 3, false, false, Border::LineOffset::Centered);
  ASSERT_EQ(strip.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(strip.vertices[0].uv.x, 0);
  EXPECT_FLOAT_EQ(strip.vertices[2].uv.x, 6);
  EXPECT_NEAR(std::fabs(strip.vertices[0].pos.y - strip.vertices[1].pos.y), 0.1f, 1e-6);
  EXPECT_EQ(strip.triangles, (std::vector<int>{0, 1, 2, 1, 3, 2}));
}

TEST(BorderOutline, NoRadiusAndOddShapesGiveFiniteGeometry) {
  for (float r : {0.f, 0.07f})
    for (const auto& rows : {std::vector<std::string>{"#"}, {"#.", ".#"}, {"###", "#.#", "###"}}) {
      Border::Geometry g = Border::CreateBorderMesh(Cells(rows), 0.72f, r, 0.08f, 3);
      ASSERT_FALSE(g.vertices.empty());
      for (const eng::LocalVertex& v : g.vertices) {
        EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y)) << r << " " << rows[0];
        EXPECT_LT(std::fabs(v.pos.x), 4.f);
      }
      for (int t : g.triangles) EXPECT_LT(size_t(t), g.vertices.size());
    }
}

}  // namespace

#include "board/UIMask.h"
#include "engine/Engine.h"

namespace {

TEST(QuadMask, SpansItsSizeAndCarriesItsCollider) {
  eng::Engine engine;
  auto* m = eng::Node::Create<UIMask>("mask", nullptr);
  m->size = {0.72f, 0.72f};
  m->depth = 1;
  m->Build();
  ASSERT_EQ(m->vertices().size(), 4u);
  EXPECT_EQ(m->vertices()[3].pos, (eng::Vec2{0.72f, 0.72f}));
  EXPECT_EQ(m->vertices()[1].uv, (eng::Vec2{1, 0}));
  EXPECT_EQ(m->triangles(), (std::vector<int>{0, 3, 1, 2, 3, 0}));
  EXPECT_EQ(m->collider(), nullptr);
  m->createBoxCollider = true;
  m->Build();
  ASSERT_NE(m->collider(), nullptr);
  EXPECT_EQ(m->colliderCenter(), (eng::Vec3{0.36f, 0.36f, -1}));
  EXPECT_EQ(m->colliderSize(), (eng::Vec3{0.72f, 0.72f, 0.0002f}));
  m->createBoxCollider = false;
  m->Build();
  EXPECT_EQ(m->collider(), nullptr);
}

}  // namespace

namespace {

// What the two drawn meshes of an outline hold: the positions of the line's
// vertices and of its wider edge's.
std::vector<eng::Vec2> Drawn(const Border* b) {
  std::vector<eng::Vec2> out;
  for (const char* name : {"Outline", "OutlineShadow"}) {
    const auto* mesh = dynamic_cast<const eng::Mesh*>(b->FindChild(name));
    if (!mesh) return {};
    for (const eng::LocalVertex& v : mesh->vertices()) out.push_back(v.pos);
    out.push_back({-1e9f, -1e9f});
  }
  return out;
}

std::vector<eng::Vec2> DrawnFresh(const std::vector<P>& cells, float lineWidth) {
  auto* b = eng::Node::Create<Border>("fresh", nullptr);
  b->lineWidth = lineWidth;
  b->SetBorderMesh(cells);
  std::vector<eng::Vec2> d = Drawn(b);
  eng::Node::Destroy(b);
  return d;
}

// A level started again (or one of the same shape) keeps the outline built;
// another shape, or another setting, is built anew, also back to an earlier one.
TEST(BorderOutline, AnOutlineIsBuiltAgainOnlyForOtherCellsOrSettings) {
  eng::Engine engine;
  const std::vector<P> square = Cells({"###", "###", "###"}), ring = Cells({"###", "#.#", "###"});
  auto* b = eng::Node::Create<Border>("Border", nullptr);
  b->SetBorderMesh(square);
  const std::vector<eng::Vec2> first = Drawn(b);
  ASSERT_FALSE(first.empty());
  const eng::LocalVertex* kept = b->geometry().vertices.data();
  b->SetBorderMesh(square);
  EXPECT_EQ(b->geometry().vertices.data(), kept) << "the same cells built again";
  EXPECT_EQ(Drawn(b), first);
  b->SetBorderMesh(ring);
  EXPECT_EQ(Drawn(b), DrawnFresh(ring, b->lineWidth));
  EXPECT_NE(Drawn(b), first);
  b->lineWidth = 12;
  b->SetBorderMesh(ring);
  EXPECT_EQ(Drawn(b), DrawnFresh(ring, 12));
  b->lineWidth = 8;
  b->SetBorderMesh(square);
  EXPECT_EQ(Drawn(b), first);
}

}  // namespace
