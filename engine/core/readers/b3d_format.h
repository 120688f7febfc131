// The B3D file's byte-level rules, shared by both B3D readers: little-endian reads bounded by the
// bytes of the enclosing chunk, the known tags, chunk headers and the nesting of NODE chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/material/brush.h"

class Surface;

namespace b3d {

// Raised by a read that would run past its bound, and by a reader for input it cannot take.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Chunk numbers for dispatch; PHYS is known to the core's reader but numbered 0.
enum TagNumber { kOther = 0, kTEXS, kBRUS, kNODE, kANIM, kMESH, kVRTS, kTRIS, kBONE, kKEYS };

// Levels 0 to kMaxNodeLevels - 1 fit the nesting table.
constexpr int kMaxNodeLevels = 100;
constexpr int kHeaderSize = 12;
// A triangle group's surface spans the vertices from its lowest to its highest; it may hold this
// many vertices beyond twice its corners before only the vertices used are kept.
constexpr std::size_t kSpareSpan = 256;
// The surfaces of one load that span whole ranges hold at most this many times the vertices its
// lists hold (and kSpareSpan more).
constexpr std::int64_t kRangesPerVertex = 4;

// 1 when tag is one of the nine chunk tags, or PHYS when phys_known.
bool IsKnownTag(const std::string& tag, bool phys_known);
// The chunk number of tag, 0 for anything else.
int TagNumberOf(const std::string& tag);

// The little-endian 32-bit word at p.
inline std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::int32_t Le32Int(const std::uint8_t* p) {
  const std::uint32_t u = Le32(p);
  std::int32_t v;
  std::memcpy(&v, &u, 4);
  return v;
}
inline float Le32Float(const std::uint8_t* p) {
  const std::uint32_t u = Le32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

constexpr std::uint32_t TagWord(const char (&t)[5]) {
  return std::uint32_t(std::uint8_t(t[0])) | std::uint32_t(std::uint8_t(t[1])) << 8 |
         std::uint32_t(std::uint8_t(t[2])) << 16 | std::uint32_t(std::uint8_t(t[3])) << 24;
}

// Reads over a byte buffer that stays alive meanwhile. Reads stop at the limit, the end of the
// chunk being read (the end of the data when none), and raise FormatError there.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), limit_(size) {}

  std::size_t Pos() const { return pos_; }
  std::size_t Size() const { return size_; }
  std::size_t Limit() const { return limit_; }
  // The limit may only shrink below the data's end.
  void SetLimit(std::size_t limit) { limit_ = limit < size_ ? limit : size_; }
  std::size_t Remaining() const { return pos_ < limit_ ? limit_ - pos_ : 0; }
  bool AtEnd() const { return pos_ >= size_; }

  // The next byte; Remaining() bytes from here may be read without a check.
  const std::uint8_t* Here() const { return data_ + pos_; }

  std::int32_t ReadInt() {
    need(4);
    pos_ += 4;
    return Le32Int(data_ + pos_ - 4);
  }
  float ReadFloat() {
    need(4);
    pos_ += 4;
    return Le32Float(data_ + pos_ - 4);
  }
  // The bytes up to a zero byte, which is consumed; no zero byte before the limit is an error.
  std::string ReadString();
  void Skip(std::size_t count) {
    need(count);
    pos_ += count;
  }
  // The next four bytes as characters, without moving; shorter near the end of the data.
  std::string PeekTag() const;
  // Whether the next four bytes spell one of the nine chunk tags (or PHYS when phys_known), as
  // IsKnownTag(PeekTag(), phys_known) tells, without making a string.
  bool AtKnownTag(bool phys_known) const { return KnownTagAt(pos_, phys_known); }
  // The same for the bytes from pos on.
  bool KnownTagAt(std::size_t pos, bool phys_known) const {
    if (pos >= size_ || size_ - pos < 4) return false;
    // Every tag ends in a letter from E to S; most numbers' last byte is outside that range.
    if (data_[pos + 3] < 'E' || data_[pos + 3] > 'S') return false;
    switch (Le32(data_ + pos)) {
      case TagWord("TEXS"):
      case TagWord("BRUS"):
      case TagWord("NODE"):
      case TagWord("ANIM"):
      case TagWord("MESH"):
      case TagWord("VRTS"):
      case TagWord("TRIS"):
      case TagWord("BONE"):
      case TagWord("KEYS"): return true;
      case TagWord("PHYS"): return phys_known;
      default: return false;
    }
  }

 private:
  void need(std::size_t count) const {
    if (count > Remaining()) fail_past_end();
  }
  [[noreturn]] static void fail_past_end();
  const std::uint8_t* data_;
  std::size_t size_, limit_, pos_ = 0;
};

// A chunk header just read: its tag and where its content starts and ends.
struct ChunkHeader {
  std::string tag;
  std::size_t content = 0, end = 0;
};

// Reads a tag and a size at the reader's position. The size must not be negative and the content
// must end within bound (the enclosing chunk's end, or the data's).
ChunkHeader ReadChunkHeader(ByteReader& in, std::size_t bound);

// The open NODE chunks: the end of the node at each level. A NODE is a child of the innermost open
// node whose end lies beyond the new chunk's start; one that starts at or after a node's end is
// no longer inside it.
class NodeNesting {
 public:
  int Level() const { return level_; }
  // The level a NODE chunk whose header starts at chunk_start comes to; the bound its content
  // must end within is written to bound (data_size at level 0).
  int LevelFor(std::size_t chunk_start, std::size_t data_size, std::size_t& bound) const;
  // Enters a node at level (from LevelFor) whose content ends at end; more than kMaxNodeLevels
  // levels raise FormatError.
  void Enter(int level, std::size_t end);
  // The end of the innermost node open at position pos (data_size when none is).
  std::size_t BoundAt(std::size_t pos, std::size_t data_size) const;

