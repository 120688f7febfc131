// An MD2 writer for test fixtures and fuzz seeds: a model description written as the format's
// header, skins, texture coordinates, triangles and frames, with the offsets worked out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace md2w {

struct Triangle {
  std::uint16_t v[3] = {0, 0, 0};
  std::uint16_t t[3] = {0, 0, 0};
};

struct Frame {
  float scale[3] = {1, 1, 1};
  float translate[3] = {0, 0, 0};
  std::string name;                                // at most 16 bytes are written
  std::vector<std::array<std::uint8_t, 4>> verts;  // x, y, z, normal index
};

struct Model {
  std::int32_t version = 8;
  std::int32_t skinwidth = 256, skinheight = 256;
  std::int32_t num_vertices = 0;
  std::vector<std::string> skins;
  std::vector<std::array<std::int16_t, 2>> st;
  std::vector<Triangle> tris;
  std::vector<Frame> frames;
  // A GL command list holding only its closing zero, after the frames. The readers take no GL
  // commands; other loaders want the list to lie inside the file. Without it the frames end the
  // file and the list's offset is the file's end.
  bool closed_gl_list = false;
};

// Header field offsets, for tests that break one field.
enum HeaderField {
  kIdent = 0, kVersion = 4, kSkinWidth = 8, kSkinHeight = 12, kFrameSize = 16, kNumSkins = 20,
  kNumVertices = 24, kNumSt = 28, kNumTris = 32, kNumGlcmds = 36, kNumFrames = 40, kOffsetSkins = 44,
  kOffsetSt = 48, kOffsetTris = 52, kOffsetFrames = 56, kOffsetGlcmds = 60, kOffsetEnd = 64
};

inline void put_int(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}
inline void put_short(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
inline void put_float(std::vector<std::uint8_t>& out, float f) {
  std::int32_t v;
  std::memcpy(&v, &f, 4);
  put_int(out, v);
}
inline void set_int(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

// The file: header, skins, texture coordinates, triangles, frames, in that order, and the closed GL
// command list when the model asks for it.
inline std::vector<std::uint8_t> Write(const Model& m) {
  const std::int32_t frame_size = 40 + 4 * m.num_vertices;
  const std::int32_t offset_skins = 68;
  const std::int32_t offset_st = offset_skins + 64 * std::int32_t(m.skins.size());
  const std::int32_t offset_tris = offset_st + 4 * std::int32_t(m.st.size());
  const std::int32_t offset_frames = offset_tris + 12 * std::int32_t(m.tris.size());
  const std::int32_t offset_glcmds = offset_frames + frame_size * std::int32_t(m.frames.size());
  const std::int32_t offset_end = offset_glcmds + (m.closed_gl_list ? 4 : 0);
  std::vector<std::uint8_t> out;
  for (char c : std::string("IDP2")) out.push_back(std::uint8_t(c));
  for (std::int32_t v : {m.version, m.skinwidth, m.skinheight, frame_size, std::int32_t(m.skins.size()),
                         m.num_vertices, std::int32_t(m.st.size()), std::int32_t(m.tris.size()), m.closed_gl_list ? 1 : 0,
                         std::int32_t(m.frames.size()), offset_skins, offset_st, offset_tris, offset_frames,
                         offset_glcmds, offset_end})
    put_int(out, v);
  for (const std::string& s : m.skins) {
    std::string padded = s.substr(0, 64);
    padded.resize(64, '\0');
    out.insert(out.end(), padded.begin(), padded.end());
  }
  for (const auto& st : m.st) {
    put_short(out, std::uint16_t(st[0]));
    put_short(out, std::uint16_t(st[1]));
  }
  for (const Triangle& t : m.tris) {
    for (std::uint16_t v : t.v) put_short(out, v);
    for (std::uint16_t v : t.t) put_short(out, v);
  }
  for (const Frame& f : m.frames) {
    for (float v : f.scale) put_float(out, v);
    for (float v : f.translate) put_float(out, v);
    std::string name = f.name.substr(0, 16);
    name.resize(16, '\0');
    out.insert(out.end(), name.begin(), name.end());
    for (int i = 0; i < m.num_vertices; ++i) {
      const std::array<std::uint8_t, 4> v =
          std::size_t(i) < f.verts.size() ? f.verts[std::size_t(i)] : std::array<std::uint8_t, 4>{0, 0, 0, 0};
      out.insert(out.end(), v.begin(), v.end());
    }
  }
  if (m.closed_gl_list) put_int(out, 0);
  return out;
}

// A small model: a tetrahedron of 4 vertices and 4 triangles, two skins, 4 texture coordinates,
// and three frames that move and scale it, named "stand01" to "stand03".
inline Model Sample() {
  Model m;
  m.skinwidth = 256;
  m.skinheight = 128;
  m.num_vertices = 4;
  m.skins = {"skins/red.pcx", "skins/blue.pcx"};
  m.st = {{{0, 0}}, {{128, 0}}, {{0, 64}}, {{256, 128}}};
  m.tris = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}, {{0, 3, 1}, {0, 3, 1}}, {{1, 3, 2}, {1, 3, 3}}};
  for (int k = 0; k < 3; ++k) {
    Frame f;
    f.scale[0] = 0.5f + float(k);
    f.scale[1] = 1;
    f.scale[2] = 2;
    f.translate[0] = -10;
    f.translate[1] = float(k);
    f.translate[2] = 5;
    f.name = "stand0" + std::to_string(k + 1);
    f.verts = {{{0, 0, 0, 0}}, {{255, 0, 10, 1}}, {{1, 2, 3, 161}}, {{10, 20, 30, std::uint8_t(40 + k)}}};
    m.frames.push_back(f);
  }
  return m;
}

