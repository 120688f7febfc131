// The adaptive isosurface polygoniser of fluids: an octree of cubes around the camera, finer near
// it, culled by the frustum, with lattice values handed between neighbours through the fluid's
// per-level caches and the coarse side's values imposed where sizes meet; leaves are marched.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/mesh/surface.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/polygoniser_tables.h"

// The walk of one build: the camera, the frustum, the fluid and the current level.
class Polygoniser {
 public:
  Polygoniser(Fluid& fluid, float cx, float cy, float cz, const float (*frustum)[4])
      : fluid(fluid), cx(cx), cy(cy), cz(cz), frustum(frustum) {}

  void Polygonise(const IsoCube& cube);

 private:
  Fluid& fluid;
  float cx, cy, cz;
  const float (*frustum)[4];
  int level = 0;

  static constexpr double kCullMargin = 2.449489742783178;  // sqrt(6)
  static constexpr int kStampSpan = 64;                    // above every axis index

  double manhattan(double x, double y, double z) const {
    return std::fabs(x - cx) + std::fabs(y - cy) + std::fabs(z - cz);
  }
  bool counts_as_leaf(double x, double y, double z, double u) const { return 3.0 * u < 0.1 * manhattan(x, y, z); }
  int cache_index(float centre, float camera, float u) const {
    const float inv = 1.0f / u;
    return int(double(centre - camera) * double(inv) + double(fluid.cache_centre[level]) + 0.5);
  }
  static std::size_t slot(int lev, int a, int b) {
    return (std::size_t(lev) * Fluid::kCacheSide + std::size_t(a)) * Fluid::kCacheSide + std::size_t(b);
  }
  unsigned key(int reader_index) const { return fluid.frame * kStampSpan + unsigned(reader_index); }
};

namespace {

// The lattice of a divided cube: [x][y][z], 0 low, 1 middle, 2 high.
using Lattice = float[3][3][3];

float& at(Lattice& l, const int p[3]) { return l[p[0]][p[1]][p[2]]; }

}  // namespace

