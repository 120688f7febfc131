// Constructive solid geometry: a bounding-volume tree over the triangles of one mesh, built once
// an operation, for the cutters near a triangle and the faces a ray meets.
#include <algorithm>
#include <numeric>

#include "engine/core/special/csg.h"

namespace csg {

namespace {

// A node is split only above this count, so a split one holds at least 5 triangles and neither
// child is empty: 5 gives 2 and 3. The build relies on that when it reads the first triangle of
// each job.
constexpr int kLeafSize = 4;

Vec min_of(Vec a, Vec b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec max_of(Vec a, Vec b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

double axis(Vec v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

}  // namespace

Box BoxOf(const CSGTriangle& t, double pad) {
  Box b{t.corner[0].p, t.corner[0].p};
  for (int i = 1; i < 3; ++i) {
    b.lo = min_of(b.lo, t.corner[i].p);
    b.hi = max_of(b.hi, t.corner[i].p);
  }
  // The pad widens both sides, so a triangle lying flat in an axis plane still gets a box 2 * pad
  // thick there.
  b.lo = b.lo - Vec{pad, pad, pad};
  b.hi = b.hi + Vec{pad, pad, pad};
  return b;
}

bool Box::Overlaps(const Box& o) const {
  // The comparisons are inclusive: boxes that only share a face, edge or corner overlap.
  return lo.x <= o.hi.x && o.lo.x <= hi.x && lo.y <= o.hi.y && o.lo.y <= hi.y && lo.z <= o.hi.z && o.lo.z <= hi.z;
}

TriangleTree::TriangleTree(const std::vector<CSGTriangle>& tris, double pad) {
  const int n = int(tris.size());
  std::vector<Box> boxes(tris.size());
  std::vector<Vec> centres(tris.size());
  for (int i = 0; i < n; ++i) {
    boxes[std::size_t(i)] = BoxOf(tris[std::size_t(i)], pad);
    centres[std::size_t(i)] = (boxes[std::size_t(i)].lo + boxes[std::size_t(i)].hi) * 0.5;
  }
  order_.resize(tris.size());
  std::iota(order_.begin(), order_.end(), 0);
  // The root job reads its first triangle before looping, so an empty mesh must stop here, with no
  // nodes at all.
  if (n == 0) return;
  nodes_.reserve(std::size_t(2 * n / kLeafSize + 2));
  // Built top-down on an explicit stack: each node splits its triangles at the median of the
  // longest axis of their centres.
  struct Job {
    int node, first, count;
  };
  std::vector<Job> jobs;
  nodes_.push_back({});
  jobs.push_back({0, 0, n});
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    // This reference holds only until the push_back calls below, which may move nodes_ when the
    // reserve is exceeded.
    Node& node = nodes_[std::size_t(job.node)];
    Box box = boxes[std::size_t(order_[std::size_t(job.first)])];
    Vec clo = centres[std::size_t(order_[std::size_t(job.first)])], chi = clo;
    for (int i = job.first; i < job.first + job.count; ++i) {
      const int t = order_[std::size_t(i)];
      box.lo = min_of(box.lo, boxes[std::size_t(t)].lo);
      box.hi = max_of(box.hi, boxes[std::size_t(t)].hi);
      clo = min_of(clo, centres[std::size_t(t)]);
      chi = max_of(chi, centres[std::size_t(t)]);
    }
    node.box = box;
    if (job.count <= kLeafSize) {
      node.first = job.first;
      node.count = job.count;
      continue;
    }
    const Vec extent = chi - clo;
    // Ties go to the earlier axis. When all centres coincide, x is taken and the split still
    // works, as it goes by count.
    const int k = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    const int half = job.count / 2;
    auto begin = order_.begin() + job.first;
    // This only partitions: no centre in the first half lies beyond one in the second. Nine
    // triangles become 4 and 5, whatever their positions, so the depth stays logarithmic.
    std::nth_element(begin, begin + half, begin + job.count,
                     [&](int a, int b) { return axis(centres[std::size_t(a)], k) < axis(centres[std::size_t(b)], k); });
    const int left = int(nodes_.size());
    // In an inner node count is 0 and first is the left child, with the right one directly after
    // it; in a leaf they give a range of order_.
    nodes_[std::size_t(job.node)].first = left;
    nodes_[std::size_t(job.node)].count = 0;
    nodes_.push_back({});
    nodes_.push_back({});
    jobs.push_back({left, job.first, half});
    jobs.push_back({left + 1, job.first + half, job.count - half});
  }
  leaf_boxes_.resize(tris.size());
  // Filled after the loop because each split still permutes order_; from here on a place indexes
  // both arrays alike.
  for (int i = 0; i < n; ++i) leaf_boxes_[std::size_t(i)] = boxes[std::size_t(order_[std::size_t(i)])];
}

void TriangleTree::Overlapping(const Box& box, std::vector<int>& out) const {
  out.clear();
  WalkPlaces([&](const Box& node_box) { return node_box.Overlaps(box); },
             [&](int place) {
               // A leaf's box covers up to four triangles, so each one is tested by its own box
               // too.
               if (leaf_boxes_[std::size_t(place)].Overlaps(box)) out.push_back(order_[std::size_t(place)]);
             });
  // The cutters of a triangle act in the order of the mesh's triangles.
  std::sort(out.begin(), out.end());
}

}  // namespace csg
