// Surface building, vertex access in the engine frame, vertex colours, normal smoothing,
// three-component texture coordinates, buffer-object upload and copying.
#include "engine/core/mesh/surface.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/maths.h"

namespace {

constexpr float kByteToUnit = Brush::kColourScale;

struct Position {
  float x, y, z;
};

// Positions within 1e-6 on every axis are the same position.
constexpr float kWeldTolerance = 1e-6f;
bool same_position(const Position& a, const Position& b) {
  return !(std::fabs(a.x - b.x) > kWeldTolerance) && !(std::fabs(a.y - b.y) > kWeldTolerance) &&
         !(std::fabs(a.z - b.z) > kWeldTolerance);
}

// Which of a surface's vertices share a position. Met in a given order, a vertex joins the first
// vertex met before it that is the same position as it and joined no other; otherwise it is one
// of those first vertices itself. A position with no number is the same as no other.
//
// A vertex the same as no other vertex of the surface joins none and is joined by none, whatever
// the order, so the order matters only among those that have company. All the vertices go into
// the table first, in their own order, which finds those; only they are then met in the order
// given, and a surface of distinct positions is done with the one pass. A vertex whose
// coordinates are bit for bit those of one already in the table stays out of it and is found
// through that one, so that a position repeated many times costs no more than once.
//
// Positions are hashed by grid cell (1/1024 wide below 2^20, centred on the multiples of 1/1024,
// where one float step is finer than the tolerance; above it the float itself, whose neighbours
// lie farther apart than the tolerance), and a position near a cell's side also looks in the cell
// beside it, so that every position within the tolerance of it is looked at. The table is flat
// and sized once, at least twice as many buckets as vertices: a cell's hash picks its bucket, a
// bucket holds the newest vertex put in it and each vertex the one before it, and the positions
// tell apart the cells that share a bucket.
class PositionWeld {
 public:
  PositionWeld(const float* xyz, size_t verts) : xyz_(xyz), verts_(verts), next_(new int[verts]) {
    size_t cap = 16;
    while (cap < verts * 2) cap *= 2;
    // Every byte 0xFF: an empty bucket (head -1).
    heads_.reset(new int[cap]);
    std::memset(heads_.get(), 0xFF, cap * sizeof(int));
    mask_ = cap - 1;
    fill();
  }

  // False when every position is distinct: each vertex then stands for itself.
  bool Shared() const { return !company_.empty(); }

  // Meets vertex v (a vertex met before is passed over); for Shared only. Of the vertices that
  // share one vertex's coordinates bit for bit, at most one is a first vertex (any met after it
  // joins it or an earlier one), and the one in the table names it.
  void Meet(size_t v) {
    if (!company_[v] || first_[v] != kUnmet) return;
    const Position p = position(v);
    std::uint32_t best = kUnmet;
    int best_order = 0;
    visit(p, KeyOf(p), [&](int u) {
      const std::uint32_t f = first_alike_[size_t(u)];
      if (f == kUnmet) return;
      const int order = order_[f];
      if ((best == kUnmet || order < best_order) && same_position(p, position(size_t(u)))) {
        best = f;
        best_order = order;
      }
    });
    if (best == kUnmet) {
      order_[v] = met_++;
      best = std::uint32_t(v);
      first_alike_[alike_[v]] = best;
    }
    first_[v] = best;
  }

  // After the vertices have all been met: the first vertex of each vertex's position; for Shared.
  const std::uint32_t* First() const { return first_.get(); }

 private:
  static constexpr std::uint32_t kUnmet = ~std::uint32_t(0);

  struct Cell {
    std::int64_t x, y, z;
  };
  // What a look-up needs of a position: the hash of its own cell, and whether it lies near a
  // cell's side (or has no number), when it looks further.
  struct Key {
    size_t hash;
    bool near;
  };
  // A coordinate's cell, and the neighbours to look in: -1, 0 or 1 away.
  struct Axis {
    std::int64_t cell;
    int from, to;
  };

  Position position(size_t v) const { return Position{xyz_[v * 3], xyz_[v * 3 + 1], xyz_[v * 3 + 2]}; }

