// Adding many vertices to a surface at once.
#include "engine/core/readers/surface_append.h"

namespace readers {

// Adds all the positions or none: past kMaxVertices it returns false before any array grows. xyz
// must hold 12 bytes a vertex.
bool AppendPositions(Surface& s, const std::uint8_t* xyz, std::size_t count, bool negate_z, float colour) {
  if (s.no_verts < 0) s.no_verts = 0;
  const std::size_t first = std::size_t(s.no_verts), n = first + count;
  if (n > std::size_t(Surface::kMaxVertices)) return false;
  if (count == 0) return true;
  s.no_verts = int(n);
  while (std::size_t(s.vert_array_size) <= n) s.vert_array_size *= 2;
  GrowArrays<VertexArray, 5> arrays = VertexArrays(s, first, count);
  // from counts from the first new vertex, so a block at 100 starts reading at byte 1200, while
  // out is indexed from the block's own start.
  arrays.Fill([&](std::size_t from, std::size_t rows, float* const out[5]) {
    const std::uint8_t* p = xyz + from * 12;
    for (std::size_t i = 0; i < rows; ++i, p += 12) {
      // Stored as x, y, -z.
      const float z = LittleFloat(p + 8);
      out[0][i * 3] = LittleFloat(p);
      out[0][i * 3 + 1] = LittleFloat(p + 4);
      // A z of 5 is stored as -5; with negate_z the two sign changes cancel and 5 is stored.
      out[0][i * 3 + 2] = negate_z ? z : -z;
    }
    std::fill(out[1], out[1] + rows * 3, 0.0f);
    std::fill(out[2], out[2] + rows * 4, colour);
    std::fill(out[3], out[3] + rows * 2, 0.0f);
    std::fill(out[4], out[4] + rows * 2, 0.0f);
  });
  return true;
}

}  // namespace readers
