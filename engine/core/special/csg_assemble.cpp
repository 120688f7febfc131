// Constructive solid geometry: joining the kept pieces of both meshes into one closed surface and
// writing them back into the result's surfaces.
#include <algorithm>
#include <array>
#include <map>
#include <cstdint>
#include <unordered_map>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/csg.h"

namespace csg {

namespace {

// Points filed by the cell of a uniform grid they fall in.
class PointGrid {
 public:
  explicit PointGrid(double cell) : cell_(cell) {}
  void Add(Vec p, int id) { cells_[key(p)].push_back(id); }
  // Every point filed in the cells around p, within one cell on each axis.
  template <typename Fn>
  void Near(Vec p, Fn&& fn) const {
    const std::int64_t cx = coord(p.x), cy = coord(p.y), cz = coord(p.z);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          auto it = cells_.find(pack(cx + dx, cy + dy, cz + dz));
          if (it == cells_.end()) continue;
          for (int id : it->second) fn(id);
        }
  }
  double cell() const { return cell_; }

 private:
  double cell_;
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
  std::int64_t coord(double v) const { return static_cast<std::int64_t>(std::floor(v / cell_)); }
  static std::uint64_t pack(std::int64_t x, std::int64_t y, std::int64_t z) {
    auto part = [](std::int64_t v) { return static_cast<std::uint64_t>(v) & 0x1FFFFF; };
    return part(x) | part(y) << 21 | part(z) << 42;
  }
  std::uint64_t key(Vec p) const { return pack(coord(p.x), coord(p.y), coord(p.z)); }
};

// A corner of a piece being cut at the corners of others: its position, texture coordinates and
// the welded point it stands on.
struct Vertex {
  Corner c;
  int id;
};

// The points lying on one edge, in order from its start.
using EdgePoints = std::vector<Vertex>;

// Cuts the triangle (a, b, c) at every point on its edges, one point at a time, so that no piece
// is ever degenerate: a point on edge a-b and the corner c opposite it make two proper triangles.
void cut_at_points(const KeptPiece& piece, const Vertex (&t)[3], const EdgePoints (&on)[3],
                   std::vector<KeptPiece>& out, std::vector<std::array<int, 3>>& out_ids) {
  for (int e = 0; e < 3; ++e) {
    if (on[e].empty()) continue;
    const Vertex& a = t[e];
    const Vertex& b = t[(e + 1) % 3];
    const Vertex& c = t[(e + 2) % 3];
    const std::size_t mid = on[e].size() / 2;
    const Vertex& m = on[e][mid];
    const EdgePoints none;
    const EdgePoints before(on[e].begin(), on[e].begin() + long(mid));
    const EdgePoints after(on[e].begin() + long(mid) + 1, on[e].end());
    // Edge order of each half: a-m, m-c, c-a and m-b, b-c, c-m.
    const Vertex first[3] = {a, m, c};
    const EdgePoints first_on[3] = {before, none, on[(e + 2) % 3]};
    cut_at_points(piece, first, first_on, out, out_ids);
    const Vertex second[3] = {m, b, c};
    const EdgePoints second_on[3] = {after, on[(e + 1) % 3], none};
    cut_at_points(piece, second, second_on, out, out_ids);
    return;
  }
  if (t[0].id == t[1].id || t[1].id == t[2].id || t[2].id == t[0].id) return;
  KeptPiece p = piece;
  for (int k = 0; k < 3; ++k) p.corner[k] = t[k].c;
  out.push_back(p);
  out_ids.push_back({t[0].id, t[1].id, t[2].id});
}

// Two pieces on the same three points facing opposite ways enclose nothing: a sliver of each solid
// that the welding laid onto the other's. Both go.
void drop_opposite_pairs(std::vector<KeptPiece>& pieces, std::vector<std::array<int, 3>>& ids) {
  std::map<std::array<int, 3>, std::vector<std::size_t>> by_points;
  auto turned = [](std::array<int, 3> t) {
    const int first = int(std::min_element(t.begin(), t.end()) - t.begin());
    std::rotate(t.begin(), t.begin() + first, t.end());
    return t;
  };
  for (std::size_t i = 0; i < ids.size(); ++i) by_points[turned(ids[i])].push_back(i);
  std::vector<bool> gone(pieces.size(), false);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (gone[i]) continue;
    const std::array<int, 3> back = turned({ids[i][0], ids[i][2], ids[i][1]});
    auto it = by_points.find(back);
    if (it == by_points.end()) continue;
    for (std::size_t j : it->second)
      if (!gone[j]) {
        gone[i] = gone[j] = true;
        break;
      }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (!gone[i]) {
      pieces[kept] = pieces[i];
      ids[kept++] = ids[i];
    }
  pieces.resize(kept);
  ids.resize(kept);
}

// Whether every edge is met exactly once in each direction.
bool closed(const std::vector<std::array<int, 3>>& ids) {
  std::unordered_map<std::uint64_t, int> directed;
  auto key = [](int a, int b) { return std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b); };
  for (const auto& t : ids)
    for (int k = 0; k < 3; ++k) ++directed[key(t[std::size_t(k)], t[std::size_t((k + 1) % 3)])];
  for (const auto& [edge, count] : directed) {
    if (count != 1) return false;
    auto back = directed.find(key(int(edge & 0xFFFFFFFF), int(edge >> 32)));
    if (back == directed.end() || back->second != 1) return false;
  }
  return true;
}