  static bool no_number(const Position& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

  static Key KeyOf(const Position& p) {
#if defined(__SSE2__)
    // Two coordinates a register, by cell_of's steps lane by lane; a position with a coordinate
    // outside the fine cells (or with no number) goes the plain way.
    const __m128d fine = _mm_set1_pd(kFine), near_low = _mm_set1_pd(kNear), near_high = _mm_set1_pd(1.0 - kNear);
    const __m128d xy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p.x))));
    const __m128d zz = _mm_cvtps_pd(_mm_load_ss(&p.z));
    const __m128d sign = _mm_set1_pd(-0.0);
    if (_mm_movemask_pd(_mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, xy), fine),
                                   _mm_cmplt_pd(_mm_andnot_pd(sign, zz), fine))) == 3) {
      __m128i cells[2];
      int near = 0;
      const __m128d both[2] = {xy, zz};
      for (int r = 0; r < 2; ++r) {
        const __m128d scaled = _mm_add_pd(_mm_mul_pd(both[r], _mm_set1_pd(kScale)), _mm_set1_pd(0.5));
        __m128i cell = _mm_cvttpd_epi32(scaled);
        const __m128d above = _mm_cmpgt_pd(_mm_cvtepi32_pd(cell), scaled);
        cell = _mm_add_epi32(cell, _mm_shuffle_epi32(_mm_castpd_si128(above), _MM_SHUFFLE(3, 3, 2, 0)));
        const __m128d within = _mm_sub_pd(scaled, _mm_cvtepi32_pd(cell));
        near |= _mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(within, near_low), _mm_cmpgt_pd(within, near_high)));
        cells[r] = cell;
      }
      const Cell c{_mm_cvtsi128_si32(cells[0]), _mm_cvtsi128_si32(_mm_shuffle_epi32(cells[0], 1)),
                   _mm_cvtsi128_si32(cells[1])};
      return {hash(c), near != 0};
    }
#endif
    if (no_number(p)) return {0, true};
    bool near = false;
    const Cell c{cell_of(p.x, near), cell_of(p.y, near), cell_of(p.z, near)};
    return {hash(c), near};
  }

  // Every vertex into the table, in order, the hashes of a block worked out first so that their
  // buckets can be asked for ahead; a vertex that meets the same position marks both as company.
  void fill() {
    constexpr size_t kBlock = 32;
    Key keys[kBlock];
    for (size_t from = 0; from < verts_; from += kBlock) {
      const size_t count = std::min(kBlock, verts_ - from);
      for (size_t i = 0; i < count; ++i) {
        keys[i] = KeyOf(position(from + i));
        __builtin_prefetch(&heads_[keys[i].hash & mask_]);
      }
      for (size_t i = 0; i < count; ++i) {
        const size_t v = from + i;
        const Position p = position(v);
        if (keys[i].near && no_number(p)) continue;  // in no cell
        int alike = -1;
        int& own = visit(p, keys[i], [&](int u) {
          const Position q = position(size_t(u));
          if (same_position(p, q)) {
            mark(size_t(u));
            mark(v);
            if (std::memcmp(&p, &q, sizeof p) == 0) alike = u;
          }
        });
        if (alike >= 0) {
          alike_[v] = std::uint32_t(alike);
          continue;
        }
        next_[v] = own;
        own = int(v);
      }
    }
  }

  void mark(size_t v) {
    if (company_.empty()) {
      company_.assign(verts_, 0);
      first_.reset(new std::uint32_t[verts_]);
      order_.reset(new int[verts_]);
      alike_.reset(new std::uint32_t[verts_]);
      first_alike_.reset(new std::uint32_t[verts_]);
      for (size_t u = 0; u < verts_; ++u) {
        first_[u] = std::uint32_t(u);
        order_[u] = -1;
        alike_[u] = std::uint32_t(u);
        first_alike_[u] = kUnmet;
      }
    }
    if (!company_[v]) {
      company_[v] = 1;
      first_[v] = kUnmet;
    }
  }

  // Calls each(u) for every vertex u in the table in the cells where p's equals lie (a vertex may
  // come more than once, and vertices of other cells too); the bucket of p's own cell.
  template <typename Each>
  int& visit(const Position& p, const Key& key, const Each& each) {
    int& own = heads_[key.hash & mask_];
    for (int u = own; u >= 0; u = next_[size_t(u)]) each(u);
    if (key.near) visit_beside(p, each);
    return own;
  }

  template <typename Each>
  [[gnu::noinline]] void visit_beside(const Position& p, const Each& each) {
    if (no_number(p)) return;
    const Axis axes[3] = {axis(p.x), axis(p.y), axis(p.z)};
    for (std::int64_t dx = axes[0].from; dx <= axes[0].to; ++dx)
      for (std::int64_t dy = axes[1].from; dy <= axes[1].to; ++dy)
        for (std::int64_t dz = axes[2].from; dz <= axes[2].to; ++dz) {
          if (dx == 0 && dy == 0 && dz == 0) continue;
          const int head = heads_[hash(Cell{axes[0].cell + dx, axes[1].cell + dy, axes[2].cell + dz}) & mask_];
          for (int u = head; u >= 0; u = next_[size_t(u)]) each(u);
        }
  }

  static constexpr double kScale = 1024.0, kFine = 1048576.0;  // cells per unit; 2^20
  // 1e-6 is about 0.001 of a cell; twice that keeps rounding on the safe side.
  static constexpr double kNear = 2.0 * 1e-6 * kScale;

  // The cell of coordinate v; near is set when v lies near one of its sides.
  static std::int64_t cell_of(float v, bool& near) {
    if (!(std::fabs(v) < kFine)) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      return std::int64_t(bits) + (std::int64_t(1) << 40);
    }
    // Exact: v x 1024 + 0.5 needs fewer bits than a double has; the floor is taken by hand.
    const double scaled = double(v) * kScale + 0.5;
    std::int64_t cell = std::int64_t(scaled);
    cell -= std::int64_t(double(cell) > scaled);
    const double within = scaled - double(cell);
    near |= (within < kNear) | (within > 1.0 - kNear);
    return cell;
  }
  static Axis axis(float v) {
    bool near = false;
    const std::int64_t cell = cell_of(v, near);
    if (!near) return {cell, 0, 0};
    const double within = double(v) * kScale + 0.5 - double(cell);
    return {cell, within < kNear ? -1 : 0, within > 1.0 - kNear ? 1 : 0};
  }
  static size_t hash(const Cell& c) {
    std::uint64_t h = std::uint64_t(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= std::uint64_t(c.z) * 0x165667B19E3779F9ull + (h >> 32);
    return size_t(h ^ (h >> 31));
  }
  const float* xyz_;
  size_t verts_;
  std::unique_ptr<int[]> next_;
  std::unique_ptr<int[]> heads_;
  size_t mask_ = 0;
  // Empty while no two positions are the same; else 1 for each vertex that shares its position,
  // and for each vertex its first vertex (kUnmet while it is unmet), its place in the order of
  // first vertices (-1: none), the vertex in the table with its very coordinates (itself when it
  // is in the table) and, for one in the table, the first vertex among those (kUnmet: none yet).
  std::vector<std::uint8_t> company_;
  std::unique_ptr<std::uint32_t[]> first_;
  std::unique_ptr<int[]> order_;
  std::unique_ptr<std::uint32_t[]> alike_;
  std::unique_ptr<std::uint32_t[]> first_alike_;
  int met_ = 0;
};
void resize_at_least(VertexArray& array, size_t n) {
  if (array.size() < n) array.resize(n, 0.0f);
}

