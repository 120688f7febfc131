// Geosphere creation, loading from an equirectangular image, the octahedral grid with its map
// coordinates and normals, the height edit by image position, copying and freeing.
#include "engine/core/special/geosphere.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/collision/coltree.h"
#include "engine/core/files/file.h"
#include "engine/core/material/image_file.h"
#include "engine/core/scene/global.h"

namespace {

constexpr double kInvPi = 0.3183098861837907;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr float kThresholdK[20] = {1700000, 800000, 40000, 10000, 5000,   1000,    200,     10,      1,        0.1f,
                                   0.005f,  0.001f, 0.0005f, 0.0002f, 0.0001f, 0.00005f, 0.00002f, 0.00001f, 0.000005f,
                                   0.000002f};

// The fold works only on grids whose quarter is a power of two: every other grid point would be
// missed by the map's subdivision. Rounds down to one, at least 8, at most the largest taken.
int usable_grid(int grid) {
  if (grid <= 0) return 0;
  int usable = 8;
  while (usable * 2 <= grid && usable < Geosphere::kMaxGrid) usable *= 2;
  return usable;
}

void build_thresholds(float table[21], int grid) {
  std::fill(table, table + 21, 0.0f);
  if (grid <= 0) return;
  const int h = static_cast<int>(std::log(static_cast<double>(grid)) * kInvLn2 - 3);
  for (int i = 0; i <= std::min(h, 19); ++i) table[i] = kThresholdK[i] * static_cast<float>(grid);
}

Geosphere::Point unit_point(float x, float y, float z, float gx, float gz) {
  Geosphere::Point p;
  p.x = x, p.y = y, p.z = z, p.gx = gx, p.gz = gz;
  return p;
}

Geosphere::Point normalised_mid(const Geosphere::Point& a, const Geosphere::Point& b) {
  Geosphere::Point m = unit_point(a.x + b.x, a.y + b.y, a.z + b.z, (a.gx + b.gx) * 0.5f, (a.gz + b.gz) * 0.5f);
  const float len_sq = m.x * m.x + m.y * m.y + m.z * m.z;
  const float inv = len_sq > 0 ? 1.0f / std::sqrt(len_sq) : 0.0f;
  m.x *= inv, m.y *= inv, m.z *= inv;
  return m;
}

}  // namespace

Geosphere* Geosphere::CreateGeosphere(int grid, Entity* parent_ent) {
  auto* geo = new Geosphere;
  geo->vsize = 0.05f;
  const int usable = usable_grid(grid);
  build_thresholds(geo->level2dzsize, usable);
  geo->ShaderMat = Global::ambient_shader;
  MeshInfo* empty = NewMeshInfo();
  geo->col_tree = CreateColTree(empty);
  FreeMeshInfo(empty);
  // In the entity registry too, so that clearing the world frees a top-level geosphere as well.
  Register(geo, parent_ent, "Geosphere");
  terrain_list.push_back(geo);
  if (usable != 0) {
    geo->size = static_cast<float>(usable / 2);
    geo->quarter = static_cast<float>(usable / 4);
    const std::size_t entries = static_cast<std::size_t>(geo->Stride()) * geo->Stride();
    geo->HeightMap.assign(entries, 0.0f);
    geo->NormalsMap.assign(entries * kMapPoint, 0.0f);
    geo->InitSphereMap();
    // Lit from the start: the outward direction of every point.
    geo->UpdateSphereNormals(0);
  }
  return geo;
}

int Geosphere::GridIndex(int gx, int gz) const {
  const int n = static_cast<int>(size);
  if (n <= 0 || gx < 0 || gz < 0 || gx > n || gz > n) return -1;
  return gx * Stride() + gz;
}

float Geosphere::GridHeight(int gx, int gz) const {
  const int k = GridIndex(gx, gz);
  return k < 0 ? 0.0f : HeightMap[static_cast<std::size_t>(k)];
}

