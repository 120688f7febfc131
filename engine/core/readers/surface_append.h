// Adding many vertices or triangles to a surface at once, as its own AddVertex and AddTriangle
// would one by one, with each array grown once and never zero-filled before it is written.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/mesh/surface.h"
#include "engine/core/readers/grow_arrays.h"

namespace readers {

// A surface's five vertex arrays (positions, normals, colours, both texture coordinate sets),
// keeping its first keep vertices and grown once for rows more (and room for room vertices in
// all where that is more).
inline GrowArrays<VertexArray, 5> VertexArrays(Surface& s, std::size_t keep, std::size_t rows, std::size_t room = 0) {
  return GrowArrays<VertexArray, 5>(
      {{{&s.vert_coords, 3}, {&s.vert_norm, 3}, {&s.vert_col, 4}, {&s.vert_tex_coords0, 2}, {&s.vert_tex_coords1, 2}}},
      keep, rows, room);
}

// The little-endian 32-bit word at p (which need not be aligned).
inline std::uint32_t LittleU32(const std::uint8_t* p) {
  std::uint32_t u;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&u, p, 4);
  else
    u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  return u;
}

// The little-endian float at p (which need not be aligned).
inline float LittleFloat(const std::uint8_t* p) {
  const std::uint32_t u = LittleU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Appends count vertices whose x, y, z are the little-endian floats at xyz, 12 bytes a vertex,
// as AddVertex(x, y, z) would with no texture coordinates, or AddVertex(x, y, -z) with negate_z,
// each colour part and alpha set to colour. False, and nothing added, when the surface cannot hold
// them all.
bool AppendPositions(Surface& s, const std::uint8_t* xyz, std::size_t count, bool negate_z, float colour = 1.0f);

// Appends count triangles as AddTriangle(corner(t, 0), corner(t, 1), corner(t, 2)) would for t
// from 0, the index array grown once.
template <typename Corner>
void AppendTriangles(Surface& s, std::size_t count, const Corner& corner) {
  if (s.no_tris < 0) s.no_tris = 0;
  const std::size_t first = std::size_t(s.no_tris), n = first + count;
  s.no_tris = int(n);
  while (std::size_t(s.tri_array_size) <= n) s.tri_array_size *= 2;
  // The index array spans the whole capacity, zero past the last triangle. Each triangle's
  // corners go in reverse order, c, b, a.
  const std::size_t capacity = std::max(std::size_t(s.tri_array_size) * 3, s.tris.size());
  GrowArrays<IndexArray, 1> arrays({{{&s.tris, 3}}}, first, count, capacity / 3);
  arrays.Fill([&](std::size_t from, std::size_t rows, std::uint16_t* const out[1]) {
    std::uint16_t* o = out[0];
    for (std::size_t t = from; t < from + rows; ++t, o += 3)
      for (int k = 0; k < 3; ++k) o[k] = std::uint16_t(corner(t, 2 - k));
  });
  s.tris.resize(capacity);
  s.reset_vbo |= Surface::kCoords | Surface::kTexCoords | Surface::kTris;
}

}  // namespace readers
