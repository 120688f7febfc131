// The shared B3D byte rules: bounded little-endian reads, tags, chunk headers and NODE nesting.
#include "engine/core/readers/b3d_format.h"

#include <algorithm>
#include <cstdint>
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

void TriangleList::Add(const std::uint8_t* first, std::size_t triangles) {
  if (triangles == 0) return;
  pieces_.push_back({first, triangles});
  count_ += triangles;
}

void TriangleList::Clear() {
  pieces_.clear();
  count_ = 0;
}

const std::uint8_t* TriangleList::Bytes(std::vector<std::uint8_t>& storage) const {
  if (pieces_.size() == 1) return pieces_[0].first;
  storage.clear();
  storage.reserve(count_ * 12);
  for (const Piece& p : pieces_) storage.insert(storage.end(), p.first, p.first + p.triangles * 12);
  return storage.data();
}

namespace {

// Rows from to from + rows - 1 of the vertices given (list[i], or first + i without a list), as
// AppendVertices writes them to its five arrays at out.
struct VertexRows {
  const VertexTable& verts;
  const int* list;
  int first;
  const std::uint8_t* entry(std::size_t i) const {
    const std::size_t v = list ? std::size_t(list[i]) : std::size_t(first) + i;
    return verts.entries + v * verts.entry_size;
  }

  // Any layout, field by field.
  void AnyLayout(std::size_t from, std::size_t rows, float* const out[5]) const {
    static constexpr int kArray[VertexTable::kStride] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4};
    static constexpr std::size_t kComps[5] = {3, 3, 4, 2, 2};
    static constexpr std::size_t kFirst[5] = {0, VertexTable::kNormal, VertexTable::kColour, VertexTable::kUV0,
                                              VertexTable::kUV1};
    for (std::size_t f = 0; f < VertexTable::kStride; ++f) {
      const int a = kArray[f];
      const std::size_t comps = kComps[a];
      float* o = out[a] + (f - kFirst[a]);
      const int offset = verts.source[f];
      for (std::size_t i = 0; i < rows; ++i)
        o[i * comps] = offset < 0 ? verts.value[f] : VertexTable::Field(f, entry(from + i), offset);
    }
  }

  // The usual layouts: normals and colours there or not, and sets texture coordinate sets of at
  // least u and v (the second a copy of the first when sets is 1), row by row.
  template <bool kNormals, bool kColours, int kSets>
  void Layout(std::size_t from, std::size_t rows, float* const out[5]) const {
    const int colour = verts.source[VertexTable::kColour];
    const int uv0 = verts.source[VertexTable::kUV0], uv1 = verts.source[VertexTable::kUV1];
    const float* value = verts.value;
    float *xyz = out[0], *normal = out[1], *rgba = out[2], *tex0 = out[3], *tex1 = out[4];
    for (std::size_t i = 0; i < rows; ++i, xyz += 3, normal += 3, rgba += 4, tex0 += 2, tex1 += 2) {
      const std::uint8_t* e = entry(from + i);
      xyz[0] = Le32Float(e);
      xyz[1] = Le32Float(e + 4);
      xyz[2] = -Le32Float(e + 8);
      for (std::size_t k = 0; k < 3; ++k) {
        if constexpr (kNormals)
          normal[k] = VertexTable::Field(VertexTable::kNormal + k, e, 12 + 4 * int(k));
        else
          normal[k] = value[VertexTable::kNormal + k];
      }
      for (std::size_t k = 0; k < 4; ++k) {
        if constexpr (kColours)
          rgba[k] = VertexTable::Field(VertexTable::kColour + k, e, colour + 4 * int(k));
        else
          rgba[k] = value[VertexTable::kColour + k];
      }
      for (std::size_t k = 0; k < 2; ++k) {
        if constexpr (kSets > 0)
          tex0[k] = Le32Float(e + uv0 + 4 * int(k));
        else
          tex0[k] = value[VertexTable::kUV0 + k];
        if constexpr (kSets > 1)
          tex1[k] = Le32Float(e + uv1 + 4 * int(k));
        else if constexpr (kSets == 1)
          tex1[k] = tex0[k];
        else
          tex1[k] = value[VertexTable::kUV1 + k];
      }
    }
  }
};