// The welded points lying on the edge between two welded points, in order from the first: the
// same list whichever of the two triangles on the edge asks, so that both are cut alike.
class EdgeCuts {
 public:
  EdgeCuts(const std::vector<Vec>& points, const PointGrid& grid, double weld)
      : points_(points), grid_(grid), weld_(weld) {}

  // The points on the edge from a to b, in order from a.
  EdgePoints On(const Vertex& a, const Vertex& b) {
    const bool forward = a.id < b.id;
    const Vertex& lo = forward ? a : b;
    const Vertex& hi = forward ? b : a;
    auto it = cache_.find({lo.id, hi.id});
    if (it == cache_.end()) it = cache_.emplace(std::make_pair(lo.id, hi.id), Find(lo, hi)).first;
    EdgePoints out = it->second;
    if (!forward) std::reverse(out.begin(), out.end());
    // Texture coordinates follow the asking triangle's own corners.
    const Vec ab = b.c.p - a.c.p;
    const double len_sq = dot(ab, ab);
    for (Vertex& v : out) {
      const double along = dot(v.c.p - a.c.p, ab) / len_sq;
      v.c.u = a.c.u + (b.c.u - a.c.u) * along;
      v.c.v = a.c.v + (b.c.v - a.c.v) * along;
    }
    return out;
  }

 private:
  EdgePoints Find(const Vertex& a, const Vertex& b) {
    const Vec ab = b.c.p - a.c.p;
    const double len = length(ab);
    candidates_.clear();
    const int steps = int(std::ceil(len / grid_.cell()));
    for (int s = 0; s <= steps; ++s)
      grid_.Near(a.c.p + ab * (double(s) / double(std::max(steps, 1))), [&](int id) { candidates_.push_back(id); });
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    std::vector<std::pair<double, Vertex>> found;
    for (int id : candidates_) {
      if (id == a.id || id == b.id) continue;
      const Vec p = points_[std::size_t(id)];
      const double along = dot(p - a.c.p, ab) / (len * len);
      if (along <= 0 || along >= 1) continue;
      if (length(a.c.p + ab * along - p) > weld_) continue;
      found.push_back({along, Vertex{{p, 0, 0}, id}});
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    EdgePoints out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
  }

  const std::vector<Vec>& points_;
  const PointGrid& grid_;
  double weld_;
  std::map<std::pair<int, int>, EdgePoints> cache_;
  std::vector<int> candidates_;
};

}  // namespace