 private:
  int level_ = -1;
  std::size_t end_[kMaxNodeLevels] = {};
};

// The vertices of the last VRTS chunk, where they lie in the file's bytes (which stay alive
// meanwhile), and how each becomes a row of kStride floats as a surface stores them: position and
// normal with z turned, colour (red, green and blue scaled to bytes and back, alpha) and the u and
// v of two coordinate sets (a surface keeps no w). A field the chunk does not have takes the value
// carried from before (the coordinates of a set it lacks, those of the set before).
struct VertexTable {
  static constexpr std::size_t kStride = 14;
  static constexpr std::size_t kNormal = 3, kColour = 6, kUV0 = 10, kUV1 = 12;
  int flags = 0;
  int count = 0;
  const std::uint8_t* entries = nullptr;  // the first vertex's bytes
  std::size_t entry_size = 0;             // bytes a vertex
  // Per field: the byte offset in a vertex's entry it is read from, or -1 where it is value[field].
  int source[kStride] = {};
  float value[kStride] = {};
  int Count() const { return count; }
  // Field f of a vertex's row, read from its bytes p.
  static float Field(std::size_t f, const std::uint8_t* p, int offset);
  float At(int vertex, std::size_t f) const {
    return source[f] < 0 ? value[f] : Field(f, entries + std::size_t(vertex) * entry_size, source[f]);
  }
};

inline float VertexTable::Field(std::size_t f, const std::uint8_t* p, int offset) {
  const float x = Le32Float(p + offset);
  if (f == 2 || f == kNormal + 2) return -x;
  if (f >= kColour && f < kColour + 3) return x * 255.0f * Brush::kColourScale;
  return x;
}

// Where a built surface's vertices come from: file vertex lo + i is surface vertex i, or, for a
// surface holding only the vertices its triangles use, count pairs (file vertex, surface vertex)
// from entry first of the load's table of them, by file vertex.
struct VertexOrigin {
  using Pairs = std::vector<std::pair<int, int>>;
  int lo = 0, hi = -1;
  std::size_t first = 0, count = 0;
  // The surface vertex of file vertex v, -1 where the surface lacks it.
  int Local(int v, const Pairs& held) const {
    if (v < lo || v > hi) return -1;
    if (count == 0) return v - lo;
    const auto begin = held.begin() + std::ptrdiff_t(first), end = begin + std::ptrdiff_t(count);
    const auto it = std::lower_bound(begin, end, std::pair<int, int>(v, -1));
    return it != end && it->first == v ? it->second : -1;
  }
};

// Which triangle groups of a load get surfaces spanning their whole vertex range. A range is kept
// while it is near the group's corners in count and the load's kept ranges stay within
// kRangesPerVertex times the vertices read; any other group's surface holds only the vertices its
// triangles use, so that many small groups over one list cannot each copy it.
class RangeBudget {
 public:
  // A vertex list of count vertices has been read.
  void AddList(int count) { left_ += kRangesPerVertex * std::max(count, 0); }
  // Whether a group of triangles whose corners lie over span vertices keeps its range; a range
  // kept is taken from what is left.
  bool Keep(std::size_t span, std::size_t triangles);