using RowFill = void (VertexRows::*)(std::size_t, std::size_t, float* const[5]) const;

// The way the table's layout is written: one of the usual ones where it is one.
RowFill row_fill(const VertexTable& v) {
  const int* src = v.source;
  const bool normals = src[VertexTable::kNormal] >= 0, colours = src[VertexTable::kColour] >= 0;
  const std::size_t u0 = VertexTable::kUV0, u1 = VertexTable::kUV1;
  int sets = -1;
  if (src[u0] < 0 && src[u0 + 1] < 0 && src[u1] < 0 && src[u1 + 1] < 0)
    sets = 0;
  else if (src[u0] >= 0 && src[u0 + 1] == src[u0] + 4 && src[u1] == src[u0] && src[u1 + 1] == src[u0 + 1])
    sets = 1;
  else if (src[u0] >= 0 && src[u0 + 1] == src[u0] + 4 && src[u1] > src[u0] && src[u1 + 1] == src[u1] + 4)
    sets = 2;
  static constexpr RowFill kFills[2][2][3] = {
      {{&VertexRows::Layout<false, false, 0>, &VertexRows::Layout<false, false, 1>, &VertexRows::Layout<false, false, 2>},
       {&VertexRows::Layout<false, true, 0>, &VertexRows::Layout<false, true, 1>, &VertexRows::Layout<false, true, 2>}},
      {{&VertexRows::Layout<true, false, 0>, &VertexRows::Layout<true, false, 1>, &VertexRows::Layout<true, false, 2>},
       {&VertexRows::Layout<true, true, 0>, &VertexRows::Layout<true, true, 1>, &VertexRows::Layout<true, true, 2>}}};
  return sets < 0 ? &VertexRows::AnyLayout : kFills[normals][colours][sets];
}

}  // namespace

void AppendVertices(Surface& s, const VertexTable& verts, const int* list, int first, std::size_t count) {
  const std::size_t had = std::size_t(std::max(s.no_verts, 0)), n = had + count;
  if (n > std::size_t(Surface::kMaxVertices)) throw FormatError("more vertices than a surface holds");
  s.no_verts = int(n);
  while (std::size_t(s.vert_array_size) < n) s.vert_array_size *= 2;
  // Each array grows once to hold the new vertices after the surface's own, and is written a block
  // of vertices at a time straight from the file's bytes, never zero-filled first.
  readers::GrowArrays<VertexArray, 5> arrays = readers::VertexArrays(s, had, count);
  const VertexRows rows{verts, list, first};
  const RowFill fill = row_fill(verts);
  arrays.Fill([&](std::size_t from, std::size_t block, float* const out[5]) { (rows.*fill)(from, block, out); });
  s.reset_vbo = Surface::kAll;
}

void AppendTriangles(Surface& s, const std::uint8_t* corners, std::size_t count, int offset) {
  if (count == 0) return;
  readers::AppendTriangles(s, count, [&](std::size_t t, int k) { return Le32Int(corners + t * 12 + std::size_t(k) * 4) + offset; });
}