namespace {

// Every entry that holds the height of grid point (gx, gz) of an n grid. The square's edges fold
// onto themselves about their midpoints, and its four corners are all the south pole: the twin
// entries of a point must hold its height, or the sphere opens there.
template <class F>
void for_each_twin(int n, int gx, int gz, F&& entry) {
  const auto at = [&](int x, int z) { entry(static_cast<std::size_t>(x) * (n + 1) + z); };
  if ((gx == 0 || gx == n) && (gz == 0 || gz == n)) {
    for (int cx : {0, n})
      for (int cz : {0, n}) at(cx, cz);
    return;
  }
  at(gx, gz);
  if (gz == 0 || gz == n) at(n - gx, gz);
  if (gx == 0 || gx == n) at(gx, n - gz);
}

}  // namespace

void Geosphere::SetGridHeight(int gx, int gz, float height) {
  if (GridIndex(gx, gz) < 0) return;
  for_each_twin(static_cast<int>(size), gx, gz, [&](std::size_t k) { HeightMap[k] = height; });
  // Widened only, as a terrain's: the range bounds the planet for the picks' eye point.
  height_lo = std::min(height_lo, height);
  height_hi = std::max(height_hi, height);
}

const float* Geosphere::MapPointAt(int gx, int gz) const {
  const int k = GridIndex(gx, gz);
  return k < 0 ? nullptr : &NormalsMap[static_cast<std::size_t>(k) * kMapPoint];
}

void Geosphere::InitSphereMap() {
  if (size <= 0) return;
  const int level = static_cast<int>(std::log(quarter) * kInvLn2);
  const float q = quarter, n = size;
  const Point up = unit_point(0, 1, 0, q, q), xp = unit_point(1, 0, 0, n, q), zp = unit_point(0, 0, 1, q, n);
  const Point xn = unit_point(-1, 0, 0, 0, q), zn = unit_point(0, 0, -1, q, 0);
  const Point d1 = unit_point(0, -1, 0, n, n), d2 = unit_point(0, -1, 0, 0, n);
  const Point d3 = unit_point(0, -1, 0, 0, 0), d4 = unit_point(0, -1, 0, n, 0);
  SubdivideMap(level, up, xp, zp);
  SubdivideMap(level, up, zp, xn);
  SubdivideMap(level, up, xn, zn);
  SubdivideMap(level, up, zn, xp);
  SubdivideMap(level, zp, xp, d1);
  SubdivideMap(level, xn, zp, d2);
  SubdivideMap(level, zn, xn, d3);
  SubdivideMap(level, xp, zn, d4);
}

void Geosphere::SubdivideMap(int level, const Point& p, const Point& q, const Point& r) {
  if (level <= 0) {
    for (const Point* pt : {&r, &q, &p}) {
      const int k = GridIndex(static_cast<int>(pt->gx), static_cast<int>(pt->gz));
      if (k < 0) continue;
      const float a = std::atan2(pt->z, -pt->x);
      const float b = std::acos(std::clamp(pt->y, -1.0f, 1.0f));
      const float u = static_cast<float>((a * kInvPi - 1) * 0.5) * size;
      const float v = static_cast<float>(b * kInvPi) * size;
      float* mp = &NormalsMap[static_cast<std::size_t>(k) * kMapPoint];
      mp[3] = u;
      mp[4] = v;
    }
    return;
  }
  const Point m_qr = normalised_mid(q, r), m_pq = normalised_mid(p, q), m_rp = normalised_mid(r, p);
  SubdivideMap(level - 1, r, m_rp, m_qr);
  SubdivideMap(level - 1, q, m_qr, m_pq);
  SubdivideMap(level - 1, p, m_pq, m_rp);
  SubdivideMap(level - 1, m_rp, m_pq, m_qr);
}

