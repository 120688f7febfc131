// The shared B3D byte rules: bounded little-endian reads, tags, chunk headers and NODE nesting.
#include "engine/core/readers/b3d_format.h"

#include <algorithm>
#include <cstring>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/grow_arrays.h"
#include "engine/core/readers/surface_append.h"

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
  // Each array grows once to hold the new vertices after the surface's own, and is written a block
  // of vertices at a time from rows gathered into a small buffer, never zero-filled first.
  readers::GrowArrays<float, 5> arrays = readers::VertexArrays(s, first, vertices.size());
  arrays.Fill([&](std::size_t from, std::size_t rows, float* const out[5]) {
    float *coords = out[0], *norm = out[1], *col = out[2], *tex0 = out[3], *tex1 = out[4];
    for (std::size_t i = from; i < from + rows; ++i) {
      const float* row = verts.At(vertices[i]);
      for (int k = 0; k < 3; ++k) *coords++ = row[k];
      for (int k = 0; k < 3; ++k) *norm++ = row[VertexTable::kNormal + std::size_t(k)];
      for (int k = 0; k < 4; ++k) *col++ = row[VertexTable::kColour + std::size_t(k)];
      for (int k = 0; k < 2; ++k) *tex0++ = row[VertexTable::kUV0 + std::size_t(k)];
      for (int k = 0; k < 2; ++k) *tex1++ = row[VertexTable::kUV1 + std::size_t(k)];
    }
  });
  s.reset_vbo = Surface::kAll;
}

