// Ear cutting for OBJ polygons: the fan where it covers the polygon, else ears cut off the outline
// one by one, on the plane of the polygon's largest projection.
#include "engine/objects/readers/obj_polygon.h"

#include <cmath>

namespace obj {

namespace {

using Point = PolygonCutter::Point;

Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Point cross(const Point& a, const Point& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double axis(const Point& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

}  // namespace

bool PolygonCutter::Cut(std::span<const Point> polygon) {
  const std::size_t n = polygon.size();
  if (n < 4) return false;
  // The fan's triangles add up to the polygon's area vector whatever its shape; the fan covers the
  // polygon just when none of them faces against it on the plane it faces most.
  const Point& p0 = polygon[0];
  if (n == 4) {
    // Most faces of more than three corners are quads, and most quads are flat and convex: a quad
    // whose two fan triangles face the same side needs no more looking at.
    const Point f = minus(polygon[2], p0);
    const Point t1 = cross(minus(polygon[1], p0), f), t2 = cross(f, minus(polygon[3], p0));
    if (t1.x * t2.x + t1.y * t2.y + t1.z * t2.z >= 0) return false;
  }
  Point area{0, 0, 0};
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const Point t = cross(minus(polygon[k], p0), minus(polygon[k + 1], p0));
    area = {area.x + t.x, area.y + t.y, area.z + t.z};
  }
  const double ax = std::fabs(area.x), ay = std::fabs(area.y), az = std::fabs(area.z);
  const int normal = az >= ax && az >= ay ? 2 : ax >= ay ? 0 : 1;
  const double facing = axis(area, normal);
  if (facing == 0) return false;  // no area to cover
  const int a = (normal + 1) % 3, b = (normal + 2) % 3;
  const auto fan_turn = [&](std::size_t k) {
    const Point e = minus(polygon[k], p0), f = minus(polygon[k + 1], p0);
    return axis(e, a) * axis(f, b) - axis(e, b) * axis(f, a);
  };
  const double side = facing > 0 ? 1 : -1;
  std::size_t k = 1;
  while (k + 1 < n && fan_turn(k) * side >= 0) ++k;
  if (k + 1 == n) return false;

  // Seen from the side the polygon faces, its outline turns counter-clockwise on (u, v).
  ring_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double u = axis(polygon[i], a), v = axis(polygon[i], b);
    ring_[i] = Corner{facing > 0 ? u : v, facing > 0 ? v : u, std::uint32_t((i + n - 1) % n),
                      std::uint32_t((i + 1) % n), false};
  }
  cut_ears();
  return true;
}

// Twice the signed area of the triangle a, b, c on the plane: above 0 where it turns as the
// polygon does.
double PolygonCutter::turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
  const Corner &p = ring_[a], &q = ring_[b], &r = ring_[c];
  return (q.u - p.u) * (r.v - p.v) - (q.v - p.v) * (r.u - p.u);
}

// An ear: a corner that turns as the polygon does, whose triangle with its neighbours holds no
// other corner of the outline. Only corners that do not turn so can lie in it (a convex corner
// stays convex as ears are cut), so only those are looked at; one that has turned convex since
// leaves their list. A corner in the same place as one of the triangle's is not in it.
bool PolygonCutter::is_ear(std::uint32_t v, std::int64_t& budget) {
  --budget;
  const std::uint32_t p = ring_[v].prev, q = ring_[v].next;
  if (turn(p, v, q) <= 0) return false;
  const auto same_place = [&](std::uint32_t r, std::uint32_t c) {
    return ring_[r].u == ring_[c].u && ring_[r].v == ring_[c].v;
  };
  for (std::size_t i = 0; i < reflex_.size();) {
    const std::uint32_t r = reflex_[i];
    if (ring_[r].gone || turn(ring_[r].prev, r, ring_[r].next) > 0) {
      reflex_[i] = reflex_.back();
      reflex_.pop_back();
      continue;
    }
    ++i;
    --budget;
    if (r == p || r == v || r == q || same_place(r, p) || same_place(r, v) || same_place(r, q)) continue;
    if (turn(p, v, r) >= 0 && turn(v, q, r) >= 0 && turn(q, p, r) >= 0) return false;
  }
  return true;
}

// Ears are cut going round the outline. What is left when no ear is found in a whole round (an
// outline that crosses itself may have none) is a fan. So is what is left when the work (corners
// looked at) passes a bound: enough for an outline of a thousand corners however many of them do
// not turn as it does, and a little a corner beyond, so that a face of very many such corners (one
// that crosses itself over and over has them) costs little more than its fan.
void PolygonCutter::cut_ears() {
  const std::size_t n = ring_.size();
  triangles_.clear();
  reflex_.clear();
  for (std::uint32_t i = 0; i < n; ++i)
    if (turn(ring_[i].prev, i, ring_[i].next) <= 0) reflex_.push_back(i);
  std::int64_t budget = (std::int64_t(1) << 20) + std::int64_t(n) * 2;
  std::size_t left = n, misses = 0;
  std::uint32_t v = 0;
  while (left > 3 && budget > 0) {
    if (!is_ear(v, budget)) {
      v = ring_[v].next;
      if (++misses == left) break;
      continue;
    }
    const std::uint32_t p = ring_[v].prev, q = ring_[v].next;
    triangles_.insert(triangles_.end(), {p, v, q});
    ring_[p].next = q;
    ring_[q].prev = p;
    ring_[v].gone = true;
    --left;
    misses = 0;
    v = q;
  }
  for (std::uint32_t c = ring_[v].next; ring_[c].next != v; c = ring_[c].next)
    triangles_.insert(triangles_.end(), {v, c, ring_[c].next});
}

}  // namespace obj
