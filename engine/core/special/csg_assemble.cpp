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

double distance_to_line(Vec p, Vec a, Vec b) {
  const Vec ab = b - a;
  const double len = length(ab);
  return len > 0 ? length(cross(p - a, ab)) / len : length(p - a);
}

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
void drop_opposite_pairs(std::vector<KeptPiece>& pieces, const std::vector<std::array<int, 3>>& ids) {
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
    if (!gone[i]) pieces[kept++] = pieces[i];
  pieces.resize(kept);
}

}  // namespace

void CloseSeams(std::vector<KeptPiece>& pieces, const Tolerances& tol) {
  if (pieces.empty()) return;
  const double weld = tol.weld;

  // Weld: the first point filed stands for every later one within the weld distance.
  std::vector<Vec> points;
  std::vector<int> ids(pieces.size() * 3);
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
      ids[i * 3 + std::size_t(k)] = found;
    }

  double edge_sum = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (int k = 0; k < 3; ++k)
      edge_sum += length(points[std::size_t(ids[i * 3 + std::size_t(k)])] -
                         points[std::size_t(ids[i * 3 + std::size_t((k + 1) % 3)])]);
  PointGrid grid(std::max(edge_sum / double(pieces.size() * 3), 4 * weld));
  for (std::size_t id = 0; id < points.size(); ++id) grid.Add(points[id], int(id));

  std::vector<KeptPiece> out;
  std::vector<std::array<int, 3>> out_ids;
  out.reserve(pieces.size());
  std::vector<int> candidates;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const KeptPiece& piece = pieces[i];
    Vertex t[3];
    for (int k = 0; k < 3; ++k) {
      t[k].id = ids[i * 3 + std::size_t(k)];
      t[k].c = piece.corner[k];
      t[k].c.p = points[std::size_t(t[k].id)];
    }
    // A piece with a corner within the weld distance of the opposite side is thinner than the
    // welding can tell apart; dropped, its neighbour across the long side is cut at that corner.
    if (t[0].id == t[1].id || t[1].id == t[2].id || t[2].id == t[0].id) continue;
    const Vec e0 = t[1].c.p - t[0].c.p, e1 = t[2].c.p - t[1].c.p, e2 = t[0].c.p - t[2].c.p;
    const double longest = std::max({length(e0), length(e1), length(e2)});
    if (!(length(cross(e0, e1)) >= weld * longest)) continue;

    EdgePoints on[3];
    for (int e = 0; e < 3; ++e) {
      const Vertex& a = t[e];
      const Vertex& b = t[(e + 1) % 3];
      const Vec ab = b.c.p - a.c.p;
      const double len = length(ab);
      candidates.clear();
      const int steps = int(std::ceil(len / grid.cell()));
      for (int s = 0; s <= steps; ++s)
        grid.Near(a.c.p + ab * (double(s) / double(std::max(steps, 1))), [&](int id) { candidates.push_back(id); });
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      std::vector<std::pair<double, Vertex>> found;
      for (int id : candidates) {
        if (id == a.id || id == b.id || id == t[(e + 2) % 3].id) continue;
        const Vec p = points[std::size_t(id)];
        const double along = dot(p - a.c.p, ab) / (len * len);
        if (along <= 0 || along >= 1) continue;
        if (length(p - a.c.p) <= weld || length(p - b.c.p) <= weld) continue;
        if (length(a.c.p + ab * along - p) > weld) continue;
        Vertex v{{p, a.c.u + (b.c.u - a.c.u) * along, a.c.v + (b.c.v - a.c.v) * along}, id};
        found.push_back({along, v});
      }
      std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      for (const auto& f : found) on[e].push_back(f.second);
    }
    // A point near a sharp corner can lie within the weld distance of both its sides; cut there
    // twice it would leave a triangle with a corner twice, so it stays on the nearer side only.
    for (int e = 0; e < 3; ++e)
      for (int g = e + 1; g < 3; ++g)
        for (auto it = on[g].begin(); it != on[g].end();) {
          auto twin = std::find_if(on[e].begin(), on[e].end(), [&](const Vertex& v) { return v.id == it->id; });
          if (twin == on[e].end()) {
            ++it;
            continue;
          }
          const Vec p = points[std::size_t(it->id)];
          if (distance_to_line(p, t[e].c.p, t[(e + 1) % 3].c.p) <= distance_to_line(p, t[g].c.p, t[(g + 1) % 3].c.p)) {
            it = on[g].erase(it);
          } else {
            on[e].erase(twin);
            ++it;
          }
        }
    cut_at_points(piece, t, on, out, out_ids);
  }
  drop_opposite_pairs(out, out_ids);
  pieces.swap(out);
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
  mesh.reset_bounds = 1;
  mesh.reset_col_tree = 1;
}

}  // namespace csg