size_t clamp_count(int n) { return n > 0 ? size_t(n) : 0; }

}  // namespace

Surface::Surface() : brush(new Brush), ShaderMat(Global::ambient_shader), vbo_enabled(Global::vbo_enabled) {}

Surface::~Surface() {
  freed_notice::surface_freed(this);
  if (vbo_id[0] != 0) glDeleteBuffers(6, vbo_id);
  delete brush;
}

Surface* Surface::NewSurface() { return new Surface; }

// A mesh links a surface once: when it makes it, copies it, borrows it with a copy or a repeat, or
// takes it as a surface of no mesh, which has no links. The links of freed meshes are swept out
// whenever the list has doubled since the last sweep, so that each copy of a mesh costs the same
// however many copies share its surfaces.
void Surface::AddMeshLink(const std::shared_ptr<MeshLink>& link) {
  if (!link || link == mesh_link) return;
  links_marked_at = 0;
  if (!mesh_link || !mesh_link->mesh) {
    mesh_link = link;
    return;
  }
  if (more_mesh_links.size() >= mesh_links_swept_at) {
    std::erase_if(more_mesh_links, [](const std::shared_ptr<MeshLink>& l) { return !l->mesh; });
    mesh_links_swept_at = std::max<std::size_t>(8, 2 * more_mesh_links.size());
  }
  more_mesh_links.push_back(link);
}

void Surface::DropMeshLinks() {
  mesh_link.reset();
  more_mesh_links.clear();
  mesh_links_swept_at = 8;
}

// An edit of a surface that a thousand copies list marks the thousand meshes once, not at every
// vertex: until one of them takes its bounds (or a pass starts or ends), they stay marked.
void Surface::GeometryChanged() {
  if (mesh_link && mesh_link->mesh) mesh_link->mesh->ResetBounds();
  if (more_mesh_links.empty() || links_marked_at == Mesh::bounds_taken) return;
  for (const auto& l : more_mesh_links)
    if (l->mesh) l->mesh->ResetBounds();
  links_marked_at = Mesh::bounds_taken;
}