void Polygoniser::Polygonise(const IsoCube& cube) {
  const double x = cube.x, y = cube.y, z = cube.z, u = cube.u;
  for (int p = 0; p < 6; ++p) {
    const float* f = frustum[p];
    if (double(f[0]) * x + double(f[1]) * y - double(f[2]) * z + double(f[3]) <= -u * kCullMargin) return;
  }

  // Far from the origin a cube's halves can round onto its own centre; divided, it would only
  // make copies of itself, eight at each of the levels left, so it stays a leaf.
  const float half = cube.u / 2;
  auto halves_apart = [half](float c) { return c - half < c && c < c + half; };
  bool divide = 3.0 * u >= 0.1 * manhattan(x, y, z) && level < Fluid::kCacheLevels && halves_apart(cube.x) &&
                halves_apart(cube.y) && halves_apart(cube.z);
  int ix = 0, iy = 0, iz = 0;
  if (divide) {
    ix = cache_index(cube.x, cx, cube.u);
    iy = cache_index(cube.y, cy, cube.u);
    iz = cache_index(cube.z, cz, cube.u);
    // Every slot a cube owns must lie in the cache.
    auto inside = [](int i) { return i >= 0 && i + 1 < Fluid::kCacheSide; };
    divide = inside(ix) && inside(iy) && inside(iz);
  }
  if (!divide) {
    fluid.MarchCube(cube);
    return;
  }

  Lattice l;
  for (int c = 0; c < 8; ++c) l[(c & 1) * 2][((c >> 1) & 1) * 2][((c >> 2) & 1) * 2] = cube.c[c];
  const float fu = cube.u;
  auto density_at = [&](int i, int j, int k) {
    return fluid.density_func(cube.x + float(i - 1) * fu, cube.y + float(j - 1) * fu, cube.z + float(k - 1) * fu);
  };

  // The low faces, from the low neighbours of this size when they wrote them this frame; else (a
  // neighbour culled, outside the root, or a leaf) from the density itself.
  struct FaceSlots {
    std::vector<float>* cache;
    std::vector<unsigned>* stamps;
    int a, b, reader;        // the cache indices and this cube's index across the face
    int points[4][3];        // lattice points of slots [a][b], [a+1][b], [a][b+1], [a+1][b+1]
    int high_points[4][3];   // the same on the high face, written for the high neighbour
  };
  FaceSlots faces[3] = {
      {&fluid.cache_x, &fluid.stamp_x, iy, iz, ix,
       {{0, 1, 1}, {0, 2, 1}, {0, 1, 2}, {0, 0, 1}}, {{2, 1, 1}, {2, 2, 1}, {2, 1, 2}, {2, 0, 1}}},
      {&fluid.cache_y, &fluid.stamp_y, ix, iz, iy,
       {{1, 0, 1}, {2, 0, 1}, {1, 0, 2}, {1, 0, 0}}, {{1, 2, 1}, {2, 2, 1}, {1, 2, 2}, {1, 2, 0}}},
      {&fluid.cache_z, &fluid.stamp_z, ix, iy, iz,
       {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}, {{1, 1, 2}, {2, 1, 2}, {1, 2, 2}, {0, 1, 2}}},
  };
  for (FaceSlots& f : faces) {
    const std::size_t slots[4] = {slot(level, f.a, f.b), slot(level, f.a + 1, f.b), slot(level, f.a, f.b + 1),
                                  slot(level, f.a + 1, f.b + 1)};
    const bool fresh = (*f.stamps)[slots[0]] == key(f.reader);
    for (int s = 0; s < 4; ++s) {
      const int* p = f.points[s];
      at(l, p) = fresh ? (*f.cache)[slots[s]] : density_at(p[0], p[1], p[2]);
    }
  }

  // The seven points no low neighbour shares.
  static constexpr int kOwn[7][3] = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {2, 2, 1}, {2, 1, 2}, {1, 2, 2}};
  for (const auto& p : kOwn) l[p[0]][p[1]][p[2]] = density_at(p[0], p[1], p[2]);

  // Where a neighbour of this size stays undivided, the shared points take the values its own
  // interpolation implies, so that both sides meet without cracks.
  const float t = fluid.threshold;
  const double centre[3] = {x, y, z};
  static constexpr int kFirst[3] = {1, 0, 0}, kSecond[3] = {2, 2, 1};
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side <= 2; side += 2) {
      double nb[3] = {centre[0], centre[1], centre[2]};
      nb[axis] += (side - 1) * 2 * u;
      if (!counts_as_leaf(nb[0], nb[1], nb[2], u)) continue;
      const int b1 = kFirst[axis], b2 = kSecond[axis];
      auto point = [&](int first, int second) {
        int p[3];
        p[axis] = side;
        p[b1] = first;
        p[b2] = second;
        return &at(l, p);
      };
      const float a = *point(0, 0), b = *point(2, 0), c = *point(0, 2), d = *point(2, 2);
      *point(1, 1) = Fluid::FaceValue(a, b, c, d, t);
      *point(1, 0) = (a + b) / 2;
      *point(1, 2) = (c + d) / 2;
      *point(0, 1) = (a + c) / 2;
      *point(2, 1) = (b + d) / 2;
    }
  }
  for (int along = 0; along < 3; ++along) {
    const int a1 = (along + 1) % 3, a2 = (along + 2) % 3;
    for (int s1 = 0; s1 <= 2; s1 += 2)
      for (int s2 = 0; s2 <= 2; s2 += 2) {
        double nb[3] = {centre[0], centre[1], centre[2]};
        nb[a1] += (s1 - 1) * 2 * u;
        nb[a2] += (s2 - 1) * 2 * u;
        if (!counts_as_leaf(nb[0], nb[1], nb[2], u)) continue;
        int p[3];
        p[a1] = s1;
        p[a2] = s2;
        p[along] = 0;
        const float lo = at(l, p);
        p[along] = 2;
        const float hi = at(l, p);
        p[along] = 1;
        at(l, p) = (lo + hi) / 2;
      }
  }

  for (FaceSlots& f : faces) {
    const std::size_t slots[4] = {slot(level, f.a, f.b), slot(level, f.a + 1, f.b), slot(level, f.a, f.b + 1),
                                  slot(level, f.a + 1, f.b + 1)};
    for (int s = 0; s < 4; ++s) (*f.cache)[slots[s]] = at(l, f.high_points[s]);
    (*f.stamps)[slots[0]] = key(f.reader + 2);
  }

  ++level;
  const float h = fu / 2;
  for (int i = 0; i < 8; ++i) {
    const int bx = i & 1, by = (i >> 1) & 1, bz = (i >> 2) & 1;
    IsoCube sub;
    sub.x = cube.x + (bx ? h : -h);
    sub.y = cube.y + (by ? h : -h);
    sub.z = cube.z + (bz ? h : -h);
    sub.u = h;
    for (int c = 0; c < 8; ++c) sub.c[c] = l[bx + (c & 1)][by + ((c >> 1) & 1)][bz + ((c >> 2) & 1)];
    Polygonise(sub);
  }
  --level;
}

void Fluid::BuildIsosurface(float cx, float cy, float cz, const float frustum[6][4], float far_range) {
  Surface* surf = surf_list.empty() ? nullptr : surf_list.front();
  if (!surf) return;
  surf->no_verts = 0;
  surf->no_tris = 0;
  surf->vert_coords.clear();
  surf->vert_norm.clear();
  surf->vert_col.clear();
  surf->tris.clear();
  surf->reset_vbo = Surface::kAll;

  if (mode == 0) active_blobs = blobs;
  if (mode == 2) {
    current_field_array = field_array;
    if (field_array) MQ_GetInvMatrix(field_array->mat);
  }
  if (!(far_range > 0) || !std::isfinite(far_range)) return;

  ++frame;
  if (frame == 0) ++frame;  // stamp 0 is what an unwritten slot holds
  Polygoniser walk(*this, cx, cy, cz, frustum);
  IsoCube root;
  root.x = cx;
  root.y = cy;
  root.z = cz;
  root.u = far_range;
  // The root's corners take the density like every other lattice point: a density that is below
  // the threshold far away (a callback's or a field's) would otherwise grow a surface there.
  for (int c = 0; c < 8; ++c)
    root.c[c] = density_func(cx + ((c & 1) ? far_range : -far_range), cy + ((c & 2) ? far_range : -far_range),
                             cz + ((c & 4) ? far_range : -far_range));
  walk.Polygonise(root);
}