void AppendTriangles(Surface& s, const std::uint16_t* corners, std::size_t count) {
  if (count == 0) return;
  readers::AppendTriangles(s, count, [&](std::size_t t, int k) { return corners[t * 3 + std::size_t(k)]; });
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
  const bool normals = verts.flags & 1, colours = verts.flags & 2;
  const std::int64_t per_vertex = 12 + (normals ? 12 : 0) + (colours ? 16 : 0) + layout * 4;
  const std::size_t stride = std::size_t(per_vertex);
  const int kept_sets = std::min(sets, 2), kept_comps = std::min(size, 3);
  // Where each field of a row is read, or the value it takes from before.
  int* src = verts.source;
  float* val = verts.value;
  for (int k = 0; k < 3; ++k) src[k] = 4 * k;
  for (int k = 0; k < 3; ++k) {
    src[VertexTable::kNormal + std::size_t(k)] = normals ? 12 + 4 * k : -1;
    val[VertexTable::kNormal + std::size_t(k)] = k == 2 ? -carry.normal[k] : carry.normal[k];
  }
  const int colour_at = normals ? 24 : 12, uv_at = colour_at + (colours ? 16 : 0);
  for (int k = 0; k < 4; ++k) {
    const std::size_t f = VertexTable::kColour + std::size_t(k);
    src[f] = colours ? colour_at + 4 * k : -1;
    val[f] = k < 3 ? carry.colour[k] * 255.0f * Brush::kColourScale : carry.colour[k];
  }
  // u and v of each set: read where the vertex has them, else those of the set before (the carried
  // ones for the first).
  const std::size_t uv[2] = {VertexTable::kUV0, VertexTable::kUV1};
  for (int set = 0; set < 2; ++set)
    for (int k = 0; k < 2; ++k) {
      const std::size_t f = uv[set] + std::size_t(k);
      if (set < kept_sets && k < kept_comps) {
        // Past the chunk's size (so no vertex is read) when it does not fit an int.
        const std::int64_t at = uv_at + std::int64_t(set) * size * 4 + 4 * k;
        src[f] = at < std::int64_t(in.Remaining()) ? int(at) : -1;
      } else if (set == 0) {
        src[f] = -1;
        val[f] = carry.uvw[k];
      } else {
        src[f] = src[uv[0] + std::size_t(k)];
        val[f] = val[uv[0] + std::size_t(k)];
      }
    }
  verts.entries = in.Here();
  verts.entry_size = stride;
  // The list holds the most whole vertices the chunk can, up to one that starts with a known tag.
  const std::size_t most = in.Remaining() / stride;
  std::size_t whole = 0;
  for (std::size_t at = in.Pos(); whole < most && !in.KnownTagAt(at, phys_known); ++whole) at += stride;
  in.Skip(whole * stride);
  verts.count = int(whole);
  if (whole > 0) {
    // The carried values are those of the last vertex read.
    const std::uint8_t* last = verts.entries + (whole - 1) * stride;
    if (normals)
      for (int k = 0; k < 3; ++k) carry.normal[k] = Le32Float(last + 12 + 4 * k);
    if (colours)
      for (int k = 0; k < 4; ++k) carry.colour[k] = Le32Float(last + colour_at + 4 * k);
    for (int k = 0; k < 3 && k < kept_comps; ++k)
      if (kept_sets > 0) carry.uvw[k] = Le32Float(last + uv_at + std::size_t(kept_sets - 1) * std::size_t(size) * 4 + 4 * std::size_t(k));
  }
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

void ReadTriangleEntries(ByteReader& in, bool phys_known, int vertex_count, TriangleList& out, int& lo, int& hi) {
  const auto list_ends = [&] { return in.Remaining() == 0 || in.AtKnownTag(phys_known); };
  // The triangles stay where they lie. A block at a time, the lowest and highest corner tell
  // whether every corner names a vertex; only a block where one does not is read triangle by
  // triangle. No triangle whose corners all name vertices starts with a tag's bytes (a tag read
  // as a number is far more than the vertices a chunk can hold), so the first that does not ends
  // the list's checked part either way.
  const std::size_t most = in.Remaining() / 12;
  const std::uint8_t* const first = in.Here();
  constexpr std::size_t kBlock = 1024;
  int low = lo, high = hi;
  std::size_t t = 0;
  while (t < most) {
    const std::size_t n = std::min(kBlock, most - t);
    const std::uint8_t* const p = first + t * 12;
    std::int32_t block_low = INT32_MAX, block_high = INT32_MIN;
    for (std::size_t i = 0; i < n * 3; ++i) {
      const std::int32_t v = Le32Int(p + i * 4);
      block_low = std::min(block_low, v);
      block_high = std::max(block_high, v);
    }
    if (block_low >= 0 && block_high < vertex_count) {
      low = std::min(low, int(block_low));
      high = std::max(high, int(block_high));
      t += n;
      continue;
    }
    for (std::size_t i = 0; i < n; ++i, ++t) {
      const std::int32_t a = Le32Int(p + i * 12), b = Le32Int(p + i * 12 + 4), c = Le32Int(p + i * 12 + 8);
      if (!(a >= 0 && a < vertex_count && b >= 0 && b < vertex_count && c >= 0 && c < vertex_count)) break;
      low = std::min({low, a, b, c});
      high = std::max({high, a, b, c});
    }
    break;
  }
  in.Skip(t * 12);
  out.Add(first, t);
  lo = low;
  hi = high;
  // A triangle naming a vertex that does not exist, or cut by the chunk's end: read corner by
  // corner up to the one that fails.
  while (!list_ends()) {
    for (int k = 0; k < 3; ++k) {
      const int v = in.ReadInt();
      if (v < 0 || v >= vertex_count) throw FormatError("triangle names a vertex that does not exist");
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
}

bool RangeBudget::Keep(std::size_t span, std::size_t triangles) {
  if (span > std::size_t(Surface::kMaxVertices) || span > 6 * triangles + kSpareSpan) return false;
  if (std::int64_t(span) > left_) return false;
  left_ -= std::int64_t(span);
  return true;
}

void ShareOutGroup(const std::uint8_t* tris, std::size_t count, int lo, int hi, ShareRoom& room,
                   const std::function<void(GroupShare&)>& take) {
  // Surface vertex numbers by file vertex - lo, -1 where the surface being built lacks it; only
  // the entries a surface set are put back after it.
  std::vector<int>& slots = room.slots;
  if (slots.size() < std::size_t(hi) + 1) slots.resize(std::size_t(hi) + 1, -1);
  GroupShare& share = room.share;
  constexpr std::size_t kMost = std::size_t(Surface::kMaxVertices);
  int* const slot = slots.data() + lo;
  // A share's corners in surface numbers, three a triangle, written as its vertices are found:
  // room for every triangle, never zero-filled, so only what the largest share uses is touched.
  if (room.corner_room < count * 3) {
    room.corners.reset(new std::uint16_t[count * 3]);
    room.corner_room = count * 3;
  }
  std::uint16_t* const corners = room.corners.get();
  std::size_t first = 0;
  while (first < count) {
    // Room for every vertex the share may take: three a triangle left, up to what a surface holds.
    share.vertices.resize(std::min(kMost, 3 * (count - first)));
    int* const out = share.vertices.data();
    std::size_t made = 0, end = first;
    std::uint16_t* c = corners;
    for (const std::uint8_t* p = tris + first * 12; end < count; ++end, p += 12, c += 3) {
      const int a = Le32Int(p) - lo, b = Le32Int(p + 4) - lo, d = Le32Int(p + 8) - lo;
      int na = slot[a], nb = slot[b], nd = slot[d];
      if ((na | nb | nd) < 0) {
        // Counted before any is given a number: a corner named twice counts twice.
        const std::size_t fresh = std::size_t(na < 0) + std::size_t(nb < 0) + std::size_t(nd < 0);
        if (made + fresh > kMost) break;
        if (na < 0) {
          na = slot[a] = int(made);
          out[made++] = a + lo;
        }
        if (nb < 0) {
          if (b == a) {
            nb = na;
          } else {
            nb = slot[b] = int(made);
            out[made++] = b + lo;
          }
        }
        if (nd < 0) {
          if (d == a) {
            nd = na;
          } else if (d == b) {
            nd = nb;
          } else {
            nd = slot[d] = int(made);
            out[made++] = d + lo;
          }
        }
      }
      c[0] = std::uint16_t(na);
      c[1] = std::uint16_t(nb);
      c[2] = std::uint16_t(nd);
    }
    share.vertices.resize(made);
    share.corners = corners;
    share.triangles = end - first;
    VertexOrigin::Pairs& held = room.held;
    share.origin = VertexOrigin{};
    share.origin.first = held.size();
    share.origin.count = made;
    for (std::size_t i = 0; i < made; ++i) held.emplace_back(out[i], int(i));
    const auto from = held.begin() + std::ptrdiff_t(share.origin.first);
    std::sort(from, held.end());
    share.origin.lo = from->first;
    share.origin.hi = held.back().first;
    take(share);
    for (const int v : share.vertices) slot[v - lo] = -1;
    first = end;
  }
}

}  // namespace b3d