void Surface::grow_vertices() {
  if (no_verts >= vert_array_size) {
    while (vert_array_size <= no_verts) vert_array_size *= 2;
    const size_t cap = size_t(vert_array_size);
    vert_coords.resize(cap * 3, 0.0f);
    vert_norm.resize(cap * 3, 0.0f);
    vert_tex_coords0.resize(cap * 2, 0.0f);
    vert_tex_coords1.resize(cap * 2, 0.0f);
    vert_col.resize(cap * 4, 0.0f);
  }
  // The accessors may have cut an array below the capacity; the new vertex must still fit.
  const size_t n = size_t(no_verts);
  resize_at_least(vert_coords, n * 3);
  resize_at_least(vert_norm, n * 3);
  resize_at_least(vert_tex_coords0, n * 2);
  resize_at_least(vert_tex_coords1, n * 2);
  resize_at_least(vert_col, n * 4);
  KeepSkinInStep();
}

void Surface::KeepSkinInStep() {
  BoneArray* bones[4] = {&vert_bone1_no, &vert_bone2_no, &vert_bone3_no, &vert_bone4_no};
  WeightArray* weights[4] = {&vert_weight1, &vert_weight2, &vert_weight3, &vert_weight4};
  if (std::all_of(bones, bones + 4, [](const BoneArray* b) { return b->empty(); })) return;
  const size_t n = clamp_count(no_verts);
  for (int k = 0; k < 4; ++k) {
    if (bones[k]->size() < n) bones[k]->resize(n, 0);
    if (weights[k]->size() < n) weights[k]->resize(n, 0.0f);
  }
}

void Surface::grow_triangles() {
  if (no_tris >= tri_array_size) {
    while (tri_array_size <= no_tris) tri_array_size *= 2;
    tris.resize(size_t(tri_array_size) * 3, 0);
  }
  if (tris.size() < size_t(no_tris) * 3) tris.resize(size_t(no_tris) * 3, 0);
}

int Surface::AddVertex(float x, float y, float z, float u, float v, float) {
  if (no_verts < 0) no_verts = 0;
  if (no_verts >= kMaxVertices) return -1;
  ++no_verts;
  grow_vertices();
  const size_t i = size_t(no_verts - 1);
  vert_coords[i * 3] = x;
  vert_coords[i * 3 + 1] = y;
  vert_coords[i * 3 + 2] = -z;
  vert_norm[i * 3] = vert_norm[i * 3 + 1] = vert_norm[i * 3 + 2] = 0;
  vert_tex_coords0[i * 2] = u;
  vert_tex_coords0[i * 2 + 1] = v;
  for (int k = 0; k < 4; ++k) vert_col[i * 4 + k] = 1;
  GeometryChanged();
  return no_verts - 1;
}

int Surface::AddTriangle(int a, int b, int c) {
  for (const int v : {a, b, c})
    if (v < 0 || v >= no_verts) return 0;
  if (no_tris < 0) no_tris = 0;
  ++no_tris;
  grow_triangles();
  const size_t i = size_t(no_tris - 1) * 3;
  tris[i] = std::uint16_t(c);
  tris[i + 1] = std::uint16_t(b);
  tris[i + 2] = std::uint16_t(a);
  reset_vbo |= kCoords | kTexCoords | kTris;
  GeometryChanged();
  return no_tris;
}

void Surface::ClearSurface(std::uint8_t clear_verts, std::uint8_t clear_tris) {
  if (clear_verts == 1) {
    no_verts = 0;
    vert_coords.clear();
    vert_norm.clear();
    vert_tex_coords0.clear();
    vert_tex_coords1.clear();
    vert_col.clear();
    vert_array_size = 1;
  }
  if (clear_tris == 1) {
    no_tris = 0;
    tris.clear();
    tri_array_size = 1;
  }
  reset_vbo = kAll;
  GeometryChanged();
}

void Surface::RemoveTri(int tri) {
  std::vector<int> corners;
  for (int t = 0; t < no_tris; ++t)
    for (int k = 0; k < 3; ++k) corners.push_back(TriangleVertex(t, k));
  ClearSurface(0, 1);
  const int count = int(corners.size() / 3);
  for (int t = 0; t < count; ++t)
    if (t != tri) AddTriangle(corners[t * 3], corners[t * 3 + 1], corners[t * 3 + 2]);
  reset_vbo = kAll;
}