 private:
  std::int64_t left_ = std::int64_t(kSpareSpan);
};

// The triangles of a group of TRIS chunks: where each chunk's list lies in the file's bytes, 12
// bytes (three corners) a triangle.
class TriangleList {
 public:
  std::size_t Count() const { return count_; }
  void Add(const std::uint8_t* first, std::size_t triangles);
  void Clear();
  // The whole list as one run of bytes: a single chunk's own bytes, or several joined in storage.
  const std::uint8_t* Bytes(std::vector<std::uint8_t>& storage) const;

 private:
  struct Piece {
    const std::uint8_t* first;
    std::size_t triangles;
  };
  std::vector<Piece> pieces_;
  std::size_t count_ = 0;
};

// One surface's share of a triangle group whose vertices do not fit one surface: the file
// vertices in surface order, where they come from, and its triangles' corners in surface vertex
// numbers, three a triangle, for AppendTriangles.
struct GroupShare {
  std::vector<int> vertices;
  VertexOrigin origin;
  const std::uint16_t* corners = nullptr;
  std::size_t triangles = 0;
};

// What sharing out keeps from group to group of one load, so that a group allocates nothing of
// its own: the table of surface vertex numbers by file vertex (-1 in every entry between groups),
// room for a group's corners in surface numbers, the share being built, and every share's
// (file vertex, surface vertex) pairs, which their origins point into.
struct ShareRoom {
  std::vector<int> slots;
  std::unique_ptr<std::uint16_t[]> corners;
  std::size_t corner_room = 0;
  GroupShare share;
  VertexOrigin::Pairs held;
};

// Shares out the triangles (count of them at tris, file vertex numbers from lo to hi) over
// surfaces, each holding the vertices its triangles use and taking triangles in file order while
// they fit; take is given each share in turn, its origin's pairs added to room.held.
void ShareOutGroup(const std::uint8_t* tris, std::size_t count, int lo, int hi, ShareRoom& room,
                   const std::function<void(GroupShare&)>& take);

// The values a vertex takes for the fields its chunk does not have: the last ones read, across
// chunks.
struct VertexCarry {
  float normal[3] = {0, 0, 0};
  float colour[4] = {0, 0, 0, 0};
  float uvw[3] = {0, 0, 0};
};

// Appends count vertices of the table to the surface, in order (vertex i is list[i], or first + i
// without a list), with the values the surface's own vertex setters would store (colours scaled to
// bytes and back), each array grown once.
void AppendVertices(Surface& s, const VertexTable& verts, const int* list, int first, std::size_t count);

// Appends triangles (a, b, c per 12 bytes at corners, each with offset added) to the surface as
// its own AddTriangle does, the index array grown once.
void AppendTriangles(Surface& s, const std::uint8_t* corners, std::size_t count, int offset);
// The same for triangles already in surface vertex numbers, a, b, c per three entries.
void AppendTriangles(Surface& s, const std::uint16_t* corners, std::size_t count);

// Reads a VRTS chunk's entries after its flags (already in verts.flags) and coordinate layout,
// up to the end of the list (the chunk's end or a known tag): verts is told where they lie and
// how they read, and carry takes the last vertex's values.
void ReadVertexEntries(ByteReader& in, bool phys_known, int sets, int size, VertexTable& verts, VertexCarry& carry);

// Reads a TRIS chunk's corners after its brush, up to the end of the list (the chunk's end or a
// known tag), adding where they lie to out; a corner outside 0 to vertex_count - 1 raises
// FormatError. lo and hi are widened to the lowest and highest corner read.
void ReadTriangleEntries(ByteReader& in, bool phys_known, int vertex_count, TriangleList& out, int& lo, int& hi);

}  // namespace b3d