void CloseSeams(std::vector<KeptPiece>& pieces, const Tolerances& tol) {
  if (pieces.empty()) return;
  const double weld = tol.weld;

  // Weld: the first point filed stands for every later one within the weld distance.
  std::vector<Vec> points;
  std::vector<std::array<int, 3>> ids(pieces.size());
  PointGrid weld_grid(weld);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const Vec p = pieces[i].corner[k].p;
      int found = -1;
      double best = weld * weld;
      weld_grid.Near(p, [&](int id) {
        const Vec d = points[std::size_t(id)] - p;
        const double dist = dot(d, d);
        if (dist <= best) best = dist, found = id;
      });
      if (found < 0) {
        found = int(points.size());
        points.push_back(p);
        weld_grid.Add(p, found);
      }
      ids[i][std::size_t(k)] = found;
      pieces[i].corner[k].p = points[std::size_t(found)];
    }

  double edge_sum = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (int k = 0; k < 3; ++k) edge_sum += length(pieces[i].corner[k].p - pieces[i].corner[(k + 1) % 3].p);
  PointGrid grid(std::max(edge_sum / double(pieces.size() * 3), 4 * weld));
  for (std::size_t id = 0; id < points.size(); ++id) grid.Add(points[id], int(id));

  // Every edge is cut at every point within the weld distance of it, on both of its sides alike.
  // The cuts make new edges inside the pieces, which may pass by further points or leave thin
  // pieces, so the rounds go on until the surface is closed. Near points a little over the weld
  // distance apart, dropping a thin piece and cutting its neighbour can turn one thin piece into
  // another and back; both are closed, so the closure rather than a quiet round ends the rounds.
  constexpr int kMaxRounds = 8;
  for (int round = 0; round < kMaxRounds; ++round) {
    EdgeCuts cuts(points, grid, weld);
    std::vector<KeptPiece> out;
    std::vector<std::array<int, 3>> out_ids;
    out.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      Vertex t[3];
      for (int k = 0; k < 3; ++k) t[k] = {pieces[i].corner[k], ids[i][std::size_t(k)]};
      if (t[0].id == t[1].id || t[1].id == t[2].id || t[2].id == t[0].id) continue;
      // A piece whose far corner lies within the weld distance of its longest side is thinner than
      // the welding can tell apart: dropped, while the neighbour across that side is cut at the
      // corner, which closes the gap.
      const Vec e0 = t[1].c.p - t[0].c.p, e1 = t[2].c.p - t[1].c.p, e2 = t[0].c.p - t[2].c.p;
      const double longest = std::max({length(e0), length(e1), length(e2)});
      if (!(length(cross(e0, e1)) >= weld * longest)) continue;
      EdgePoints on[3];
      for (int e = 0; e < 3; ++e) on[e] = cuts.On(t[e], t[(e + 1) % 3]);
      cut_at_points(pieces[i], t, on, out, out_ids);
    }
    drop_opposite_pairs(out, out_ids);
    pieces.swap(out);
    ids.swap(out_ids);
    if (closed(ids)) break;
  }
}

void WritePieces(Mesh& mesh, const std::vector<KeptPiece>& pieces) {
  const std::vector<Surface*> own = mesh.surf_list;
  for (Surface* s : own) s->ClearSurface(1, 1);
  // Where the pieces of each surface go now: the surface itself until it is full, then a new one
  // with its brush, so that no index passes 16 bits.
  std::unordered_map<Surface*, Surface*> into;
  for (const KeptPiece& piece : pieces) {
    if (piece.mesh != &mesh) continue;
    Surface*& s = into[piece.surface];
    if (!s) s = piece.surface;
    if (s->CountVertices() + 3 > Surface::kMaxVertices) {
      Surface* more = mesh.CreateSurface(piece.surface->brush);
      more->ShaderMat = piece.surface->ShaderMat;
      s = more;
    }
    int v[3];
    for (int k = 0; k < 3; ++k) {
      const Corner& c = piece.corner[k];
      v[k] = s->AddVertex(float(c.p.x), float(c.p.y), float(c.p.z), float(c.u), float(c.v), 0);
      s->VertexNormal(v[k], float(piece.n.x), float(piece.n.y), float(piece.n.z));
    }
    s->AddTriangle(v[0], v[1], v[2]);
  }
  mesh.ResetBounds();
  mesh.reset_col_tree = 1;
}

}  // namespace csg
