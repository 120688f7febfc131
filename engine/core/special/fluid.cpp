// Fluids, blobs and field arrays: creation, the density sources, copying and freeing.
#include "engine/core/special/fluid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/core/mesh/surface.h"

std::vector<Blob*> Fluid::active_blobs;
FieldArray* Fluid::current_field_array = nullptr;

namespace {

constexpr float kFarBound = 1000000000.0f;
constexpr std::size_t kCacheFloats = std::size_t(Fluid::kCacheLevels) * Fluid::kCacheSide * Fluid::kCacheSide;

}  // namespace

Fluid::Fluid() { AllocCaches(); }

void Fluid::AllocCaches() {
  std::fill(std::begin(cache_centre), std::end(cache_centre), 31);
  // Zero-filled, with no slot stamped: nothing is read from them before it was written.
  for (std::vector<float>* cache : {&cache_x, &cache_y, &cache_z}) cache->assign(kCacheFloats, 0.0f);
  for (std::vector<unsigned>* stamps : {&stamp_x, &stamp_y, &stamp_z}) stamps->assign(kCacheFloats, 0u);
  frame = 0;
}

Fluid* Fluid::CreateFluid() {
  auto* fluid = new Fluid;
  Register(fluid, nullptr, "Fluid");
  // Its vertices are world positions drawn without the entity's matrix, so the camera must never
  // cull it by a box of them.
  fluid->min_x = fluid->min_y = fluid->min_z = -kFarBound;
  fluid->max_x = fluid->max_y = fluid->max_z = kFarBound;
  fluid->ResetBounds();
  fluid->CreateSurface();
  return fluid;
}

void Fluid::FluidArray(float* grid, int width, int height, int depth) {
  if (!grid || width < 1 || height < 1 || depth < 1) return;
  // A grid of more floats than an address space holds cannot be the caller's.
  const double count = double(width) * double(height) * double(depth);
  if (count > double(std::numeric_limits<std::ptrdiff_t>::max() / std::ptrdiff_t(sizeof(float)))) return;

  density_func = &Fluid::ArrayDensity;
  mode = 2;
  if (field_array) field_array->FreeEntity();  // the fluid's own: nothing else holds it
  auto* fa = new FieldArray;
  fa->class_name = "FieldArray";
  fa->grid = grid;
  fa->width = width;
  fa->height = height;
  fa->depth = depth;
  field_array = fa;
}

void Fluid::FluidFunction(DensityFunction func) {
  if (func) density_func = func;
}

float Fluid::BlobDensity(float x, float y, float z) {
  float sum = 0;
  for (const Blob* blob : active_blobs) {
    const float dx = blob->mat.grid[3][0] - x;
    const float dy = blob->mat.grid[3][1] - y;
    const float dz = -blob->mat.grid[3][2] - z;  // the matrix keeps z stored, negated
    const float d2 = std::max(dx * dx + dy * dy + dz * dz, kMinSquaredDistance);
    sum += blob->radius / d2;
  }
  return sum;
}

float Fluid::ArrayDensity(float x, float y, float z) {
  const FieldArray* f = current_field_array;
  if (!f || !f->grid) return 0;
  float px = x, py = y, pz = z;
  f->mat.TransformVec(px, py, pz, 1);  // mirrors z in and out: interface coordinates throughout
  const float gx = px, gy = py, gz = pz;
  // Truncation towards zero: anything above -1 and below the size has a cell. Written so that a
  // NaN fails too.
  if (!(gx > -1.0f && gx < float(f->width) && gy > -1.0f && gy < float(f->height) && gz > -1.0f &&
        gz < float(f->depth)))
    return 0;
  const int i = std::min(int(gx), f->width - 1), j = std::min(int(gy), f->height - 1),
            k = std::min(int(gz), f->depth - 1);
  const float fx = gx - float(i), fy = gy - float(j), fz = gz - float(k);
  // The last cell of an axis samples its last grid value on the far side too, so no read goes
  // past the grid.
  const int i1 = std::min(i + 1, f->width - 1), j1 = std::min(j + 1, f->height - 1),
            k1 = std::min(k + 1, f->depth - 1);
  const std::size_t w = std::size_t(f->width), wh = w * std::size_t(f->height);
  auto at = [&](int a, int b, int c) { return f->grid[std::size_t(a) + w * std::size_t(b) + wh * std::size_t(c)]; };
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  const float x00 = lerp(at(i, j, k), at(i1, j, k), fx);
  const float x10 = lerp(at(i, j1, k), at(i1, j1, k), fx);
  const float x01 = lerp(at(i, j, k1), at(i1, j, k1), fx);
  const float x11 = lerp(at(i, j1, k1), at(i1, j1, k1), fx);
  return lerp(lerp(x00, x10, fy), lerp(x01, x11, fy), fz);
}

void Fluid::FreeEntity() {
  for (Blob* blob : blobs)
    if (blob->fluid == this) blob->fluid = nullptr;
  blobs.clear();
  if (current_field_array == field_array) current_field_array = nullptr;
  if (field_array) field_array->FreeEntity();
  field_array = nullptr;
  // The mesh's own free: it also takes the fluid's name back from the bones that it lists, whose
  // frees would otherwise walk its freed bone vector.
  Mesh::FreeEntity();
}

Blob* Blob::CreateBlob(Fluid* fluid, float radius, Entity* parent_ent) {
  if (!fluid) return nullptr;
  auto* blob = new Blob;
  Register(blob, parent_ent, "Blob");
  blob->radius = radius;
  blob->fluid = fluid;
  blob->cull_radius = std::sqrt(3 * radius * radius);
  fluid->blobs.push_back(blob);
  return blob;
}

Entity* Blob::CopyEntity(Entity* parent_ent) {
  auto* copy = new Blob;
  CopyEntityPart(copy, parent_ent);
  copy->radius = radius;
  copy->fluid = fluid;
  if (fluid) fluid->blobs.push_back(copy);
  return copy;
}

void Blob::FreeEntity() {
  if (fluid) std::erase(fluid->blobs, this);
  std::erase(Fluid::active_blobs, this);
  Entity::FreeEntity();
  ReleaseEntityStorage();
  delete this;
}

void FieldArray::FreeEntity() {
  if (Fluid::current_field_array == this) Fluid::current_field_array = nullptr;
  ReleaseEntityStorage();
  delete this;
}
