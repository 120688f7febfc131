// What the 3DS tests share: small models made with our writer, raw chunk files for input the
// writer would never make, and a tiny image for maps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/3ds_writer/3ds_shapes.h"
#include "tools/3ds_writer/3ds_writer.h"

namespace m3dstest {

// One object "obj" of three vertices and one face, with texture coordinates.
inline m3dsw::Object Triangle() {
  m3dsw::Object o;
  o.name = "obj";
  o.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
  o.faces = {{0, 1, 2}};
  o.uvs = {{0.25f, 0.75f}, {0, 0}, {1, 1}};
  return o;
}

inline m3dsw::Material Coloured(const std::string& name, float r, float g, float b) {
  m3dsw::Material m;
  m.name = name;
  m.diffuse_float = std::array<float, 3>{r, g, b};
  return m;
}

// A main chunk holding an editor chunk whose content body writes.
inline std::vector<std::uint8_t> Editor(const std::function<void(m3dsw::ChunkWriter&)>& body) {
  m3dsw::ChunkWriter w;
  w.Begin(0x4D4D);
  w.Begin(0x3D3D);
  body(w);
  w.End();
  w.End();
  return w.Bytes();
}

// An object "o" whose triangle-mesh chunk holds what body writes.
inline void TriMeshChunk(m3dsw::ChunkWriter& w, const std::function<void(m3dsw::ChunkWriter&)>& body) {
  w.Begin(0x4000);
  w.CString("o");
  w.Begin(0x4100);
  body(w);
  w.End();
  w.End();
}

inline void Vertices(m3dsw::ChunkWriter& w, int count, int written) {
  w.Begin(0x4110);
  w.U16(std::uint16_t(count));
  for (int i = 0; i < written * 3; ++i) w.Float(float(i));
  w.End();
}

// A 2 x 2 uncompressed true-colour image, all white.
inline std::vector<std::uint8_t> Tga2x2() {
  std::vector<std::uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  for (int i = 0; i < 12; ++i) t.push_back(255);
  return t;
}

}  // namespace m3dstest