float* Surface::vertex_slot(VertexArray& array, int vid, int comps) {
  if (vid < 0 || vid >= no_verts || (size_t(vid) + 1) * comps > array.size()) return nullptr;
  return &array[size_t(vid) * comps];
}

const float* Surface::vertex_slot(const VertexArray& array, int vid, int comps) const {
  if (vid < 0 || vid >= no_verts || (size_t(vid) + 1) * comps > array.size()) return nullptr;
  return &array[size_t(vid) * comps];
}

void Surface::VertexCoords(int vid, float x, float y, float z) {
  if (float* p = vertex_slot(vert_coords, vid, 3)) {
    p[0] = x;
    p[1] = y;
    p[2] = -z;
    GeometryChanged();
  }
  reset_vbo |= kCoords;
}

void Surface::VertexNormal(int vid, float nx, float ny, float nz) {
  if (float* p = vertex_slot(vert_norm, vid, 3)) {
    p[0] = nx;
    p[1] = ny;
    p[2] = -nz;
  }
  reset_vbo |= kNormals;
}

void Surface::VertexColor(int vid, float r, float g, float b, float a) {
  if (float* p = vertex_slot(vert_col, vid, 4)) {
    p[0] = r * kByteToUnit;
    p[1] = g * kByteToUnit;
    p[2] = b * kByteToUnit;
    p[3] = a;
  }
  reset_vbo |= kColors;
}

void Surface::VertexTexCoords(int vid, float u, float v, float w, int coord_set) {
  if (coord_set == 0 || coord_set == 1) {
    if (float* p = vertex_slot(coord_set == 0 ? vert_tex_coords0 : vert_tex_coords1, vid, 2)) {
      p[0] = u;
      p[1] = v;
    }
  } else if (vid >= 0 && vid < no_verts) {
    // The three-component layout: the array grows to hold it rather than being written past.
    resize_at_least(vert_tex_coords1, (size_t(vid) + 1) * 3);
    float* p = &vert_tex_coords1[size_t(vid) * 3];
    p[0] = u;
    p[1] = v;
    p[2] = w;
  }
  reset_vbo |= kTexCoords;
}

float Surface::VertexX(int vid) const {
  const float* p = vertex_slot(vert_coords, vid, 3);
  return p ? p[0] : 0;
}
float Surface::VertexY(int vid) const {
  const float* p = vertex_slot(vert_coords, vid, 3);
  return p ? p[1] : 0;
}
float Surface::VertexZ(int vid) const {
  const float* p = vertex_slot(vert_coords, vid, 3);
  return p ? -p[2] : 0;
}
float Surface::VertexNX(int vid) const {
  const float* p = vertex_slot(vert_norm, vid, 3);
  return p ? p[0] : 0;
}
float Surface::VertexNY(int vid) const {
  const float* p = vertex_slot(vert_norm, vid, 3);
  return p ? p[1] : 0;
}
float Surface::VertexNZ(int vid) const {
  const float* p = vertex_slot(vert_norm, vid, 3);
  return p ? -p[2] : 0;
}
float Surface::VertexRed(int vid) const {
  const float* p = vertex_slot(vert_col, vid, 4);
  return p ? p[0] * 255.0f : 0;
}
float Surface::VertexGreen(int vid) const {
  const float* p = vertex_slot(vert_col, vid, 4);
  return p ? p[1] * 255.0f : 0;
}
float Surface::VertexBlue(int vid) const {
  const float* p = vertex_slot(vert_col, vid, 4);
  return p ? p[2] * 255.0f : 0;
}
float Surface::VertexAlpha(int vid) const {
  const float* p = vertex_slot(vert_col, vid, 4);
  return p ? p[3] : 0;
}

float Surface::VertexU(int vid, int coord_set) const {
  const float* p = coord_set == 0   ? vertex_slot(vert_tex_coords0, vid, 2)
                   : coord_set == 1 ? vertex_slot(vert_tex_coords1, vid, 2)
                                    : vertex_slot(vert_tex_coords1, vid, 3);
  return p ? p[0] : 0;
}

float Surface::VertexV(int vid, int coord_set) const {
  const float* p = coord_set == 0   ? vertex_slot(vert_tex_coords0, vid, 2)
                   : coord_set == 1 ? vertex_slot(vert_tex_coords1, vid, 2)
                                    : vertex_slot(vert_tex_coords1, vid, 3);
  return p ? p[1] : 0;
}