void Geosphere::UpdateSphereNormals(int turn) {
  const int n = static_cast<int>(size);
  if (n <= 0) return;
  constexpr double kPi = 3.141592653589793;
  // Every grid point, the folded edges included: a point left out would draw black.
  for (int gz = 0; gz <= n; ++gz) {
    for (int gx = 0; gx <= n; ++gx) {
      float* mp = &NormalsMap[static_cast<std::size_t>(GridIndex(gx, gz)) * kMapPoint];
      const float theta = static_cast<float>(mp[4] * kPi / size);
      const float phi = static_cast<float>(2.0 * (mp[3] - quarter) * -kPi / size);
      const float a = -std::sin(theta) * std::cos(phi), b = -std::sin(theta) * std::sin(phi);
      const float c = std::cos(theta);
      if (turn == 0) {
        mp[0] = a, mp[1] = c, mp[2] = b;
      } else {
        const float g0 = mp[0], g1 = mp[1], g2 = mp[2];
        mp[0] = g1 * a + g0 * b;
        mp[1] = c * g1 + g2;
        mp[2] = b * g1 - a * g0;
      }
    }
  }
}

Geosphere* Geosphere::LoadGeosphere(std::string& file, Entity* parent_ent) {
  file = File::ResourceFilePath(file);
  // Read as the texture loaders read images: a file whose bytes end before the image its header
  // promises is refused like an undecodable one, so that a few bytes cannot ask for gigabytes.
  ImageFile image;
  if (file.empty() || !image.Load(file, kImageMaxSide, 1)) return CreateGeosphere(256, parent_ent);
  const int w = image.width, h = image.height;
  const unsigned char* pixels = image.pixels.get();
  Geosphere* geo = CreateGeosphere(w, parent_ent);
  const int n = static_cast<int>(geo->size);
  const float q = geo->quarter;
  auto pixel = [&](int row, int col) -> int {
    row = std::clamp(row, 0, h - 1);
    col = ((col % w) + w) % w;  // longitude wraps round
    return pixels[static_cast<std::size_t>(row) * w + col];
  };
  // The image spans longitude 0..4q across and latitude 0..2q down; a grid point samples the pixel
  // under its map coordinates (u runs from 0 down to -2q as the longitude grows).
  const float col_scale = static_cast<float>(w) / (4 * q), row_scale = static_cast<float>(h) / (2 * q);
  for (int gz = 0; gz <= n; ++gz) {
    for (int gx = 0; gx <= n; ++gx) {
      const std::size_t k = static_cast<std::size_t>(geo->GridIndex(gx, gz));
      float* mp = &geo->NormalsMap[k * kMapPoint];
      const int col = std::clamp(static_cast<int>(-2 * mp[3] * col_scale), 0, w - 1);
      const int row = std::clamp(static_cast<int>(mp[4] * row_scale), 0, h - 1);
      geo->HeightMap[k] = static_cast<float>(pixel(row, col)) * 0.003921569f;
      mp[0] = static_cast<float>(pixel(row, col + 1) - pixel(row, col - 1));
      mp[1] = 256;
      mp[2] = static_cast<float>(pixel(row - 1, col) - pixel(row + 1, col));
    }
  }
  geo->ScanHeightRange();
  geo->UpdateSphereNormals(1);
  return geo;
}

bool Geosphere::ImageToGrid(int x, int z, int& gx, int& gz) const {
  const int qi = static_cast<int>(quarter);
  if (qi <= 0 || x < 0 || x >= 4 * qi || z < 0 || z > 2 * qi) return false;
  const float q = quarter, X = static_cast<float>(x), Z = static_cast<float>(z);
  const int m = x % qi;
  const float L = std::sqrt(static_cast<float>(m * m) + (q - m) * (q - m)) / q;
  int d = 0;
  if (Z <= q)
    d = static_cast<int>(Z / ((q - Z) * L + Z) * q);
  else
    d = static_cast<int>((Z - 2 * q) / (L * (Z - q) + (2 * q - Z)) * q + 2 * q);
  const bool north = Z <= q;
  const float D = static_cast<float>(d);
  int a = 0, b = 0;
  if (x < qi) {
    a = north ? static_cast<int>(static_cast<float>(x * d) / q) : static_cast<int>((2 * q - D) * X / q + D - q);
    b = d - a;
  } else if (x < 2 * qi) {
    const int t = static_cast<int>(2 * q - X);
    a = north ? static_cast<int>(static_cast<float>(t * d) / q) : static_cast<int>(t * (2 * q - D) / q + D - q);
    b = a - d;
  } else if (x < 3 * qi) {
    const int t = static_cast<int>(X - 2 * q);
    a = north ? static_cast<int>(static_cast<float>(-t * d) / q) : static_cast<int>(t * (D - 2 * q) / q + q - D);
    b = -d - a;
  } else {
    const int t = static_cast<int>(4 * q - X);
    a = north ? static_cast<int>(static_cast<float>(-t * d) / q) : static_cast<int>(t * (D - 2 * q) / q + q - D);
    b = d + a;
  }
  gx = static_cast<int>(q + static_cast<float>(b));
  gz = static_cast<int>(static_cast<float>(a) + q);
  return GridIndex(gx, gz) >= 0;
}

