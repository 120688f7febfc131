// Constructive solid geometry: whether a piece lies inside, outside or on the surface of the other
// mesh, by a ray cast from the piece's centre back along its normal.
#include <algorithm>

#include "engine/core/special/csg.h"

namespace csg {

namespace {

// A face this close to parallel with the piece is taken to lie in the piece's plane when it is
// also near; a steep face near the centre of a thin piece by a seam is not.
constexpr double kParallelCos = 0.9999;
// Slack on the barycentric bounds, so that a ray through an edge shared by two faces cannot slip
// between them by rounding.
constexpr double kEdgeSlack = 1e-9;

}  // namespace

RaySolid::RaySolid(const TriangleList& list, const TriangleTree& tree) : tree_(tree) {
  tris_.reserve(list.size());
  for (const CSGTriangle& t : list) {
    const Vec e1 = t.corner[1].p - t.corner[0].p, e2 = t.corner[2].p - t.corner[0].p;
    tris_.push_back({t.corner[0].p, e1, e2, length(cross(e1, e2))});
  }
}

// One walk serves both rays: a face whose normal points against dir is met from its front, one
// whose normal points along dir from its back. Only the faces under the tree's nodes that the ray
// passes through are tested, and a node further than both nearest hits found so far is passed by.
RaySolid::Hits RaySolid::NearestHits(Vec origin, Vec dir, const Tolerances& tol) const {
  Hits h;
  const double inv[3] = {1.0 / dir.x, 1.0 / dir.y, 1.0 / dir.z};
  const double o[3] = {origin.x, origin.y, origin.z};
  auto enter = [&](const Box& box) {
    const double lo[3] = {box.lo.x, box.lo.y, box.lo.z}, hi[3] = {box.hi.x, box.hi.y, box.hi.z};
    double t0 = -tol.coplanar, t1 = std::max(h.front, h.back);
    for (int k = 0; k < 3; ++k) {
      if (std::isinf(inv[k])) {
        if (o[k] < lo[k] || o[k] > hi[k]) return false;
        continue;
      }
      double a = (lo[k] - o[k]) * inv[k], b = (hi[k] - o[k]) * inv[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1) return false;
    }
    return true;
  };
  auto leaf = [&](int i) {
    const Tri& q = tris_[std::size_t(i)];
    const Vec pvec = cross(dir, q.e2);
    const double det = dot(q.e1, pvec);  // -(dir . normal): positive for a face seen from its front
    if (!(q.area2 > 0) || std::fabs(det) < 1e-9 * q.area2) return;
    const double inv_det = 1.0 / det;
    const Vec tvec = origin - q.q0;
    const double u = dot(tvec, pvec) * inv_det;
    if (u < -kEdgeSlack || u > 1 + kEdgeSlack) return;
    const Vec qvec = cross(tvec, q.e1);
    const double v = dot(dir, qvec) * inv_det;
    if (v < -kEdgeSlack || u + v > 1 + kEdgeSlack) return;
    const double t = dot(q.e2, qvec) * inv_det;
    // A face in the piece's own plane sits at t = 0 and may round to just behind the origin.
    const bool parallel = std::fabs(det) >= kParallelCos * q.area2;
    if (t < (parallel ? -tol.coplanar : 0.0)) return;
    const double dist = std::fabs(t);
    if (det > 0) {
      h.front = std::min(h.front, dist);
      if (parallel) h.parallel_front = std::min(h.parallel_front, dist);
    } else {
      h.back = std::min(h.back, dist);
      if (parallel) h.parallel_back = std::min(h.parallel_back, dist);
    }
  };
  tree_.Walk(enter, leaf);
  return h;
}

Side RaySolid::Classify(const CSGTriangle& piece, const Tolerances& tol) const {
  const Vec centre = (piece.corner[0].p + piece.corner[1].p + piece.corner[2].p) * (1.0 / 3.0);
  const Hits h = NearestHits(centre, piece.n * -1.0, tol);
  // Only a parallel face can lie in the piece's plane; a steep one near the centre of a thin piece
  // by a seam is an ordinary first hit.
  if (std::min(h.parallel_front, h.parallel_back) < tol.coplanar)
    return h.parallel_front <= h.parallel_back ? Side::kCoplanarSame : Side::kCoplanarOpposite;
  // A face met from outside first, or nothing met at all, means outside.
  return h.front <= h.back ? Side::kOutside : Side::kInside;
}

}  // namespace csg