// frames frames of vertices vertices, each vertex at bytes (i, frame, i + frame), with one
// triangle over each run of three vertices; for size and sequence tests.
inline Model Grid(int frames, int vertices) {
  Model m;
  m.num_vertices = vertices;
  m.st = {{{0, 0}}};
  for (int i = 0; i + 2 < vertices; i += 3)
    m.tris.push_back({{std::uint16_t(i), std::uint16_t(i + 1), std::uint16_t(i + 2)}, {0, 0, 0}});
  for (int k = 0; k < frames; ++k) {
    Frame f;
    f.name = "f" + std::to_string(k);
    for (int i = 0; i < vertices; ++i)
      f.verts.push_back({std::uint8_t(i), std::uint8_t(k), std::uint8_t(i + k), std::uint8_t(i % 162)});
    m.frames.push_back(f);
  }
  return m;
}

// A hostile file for the readers' bounds: three positions under coords texture coordinates, each
// triangle on all three with coordinates of its own, so that nearly every corner is a seam copy,
// and frames frames of the three positions (52 bytes each). Every index and normal is valid; only
// the frames times the seam copies are far more than the file's bytes.
inline Model SeamSplits(int frames, int coords) {
  Model m;
  m.num_vertices = 3;
  for (int i = 0; i < coords; ++i) m.st.push_back({{std::int16_t(i % 256), std::int16_t(i / 256)}});
  for (int i = 0; i + 2 < coords; i += 3)
    m.tris.push_back({{0, 1, 2}, {std::uint16_t(i), std::uint16_t(i + 1), std::uint16_t(i + 2)}});
  for (int k = 0; k < frames; ++k) {
    Frame f;
    f.verts = {{{0, 0, std::uint8_t(k), 5}}, {{255, 0, 0, 5}}, {{0, 255, 0, 5}}};
    m.frames.push_back(f);
  }
  return m;
}

// A bad file for the readers' refusals and benchmarks: frames frames of two positions (48 bytes
// each) right after the header, with the triangle table (four triangles a frame) and the texture
// coordinate table (twelve a frame) laid over the same bytes. Every triangle's indices are in
// range, each corner with a coordinate of its own, and every byte read as a frame vertex's normal
// is a valid index; only the sharing makes it bad.
inline std::vector<std::uint8_t> OverlappingTables(int frames) {
  const std::int32_t frame_size = 48, tables = 68, end = tables + frame_size * frames;
  std::vector<std::uint8_t> out;
  for (char c : std::string("IDP2")) out.push_back(std::uint8_t(c));
  for (std::int32_t v : {8, 256, 256, frame_size, 0, 2, 12 * frames, 4 * frames, 0, frames, tables, tables, tables,
                         tables, end, end})
    put_int(out, v);
  for (int j = 0; j < 4 * frames; ++j) {
    for (std::uint16_t v : {0, 1, 0}) put_short(out, v);
    for (int k = 0; k < 3; ++k) put_short(out, std::uint16_t(3 * j + k));
  }
  return out;
}

}  // namespace md2w