void Geosphere::MapPosition(int gx, int gz, int& x, int& z) const {
  const float* mp = MapPointAt(gx, gz);
  const int qi = static_cast<int>(quarter);
  x = std::clamp(static_cast<int>(-2 * mp[3]), 0, 4 * qi - 1);
  z = std::clamp(static_cast<int>(mp[4]), 0, 2 * qi);
}

void Geosphere::FindUnfolded() {
  unfolded_found_ = true;
  const int qi = static_cast<int>(quarter), n = static_cast<int>(size);
  std::vector<char> reached(HeightMap.size(), 0);
  const auto reach = [&](int gx, int gz) { for_each_twin(n, gx, gz, [&](std::size_t k) { reached[k] = 1; }); };
  for (int z = 0; z <= 2 * qi; ++z) {
    for (int x = 0; x < 4 * qi; ++x) {
      int gx = 0, gz = 0;
      if (ImageToGrid(x, z, gx, gz)) reach(gx, gz);
    }
  }
  for (int gx = 0; gx <= n; ++gx) {
    for (int gz = 0; gz <= n; ++gz) {
      if (reached[static_cast<std::size_t>(GridIndex(gx, gz))]) continue;
      int x = 0, z = 0;
      MapPosition(gx, gz, x, z);
      unfolded_.push_back({z * 4 * qi + x, gx, gz});
      reach(gx, gz);
    }
  }
  std::stable_sort(unfolded_.begin(), unfolded_.end(),
                   [](const Unfolded& a, const Unfolded& b) { return a.position < b.position; });
}

void Geosphere::ModifyGeosphere(int x, int z, float height) {
  int gx = 0, gz = 0;
  if (!ImageToGrid(x, z, gx, gz)) return;
  SetGridHeight(gx, gz, height);
  // The fold's rounding lays some grid points on no image position; each goes with the position
  // under it, so that a whole map written leaves no pit in the planet.
  if (!unfolded_found_) FindUnfolded();
  const int position = z * 4 * static_cast<int>(quarter) + x;
  auto it = std::lower_bound(unfolded_.begin(), unfolded_.end(), position,
                             [](const Unfolded& u, int p) { return u.position < p; });
  for (; it != unfolded_.end() && it->position == position; ++it) SetGridHeight(it->gx, it->gz, height);
}

float Geosphere::TerrainHeight(int x, int z) {
  int gx = 0, gz = 0;
  return ImageToGrid(x, z, gx, gz) ? GridHeight(gx, gz) : 0.0f;
}

float Geosphere::TerrainY(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  return SurfaceRadius(tformed_x, tformed_y, -tformed_z);
}

namespace {

double det3(const Geosphere::Point& a, const Geosphere::Point& b, const Geosphere::Point& c) {
  return double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
         double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
}

// How far inside the cone of the triangle (a, b, c) the direction d lies: the least of its three
// weights on the corners, negative outside.
double inside(const Geosphere::Point& d, const Geosphere::Point& a, const Geosphere::Point& b,
              const Geosphere::Point& c) {
  const double whole = det3(a, b, c);
  if (whole == 0) return -1;
  return std::min({det3(d, b, c) / whole, det3(a, d, c) / whole, det3(a, b, d) / whole});
}

}  // namespace

