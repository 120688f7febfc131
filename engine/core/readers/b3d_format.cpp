// The shared B3D byte rules: bounded little-endian reads, tags, chunk headers and NODE nesting.
#include "engine/core/readers/b3d_format.h"

#include <algorithm>
#include <cstring>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/surface.h"

namespace b3d {

namespace {

const char* const kTags[] = {"TEXS", "BRUS", "NODE", "ANIM", "MESH", "VRTS", "TRIS", "BONE", "KEYS"};

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

int TagNumberOf(const std::string& tag) {
  for (int i = 0; i < 9; ++i)
    if (tag == kTags[i]) return i + 1;
  return kOther;
}

bool IsKnownTag(const std::string& tag, bool phys_known) {
  return TagNumberOf(tag) != kOther || (phys_known && tag == "PHYS");
}

void ByteReader::need(std::size_t count) const {
  if (count > Remaining()) throw FormatError("read past the end of the chunk");
}

std::int32_t ByteReader::ReadInt() {
  need(4);
  const std::uint32_t u = le32(data_ + pos_);
  pos_ += 4;
  std::int32_t v;
  std::memcpy(&v, &u, 4);
  return v;
}

float ByteReader::ReadFloat() {
  need(4);
  const std::uint32_t u = le32(data_ + pos_);
  pos_ += 4;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

std::string ByteReader::ReadString() {
  const std::uint8_t* start = data_ + pos_;
  const void* zero = std::memchr(start, 0, Remaining());
  if (!zero) throw FormatError("string without its end");
  const std::size_t length = std::size_t(static_cast<const std::uint8_t*>(zero) - start);
  std::string s(reinterpret_cast<const char*>(start), length);
  pos_ += length + 1;
  return s;
}

void ByteReader::Skip(std::size_t count) {
  need(count);
  pos_ += count;
}

namespace {

constexpr std::uint32_t tag_word(const char (&t)[5]) {
  return std::uint32_t(std::uint8_t(t[0])) | std::uint32_t(std::uint8_t(t[1])) << 8 |
         std::uint32_t(std::uint8_t(t[2])) << 16 | std::uint32_t(std::uint8_t(t[3])) << 24;
}

}  // namespace

bool ByteReader::AtKnownTag(bool phys_known) const {
  if (pos_ >= size_ || size_ - pos_ < 4) return false;
  switch (le32(data_ + pos_)) {
    case tag_word("TEXS"):
    case tag_word("BRUS"):
    case tag_word("NODE"):
    case tag_word("ANIM"):
    case tag_word("MESH"):
    case tag_word("VRTS"):
    case tag_word("TRIS"):
    case tag_word("BONE"):
    case tag_word("KEYS"): return true;
    case tag_word("PHYS"): return phys_known;
    default: return false;
  }
}

std::string ByteReader::PeekTag() const {
  const std::size_t n = pos_ < size_ ? std::min<std::size_t>(4, size_ - pos_) : 0;
  return std::string(reinterpret_cast<const char*>(data_ + pos_), n);
}

ChunkHeader ReadChunkHeader(ByteReader& in, std::size_t bound) {
  ChunkHeader h;
  h.tag = in.PeekTag();
  in.Skip(4);
  const std::int32_t size = in.ReadInt();
  h.content = in.Pos();
  if (size < 0) throw FormatError("negative chunk size");
  if (std::size_t(size) > bound - std::min(bound, h.content)) throw FormatError("chunk runs past its parent");
  h.end = h.content + std::size_t(size);
  return h;
}

int NodeNesting::LevelFor(std::size_t chunk_start, std::size_t data_size, std::size_t& bound) const {
  int level = level_ + 1;
  while (level > 0 && chunk_start >= end_[level - 1]) --level;
  bound = level > 0 ? end_[level - 1] : data_size;
  return level;
}

void NodeNesting::Enter(int level, std::size_t end) {
  if (level < 0 || level >= kMaxNodeLevels) throw FormatError("nodes nested too deep");
  end_[level] = end;
  level_ = level;
}

std::size_t NodeNesting::BoundAt(std::size_t pos, std::size_t data_size) const {
  for (int level = level_; level >= 0; --level)
    if (pos < end_[level]) return end_[level];
  return data_size;
}

void AppendVertices(Surface& s, const VertexTable& verts, const std::vector<int>& vertices) {
  const std::size_t first = std::size_t(std::max(s.no_verts, 0)), n = first + vertices.size();
  if (n > std::size_t(Surface::kMaxVertices)) throw FormatError("more vertices than a surface holds");
  s.no_verts = int(n);
  while (std::size_t(s.vert_array_size) < n) s.vert_array_size *= 2;
  s.vert_coords.resize(n * 3);
  s.vert_norm.resize(n * 3);
  s.vert_col.resize(n * 4);
  s.vert_tex_coords0.resize(n * 2);
  s.vert_tex_coords1.resize(n * 2);
  constexpr float kToByte = 255.0f, kFromByte = Brush::kColourScale;
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const std::size_t i = std::size_t(vertices[k]), d = first + k;
    const float* p = &verts.xyz[i * 3];
    const float* nrm = &verts.normal[i * 3];
    const float* c = &verts.colour[i * 4];
    s.vert_coords[d * 3] = p[0];
    s.vert_coords[d * 3 + 1] = p[1];
    s.vert_coords[d * 3 + 2] = -p[2];
    s.vert_norm[d * 3] = nrm[0];
    s.vert_norm[d * 3 + 1] = nrm[1];
    s.vert_norm[d * 3 + 2] = -nrm[2];
    for (int j = 0; j < 3; ++j) s.vert_col[d * 4 + std::size_t(j)] = c[j] * kToByte * kFromByte;
    s.vert_col[d * 4 + 3] = c[3];
    s.vert_tex_coords0[d * 2] = verts.uvw0[i * 3];
    s.vert_tex_coords0[d * 2 + 1] = verts.uvw0[i * 3 + 1];
    s.vert_tex_coords1[d * 2] = verts.uvw1[i * 3];
    s.vert_tex_coords1[d * 2 + 1] = verts.uvw1[i * 3 + 1];
  }
  s.reset_vbo = Surface::kAll;
}

void AppendTriangles(Surface& s, const int* corners, std::size_t count, int offset) {
  if (count == 0) return;
  const std::size_t first = std::size_t(std::max(s.no_tris, 0)), n = first + count;
  s.no_tris = int(n);
  while (std::size_t(s.tri_array_size) <= n) s.tri_array_size *= 2;
  if (s.tris.size() < std::size_t(s.tri_array_size) * 3) s.tris.resize(std::size_t(s.tri_array_size) * 3);
  std::uint16_t* out = s.tris.data() + first * 3;
  for (std::size_t t = 0; t < count; ++t, corners += 3, out += 3) {
    out[0] = std::uint16_t(corners[2] + offset);
    out[1] = std::uint16_t(corners[1] + offset);
    out[2] = std::uint16_t(corners[0] + offset);
  }
  s.reset_vbo |= Surface::kCoords | Surface::kTexCoords | Surface::kTris;
}

void ReadVertexEntries(ByteReader& in, bool phys_known, int sets, int size, VertexTable& verts, VertexCarry& carry) {
  const auto list_ends = [&] { return in.Remaining() == 0 || in.AtKnownTag(phys_known); };
  if (sets < 0 || size < 0) throw FormatError("negative texture coordinate layout");
  // A layout larger than the chunk cannot hold one vertex; an empty list may still declare one.
  // Checked before any product of the two, which could overflow.
  const std::int64_t layout = std::int64_t(sets) * size;
  if (layout > std::int64_t(in.Remaining())) {
    if (!list_ends()) throw FormatError("vertex past the chunk");
    return;
  }
  const std::int64_t per_vertex = 12 + ((verts.flags & 1) ? 12 : 0) + ((verts.flags & 2) ? 16 : 0) + layout * 4;
  const std::size_t most = in.Remaining() / std::size_t(per_vertex);
  verts.xyz.reserve(most * 3);
  verts.normal.reserve(most * 3);
  verts.colour.reserve(most * 4);
  verts.uvw0.reserve(most * 3);
  verts.uvw1.reserve(most * 3);
  while (!list_ends()) {
    for (int k = 0; k < 3; ++k) verts.xyz.push_back(in.ReadFloat());
    if (verts.flags & 1)
      for (float& n : carry.normal) n = in.ReadFloat();
    if (verts.flags & 2)
      for (float& c : carry.colour) c = in.ReadFloat();
    verts.normal.insert(verts.normal.end(), carry.normal, carry.normal + 3);
    verts.colour.insert(verts.colour.end(), carry.colour, carry.colour + 4);
    for (int set = 0; set < sets; ++set) {
      if (set >= 2) {
        in.Skip(std::size_t(sets - set) * std::size_t(size) * 4);
        break;
      }
      // Components past w are read over, so the next field starts where it lies.
      for (int c = 0; c < size; ++c) {
        const float value = in.ReadFloat();
        if (c < 3) carry.uvw[c] = value;
      }
      std::vector<float>& out = set == 0 ? verts.uvw0 : verts.uvw1;
      out.insert(out.end(), carry.uvw, carry.uvw + 3);
    }
    // A set the chunk does not have keeps the values last read.
    if (sets < 1) verts.uvw0.insert(verts.uvw0.end(), carry.uvw, carry.uvw + 3);
    if (sets < 2) verts.uvw1.insert(verts.uvw1.end(), carry.uvw, carry.uvw + 3);
  }
}

}  // namespace b3d
