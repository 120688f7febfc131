// The core B3D reader and vertex trimming; until the reader is built no model loads.
#include "engine/readers/b3d_reader_core.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/mesh/surface.h"

Mesh* LoadB3DMesh(const std::string&, Entity*) { return nullptr; }

void TrimVerts(Surface* surf) {
  if (!surf || surf->no_tris < 1) return;
  const int lo = surf->vmin, hi = surf->vmax;
  // Trimming must keep every triangle on its own vertices: a range outside the surface, or a
  // triangle using a vertex outside the range, leaves the surface as it is.
  if (lo < 0 || lo > hi || hi >= surf->no_verts) return;
  const size_t tri_count = std::min(size_t(surf->no_tris), surf->tris.size() / 3);
  for (size_t i = 0; i < tri_count * 3; ++i)
    if (surf->tris[i] < lo || surf->tris[i] > hi) return;

  const size_t first = size_t(lo), count = size_t(hi - lo + 1);
  auto keep = [&](std::vector<float>& array, size_t comps) {
    std::vector<float> kept(count * comps, 0.0f);
    const size_t from = first * comps;
    if (from < array.size())
      std::copy(array.begin() + long(from), array.begin() + long(std::min(array.size(), from + kept.size())),
                kept.begin());
    array.swap(kept);
  };
  keep(surf->vert_coords, 3);
  keep(surf->vert_col, 4);
  keep(surf->vert_norm, 3);
  keep(surf->vert_tex_coords0, 2);
  keep(surf->vert_tex_coords1, 2);
  for (size_t i = 0; i < tri_count * 3; ++i) surf->tris[i] = static_cast<std::uint16_t>(surf->tris[i] - lo);
  surf->no_verts = int(count);
  surf->reset_vbo = Surface::kAll;
}
