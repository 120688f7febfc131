// The shared B3D byte rules: bounded little-endian reads, tags, chunk headers and NODE nesting.
#include "engine/core/readers/b3d_format.h"

#include <algorithm>
#include <cstring>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/surface.h"

namespace b3d {

namespace {

const char* const kTags[] = {"TEXS", "BRUS", "NODE", "ANIM", "MESH", "VRTS", "TRIS", "BONE", "KEYS"};

}  // namespace

int TagNumberOf(const std::string& tag) {
  for (int i = 0; i < 9; ++i)
    if (tag == kTags[i]) return i + 1;
  return kOther;
}

bool IsKnownTag(const std::string& tag, bool phys_known) {
  return TagNumberOf(tag) != kOther || (phys_known && tag == "PHYS");
}

void ByteReader::fail_past_end() { throw FormatError("read past the end of the chunk"); }

std::string ByteReader::ReadString() {
  const std::uint8_t* start = data_ + pos_;
  const void* zero = std::memchr(start, 0, Remaining());
  if (!zero) throw FormatError("string without its end");
  const std::size_t length = std::size_t(static_cast<const std::uint8_t*>(zero) - start);
  std::string s(reinterpret_cast<const char*>(start), length);
  pos_ += length + 1;
  return s;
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
  // Each array holds the surface's vertices before these and grows once; the new entries are
  // written as they are appended, never zeroed first.
  const auto open = [&](std::vector<float>& a, std::size_t comps) -> std::vector<float>& {
    a.resize(first * comps);
    a.reserve(n * comps);
    return a;
  };
  std::vector<float>& coords = open(s.vert_coords, 3);
  std::vector<float>& norm = open(s.vert_norm, 3);
  std::vector<float>& col = open(s.vert_col, 4);
  std::vector<float>& tex0 = open(s.vert_tex_coords0, 2);
  std::vector<float>& tex1 = open(s.vert_tex_coords1, 2);
  constexpr float kToByte = 255.0f, kFromByte = Brush::kColourScale;
  for (const int v : vertices) {
    const std::size_t i = std::size_t(v);
    const float* p = &verts.xyz[i * 3];
    const float* nrm = &verts.normal[i * 3];
    const float* c = &verts.colour[i * 4];
    coords.push_back(p[0]);
    coords.push_back(p[1]);
    coords.push_back(-p[2]);
    norm.push_back(nrm[0]);
    norm.push_back(nrm[1]);
    norm.push_back(-nrm[2]);
    for (int j = 0; j < 3; ++j) col.push_back(c[j] * kToByte * kFromByte);
    col.push_back(c[3]);
    tex0.push_back(verts.uvw0[i * 3]);
    tex0.push_back(verts.uvw0[i * 3 + 1]);
    tex1.push_back(verts.uvw1[i * 3]);
    tex1.push_back(verts.uvw1[i * 3 + 1]);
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
  const std::size_t stride = std::size_t(per_vertex), most = in.Remaining() / stride;
  verts.xyz.reserve(most * 3);
  verts.normal.reserve(most * 3);
  verts.colour.reserve(most * 4);
  verts.uvw0.reserve(most * 3);
  verts.uvw1.reserve(most * 3);
  const auto push3 = [](std::vector<float>& out, const float* v) {
    out.push_back(v[0]);
    out.push_back(v[1]);
    out.push_back(v[2]);
  };
  const bool normals = verts.flags & 1, colours = verts.flags & 2;
  const int kept_sets = std::min(sets, 2), kept_comps = std::min(size, 3);
  while (!list_ends()) {
    if (in.Remaining() >= stride) {
      // The whole vertex lies inside the chunk: its fields are taken without a check each.
      const std::uint8_t* p = in.Here();
      for (int k = 0; k < 3; ++k, p += 4) verts.xyz.push_back(Le32Float(p));
      if (normals)
        for (float& n : carry.normal) n = Le32Float(p), p += 4;
      if (colours)
        for (float& c : carry.colour) c = Le32Float(p), p += 4;
      push3(verts.normal, carry.normal);
      verts.colour.insert(verts.colour.end(), carry.colour, carry.colour + 4);
      for (int set = 0; set < kept_sets; ++set, p += std::size_t(size) * 4) {
        for (int c = 0; c < kept_comps; ++c) carry.uvw[c] = Le32Float(p + 4 * c);
        push3(set == 0 ? verts.uvw0 : verts.uvw1, carry.uvw);
      }
      if (sets < 1) push3(verts.uvw0, carry.uvw);
      if (sets < 2) push3(verts.uvw1, carry.uvw);
      in.Skip(stride);
      continue;
    }
    // A vertex cut by the chunk's end: read field by field up to the read that fails.
    for (int k = 0; k < 3; ++k) verts.xyz.push_back(in.ReadFloat());
    if (normals)
      for (float& n : carry.normal) n = in.ReadFloat();
    if (colours)
      for (float& c : carry.colour) c = in.ReadFloat();
    for (int set = 0; set < sets; ++set) {
      if (set >= 2) {
        in.Skip(std::size_t(sets - set) * std::size_t(size) * 4);
        break;
      }
      for (int c = 0; c < size; ++c) in.ReadFloat();
    }
    throw FormatError("vertex past the chunk");
  }
}

void ReadTriangleEntries(ByteReader& in, bool phys_known, int vertex_count, std::vector<int>& out) {
  const auto list_ends = [&] { return in.Remaining() == 0 || in.AtKnownTag(phys_known); };
  const std::uint32_t count = std::uint32_t(std::max(vertex_count, 0));
  out.reserve(out.size() + in.Remaining() / 4);
  while (!list_ends()) {
    if (in.Remaining() >= 12) {
      const std::uint8_t* p = in.Here();
      const std::int32_t a = Le32Int(p), b = Le32Int(p + 4), c = Le32Int(p + 8);
      // Negative numbers turn into large ones, so one comparison each tells both bounds.
      if (std::uint32_t(a) < count && std::uint32_t(b) < count && std::uint32_t(c) < count) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        in.Skip(12);
        continue;
      }
    }
    // A triangle cut by the chunk's end or naming a vertex that does not exist: read corner by
    // corner up to the one that fails.
    for (int k = 0; k < 3; ++k) {
      const int v = in.ReadInt();
      if (v < 0 || v >= vertex_count) throw FormatError("triangle names a vertex that does not exist");
      out.push_back(v);
    }
  }
}

}  // namespace b3d
