// Triangle sets and collision trees: filling a set, building the box tree over it (median splits
// along the longest axis), and the swept-sphere and tree-against-tree queries.
#include "engine/core/collision/coltree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/collision_maths.h"

using namespace colmath;

namespace {

// The centres of the tree being built, three floats per triangle; kept between builds for its storage.
std::vector<float> centres;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kBoxRounding = 1e-5f;  // relative to the coordinates of the query and the tree

bool overlap(const float a[6], const float b[6]) {
  for (int axis = 0; axis < 3; ++axis)
    if (!(std::min(a[axis + 3], b[axis + 3]) >= std::max(a[axis], b[axis]))) return false;
  return true;
}

void empty_box(float box[6]) {
  for (int axis = 0; axis < 3; ++axis) {
    box[axis] = kInf;
    box[axis + 3] = -kInf;
  }
}

void grow(float box[6], const Vector& p) {
  const float c[3] = {p.x, p.y, p.z};
  for (int axis = 0; axis < 3; ++axis) {
    box[axis] = std::min(box[axis], c[axis]);
    box[axis + 3] = std::max(box[axis + 3], c[axis]);
  }
}

// The bounding box of the eight corners of box mapped through t.
void mapped_box(const float box[6], const Transform& t, float out[6]) {
  empty_box(out);
  for (int c = 0; c < 8; ++c)
    grow(out, apply_point(t, Vector{box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]}));
}

struct Query {
  const Line& line;
  float radius;
  const Transform& tform;
  Collision* hit;
  float box[6];  // in tree space
};

}  // namespace

MeshInfo* NewMeshInfo() { return new MeshInfo; }

void FreeMeshInfo(MeshInfo* info) { delete info; }

void MeshInfo::AddSurface(int no_tris, int no_verts, const std::uint16_t* tris, const float* verts, int surface) {
  if (tris)
    for (int i = 0; i < no_tris; ++i) AddTriangle(i, tris[i * 3], tris[i * 3 + 1], tris[i * 3 + 2], surface);
  if (verts && no_verts > 0) vertices.insert(vertices.end(), verts, verts + std::size_t(no_verts) * 3);
}

void MeshInfo::AddTriangle(int index, std::uint32_t va, std::uint32_t vb, std::uint32_t vc, int surface) {
  auto widen = [](std::uint32_t v) { return int(std::min<std::uint32_t>(v, std::numeric_limits<int>::max())); };
  triangles.push_back(TreeTriangle{surface, widen(va), widen(vb), widen(vc), index});
}

void MeshInfo::AddVertex(float x, float y, float z) { vertices.insert(vertices.end(), {x, y, z}); }

ColTree::ColTree(const std::vector<float>& verts, const std::vector<TreeTriangle>& tris)
    : vertices(verts), triangles(tris) {
  centres.assign(triangles.size() * 3, 0.0f);
  const long count = long(vertices.size() / 3);
  std::vector<int> list;
  list.reserve(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const TreeTriangle& t = triangles[i];
    // A vertex number past the list would be read out of bounds by every query, and a corner that
    // is not finite has no place in a box; such triangles are left out of the leaves.
    bool usable = true;
    for (int v : {t.va, t.vb, t.vc}) {
      if (v < 0 || v >= count) {
        usable = false;
        break;
      }
      for (int a = 0; a < 3; ++a) usable = usable && std::isfinite(vertices[std::size_t(v) * 3 + a]);
    }
    if (!usable) continue;
    for (int a = 0; a < 3; ++a)
      centres[i * 3 + a] = (vertices[std::size_t(t.va) * 3 + a] + vertices[std::size_t(t.vb) * 3 + a] +
                            vertices[std::size_t(t.vc) * 3 + a]) *
                           0.33333334f;
    list.push_back(int(i));
  }
  root.reset(CreateNodeOrLeaf(list));
}

void ColTree::TrianglesBox(const std::vector<int>& list, float box[6]) const {
  empty_box(box);
  for (int i : list) {
    const TreeTriangle& t = triangles[std::size_t(i)];
    for (int v : {t.va, t.vb, t.vc}) {
      const float* p = &vertices[std::size_t(v) * 3];
      grow(box, Vector{p[0], p[1], p[2]});
    }
  }
}

ColTreeNode* ColTree::MakeLeaf(const std::vector<int>& list) {
  auto* node = new ColTreeNode;
  TrianglesBox(list, node->box);
  node->triangles = list;
  leaves.push_back(node);
  return node;
}

ColTreeNode* ColTree::CreateNodeOrLeaf(const std::vector<int>& list) {
  return list.size() <= std::size_t(kLeafTriangles) ? MakeLeaf(list) : CreateNode(list);
}

ColTreeNode* ColTree::CreateNode(const std::vector<int>& list) {
  auto* node = new ColTreeNode;
  TrianglesBox(list, node->box);
  const float ex = node->box[3] - node->box[0], ey = node->box[4] - node->box[1], ez = node->box[5] - node->box[2];
  int axis = 0;
  if ((ey > ex && ey >= ez) || (ey == ex && ex >= ez))
    axis = 1;
  else if (ez >= ex)
    axis = 2;

  std::vector<int> sorted = list;
  std::stable_sort(sorted.begin(), sorted.end(), [axis](int a, int b) {
    return centres[std::size_t(a) * 3 + std::size_t(axis)] < centres[std::size_t(b) * 3 + std::size_t(axis)];
  });
  const auto half = sorted.begin() + long(sorted.size() / 2);
  node->first.reset(CreateNodeOrLeaf(std::vector<int>(sorted.begin(), half)));
  node->second.reset(CreateNodeOrLeaf(std::vector<int>(half, sorted.end())));
  return node;
}

