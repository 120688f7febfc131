// The terrain's data: creation from a size or a height image, the thresholds, the height and
// coordinate queries, the normals, copying and freeing.
#include "engine/core/special/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/collision/coltree.h"
#include "engine/core/material/image_file.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"
#include "engine/core/files/file.h"

float Terrain::Roam_Detail = 100;
PlacedRegistry<Terrain> Terrain::terrain_list(&Terrain::terrain_place);

namespace {

ColTree* empty_tree() {
  MeshInfo* info = NewMeshInfo();
  ColTree* tree = CreateColTree(info);
  FreeMeshInfo(info);
  return tree;
}

// The freed-object notice is heard from the first terrain on: before one exists no terrain can
// hold a camera.
void subscribe_once() {
  static const bool subscribed = [] {
    freed_notice::on_entity_freed(&Terrain::EntityFreed);
    return true;
  }();
  (void)subscribed;
}

}  // namespace

void Terrain::EntityFreed(Entity* ent) {
  // Only a camera is ever a terrain's eyepoint, so no other free need look at the terrains.
  if (!dynamic_cast<Camera*>(ent)) return;
  for (Terrain* t : terrain_list)
    if (t->eyepoint == static_cast<const void*>(ent)) t->eyepoint = nullptr;
}

int Terrain::GridIndex(float x, float z) const {
  const int s = static_cast<int>(size);
  if (HeightMap.empty() || s <= 0) return 0;
  // Comparisons before the conversions: a float beyond int's range does not convert.
  const int ix = x > 0 ? (x < static_cast<float>(s) ? static_cast<int>(x) : s) : 0;
  const int iz = z > 0 ? (z < static_cast<float>(s) ? static_cast<int>(z) : s) : 0;
  return ix * (s + 1) + iz;
}

void Terrain::AllocateGrid(int n) {
  size = static_cast<float>(n);
  const std::size_t entries = static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1);
  HeightMap.assign(entries, 0.0f);
  NormalsMap.assign(entries * 3, 0.0f);
  height_lo = height_hi = 0;
}

void Terrain::ScanHeightRange() {
  height_lo = height_hi = 0;
  if (HeightMap.empty()) return;
  const auto [lo, hi] = std::minmax_element(HeightMap.begin(), HeightMap.end());
  height_lo = *lo;
  height_hi = *hi;
}

void Terrain::BuildThresholds() {
  std::fill(std::begin(level2dzsize), std::end(level2dzsize), 0.0f);
  const int n = static_cast<int>(size);
  // A detail written past TerrainDetail's range (through its accessor) must neither divide by 0
  // nor give a threshold of infinity; k is held where the shift below fits in 32 bits.
  const double quotient = Roam_Detail > 0 ? 2000.0 / Roam_Detail : 1.0;
  const std::int64_t k = std::clamp<std::int64_t>(quotient < 1024.0 ? static_cast<std::int64_t>(quotient) : 1024, 1, 1024);
  const int last = std::min(n / 100 + 10, 20);
  if (last < 0) return;
  for (int i = 0; i <= last; ++i) {
    const float j = static_cast<float>(static_cast<std::int32_t>(k << i));
    const float r = 1.0f / std::sqrt(j);
    const float scaled = r * (static_cast<float>(n) * 0.00390625f);
    level2dzsize[i] = static_cast<float>(static_cast<double>(scaled) * static_cast<double>(scaled));
  }
}

Terrain* Terrain::CreateTerrain(int n, Entity* parent_ent) {
  if (n < 0 || n > kMaxSize) return nullptr;
  subscribe_once();
  auto* terr = new Terrain;
  terr->size = static_cast<float>(n);
  terr->BuildThresholds();
  terr->size = 0;
  terr->ShaderMat = Global::ambient_shader;
  terr->col_tree = empty_tree();
  Register(terr, parent_ent, "Terrain");
  terrain_list.push_back(terr);
  if (n != 0) terr->AllocateGrid(n);
  return terr;
}

Terrain* Terrain::LoadTerrain(std::string file, Entity* parent_ent) {
  file = File::ResourceFilePath(file);
  ImageFile image;
  // A grid larger than kMaxSize is refused like an undecodable image, before anything is decoded,
  // so that a few bytes of file cannot ask for gigabytes. The heights are the image's grey levels.
  const bool decoded = !file.empty() && image.Load(file, kImageMaxSide, 1, kMaxSize);
  Terrain* terr = nullptr;
  if (decoded) {
    // A grid is square: an image with fewer rows than columns gives as many grid rows as it has.
    const int w = std::min(image.width, image.height);
    terr = CreateTerrain(w, parent_ent);
    terr->vsize = 30;
    const unsigned char* pixels = image.pixels.get();
    const auto pixel = [&](int x, int z) {
      const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(z);
      return static_cast<float>(pixels[at]) * 0.003921569f;
    };
    for (int x = 0; x <= w; ++x)
      for (int z = 0; z <= w; ++z)
        terr->HeightMap[terr->GridIndex(static_cast<float>(x), static_cast<float>(z))] =
            pixel(std::min(x, w - 1), std::min(z, w - 1));
  } else {
    terr = CreateTerrain(128, parent_ent);
    terr->vsize = 30;
  }
  terr->UpdateNormals();
  return terr;
}

