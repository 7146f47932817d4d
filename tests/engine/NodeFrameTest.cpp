// Kept world frames against a fresh walk up the tree, bit for bit, while
// random trees turn, scale, move, change parent, grow and lose branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"

using namespace eng;

namespace {

// The walk as it was before frames were kept: from the root down, each step
// that of the parent's TransformPoint.
Vec3 Turned(Vec3 v, float deg) {
  // Returns the vector's exact bits. Going through cos and sin could turn a -0 into +0, which the
  // bitwise comparison would report. A rotation of -0 takes this path too.
  if (deg == 0) return v;
  float r = deg * kPi / 180.f, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
// A world frame: position, scale per axis, and rotation in degrees about z.
struct Fresh {
  Vec3 pos, scale;
  float rot;
};
// Recurses to the root, then scales, turns and moves on the way back. With a parent at (10, 0),
// scale 2 and turned by 90, a child at local (1, 0) becomes (2, 0), then (0, 2), then (10, 2). The
// order of the float operations is part of the expectation, since rounding depends on it.
Fresh FreshFrame(const Node* n) {
  if (!n->parent()) return {n->localPosition(), n->localScale(), n->localRotation()};
  const Fresh f = FreshFrame(n->parent());
  return {f.pos + Turned(Vec3::Scale(f.scale, n->localPosition()), f.rot), Vec3::Scale(f.scale, n->localScale()),
          f.rot + n->localRotation()};
}
// Undoes the steps in reverse: subtract the position, turn back, divide by the scale. An axis with
// scale 0 is left undivided, which avoids infinities and NaN.
Vec3 FreshInverse(const Node* n, Vec3 w) {
  const Fresh f = FreshFrame(n);
  Vec3 d = Turned(w - f.pos, -f.rot);
  Vec3 s = f.scale;
  return {s.x ? d.x / s.x : d.x, s.y ? d.y / s.y : d.y, s.z ? d.z / s.z : d.z};
}

// Hexadecimal floats show each bit, so two values that differ only in the last place do not print
// alike.
std::string Hex(Vec3 v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%a, %a, %a)", double(v.x), double(v.y), double(v.z));
  return b;
}
// Compares bytes rather than values, so 0 and -0 count as different.
testing::AssertionResult Same(const char* what, const Node* n, Vec3 kept, Vec3 fresh) {
  if (std::memcmp(&kept, &fresh, sizeof(Vec3)) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << n->name() << ' ' << what << ": kept " << Hex(kept) << " fresh " << Hex(fresh);
}

struct NodeFrames : ::testing::Test {
  Engine engine;
  std::mt19937 rng;
  std::vector<Node*> nodes;
  int made = 0;

  // Takes the generator's raw output modulo the size. The standard fixes the sequence of mt19937
  // but not that of its distributions, so a seed replays the same picks with any library.
  float Pick(std::initializer_list<float> table) { return table.begin()[rng() % table.size()]; }
  // One draw in eight is a zero of either sign; the others run from -50 to 50 in steps of 0.05.
  float Coord() { return rng() % 8 == 0 ? Pick({0.f, -0.f}) : float(int(rng() % 2001) - 1000) / 20.f; }
  Vec3 Point() { return {Coord(), Coord(), Coord()}; }
  Node* Any() { return nodes[rng() % nodes.size()]; }
  void Grow(Node* parent) { nodes.push_back(Node::Create<Node>("n" + std::to_string(made++), parent)); }

  // Makes one random change to the tree. Moving to another parent has two of the eight cases and
  // so comes up twice as often as the others.
  void Change() {
    Node* n = Any();
    switch (rng() % 8) {
      case 0: n->setLocalPosition(Point()); break;
      case 1: n->setPosition(Point()); break;
      case 2: {
        auto s = [&] { return Pick({1, 2, 0.5f, -1, 0, 1.5f, 3, -0.25f}); };
        n->setLocalScale({s(), s(), s()});
        break;
      }
      case 3: n->setLocalRotation(Pick({0, -0.f, 90, 45, -30, 180, 12.5f, 720, -135})); break;
      case 4:
      case 5: {
        Node* to = rng() % 5 == 0 ? nullptr : Any();
        // A parent from below n would close a loop, so n becomes a root instead.
        if (to && to->IsChildOf(n)) to = nullptr;
        n->SetParent(to, rng() % 2 == 0);
        break;
      }
      case 6: Grow(rng() % 4 == 0 ? nullptr : n); break;
      case 7:
        // Keeps some nodes in the list, since Any takes a modulo by its size.
        if (nodes.size() > 8) {
          Node::Destroy(n);
          // Filters by state instead of erasing n alone, so descendants destroyed with it leave
          // the list too.
          std::erase_if(nodes, [](Node* x) { return x->IsDestroyed(); });
          // still readable until the frame ends, standing alone now
          ASSERT_NO_FATAL_FAILURE(Check(n, Point()));
        }
        break;
    }
  }

  void Check(const Node* n, Vec3 q) {
    const Fresh f = FreshFrame(n);
    ASSERT_TRUE(Same("position", n, n->position(), f.pos));
    ASSERT_TRUE(Same("scale", n, n->lossyScale(), f.scale));
    // The single float is wrapped in a Vec3 so that Same can compare its bits as well.
    ASSERT_TRUE(Same("rotation", n, Vec3(n->rotation(), 0), Vec3(f.rot, 0)));
    ASSERT_TRUE(Same("point", n, n->TransformPoint(q), f.pos + Turned(Vec3::Scale(f.scale, q), f.rot)));
    ASSERT_TRUE(Same("inverse", n, n->InverseTransformPoint(q), FreshInverse(n, q)));
  }
  void CheckAll() {
    const Vec3 q = Point();
    for (const Node* n : nodes) ASSERT_NO_FATAL_FAILURE(Check(n, q));
  }
};

}  // namespace

TEST_F(NodeFrames, KeptFramesMatchAFreshWalkBitForBit) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    rng.seed(seed);
    for (Node* n : nodes) Node::Destroy(n);
    nodes.clear();
    // Ends the frame, so nodes destroyed for the previous seed are gone before the next tree
    // grows.
    engine.Step();
    // The first node has to be a root: the list is still empty, and Any would divide by zero.
    for (int i = 0; i < 30; ++i) Grow(i == 0 || rng() % 6 == 0 ? nullptr : Any());
    for (int step = 0; step < 600; ++step) {
      ASSERT_NO_FATAL_FAILURE(Change());
      // Some reads between changes, so parts of the tree are kept and parts stale.
      for (int k = int(rng() % 4); k > 0; --k) {
        const Node* n = Any();
        if (rng() % 2)
          n->position();
        else
          n->InverseTransformPoint(Point());
      }
      // The full check reads each listed node, which would leave nothing stale if it ran after
      // every change.
      if (step % 20 == 0) {
        ASSERT_NO_FATAL_FAILURE(CheckAll());
      }
    }
    ASSERT_NO_FATAL_FAILURE(CheckAll());
  }
}