namespace {

int collide_node(const ColTree& tree, const ColTreeNode* node, const Query& q) {
  if (!overlap(node->box, q.box)) return 0;
  if (node->triangles.empty()) {
    const int a = node->first ? collide_node(tree, node->first.get(), q) : 0;
    const int b = node->second ? collide_node(tree, node->second.get(), q) : 0;
    return a | b;
  }
  int hit = 0;
  for (int i : node->triangles) {
    const TreeTriangle& t = tree.triangles[std::size_t(i)];
    Vector corner[3];
    float box[6];
    empty_box(box);
    const int numbers[3] = {t.va, t.vb, t.vc};
    for (int c = 0; c < 3; ++c) {
      const float* p = &tree.vertices[std::size_t(numbers[c]) * 3];
      corner[c] = Vector{p[0], p[1], p[2]};
      grow(box, corner[c]);
    }
    if (!overlap(box, q.box)) continue;
    for (Vector& c : corner) c = apply_point(q.tform, c);
    if (q.hit->TriangleCollide(q.line, q.radius, corner[0], corner[1], corner[2])) {
      q.hit->surface = t.surface;
      q.hit->triangle = t.index;
      hit = 1;
    }
  }
  return hit;
}

}  // namespace

int ColTree::Collide(const Line& line, float radius, const Transform& tform, Collision* hit) const {
  if (!root || !hit) return 0;
  Transform back;
  if (!inverse(tform, back)) return 0;  // a flattened tree has no inside to map a query into
  float sweep[6];
  empty_box(sweep);
  grow(sweep, origin(line));
  grow(sweep, at(line, 1));
  for (int axis = 0; axis < 3; ++axis) {
    sweep[axis] -= radius;
    sweep[axis + 3] += radius;
  }
  Query q{line, radius, tform, hit, {}};
  mapped_box(sweep, back, q.box);
  // The box only sorts out the triangles worth the exact test, so it may as well be too large. A
  // sweep without radius along an axis gives it no thickness there, and a corner a rounding error
  // off the line (or the rounding of the inverse) would fail it: it grows by the rounding of the
  // coordinates at hand, of the query and of the tree.
  float scale = 0;
  for (const float* box : {q.box, root->box})
    for (int k = 0; k < 6; ++k)
      if (std::isfinite(box[k])) scale = std::max(scale, std::fabs(box[k]));
  const float slack = kBoxRounding * scale;
  for (int axis = 0; axis < 3; ++axis) {
    q.box[axis] -= slack;
    q.box[axis + 3] += slack;
  }
  return collide_node(*this, root.get(), q);
}

int TriangleEdgesCross(const float p[9], const float q[9]) {
  const Vector p0{p[0], p[1], p[2]}, p1{p[3], p[4], p[5]}, p2{p[6], p[7], p[8]};
  const Vector n = normalised(cross(sub(p1, p0), sub(p2, p0)));
  if (dot(n, n) == 0) return 0;
  const Vector corner[3] = {p0, p1, p2};
  Vector en[3];
  for (int e = 0; e < 3; ++e) en[e] = normalised(cross(sub(add(corner[e], n), corner[(e + 1) % 3]), n));
  for (int e = 0; e < 3; ++e) {
    const Vector a{q[e * 3], q[e * 3 + 1], q[e * 3 + 2]};
    const int f = (e + 1) % 3;
    const Vector b{q[f * 3], q[f * 3 + 1], q[f * 3 + 2]};
    const float s = (dot(n, p0) - dot(n, a)) / dot(n, sub(b, a));
    if (!(s >= 0 && s <= 1)) continue;  // also an edge parallel to the plane
    const Vector x = add(a, mul(sub(b, a), s));
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && dot(en[k], x) - dot(en[k], add(corner[k], n)) >= 0;
    if (inside) return 1;
  }
  return 0;
}

int ColTree::Intersects(const ColTree* other, const Transform& tform) const {
  if (!root || !other || !other->root) return 0;
  float box[6];
  mapped_box(root->box, tform, box);
  if (!overlap(box, other->root->box)) return 0;
  std::vector<float> mine;
  for (const ColTreeNode* a : leaves) {
    mapped_box(a->box, tform, box);
    mine.clear();
    for (const ColTreeNode* b : other->leaves) {
      if (!overlap(box, b->box)) continue;
      if (mine.empty()) {
        for (int i : a->triangles) {
          const TreeTriangle& t = triangles[std::size_t(i)];
          for (int v : {t.va, t.vb, t.vc}) {
            const Vector p = apply_point(tform, Vector{vertices[std::size_t(v) * 3], vertices[std::size_t(v) * 3 + 1],
                                                       vertices[std::size_t(v) * 3 + 2]});
            mine.insert(mine.end(), {p.x, p.y, p.z});
          }
        }
      }
      for (int j : b->triangles) {
        const TreeTriangle& t = other->triangles[std::size_t(j)];
        float theirs[9];
        int c = 0;
        for (int v : {t.va, t.vb, t.vc})
          for (int axis = 0; axis < 3; ++axis) theirs[c++] = other->vertices[std::size_t(v) * 3 + std::size_t(axis)];
        for (std::size_t k = 0; k < mine.size(); k += 9)
          if (TriangleEdgesCross(&mine[k], theirs) || TriangleEdgesCross(theirs, &mine[k])) return 1;
      }
    }
  }
  return 0;
}

ColTree* CreateColTree(MeshInfo* info) { return info ? new ColTree(info->vertices, info->triangles) : nullptr; }

void FreeColTree(ColTree* tree) { delete tree; }
