// The 3DS writer: chunks with lengths filled in at their end, and the model written as chunks.
#include "tools/3ds_writer/3ds_writer.h"

#include <cstdio>
#include <cstring>

namespace m3dsw {

// Serialises a model depth first into one growing byte buffer: Write opens the outermost chunk and
// passes the ChunkWriter to the write_ helpers, which nest their own chunks inside it. The stack
// of open length positions is the state they share, so each Begin needs its End, innermost first.
// Numbers go out low byte first whatever the host's byte order. WriteFile is a separate step that
// puts finished bytes on disk.
void ChunkWriter::Begin(std::uint16_t id) {
  U16(id);
  // Keeps an offset rather than a pointer, because bytes_ may reallocate before End comes back to
  // patch the length.
  open_.push_back(bytes_.size());
  U32(0);
}

// Needs a chunk to be open, since back() on an empty stack is undefined.
void ChunkWriter::End() {
  const std::size_t at = open_.back();
  open_.pop_back();
  // The length covers the whole chunk, and at lies 2 bytes past its start, after the identifier. A
  // chunk at offset 0 with 2 payload bytes has at = 2 and 8 bytes in all, so the length is 8 - 2 +
  // 2 = 8.
  const std::uint32_t length = std::uint32_t(bytes_.size() - at + 2);
  for (int i = 0; i < 4; ++i) bytes_[at + std::size_t(i)] = std::uint8_t(length >> (8 * i));
}

void ChunkWriter::U8(std::uint8_t v) { bytes_.push_back(v); }

void ChunkWriter::U16(std::uint16_t v) {
  U8(std::uint8_t(v));
  U8(std::uint8_t(v >> 8));
}

void ChunkWriter::U32(std::uint32_t v) {
  U16(std::uint16_t(v));
  U16(std::uint16_t(v >> 16));
}

void ChunkWriter::Float(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  U32(u);
}

void ChunkWriter::CString(const std::string& s) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  U8(0);
}

