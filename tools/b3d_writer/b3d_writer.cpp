// The B3D writer: chunks with patched sizes, and a model description written through them.
#include "tools/b3d_writer/b3d_writer.h"

#include <cstdio>
#include <cstring>

namespace b3dw {

// Turns a model into bytes in one pass: Write opens the outer chunk, puts out textures and
// brushes, then lets write_node recurse down the tree. All of them append to one buffer and share
// one stack of size positions, so chunks must be closed innermost first. Integers and floats go
// out low byte first on any host. Indices and flags are written as given, so keeping them
// consistent is up to whoever builds the model.
void ChunkWriter::Tag(const char tag[4]) { bytes_.insert(bytes_.end(), tag, tag + 4); }

void ChunkWriter::Begin(const char tag[4]) {
  Tag(tag);
  open_.push_back(bytes_.size());
  Int(0);
}

void ChunkWriter::End() {
  const std::size_t at = open_.back();
  open_.pop_back();
  // Unlike the buffer position, the size counts the payload alone, without the tag or the size
  // field. A 3-byte payload in a chunk at offset 0 has at = 4 and 11 bytes in all, so the size is
  // 11 - 4 - 4 = 3.
  const auto size = static_cast<std::uint32_t>(bytes_.size() - at - 4);
  for (int i = 0; i < 4; ++i) bytes_[at + std::size_t(i)] = static_cast<std::uint8_t>(size >> (8 * i));
}

void ChunkWriter::Int(std::int32_t v) {
  std::uint32_t u;
  // Copies the bits so that the shifts below work on an unsigned value; -1 becomes four 0xFF
  // bytes.
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void ChunkWriter::Float(float v) {
  std::int32_t i;
  std::memcpy(&i, &v, 4);
  Int(i);
}

void ChunkWriter::String(const std::string& s) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  bytes_.push_back(0);
}

namespace {

void write_mesh(ChunkWriter& w, const Mesh& m) {
  w.Begin("MESH");
  w.Int(m.brush);
  w.Begin("VRTS");
  w.Int(m.flags);
  w.Int(m.tex_coord_sets);
  w.Int(m.tex_coord_set_size);
  for (const Vertex& v : m.vertices) {
    for (float f : v.pos) w.Float(f);
    // These tests must agree with the flags written in the header above, which tell a reader how
    // long each vertex is.
    if (m.flags & 1)
      for (float f : v.normal) w.Float(f);
    if (m.flags & 2)
      for (float f : v.colour) w.Float(f);
    // Vertex stores two sets of three values; a larger declared layout is padded with zeros so
    // that each vertex still has the declared length.
    for (int set = 0; set < m.tex_coord_sets; ++set)
      for (int c = 0; c < m.tex_coord_set_size; ++c) w.Float(set < 2 && c < 3 ? v.uvw[set][c] : 0.0f);
  }
  w.End();
  for (const Triangles& t : m.surfaces) {
    w.Begin("TRIS");
    w.Int(t.brush);
    for (const auto& tri : t.tris)
      for (int i : tri) w.Int(i);
    w.End();
  }
  w.End();
}

void write_keys(ChunkWriter& w, const Keys& k) {
  w.Begin("KEYS");
  w.Int(k.flags);
  for (const Key& key : k.keys) {
    w.Int(key.frame);
    // The set's flags apply to each of its keys, so a set with flags 1 writes 4 + 12 = 16 bytes a
    // key.
    if (k.flags & 1)
      for (float f : key.pos) w.Float(f);
    if (k.flags & 2)
      for (float f : key.scale) w.Float(f);
    if (k.flags & 4)
      for (float f : key.rot) w.Float(f);
  }
  w.End();
}

void write_node(ChunkWriter& w, const Node& n) {
  w.Begin("NODE");
  w.String(n.name);
  for (float f : n.position) w.Float(f);
  for (float f : n.scale) w.Float(f);
  for (float f : n.rotation) w.Float(f);
  if (n.mesh) write_mesh(w, *n.mesh);
  // A bone without weights still gets its chunk, left empty, so the node stays marked as a bone.
  if (n.bone) {
    w.Begin("BONE");
    for (const Weight& wt : n.weights) {
      w.Int(wt.vertex);
      w.Float(wt.weight);
    }
    w.End();
  }
  for (const Keys& k : n.keys) write_keys(w, k);
  if (n.anim) {
    w.Begin("ANIM");
    w.Int(n.anim->flags);
    w.Int(n.anim->frames);
    w.Float(n.anim->fps);
    w.End();
  }
  // Children are written before this node's End, so their chunks lie inside it and count towards
  // its size.
  for (const Node& child : n.children) write_node(w, child);
  w.End();
}

}  // namespace

std::vector<std::uint8_t> Write(const Model& model) {
  ChunkWriter w;
  w.Begin("BB3D");
  w.Int(model.version);
  if (!model.textures.empty()) {
    w.Begin("TEXS");
    for (const Texture& t : model.textures) {
      w.String(t.file);
      w.Int(t.flags);
      w.Int(t.blend);
      w.Float(t.pos[0]);
      w.Float(t.pos[1]);
      w.Float(t.scale[0]);
      w.Float(t.scale[1]);
      w.Float(t.rotation);
    }
    w.End();
  }
  // One BRUS chunk per slot count, since the count is written once for the chunk.
  std::size_t i = 0;
  // Groups runs of neighbouring brushes without reordering them, which keeps brush indices valid.
  // Slot counts 1, 1, 0, 1 give three chunks. The inner loop takes at least one brush each time,
  // so the outer one ends.
  while (i < model.brushes.size()) {
    const std::size_t slots = model.brushes[i].textures.size();
    w.Begin("BRUS");
    w.Int(static_cast<std::int32_t>(slots));
    for (; i < model.brushes.size() && model.brushes[i].textures.size() == slots; ++i) {
      const Brush& b = model.brushes[i];
      w.String(b.name);
      for (float f : b.rgba) w.Float(f);
      w.Float(b.shininess);
      w.Int(b.blend);
      w.Int(b.fx);
      for (int t : b.textures) w.Int(t);
    }
    w.End();
  }
  write_node(w, model.root);
  w.End();
  return w.Bytes();
}

bool WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The empty case is handled apart because data() may then be null.
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closes the file even after a short write, and reports failure if the final flush fails.
  return std::fclose(f) == 0 && ok;
}

}  // namespace b3dw
