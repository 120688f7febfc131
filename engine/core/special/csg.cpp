// Constructive solid geometry of two meshes: subtraction, union and intersection of the solids
// they enclose, built from world-space copies so that neither source changes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/csg.h"

namespace {

using csg::KeptPiece;
using csg::Side;

constexpr int kSubtraction = 0, kUnion = 1, kIntersection = 2;

// Which pieces of one mesh survive against the other solid.
struct KeepRule {
  bool inside;             // inside rather than outside
  bool coplanar_same;      // lying on a face of the other that faces the same way
  bool coplanar_opposite;  // lying on a face of the other that faces the other way

  bool Keeps(Side side) const {
    switch (side) {
      case Side::kInside: return inside;
      case Side::kOutside: return !inside;
      case Side::kCoplanarSame: return coplanar_same;
      case Side::kCoplanarOpposite: return coplanar_opposite;
    }
    return false;
  }
};

// A copy of the mesh with its geometry in world space. The copy's children are not part of the
// solid and would stand in the wrong place once the result is put at the origin, so they go.
Mesh* world_copy(Mesh* src) {
  Mesh* copy = Mesh::CopyMesh(src, nullptr);
  // The copy owns every surface it lists, so it numbers them all, whatever -1 mark (a repeat's,
  // an MD2 model's) it took from its source: the pieces merge into it by number.
  copy->no_surfs = static_cast<int>(copy->surf_list.size());
  const std::vector<Entity*> children = copy->child_list;
  for (Entity* child : children) child->FreeEntity();
  for (Surface* s : copy->surf_list) {
    for (int v = 0; v < s->CountVertices(); ++v) {
      Entity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), src, nullptr);
      s->VertexCoords(v, Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
      Entity::TFormNormal(s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v), src, nullptr);
      s->VertexNormal(v, Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
    }
    s->reset_vbo |= Surface::kCoords | Surface::kNormals;
  }
  copy->ResetBounds();
  copy->reset_col_tree = 1;
  return copy;
}

// The diagonal of the box around every vertex of both meshes.
double size_of(const Mesh& a, const Mesh& b) {
  double lo[3], hi[3];
  std::fill(lo, lo + 3, std::numeric_limits<double>::max());
  std::fill(hi, hi + 3, std::numeric_limits<double>::lowest());
  bool any = false;
  for (const Mesh* m : {&a, &b})
    for (const Surface* s : m->surf_list)
      for (int v = 0; v < s->CountVertices(); ++v) {
        const double p[3] = {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        any = true;
      }
  if (!any) return 0;
  return csg::length({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

struct PointKey {
  std::size_t operator()(const csg::Vec& p) const {
    const std::hash<double> h;
    return h(p.x) * 73856093u ^ h(p.y) * 19349663u ^ h(p.z) * 83492791u;
  }
};
struct PointEq {
  bool operator()(const csg::Vec& a, const csg::Vec& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// One half of the operation: the target's triangles cut by the other's, and the pieces the rule
// keeps added to kept. A triangle whose box touches no triangle of the other passes uncut; such
// triangles joined by shared edges form regions that lie wholly on one side of the other solid,
// and each region is classified once.
void keep_half(Mesh* target, Mesh* other, const KeepRule& rule, const csg::Tolerances& tol,
               std::vector<KeptPiece>& kept) {
  csg::TriangleList others, targets;
  csg::AddCSGTriangles(others, tol, *other);
  csg::AddCSGTriangles(targets, tol, *target);
  const csg::TriangleTree tree(others, tol.box_pad);
  const csg::RaySolid solid(others, tree);

  std::vector<std::vector<int>> cutters(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i)
    tree.Overlapping(csg::BoxOf(targets[i], tol.box_pad), cutters[i]);

  // Regions of uncut triangles, by the corner positions they share.
  csg::Regions regions(targets.size());
  {
    std::unordered_map<csg::Vec, int, PointKey, PointEq> ids;
    std::unordered_map<std::uint64_t, int> edge_owner;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (!cutters[i].empty()) continue;
      int id[3];
      for (int k = 0; k < 3; ++k) id[k] = ids.emplace(targets[i].corner[k].p, int(ids.size())).first->second;
      for (int k = 0; k < 3; ++k) {
        const int a = std::min(id[k], id[(k + 1) % 3]), b = std::max(id[k], id[(k + 1) % 3]);
        const auto [it, fresh] = edge_owner.emplace(std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b), int(i));
        if (!fresh) regions.Join(int(i), it->second);
      }
    }
  }
  std::vector<signed char> region_keeps(targets.size(), -1);

  csg::TriangleList pieces;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const csg::CSGTriangle& t = targets[i];
    if (cutters[i].empty()) {
      signed char& keeps = region_keeps[std::size_t(regions.Find(int(i)))];
      if (keeps < 0) keeps = rule.Keeps(solid.Classify(t, tol)) ? 1 : 0;
      if (keeps) kept.push_back({target, t.surface, {t.corner[0], t.corner[1], t.corner[2]}, t.n});
      continue;
    }
    pieces.clear();
    csg::SplitByCutters(t, others, cutters[i], tol, pieces);
    for (const csg::CSGTriangle& p : pieces)
      if (rule.Keeps(solid.Classify(p, tol)))
        kept.push_back({target, p.surface, {p.corner[0], p.corner[1], p.corner[2]}, p.n});
  }
}

std::atomic<unsigned> fallbacks{0};

}  // namespace

unsigned csg::PlaneCutFallbacks() { return fallbacks.load(std::memory_order_relaxed); }

Mesh* Mesh::MeshCSG(Mesh* other, int method) {
  // Any other method would keep the second mesh's inner pieces facing inwards.
  if (!other || method < kSubtraction || method > kIntersection) return nullptr;

  Mesh* ra = world_copy(this);
  Mesh* rb = world_copy(other);
  const csg::Tolerances tol = csg::Tolerances::ForSize(size_of(*ra, *rb));

  // Faces shared by both solids are kept once, from the second mesh: in a union and an
  // intersection where both face the same way, in a subtraction where they face each other (the
  // second mesh's face, flipped, closes the first's).
  const KeepRule rule_a{method == kIntersection, false, false};
  const KeepRule rule_b{method != kUnion, method != kSubtraction, method == kSubtraction};
  std::vector<KeptPiece> kept;
  if (!csg::CutAlongCurve(ra, rb, rule_a.inside, rule_b.inside, method != kIntersection, tol, kept)) {
    kept.clear();
    fallbacks.fetch_add(1, std::memory_order_relaxed);
    keep_half(ra, rb, rule_a, tol, kept);
    keep_half(rb, ra, rule_b, tol, kept);
    csg::CloseSeams(kept, tol);
  }
  csg::WritePieces(*ra, kept);
  csg::WritePieces(*rb, kept);
  if (method == kSubtraction) rb->FlipMesh();
  rb->AddMesh(ra);
  rb->FreeEntity();

  // The vertices are in world space already; the first mesh's placement would move them again.
  ra->PositionEntity(0, 0, 0, 0);
  ra->RotateEntity(0, 0, 0, 0);
  ra->ScaleEntity(1, 1, 1, 0);
  return ra;
}