float Fluid::FaceValue(float a, float b, float c, float d, float t) {
  const bool pa = a >= t, pb = b >= t, pc = c >= t, pd = d >= t;
  const float mean = (a + b + c + d) / 4;
  auto lone = [t](float p, float q1, float q2) {
    const float t1 = (t - p) / (q1 - p), t2 = (t - p) / (q2 - p);
    return p + (t - p) * (t1 + t2) / (2 * t1 * t2);
  };
  float value = mean;
  const int pattern = (pa << 3) | (pb << 2) | (pc << 1) | int(pd);  // a b c d, + as 1
  switch (pattern) {
    case 0b0111: case 0b1000: case 0b0110: value = lone(a, b, c); break;
    case 0b1011: case 0b0100: case 0b1001: value = lone(b, a, d); break;
    case 0b1101: case 0b0010: value = lone(c, a, d); break;
    case 0b1110: case 0b0001: value = lone(d, b, c); break;
    case 0b0101: case 0b1010: {
      const float s = (t - a) / (b - a) + (t - c) / (d - c);
      if (s < 1) {
        const float m = (a + c) / 2;
        value = m + (t - m) / s;
      } else {
        const float m = (b + d) / 2;
        value = m + (t - m) / (2 - s);
      }
      break;
    }
    case 0b0011: case 0b1100: {
      const float s = (t - b) / (d - b) + (t - a) / (c - a);
      if (s < 1) {
        const float m = (a + b) / 2;
        value = m + (t - m) / s;
      } else {
        const float m = (c + d) / 2;
        value = m + (t - m) / (2 - s);
      }
      break;
    }
    default: break;  // all on one side
  }
  // A corner on the threshold or a split through a corner divides by zero.
  return std::isfinite(value) ? value : mean;
}

void Fluid::MarchCube(const IsoCube& cube) {
  Surface* surf = surf_list.empty() ? nullptr : surf_list.front();
  if (!surf) return;
  using iso_tables::kCorners;
  using iso_tables::kEdges;

  float pos[8][3], val[8];
  int cases = 0;
  for (int k = 0; k < 8; ++k) {
    const int p = kCorners[k][0], q = kCorners[k][1], r = kCorners[k][2];
    pos[k][0] = cube.x + (p ? cube.u : -cube.u);
    pos[k][1] = cube.y + (q ? cube.u : -cube.u);
    pos[k][2] = cube.z + (r ? cube.u : -cube.u);
    val[k] = cube.c[p + 2 * q + 4 * r];
    if (val[k] < threshold) cases |= 1 << k;
  }
  if (cases == 0 || cases == 255) return;

  const int mask = iso_tables::kEdgeMasks[cases];
  float vert[12][3];
  for (int e = 0; e < 12; ++e) {
    if (!(mask & (1 << e))) continue;
    const int a = kEdges[e][0], b = kEdges[e][1];
    const float f = (threshold - val[a]) / (val[b] - val[a]);
    for (int i = 0; i < 3; ++i) vert[e][i] = pos[a][i] + f * (pos[b][i] - pos[a][i]);
  }

  const bool flat = brush.fx & 4;
  const signed char* row = iso_tables::kTriangles[cases];
  for (int n = 0; n < 15 && row[n] >= 0; n += 3) {
    const float* v[3] = {vert[row[n]], vert[row[n + 1]], vert[row[n + 2]]};
    bool finite = true;
    for (const float* p : v) finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    if (!finite) continue;  // a density without a finite value here has no surface to show

    float normals[3][3];
    if (flat) {
      const float *P = v[0], *Q = v[1], *R = v[2];
      const float nx = (Q[2] - P[2]) * (R[1] - Q[1]) - (Q[1] - P[1]) * (R[2] - Q[2]);
      const float ny = (R[2] - Q[2]) * (Q[0] - P[0]) - (Q[2] - P[2]) * (R[0] - Q[0]);
      const float nz = (Q[0] - P[0]) * (R[1] - Q[1]) - (Q[1] - P[1]) * (R[0] - Q[0]);
      for (auto& nrm : normals) {
        nrm[0] = nx;
        nrm[1] = ny;
        nrm[2] = nz;
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        const float x = v[i][0], y = v[i][1], z = v[i][2];
        normals[i][0] = density_func(x - 1, y, z) - density_func(x + 1, y, z);
        normals[i][1] = density_func(x, y - 1, z) - density_func(x, y + 1, z);
        normals[i][2] = density_func(x, y, z + 1) - density_func(x, y, z - 1);
      }
    }
    for (int i = 0; i < 3; ++i) {
      surf->vert_coords.insert(surf->vert_coords.end(), {v[i][0], v[i][1], -v[i][2]});
      surf->vert_norm.insert(surf->vert_norm.end(), {normals[i][0], normals[i][1], normals[i][2]});
    }
    surf->no_verts += 3;
  }
}
