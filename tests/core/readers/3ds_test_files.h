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

// A file every reader refuses; header: refused for its main chunk, else for what lies inside.
struct BadCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  bool header = false;
  bool face_numbers = false;  // wrong only in face numbers, which the hierarchical reader never uses
};

inline std::vector<BadCase> BadCases() {
  using W = m3dsw::ChunkWriter;
  std::vector<std::uint8_t> longer = Editor([](W&) {});
  longer.push_back(0);
  std::vector<std::uint8_t> wrong_id = Editor([](W&) {});
  wrong_id[0] = 0x4C;
  std::vector<std::uint8_t> length_off = Editor([](W&) {});
  length_off[2] = std::uint8_t(length_off[2] + 1);
  const auto raw = [](W& w, std::uint16_t id, std::uint32_t length) {
    w.U16(id);
    w.U32(length);
  };
  return {
      {"empty file", {}, true},
      {"main chunk one byte short of the file", longer, true},
      {"another first identifier", wrong_id, true},
      {"main chunk length past the file", length_off, true},
      {"file of a main header only, cut", {0x4D, 0x4D, 6, 0}, true},
      {"chunk of length 0", Editor([&](W& w) { raw(w, 0x1234, 0); })},
      {"chunk of length 5", Editor([&](W& w) { raw(w, 0x4000, 5); })},
      {"chunk past its container", Editor([&](W& w) { TriMeshChunk(w, [&](W& t) { raw(t, 0x4110, 100); }); })},
      {"vertex count past the chunk", Editor([](W& w) { TriMeshChunk(w, [](W& t) { Vertices(t, 3, 2); }); })},
      {"face naming a vertex past the list", Editor([](W& w) { TriMeshChunk(w, [](W& t) {
         Vertices(t, 3, 3);
         t.Begin(0x4120);
         t.U16(1);
         for (int v : {0, 1, 3, 0}) t.U16(std::uint16_t(v));
         t.End();
       }); })},
      {"group naming a face past the list", Editor([](W& w) {
         w.Begin(0xAFFF);
         w.Begin(0xA000);
         w.CString("m");
         w.End();
         w.End();
         TriMeshChunk(w, [](W& t) {
           Vertices(t, 3, 3);
           t.Begin(0x4120);
           t.U16(1);
           for (int v : {0, 1, 2, 0}) t.U16(std::uint16_t(v));
           t.Begin(0x4130);
           t.CString("m");
           t.U16(1);
           t.U16(1);
           t.End();
           t.End();
         });
       }),
       false, true},
      {"leftover bytes too few for a header", Editor([](W& w) { w.U16(0); })},
  };
}

}  // namespace m3dstest
