// MD2 test models with many frames, and the frame stores as the format's rules give them, for the
// tests of both readers.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/readers/md2_format.h"
#include "engine/core/scene/maths.h"
#include "tools/md2_writer/md2_writer.h"

namespace md2test {

// Frames x 1021 file positions, an odd count so that no frame's rows come in whole fours; texture
// seams along two columns give further vertices; scales and translates of both signs, zeros among
// them, and every normal index in turn.
inline md2w::Model many_frames(int frames) {
  md2w::Model m;
  m.num_vertices = 1021;
  m.skinwidth = 128;
  m.skinheight = 64;
  for (int i = 0; i < 64; ++i) m.st.push_back({std::int16_t(i * 2), std::int16_t(i)});
  for (int i = 0; i + 2 < m.num_vertices; i += 2) {
    const auto a = std::uint16_t(i), b = std::uint16_t(i + 1), c = std::uint16_t(i + 2);
    m.tris.push_back({{a, b, c}, {std::uint16_t(i % 64), std::uint16_t((i + 1) % 64), std::uint16_t((i + 2) % 64)}});
    // The same positions again with other coordinates: seam copies of a, b and c.
    if (i % 50 == 0) m.tris.push_back({{a, c, b}, {std::uint16_t((i + 7) % 64), 3, 5}});
  }
  for (int k = 0; k < frames; ++k) {
    md2w::Frame f;
    f.scale[0] = 0.25f + 0.01f * float(k);
    f.scale[1] = k % 3 == 0 ? -0.5f : 1.5f;
    f.scale[2] = k % 5 == 0 ? 0.0f : 0.125f * float(k % 7 + 1);
    f.translate[0] = -12.5f + float(k);
    f.translate[1] = k % 2 == 0 ? -0.0f : 3.75f;
    f.translate[2] = k % 5 == 0 ? -0.0f : -float(k) / 3.0f;
    f.name = "walk" + std::to_string(k);
    for (int i = 0; i < m.num_vertices; ++i)
      f.verts.push_back({std::uint8_t(i * 7 + k), std::uint8_t(i / 4 + k * 3), std::uint8_t(i ^ k),
                         std::uint8_t((i + k) % md2::kNormalCount)});
    m.frames.push_back(f);
  }
  return m;
}

// The stores as the format's rules give them, one vertex at a time: the file's point mirrored into
// our axes as (x, -y, z), turned, stored (x, y, -z). The normal is worked out as what it must be:
// square to the turned tangents of the table normal, on the side of the turned normal.
inline void plain_stores(const md2::Model& m, const Matrix* turn, VertexArray& pos, VertexArray& nrm) {
  pos.clear();
  nrm.clear();
  const float f = turn ? 1.0f / turn->ColumnSum() : 1.0f;
  const auto turned = [&](std::array<float, 3> v) {
    if (turn) turn->TransformVecBy(f, 0.0f, v[0], v[1], v[2]);
    return v;
  };
  const auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  for (const md2::Frame& frame : m.frames)
    for (const int i : m.vertex_position) {
      std::array<float, 3> at = frame.Position(std::size_t(i));
      at[1] = -at[1];
      if (turn) turn->TransformVecBy(f, 1.0f, at[0], at[1], at[2]);
      pos.insert(pos.end(), {at[0], at[1], -at[2]});
      const float* t = &md2::kNormals[3 * frame.Vertex(std::size_t(i)).normal];
      const std::array<float, 3> n{t[0], -t[1], t[2]};
      // Two tangents: n crossed with the axis it is least along, then n crossed with that.
      const int least = std::abs(n[0]) <= std::abs(n[1]) && std::abs(n[0]) <= std::abs(n[2]) ? 0
                        : std::abs(n[1]) <= std::abs(n[2])                               ? 1
                                                                                         : 2;
      std::array<float, 3> axis{0, 0, 0};
      axis[std::size_t(least)] = 1;
      const std::array<float, 3> t1 = cross(n, axis), t2 = cross(n, t1);
      std::array<float, 3> out = cross(turned(t1), turned(t2));
      const std::array<float, 3> along = turned(n);
      const float side = out[0] * along[0] + out[1] * along[1] + out[2] * along[2];
      const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
      for (float& c : out) c *= (side < 0 ? -1.0f : 1.0f) / length;
      nrm.insert(nrm.end(), {out[0], out[1], -out[2]});
    }
}

// Whether two arrays hold the same count of values, each within eps of the other's.
template <class A, class B>
bool near_all(const std::vector<float, A>& a, const std::vector<float, B>& b, float eps) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(std::abs(a[i] - b[i]) <= eps)) return false;
  return true;
}

template <class A, class B>
bool same_bits(const A& a, const B& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace md2test
