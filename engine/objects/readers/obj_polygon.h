// Cutting an OBJ face of four or more corners into triangles that cover exactly the polygon, as
// seen on the plane it faces most.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace obj {

class PolygonCutter {
 public:
  struct Point {
    double x, y, z;
  };

  // Whether the polygon needs other triangles than the fan on its first corner, (0, k, k + 1):
  // false where the fan covers it, as it does every convex polygon. When true, Triangles() holds
  // them, three corner indices each, in the polygon's own turning order, so that every triangle
  // faces as the polygon does. A polygon the ears cannot be cut from (one that crosses itself)
  // has its remainder cut as a fan.
  bool Cut(std::span<const Point> polygon);
  const std::vector<std::uint32_t>& Triangles() const { return triangles_; }

 private:
  struct Corner {
    double u, v;  // on the plane, turning counter-clockwise
    std::uint32_t prev, next;
    bool gone;
  };
  double turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const;
  bool is_ear(std::uint32_t v, std::int64_t& budget);
  void cut_ears();

  std::vector<Corner> ring_;
  std::vector<std::uint32_t> reflex_;  // corners that were not convex when last looked at
  std::vector<std::uint32_t> triangles_;
};

}  // namespace obj