float Surface::VertexW(int vid, int coord_set) const {
  if (coord_set == 0 || coord_set == 1) return 0;
  const float* p = vertex_slot(vert_tex_coords1, vid, 3);
  return p ? p[2] : 0;
}

int Surface::TriangleVertex(int tri, int corner) const {
  if (tri < 0 || tri >= no_tris || (size_t(tri) + 1) * 3 > tris.size() || corner < 0 || corner > 2) return 0;
  return tris[size_t(tri) * 3 + 2 - corner];
}

bool Surface::TriangleWithin(int tri) const {
  if (tri < 0 || tri >= no_tris || (size_t(tri) + 1) * 3 > tris.size()) return false;
  const size_t verts = std::min(clamp_count(no_verts), vert_coords.size() / 3);
  const std::uint16_t* t = &tris[size_t(tri) * 3];
  return t[0] < verts && t[1] < verts && t[2] < verts;
}

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 triangle_normal(const Surface& s, int tri) {
  const int a = s.TriangleVertex(tri, 0), b = s.TriangleVertex(tri, 1), c = s.TriangleVertex(tri, 2);
  const Vec3 pa{s.VertexX(a), s.VertexY(a), s.VertexZ(a)};
  const Vec3 u{s.VertexX(b) - pa.x, s.VertexY(b) - pa.y, s.VertexZ(b) - pa.z};
  const Vec3 v{s.VertexX(c) - pa.x, s.VertexY(c) - pa.y, s.VertexZ(c) - pa.z};
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

}  // namespace

float Surface::TriangleNX(int tri) const { return triangle_normal(*this, tri).x; }
float Surface::TriangleNY(int tri) const { return triangle_normal(*this, tri).y; }
float Surface::TriangleNZ(int tri) const { return triangle_normal(*this, tri).z; }

void Surface::PaintSurface(const Brush* bru) {
  if (bru) brush->CopyMembers(*bru);
}

Brush* Surface::GetSurfaceBrush() const { return brush->Copy(); }

void Surface::set_all_colors(int first, int count, const float* values) {
  const size_t n = std::min(clamp_count(no_verts), vert_col.size() / 4);
  for (size_t v = 0; v < n; ++v)
    for (int k = 0; k < count; ++k) vert_col[v * 4 + size_t(first + k)] = values[k];
  reset_vbo |= kColors;
}

void Surface::SurfaceColor(float r, float g, float b, float a) {
  const float c[4] = {r * kByteToUnit, g * kByteToUnit, b * kByteToUnit, a};
  set_all_colors(0, 4, c);
}

void Surface::SurfaceColor(float r, float g, float b) {
  const float c[3] = {r * kByteToUnit, g * kByteToUnit, b * kByteToUnit};
  set_all_colors(0, 3, c);
}

void Surface::SurfaceRed(float r) {
  const float c = r * kByteToUnit;
  set_all_colors(0, 1, &c);
}

void Surface::SurfaceGreen(float g) {
  const float c = g * kByteToUnit;
  set_all_colors(1, 1, &c);
}

void Surface::SurfaceBlue(float b) {
  const float c = b * kByteToUnit;
  set_all_colors(2, 1, &c);
}

void Surface::SurfaceAlpha(float a) { set_all_colors(3, 1, &a); }

void Surface::UpdateNormals() {
  const size_t verts = std::min(clamp_count(no_verts), vert_coords.size() / 3);
  if (verts == 0) return;
  // A triangle with an index past the vertices (from a file) is left out.
  const size_t tri_count = std::min(clamp_count(no_tris), tris.size() / 3);
  // Most often every index lies within the vertices, which one pass over them tells.
  std::uint16_t highest = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Eight at a time: max(v, m) = (v - m, floored at 0) + m.
  __m128i most = _mm_setzero_si128();
  for (; i + 8 <= tri_count * 3; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&tris[i]));
    most = _mm_add_epi16(_mm_subs_epu16(v, most), most);
  }
  alignas(16) std::uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), most);
  for (const std::uint16_t lane : lanes) highest = std::max(highest, lane);
