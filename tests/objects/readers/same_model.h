// What the reader tests that compare models built on different roads bit for bit share: a
// surface's arrays, counts and brush colour as bytes, and the thread count put back.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/reader_threads.h"

namespace readertest {

inline std::string SurfaceBytes(const Surface& s) {
  std::string out;
  const auto put = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
  const auto array = [&](const auto& v) {
    const std::size_t n = v.size();
    put(&n, sizeof n);
    put(v.data(), n * sizeof v[0]);
  };
  for (int n : {s.no_verts, s.no_tris, s.vert_array_size, s.tri_array_size}) put(&n, sizeof n);
  array(s.vert_coords);
  array(s.vert_norm);
  array(s.vert_tex_coords0);
  array(s.vert_tex_coords1);
  array(s.vert_col);
  array(s.tris);
  const float brush[4] = {s.brush->red, s.brush->green, s.brush->blue, s.brush->alpha};
  put(brush, sizeof brush);
  return out;
}

// Puts the machine's thread count back when the test ends, whatever it asserted.
struct KeepThreads {
  ~KeepThreads() { reader_threads::SetMost(0); }
};

}  // namespace readertest