float Geosphere::SurfaceRadius(float x, float y, float z) const {
  const float len = std::sqrt(x * x + y * y + z * z);
  if (size <= 0 || !(len > 0) || !std::isfinite(len)) return 0;
  const Point d = unit_point(x / len, y / len, z / len, 0, 0);
  const float q = quarter, n = size;
  const Point up = unit_point(0, 1, 0, q, q), xp = unit_point(1, 0, 0, n, q), zp = unit_point(0, 0, 1, q, n);
  const Point xn = unit_point(-1, 0, 0, 0, q), zn = unit_point(0, 0, -1, q, 0);
  const Point down[4] = {unit_point(0, -1, 0, n, n), unit_point(0, -1, 0, 0, n), unit_point(0, -1, 0, 0, 0),
                         unit_point(0, -1, 0, n, 0)};
  // The octant's face, then down the map's subdivision to the grid cell holding the direction.
  const Point& side_x = d.x >= 0 ? xp : xn;
  const Point& side_z = d.z >= 0 ? zp : zn;
  const Point& pole = d.y >= 0 ? up : down[d.x >= 0 ? (d.z >= 0 ? 0 : 3) : (d.z >= 0 ? 1 : 2)];
  Point tri[3] = {pole, side_x, side_z};
  for (int level = static_cast<int>(std::log(quarter) * kInvLn2); level > 0; --level) {
    const Point& a = tri[0];
    const Point& b = tri[1];
    const Point& c = tri[2];
    const Point m_bc = normalised_mid(b, c), m_ab = normalised_mid(a, b), m_ca = normalised_mid(c, a);
    const Point parts[4][3] = {{c, m_ca, m_bc}, {b, m_bc, m_ab}, {a, m_ab, m_ca}, {m_ca, m_ab, m_bc}};
    int best = 0;
    double best_inside = -1e30;
    for (int i = 0; i < 4; ++i) {
      const double in = inside(d, parts[i][0], parts[i][1], parts[i][2]);
      if (in > best_inside) best_inside = in, best = i;
    }
    for (int i = 0; i < 3; ++i) tri[i] = parts[best][i];
  }
  // The cell's corners raised by their heights, and where the direction meets their plane.
  double corner[3][3];
  for (int i = 0; i < 3; ++i) {
    const double radius = (double(GridHeight(static_cast<int>(tri[i].gx), static_cast<int>(tri[i].gz))) * vsize + 1) * n;
    corner[i][0] = tri[i].x * radius, corner[i][1] = tri[i].y * radius, corner[i][2] = tri[i].z * radius;
  }
  double e1[3], e2[3];
  for (int k = 0; k < 3; ++k) e1[k] = corner[1][k] - corner[0][k], e2[k] = corner[2][k] - corner[0][k];
  const double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double along = nrm[0] * d.x + nrm[1] * d.y + nrm[2] * d.z;
  const double at = nrm[0] * corner[0][0] + nrm[1] * corner[0][1] + nrm[2] * corner[0][2];
  if (along == 0) return static_cast<float>(std::sqrt(corner[0][0] * corner[0][0] + corner[0][1] * corner[0][1] +
                                                      corner[0][2] * corner[0][2]));
  return static_cast<float>(at / along);
}

Entity* Geosphere::CopyEntity(Entity* parent_ent) {
  auto* copy = new Geosphere;
  copy->class_name = class_name;
  CopyEntityPart(copy, parent_ent);
  copy->PaintEntity(brush);
  copy->size = size;
  copy->vsize = vsize;
  std::copy(level2dzsize, level2dzsize + 21, copy->level2dzsize);
  copy->ShaderMat = static_cast<Shader*>(ShaderMat);
  copy->quarter = quarter;
  copy->HeightMap = HeightMap;
  copy->NormalsMap = NormalsMap;
  copy->height_lo = height_lo;
  copy->height_hi = height_hi;
  MeshInfo* empty = NewMeshInfo();
  copy->col_tree = CreateColTree(empty);
  FreeMeshInfo(empty);
  terrain_list.push_back(copy);
  return copy;
}

void Geosphere::FreeEntity() {
  FreeMeshInfo(building_);
  building_ = nullptr;
  Terrain::FreeEntity();
}