namespace {

void write_map(ChunkWriter& w, std::uint16_t id, const Map& map) {
  w.Begin(id);
  w.Begin(0xA300);
  w.CString(map.file);
  w.End();
  if (map.params) {
    // Each parameter gets a chunk of its own, so this order must match the order of the values in
    // Map::params.
    const std::uint16_t ids[5] = {0xA354, 0xA356, 0xA358, 0xA35A, 0xA35C};
    for (int i = 0; i < 5; ++i) {
      w.Begin(ids[i]);
      w.Float((*map.params)[std::size_t(i)]);
      w.End();
    }
  }
  w.End();
}

void write_material(ChunkWriter& w, const Material& m) {
  w.Begin(0xAFFF);
  w.Begin(0xA000);
  w.CString(m.name);
  w.End();
  // Both colour forms share one parent chunk, the float form first; with neither set the parent is
  // left out too.
  if (m.diffuse_float || m.diffuse_byte) {
    w.Begin(0xA020);
    if (m.diffuse_float) {
      w.Begin(0x0010);
      for (float c : *m.diffuse_float) w.Float(c);
      w.End();
    }
    if (m.diffuse_byte) {
      w.Begin(0x0011);
      for (std::uint8_t c : *m.diffuse_byte) w.U8(c);
      w.End();
    }
    w.End();
  }
  if (m.shininess) {
    w.Begin(0xA040);
    w.Begin(0x0030);
    w.U16(std::uint16_t(*m.shininess));
    w.End();
    w.End();
  }
  if (m.map1) write_map(w, 0xA200, *m.map1);
  if (m.map2) write_map(w, 0xA33A, *m.map2);
  w.End();
}

void write_object(ChunkWriter& w, const Object& o) {
  w.Begin(0x4000);
  w.CString(o.name);
  w.Begin(0x4100);
  w.Begin(0x4110);
  // The count field has 16 bits, so an object must stay within 65535 vertices; the same limit
  // holds for the other counts and the indices below.
  w.U16(std::uint16_t(o.vertices.size()));
  for (const auto& v : o.vertices)
    for (float c : v) w.Float(c);
  w.End();
  if (!o.uvs.empty()) {
    w.Begin(0x4140);
    w.U16(std::uint16_t(o.uvs.size()));
    for (const auto& uv : o.uvs)
      for (float c : uv) w.Float(c);
    w.End();
  }
  if (o.matrix) {
    w.Begin(0x4160);
    for (float c : *o.matrix) w.Float(c);
    w.End();
  }
  w.Begin(0x4120);
  w.U16(std::uint16_t(o.faces.size()));
  for (const auto& f : o.faces) {
    for (int c : f) w.U16(std::uint16_t(c));
    // Every face carries the same fourth word, which makes a face 8 bytes long.
    w.U16(7);
  }
  // Groups and smoothing are nested in the face chunk, so 0x4120 stays open until they are
  // written.
  for (const Group& g : o.groups) {
    w.Begin(0x4130);
    w.CString(g.material);
    w.U16(std::uint16_t(g.faces.size()));
    for (int f : g.faces) w.U16(std::uint16_t(f));
    w.End();
  }
  if (!o.smoothing.empty()) {
    w.Begin(0x4150);
    // No count is written here, so the list's length has to follow from the face count.
    for (std::uint32_t s : o.smoothing) w.U32(s);
    w.End();
  }
  w.End();
  w.End();
  w.End();
}

// values is how many floats of each key are written, and must not exceed the 4 that TrackKey
// holds. A key with 3 values takes 4 + 2 + 12 = 18 bytes.
void write_track(ChunkWriter& w, std::uint16_t id, const std::vector<TrackKey>& keys, int values) {
  if (keys.empty()) return;
  w.Begin(id);
  w.U16(0);
  w.U32(0);
  w.U32(0);
  w.U16(std::uint16_t(keys.size()));
  w.U16(0);
  for (const TrackKey& k : keys) {
    w.U32(k.frame);
    w.U16(0);
    for (int i = 0; i < values; ++i) w.Float(k.value[i]);
  }
  w.End();
}

void write_node(ChunkWriter& w, const Node& n) {
  w.Begin(0xB002);
  w.Begin(0xB010);
  w.CString(n.name);
  w.U16(0);
  w.U16(0);
  // The default parent 0xFFFF passes unchanged, and -1 would narrow to the same word.
  w.U16(std::uint16_t(n.parent));
  w.End();
  if (!n.instance.empty()) {
    w.Begin(0xB011);
    w.CString(n.instance);
    w.End();
  }
  if (n.pivot) {
    w.Begin(0xB013);
    for (float c : *n.pivot) w.Float(c);
    w.End();
  }
  write_track(w, 0xB020, n.position, 3);
  write_track(w, 0xB021, n.rotation, 4);
  write_track(w, 0xB022, n.scale, 3);
  w.End();
}

}  // namespace

std::vector<std::uint8_t> Write(const Model& model) {
  ChunkWriter w;
  w.Begin(0x4D4D);
  w.Begin(0x0002);
  w.U32(model.version);
  w.End();
  w.Begin(0x3D3D);
  if (model.master_scale) {
    w.Begin(0x0100);
    w.Float(*model.master_scale);
    w.End();
  }
  for (const Material& m : model.materials) write_material(w, m);
  for (const Object& o : model.objects) write_object(w, o);
  w.End();
  if (!model.nodes.empty()) {
    w.Begin(0xB000);
    for (const Node& n : model.nodes) write_node(w, n);
    w.End();
  }
  w.End();
  return w.Bytes();
}

bool WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so the file is closed even after a short write; its
  // result counts because buffered bytes may only reach the disk there.
  return std::fclose(f) == 0 && ok;
}

}  // namespace m3dsw