void Terrain::ModifyTerrain(int x, int z, float height) {
  const int s = static_cast<int>(size);
  if (HeightMap.empty() || x < 0 || z < 0 || x > s || z > s) return;
  HeightMap[GridIndex(static_cast<float>(x), static_cast<float>(z))] = height;
  // Widened only: a range a little wide costs a few more triangles tested, a scan costs the grid.
  height_lo = std::min(height_lo, height);
  height_hi = std::max(height_hi, height);
}

float Terrain::TerrainHeight(int x, int z) {
  const int s = static_cast<int>(size);
  if (HeightMap.empty() || x < 0 || z < 0 || x > s || z > s) return 0;
  return HeightMap[GridIndex(static_cast<float>(x), static_cast<float>(z))];
}

float Terrain::TerrainX(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  return tformed_x;
}

float Terrain::TerrainZ(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  return tformed_z;
}

float Terrain::TerrainY(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  const float gx = tformed_x, gz = -tformed_z;  // grid coordinates
  const int s = static_cast<int>(size);
  if (HeightMap.empty() || s <= 0 || !(gx >= 0) || !(gz >= 0) || gx > size || gz > size) return 0;
  // The unit cell holding the point, the far edges belonging to the cell before them; the cell is
  // halved along the diagonal from (x0, z1) to (x1, z0).
  const int x0 = std::min(static_cast<int>(gx), s - 1), z0 = std::min(static_cast<int>(gz), s - 1);
  const float fx = gx - static_cast<float>(x0), fz = gz - static_cast<float>(z0);
  const auto h = [&](int cx, int cz) {
    return vsize * HeightMap[static_cast<std::size_t>(cx) * static_cast<std::size_t>(s + 1) + static_cast<std::size_t>(cz)];
  };
  if (fx + fz <= 1) return h(x0, z0) + fx * (h(x0 + 1, z0) - h(x0, z0)) + fz * (h(x0, z0 + 1) - h(x0, z0));
  return h(x0 + 1, z0 + 1) + (1 - fx) * (h(x0, z0 + 1) - h(x0 + 1, z0 + 1)) +
         (1 - fz) * (h(x0 + 1, z0) - h(x0 + 1, z0 + 1));
}

int Terrain::TerrainDetail(float detail) {
  if (detail >= 4 && detail <= 2000) Roam_Detail = detail;
  BuildThresholds();
  return 0;
}

void Terrain::TerrainScaleTexCoords(float u_scale, float v_scale, int layer) {
  if (layer != 0) {
    u_scale1 = u_scale;
    v_scale1 = v_scale;
  } else {
    u_scale0 = u_scale;
    v_scale0 = v_scale;
  }
}

void Terrain::UpdateNormals() {
  // The call that follows changes to the heights, those written straight into the array too: it
  // walks the grid anyway.
  ScanHeightRange();
  const int s = static_cast<int>(size);
  if (HeightMap.empty() || s <= 0) return;
  const float g = 2 * vsize / size;
  const std::size_t row = static_cast<std::size_t>(s) + 1;
  float* n = NormalsMap.data();
  const float* hm = HeightMap.data();
  for (int i = 1; i < s; ++i)
    for (int j = 1; j < s; ++j) {
      const std::size_t e = static_cast<std::size_t>(i) * row + static_cast<std::size_t>(j);
      n[3 * e] = hm[e - row] - hm[e + row];
      n[3 * e + 1] = g;
      n[3 * e + 2] = hm[e - 1] - hm[e + 1];
    }
  // The border, all four edges of it, points straight up.
  for (int i = 0; i <= s; ++i) {
    const std::size_t edge[4] = {static_cast<std::size_t>(i), static_cast<std::size_t>(i) * row,
                                 static_cast<std::size_t>(i) * row + static_cast<std::size_t>(s),
                                 static_cast<std::size_t>(s) * row + static_cast<std::size_t>(i)};
    for (std::size_t e : edge) n[3 * e + 1] = g;
  }
}

void Terrain::CopyTerrainPart(Terrain* copy, Entity* parent_ent) {
  CopyEntityPart(copy, parent_ent);
  copy->brush = brush;
  copy->size = size;
  copy->vsize = vsize;
  std::copy(std::begin(level2dzsize), std::end(level2dzsize), std::begin(copy->level2dzsize));
  copy->ShaderMat = static_cast<Shader*>(ShaderMat);
  copy->HeightMap = HeightMap;
  copy->height_lo = height_lo;
  copy->height_hi = height_hi;
  copy->NormalsMap = NormalsMap;
  copy->col_tree = empty_tree();
  terrain_list.push_back(copy);
}

Entity* Terrain::CopyEntity(Entity* parent_ent) {
  auto* copy = new Terrain;
  CopyTerrainPart(copy, parent_ent);
  return copy;
}

void Terrain::FreeEntity() {
  terrain_list.remove(this);
  Entity::FreeEntity();
  FreeColTree(col_tree);
  col_tree = nullptr;
  ReleaseEntityStorage();
  delete this;
}

const float* terrain_shader_vertices(const Terrain* terr) {
  return terr && !terr->vertices.empty() ? terr->vertices.data() : nullptr;
}

const float* terrain_shader_tex_coords1(const Terrain* terr) {
  return terr && !terr->tex_coords1.empty() ? terr->tex_coords1.data() : nullptr;
}