void AppendTriangles(Surface& s, const int* corners, std::size_t count, int offset, const int* map) {
  if (count == 0) return;
  if (map)
    readers::AppendTriangles(s, count, [&](std::size_t t, int k) { return map[corners[t * 3 + std::size_t(k)] + offset]; });
  else
    readers::AppendTriangles(s, count, [&](std::size_t t, int k) { return corners[t * 3 + std::size_t(k)] + offset; });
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
  const std::size_t stride = std::size_t(per_vertex);
  // The table is made once, for the most whole vertices the chunk can hold, and holds those read.
  const std::size_t most = in.Remaining() / stride;
  verts.data.reset(new float[most * VertexTable::kStride]);
  const bool normals = verts.flags & 1, colours = verts.flags & 2;
  const int kept_sets = std::min(sets, 2), kept_comps = std::min(size, 3);
  constexpr float kToByte = 255.0f, kFromByte = Brush::kColourScale;
  // The carried values live in locals meanwhile, which no store to the table can change.
  float nrm[3], col[4], u = carry.uvw[0], v = carry.uvw[1], w = carry.uvw[2];
  std::copy(carry.normal, carry.normal + 3, nrm);
  std::copy(carry.colour, carry.colour + 4, col);
  float* row = verts.data.get();
  std::size_t whole = 0;
  for (; whole < most && !in.AtKnownTag(phys_known); ++whole, row += VertexTable::kStride) {
    const std::uint8_t* p = in.Here();
    row[0] = Le32Float(p);
    row[1] = Le32Float(p + 4);
    row[2] = -Le32Float(p + 8);
    p += 12;
    if (normals) {
      nrm[0] = Le32Float(p);
      nrm[1] = Le32Float(p + 4);
      nrm[2] = Le32Float(p + 8);
      p += 12;
    }
    if (colours) {
      col[0] = Le32Float(p);
      col[1] = Le32Float(p + 4);
      col[2] = Le32Float(p + 8);
      col[3] = Le32Float(p + 12);
      p += 16;
    }
    float* n = row + VertexTable::kNormal;
    n[0] = nrm[0];
    n[1] = nrm[1];
    n[2] = -nrm[2];
    float* c = row + VertexTable::kColour;
    c[0] = col[0] * kToByte * kFromByte;
    c[1] = col[1] * kToByte * kFromByte;
    c[2] = col[2] * kToByte * kFromByte;
    c[3] = col[3];
    // Components past w are read over; a set the chunk does not have keeps the values last read.
    float* set_uv[2] = {row + VertexTable::kUV0, row + VertexTable::kUV1};
    for (int set = 0; set < 2; ++set, p += std::size_t(size) * 4) {
      if (set < kept_sets) {
        if (kept_comps > 0) u = Le32Float(p);
        if (kept_comps > 1) v = Le32Float(p + 4);
        if (kept_comps > 2) w = Le32Float(p + 8);
      }
      set_uv[set][0] = u;
      set_uv[set][1] = v;
    }
    in.Skip(stride);
  }
  verts.count = int(whole);
  std::copy(nrm, nrm + 3, carry.normal);
  std::copy(col, col + 4, carry.colour);
  carry.uvw[0] = u;
  carry.uvw[1] = v;
  carry.uvw[2] = w;
  if (!list_ends()) {
    // A vertex cut by the chunk's end: read field by field up to the read that fails.
    const int fields = 3 + (normals ? 3 : 0) + (colours ? 4 : 0);
    for (int k = 0; k < fields; ++k) in.ReadFloat();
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

void ReadTriangleEntries(ByteReader& in, bool phys_known, int vertex_count, std::vector<int>& out, int& lo, int& hi) {
  const auto list_ends = [&] { return in.Remaining() == 0 || in.AtKnownTag(phys_known); };
  // out grows once, to the most whole triangles the chunk can hold, and takes those read a block
  // at a time, never zero-filled first.
  const std::size_t most = in.Remaining() / 12, base = out.size();
  out.reserve(base + most * 3);
  const std::uint32_t count = std::uint32_t(std::max(vertex_count, 0));
  constexpr std::size_t kBlock = 256;
  int block[kBlock * 3];
  for (std::size_t t = 0; t < most;) {
    std::size_t n = 0;
    bool stop = false;
    for (; n < kBlock && t < most; ++n, ++t) {
      if (in.AtKnownTag(phys_known)) {
        stop = true;
        break;
      }
      const std::uint8_t* p = in.Here();
      const std::int32_t a = Le32Int(p), b = Le32Int(p + 4), c = Le32Int(p + 8);
      // Negative numbers turn into large ones, so one comparison each tells both bounds.
      if (!(std::uint32_t(a) < count && std::uint32_t(b) < count && std::uint32_t(c) < count)) {
        stop = true;
        break;
      }
      block[n * 3] = a;
      block[n * 3 + 1] = b;
      block[n * 3 + 2] = c;
      in.Skip(12);
    }
    out.insert(out.end(), block, block + n * 3);
    if (stop) break;
  }
  // In a pass of its own, which the compiler can do several corners at a time.
  int low = lo, high = hi;
  for (std::size_t i = base; i < out.size(); ++i) {
    low = std::min(low, out[i]);
    high = std::max(high, out[i]);
  }
  lo = low;
  hi = high;
  // A triangle naming a vertex that does not exist, or cut by the chunk's end: read corner by
  // corner up to the one that fails.
  while (!list_ends()) {
    for (int k = 0; k < 3; ++k) {
      const int v = in.ReadInt();
      if (v < 0 || v >= vertex_count) throw FormatError("triangle names a vertex that does not exist");
      out.push_back(v);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
}

void ShareOutGroup(const std::vector<int>& t, int lo, int hi, const std::function<void(GroupShare&)>& take) {
  // Surface vertex numbers by file vertex - lo, -1 where the surface being built lacks it; only
  // the entries a surface set are put back after it.
  std::vector<int> local(std::size_t(hi - lo + 1), -1);
  GroupShare share;
  constexpr std::size_t kMost = std::size_t(Surface::kMaxVertices);
  int* const slot = local.data();
  const int* const corner = t.data();
  std::size_t first = 0;
  while (first < t.size()) {
    share.vertices.resize(kMost);
    int* const out = share.vertices.data();
    std::size_t made = 0, end = first;
    for (; end < t.size(); end += 3) {
      const std::size_t a = std::size_t(corner[end] - lo), b = std::size_t(corner[end + 1] - lo),
                        c = std::size_t(corner[end + 2] - lo);
      const std::size_t fresh = std::size_t(slot[a] < 0) + std::size_t(slot[b] < 0) + std::size_t(slot[c] < 0);
      if (made + fresh > kMost) break;
      for (const std::size_t v : {a, b, c})
        if (slot[v] < 0) {
          slot[v] = int(made);
          out[made++] = int(v) + lo;
        }
    }
    share.vertices.resize(made);
    share.corners = corner + first;
    share.triangles = (end - first) / 3;
    share.map = slot;
    share.offset = -lo;
    const auto [vlo, vhi] = std::minmax_element(share.vertices.begin(), share.vertices.end());
    share.origin = VertexOrigin{*vlo, *vhi, {}};
    share.origin.local.assign(local.begin() + (*vlo - lo), local.begin() + (*vhi - lo) + 1);
    take(share);
    for (const int v : share.vertices) local[std::size_t(v - lo)] = -1;
    first = end;
  }
}

}  // namespace b3d