#endif
  for (; i < tri_count * 3; ++i) highest = std::max(highest, tris[i]);
  const bool all_kept = highest < verts;
  const auto kept = [&](size_t t) {
    return tris[t * 3] < verts && tris[t * 3 + 1] < verts && tris[t * 3 + 2] < verts;
  };

  // The vertices that share a position are met in order, triangles' corners first, then those
  // that no triangle uses; each position's sum is kept at its first vertex.
  PositionWeld weld(vert_coords.data(), verts);
  const std::uint32_t* first = nullptr;
  if (weld.Shared()) {
    for (size_t t = 0; t < tri_count; ++t)
      if (kept(t))
        for (int k = 0; k < 3; ++k) weld.Meet(tris[t * 3 + size_t(k)]);
    for (size_t v = 0; v < verts; ++v) weld.Meet(v);
    first = weld.First();
  }

  // Each triangle's unit normal (zero for a degenerate one) is added to its corners' sums,
  // triangles in order, a block of them worked out at a time.
  resize_at_least(vert_norm, verts * 3);
  float* sums = vert_norm.data();
  std::fill(sums, sums + verts * 3, 0.0f);
  constexpr size_t kBlock = 64;
  float face[kBlock * 3];
  std::uint32_t corner[kBlock * 3];
  // One loop for each way: whether triangles are checked, and whether vertices are welded.
  const auto sum_faces = [&](auto check, auto welded) {
    for (size_t from = 0; from < tri_count; from += kBlock) {
      const size_t end = std::min(tri_count, from + kBlock);
      size_t n = 0;
      for (size_t t = from; t < end; ++t) {
        if (check && !kept(t)) continue;
        const size_t i0 = tris[t * 3], i1 = tris[t * 3 + 1], i2 = tris[t * 3 + 2];
        const float* p0 = &vert_coords[i0 * 3];
        const float* p1 = &vert_coords[i1 * 3];
        const float* p2 = &vert_coords[i2 * 3];
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        float* f = &face[n * 3];
        f[0] = e1[1] * e2[2] - e1[2] * e2[1];
        f[1] = e1[2] * e2[0] - e1[0] * e2[2];
        f[2] = e1[0] * e2[1] - e1[1] * e2[0];
        std::uint32_t* c = &corner[n * 3];
        c[0] = welded ? first[i0] : std::uint32_t(i0);
        c[1] = welded ? first[i1] : std::uint32_t(i1);
        c[2] = welded ? first[i2] : std::uint32_t(i2);
        ++n;
      }
      Normalise3Rows(face, n);
      for (size_t i = 0; i < n; ++i) {
        const float fx = face[i * 3], fy = face[i * 3 + 1], fz = face[i * 3 + 2];
        for (size_t k = 0; k < 3; ++k) {
          float* sum = &sums[size_t(corner[i * 3 + k]) * 3];
          sum[0] += fx;
          sum[1] += fy;
          sum[2] += fz;
        }
      }
    }
  };
  const std::true_type yes;
  const std::false_type no;
  if (all_kept)
    first ? sum_faces(no, yes) : sum_faces(no, no);
  else
    first ? sum_faces(yes, yes) : sum_faces(yes, no);

  // A vertex of no triangle keeps a zero normal; a vertex that shares its position takes its
  // first vertex's.
  Normalise3Rows(sums, verts);
  if (first)
    for (size_t v = 0; v < verts; ++v)
      if (first[v] != v) std::copy(sums + size_t(first[v]) * 3, sums + size_t(first[v]) * 3 + 3, sums + v * 3);
  reset_vbo |= kNormals;
}
void Surface::UpdateTexCoords() {
  const size_t verts = std::min(clamp_count(no_verts), vert_coords.size() / 3);
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (size_t v = 0; v < verts; ++v) {
    const float p[3] = {vert_coords[v * 3], vert_coords[v * 3 + 1], -vert_coords[v * 3 + 2]};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  vert_tex_coords1.clear();
  for (size_t v = 0; v < verts; ++v) {
    const float p[3] = {vert_coords[v * 3], vert_coords[v * 3 + 1], -vert_coords[v * 3 + 2]};
    for (int k = 0; k < 3; ++k) {
      // A flat axis (every vertex in one plane) has no extent to divide by: it maps to 0.
      const float extent = hi[k] - lo[k];
      vert_tex_coords1.push_back(extent > 0 ? (p[k] - lo[k]) / extent : 0.0f);
    }
  }
  reset_vbo |= kTexCoords;
}

void Surface::UpdateVBO() {
  if (vbo_id[0] == 0) glGenBuffers(6, vbo_id);
  const int bits = reset_vbo == kAll ? 31 : reset_vbo;

  // Each upload takes the count the surface reports, but never more than its array holds; the
  // items recorded are what a draw may read from the buffer.
  auto upload = [this](int buffer, GLenum target, const void* data, size_t wanted, size_t held, size_t comps,
                       size_t item) {
    const size_t n = std::min(wanted * comps, held);
    glBindBuffer(target, vbo_id[buffer]);
    glBufferData(target, GLsizeiptr(n * item), n ? data : nullptr, GL_STATIC_DRAW);
    vbo_items[buffer] = n / comps;
  };
  const size_t nv = clamp_count(no_verts), f = sizeof(float);
  if (bits & kCoords) upload(0, GL_ARRAY_BUFFER, vert_coords.data(), nv, vert_coords.size(), 3, f);
  if (bits & kTexCoords) {
    upload(1, GL_ARRAY_BUFFER, vert_tex_coords0.data(), nv, vert_tex_coords0.size(), 2, f);
    upload(2, GL_ARRAY_BUFFER, vert_tex_coords1.data(), nv, vert_tex_coords1.size(), 2, f);
  }
  if (bits & kNormals) upload(3, GL_ARRAY_BUFFER, vert_norm.data(), nv, vert_norm.size(), 3, f);
  if (bits & kColors) upload(4, GL_ARRAY_BUFFER, vert_col.data(), nv, vert_col.size(), 4, f);
  if (bits & kTris) {
    upload(5, GL_ELEMENT_ARRAY_BUFFER, tris.data(), clamp_count(no_tris) * 3, tris.size(), 1,
           sizeof(std::uint16_t));
    // The mark is taken here: the range is found again from the indices now uploaded.
    drawn_indices_known_ = false;
  }
  reset_vbo = 0;
}

void Surface::FreeVBO() {
  if (vbo_id[0] == 0) return;
  glDeleteBuffers(6, vbo_id);
  std::fill(std::begin(vbo_id), std::end(vbo_id), 0u);
  std::fill(std::begin(vbo_items), std::end(vbo_items), size_t(0));
}

[[gnu::hot]] const Surface::IndexRange& Surface::DrawnIndices() {
  const std::size_t count = std::min(clamp_count(no_tris) * 3, tris.size());
  if (drawn_indices_known_ && !(reset_vbo & kTris) && drawn_indices_.count == count) return drawn_indices_;
  std::uint16_t top = 0;
  for (std::size_t i = 0; i < count; ++i) top = std::max(top, tris[i]);
  drawn_indices_.count = count;
  drawn_indices_.reach = count ? std::size_t(top) + 1 : 0;
  drawn_indices_known_ = true;
  return drawn_indices_;
}

[[gnu::hot]] int Surface::OutgrownBuffers() const {
  if (vbo_id[0] == 0) return 0;
  // What a refill would upload: the count the surface reports, as far as its array holds it.
  auto short_of = [](size_t filled, size_t wanted, size_t held) { return filled < std::min(wanted, held); };
  const size_t nv = clamp_count(no_verts);
  int bits = 0;
  if (short_of(vbo_items[0], nv, vert_coords.size() / 3)) bits |= kCoords;
  if (short_of(vbo_items[1], nv, vert_tex_coords0.size() / 2) || short_of(vbo_items[2], nv, vert_tex_coords1.size() / 2))
    bits |= kTexCoords;
  if (short_of(vbo_items[3], nv, vert_norm.size() / 3)) bits |= kNormals;
  if (short_of(vbo_items[4], nv, vert_col.size() / 4)) bits |= kColors;
  if (short_of(vbo_items[5], clamp_count(no_tris) * 3, tris.size())) bits |= kTris;
  return bits;
}

Surface* Surface::Copy() const {
  auto* s = new Surface;
  s->no_verts = no_verts;
  s->no_tris = no_tris;
  s->tris = tris;
  s->vert_coords = vert_coords;
  s->vert_norm = vert_norm;
  s->vert_tex_coords0 = vert_tex_coords0;
  s->vert_tex_coords1 = vert_tex_coords1;
  s->vert_col = vert_col;
  s->vert_bone1_no = vert_bone1_no;
  s->vert_bone2_no = vert_bone2_no;
  s->vert_bone3_no = vert_bone3_no;
  s->vert_bone4_no = vert_bone4_no;
  s->vert_weight1 = vert_weight1;
  s->vert_weight2 = vert_weight2;
  s->vert_weight3 = vert_weight3;
  s->vert_weight4 = vert_weight4;
  s->brush->CopyMembers(*brush);
  s->vert_array_size = vert_array_size;
  s->tri_array_size = tri_array_size;
  s->vmin = vmin;
  s->vmax = vmax;
  s->vbo_enabled = vbo_enabled;
  s->ShaderMat = ShaderMat;
  s->reset_vbo = kAll;
  return s;
}
