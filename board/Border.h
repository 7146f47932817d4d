#pragma once
// The outline of the board: a line of fixed width with rounded corners around
// every region of cells with a background (8-connected) and around every hole
// enclosed by one (4-connected). The geometry is plain functions over cell
// coordinates (x to the right, y growing downward as row numbers do); the node
// draws it under the board root.
#include <array>
#include <optional>
#include <vector>

#include "engine/Mesh.h"
#include "engine/Node.h"

class Border : public eng::Node {
 public:
  struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
  };
  struct MeshInfo {
    int x = 0, y = 0;
    bool Exist = false;
    int Label = 0;
  };
  // The grid of the board's bounding rows: entries row by row, x from 0.
  struct ListMeshInfo {
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
    std::vector<MeshInfo> entries;
    MeshInfo* Find(int x, int y);
    const MeshInfo* Find(int x, int y) const;
  };
  struct Geometry {
    std::vector<eng::LocalVertex> vertices;
    std::vector<int> triangles;
  };
  enum class LineOffset { Centered = 0, Inner = 1, Outer = 2 };

  // Settings, in hundredths of a board unit.
  float BlockPixel = 72;
  float round = 12;
  float lineWidth = 8;
  float lineUVScale = 3;

  // Rebuilds the drawn outline around these cells (kept as it is when they and
  // the settings are those it was last built for: a level started again, or
  // one of the same shape).
  void SetBorderMesh(const std::vector<Point>& points);
  const Geometry& geometry() const { return geometry_; }

  // --- geometry ---
  static ListMeshInfo MakeGrid(const std::vector<Point>& points);
  // Labels the existing entries (smallest label of each region); the largest label given.
  static int ConnectedComponentLabeling(ListMeshInfo& grid, bool eightConnected);
  static int CheckMarchingSquare(const ListMeshInfo& grid, int x, int y, int label);
  // The closed corner list of one labelled region (first point repeated at the end).
  static std::optional<std::vector<Point>> DetectingMarchingSquares(const ListMeshInfo& grid, int label);
  // The corner lists of every region and then of every enclosed hole.
  static std::vector<std::vector<Point>> Outlines(const std::vector<Point>& points);
  static std::vector<eng::Vec2> MakeRound(const std::vector<eng::Vec2>& positions, float radius);
  static Geometry CreateLineMesh(const std::vector<eng::Vec2>& positions, float width, float uvScale, bool flip,
                                 bool closed, LineOffset offset);
  // `straighten`: the corners in the middle of straight runs are left out.
  static Geometry CreateBorderMesh(const std::vector<Point>& points, float block, float radius, float width,
                                   float uvScale, bool straighten = false);

 private:
  Geometry geometry_;
  std::vector<Point> builtFor_;
  std::array<float, 4> builtWith_{};
  eng::Mesh* line_ = nullptr;
  eng::Mesh* shadow_ = nullptr;
};
