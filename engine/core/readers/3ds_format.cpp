// The shared 3DS byte rules: bounded reads, checked chunk headers, the lists and the flat walk.
#include "engine/core/readers/3ds_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/mesh/surface.h"
#include "engine/core/readers/reader_threads.h"
#include "engine/core/readers/surface_append.h"

namespace m3ds {

// Remaining() is 0 at or past the limit, so a read of one or more bytes throws there. The
// fixed-size reads, Skip and Take call this before moving pos_, so a failed read leaves the
// position where it was.
void ByteReader::need(std::size_t count) const {
  if (count > Remaining()) throw FormatError("read past the end of the chunk");
}

// Checked against the data's size and not the limit, so a walk can move to a chunk's end whatever
// limit is set. A position equal to the size is allowed: it is the end of the data.
void ByteReader::Seek(std::size_t pos) {
  if (pos > size_) throw FormatError("position past the end of the data");
  pos_ = pos;
}

std::uint8_t ByteReader::U8() {
  need(1);
  return data_[pos_++];
}

std::uint16_t ByteReader::U16() {
  need(2);
  const std::uint16_t v = std::uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
  pos_ += 2;
  return v;
}

std::uint32_t ByteReader::U32() {
  need(4);
  const std::uint8_t* p = data_ + pos_;
  pos_ += 4;
  // Each byte is widened to 32 unsigned bits before its shift; as a signed int, a top byte of 0x80
  // or more would not fit after the shift by 24.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

float ByteReader::Float() {
  const std::uint32_t u = U32();
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

std::string ByteReader::CString() {
  const std::uint8_t* start = data_ + pos_;
  const std::size_t room = Remaining();
  const void* zero = std::memchr(start, 0, room);
  const std::size_t length = zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - start) : room;
  std::string s(reinterpret_cast<const char*>(start), length);
  // The zero is consumed only when there is one: "ab" with its zero moves on 3 bytes, "ab" cut off
  // by the limit moves 2, so the position never passes the limit.
  pos_ += zero ? length + 1 : length;
  return s;
}

void ByteReader::Skip(std::size_t count) {
  need(count);
  pos_ += count;
}

const std::uint8_t* ByteReader::Take(std::size_t count) {
  need(count);
  const std::uint8_t* p = data_ + pos_;
  pos_ += count;
  return p;
}

// The reader's limit is left at bound, not at the chunk's end, so a caller that reads the content
// narrows it to c.end first.
Chunk ReadChunk(ByteReader& in, std::size_t bound) {
  Chunk c;
  c.start = in.Pos();
  in.SetLimit(bound);
  c.id = in.U16();
  const std::uint32_t length = in.U32();
  c.content = in.Pos();
  if (length < kHeaderSize) throw FormatError("chunk shorter than its header");
  // The header was read within bound, so bound - c.start is at least 6 and cannot wrap. With start
  // 100 and bound 150, a length of 50 ends at 150 and fits; 51 throws.
  if (length > bound - c.start) throw FormatError("chunk runs past its container");
  c.end = c.start + length;
  return c;
}

bool MainChunkValid(const std::vector<std::uint8_t>& bytes, std::int64_t stream_size) {
  return MainChunkValid(bytes.data(), bytes.size(), stream_size);
}

bool MainChunkValid(const std::uint8_t* bytes, std::size_t size, std::int64_t stream_size) {
  if (size < kHeaderSize) return false;
  ByteReader in(bytes, size);
  const std::uint16_t id = in.U16();
  const std::uint32_t length = in.U32();
  return id == kMain && std::int64_t(length) == stream_size && std::size_t(length) == size;
}

namespace {

// The u16 count of a list whose entries take entry_size bytes, checked against the chunk.
std::size_t list_count(ByteReader& in, std::size_t entry_size) {
  // The count is at most 65535, so with entries of up to 12 bytes the product below stays under a
  // million and cannot overflow.
  const std::size_t n = in.U16();
  if (n * entry_size > in.Remaining()) throw FormatError("list longer than its chunk");
  return n;
}

}  // namespace

ListBytes ReadVertexList(ByteReader& in) {
  const std::size_t n = list_count(in, 12);
  // The result points into the reader's own buffer and copies nothing, so it is valid only as long
  // as that buffer.
  return {in.Take(n * 12), n};
}

ListBytes ReadFaceList(ByteReader& in) {
  const std::size_t n = list_count(in, 8);
  return {in.Take(n * 8), n};
}

ListBytes ReadMapList(ByteReader& in) {
  const std::size_t n = list_count(in, 8);
  return {in.Take(n * 8), n};
}

ListBytes ReadSmoothList(ByteReader& in) {
  // There is no count in the chunk: 14 bytes give 3 words, and the 2 left over are not read.
  const std::size_t n = in.Remaining() / 4;
  return {in.Take(n * 4), n};
}

Face FaceAt(const ListBytes& faces, std::size_t i) {
  const std::uint8_t* p = faces.bytes + i * 8;  // the flags word is not kept
  return {p[0] | p[1] << 8, p[2] | p[3] << 8, p[4] | p[5] << 8};
}

FaceGroup ReadFaceMatList(ByteReader& in) {
  FaceGroup g;
  g.material = in.CString();
  const std::size_t n = list_count(in, 2);
  g.faces.resize(n);
  // The face numbers are taken as they are; FlatModel::FaceMatList checks them against the open
  // mesh.
  for (int& f : g.faces) f = in.U16();
  return g;
}

std::array<float, 12> ReadMatrix(ByteReader& in) {
  std::array<float, 12> m{};
  for (float& v : m) v = in.Float();
  return m;
}

std::uint8_t TruncToByte(float value) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0. The
  // bound lies below 2^63, which keeps the conversion to a 64-bit integer defined.
  if (!(std::fabs(value) < 9e18f)) return 0;
  // Values outside a byte wrap and are not clamped: 300 gives 44, and -1.5 truncates to -1 and
  // gives 255.
  return std::uint8_t(std::uint64_t(std::int64_t(value)) & 0xFF);
}

bool ReadColour(ByteReader& in, std::uint16_t id, std::uint8_t rgb[3]) {
  if (id == kRGB3F || id == kRGBGamma3F) {
    float f[3];
    // All three parts are read before rgb is written, so a chunk that is too short throws with the
    // caller's colour unchanged.
    for (float& v : f) v = in.Float();
    for (int i = 0; i < 3; ++i) rgb[i] = TruncToByte(f[i] * 255.0f);
    return true;
  }
  if (id == kRGB3B || id == kRGBGamma3B) {
    std::uint8_t b[3];
    for (std::uint8_t& v : b) v = in.U8();
    for (int i = 0; i < 3; ++i) rgb[i] = b[i];
    return true;
  }
  return false;
}

const char* ColourKind(std::uint16_t id) {
  switch (id) {
    case kRGB3F: return "RGB3F";
    case kRGB3B: return "RGB3B";
    case kRGBGamma3B: return "RGBGAMMA3B";
    case kRGBGamma3F: return "RGBGAMMA3F";
    default: return "";
  }
}

const char* MapParamKind(std::uint16_t id) {
  switch (id) {
    case kMapVScale: return "MAPVSCALE";
    case kMapUScale: return "MAPUSCALE";
    case kMapUOffset: return "MAPUOFFSET";
    case kMapVOffset: return "MAPVOFFSET";
    case kMapRotation: return "MAPROTATION";
    default: return "";
  }
}

std::vector<TrackKey> ReadKeyTrack(ByteReader& in, int values_per_key) {
  in.U16();
  in.U32();
  in.U32();
  const std::size_t n = in.U16();
  in.U16();
  // A key takes 4 bytes of frame, 2 of flags and 4 for each value, so 18 with three values. The
  // check comes before the keys are allocated. values_per_key must not exceed the 4 that TrackKey
  // holds.
  if (n * (6 + 4 * std::size_t(values_per_key)) > in.Remaining()) throw FormatError("key track longer than its chunk");
  std::vector<TrackKey> keys(n);
  for (TrackKey& k : keys) {
    k.frame = in.U32();
    in.U16();
    for (int i = 0; i < values_per_key; ++i) k.value[i] = in.Float();
  }
  return keys;
}

namespace {

// The flat walk keeps the ends of the containers it is inside, so that every chunk is checked
// against the innermost one and the walk steps out of each at its end.
class FlatWalk {
 public:
  FlatWalk(ByteReader& in, FlatVisitor& v, bool stop_at_zero) : in_(in), v_(v), stop_at_zero_(stop_at_zero) {}

  void Run() {
    const std::size_t size = in_.Size();
    in_.Seek(kHeaderSize);
    // The file's size is the outermost end and is never popped, so ends_.back() is valid at each
    // step.
    ends_.push_back(size);
    bool editor = false;
    while (in_.Pos() < size) {
      const Chunk c = ReadChunk(in_, size);
      if (c.id == kEditor) {
        // The position stays at the editor chunk's content, so the second loop starts with its
        // first sub-chunk. Without an editor chunk the visitor is never called.
        ends_.push_back(c.end);
        editor = true;
        break;
      }
      in_.Seek(c.end);
    }
    if (!editor) return;
    // Containers that end on the same byte are all left together before the next header is read;
    // otherwise that header would be checked against a container already finished. After the
    // editor chunk's own end, chunks are checked against the file's size alone.
    while (in_.Pos() < size) {
      while (ends_.size() > 1 && in_.Pos() >= ends_.back()) ends_.pop_back();
      if (!step()) return;
    }
  }

 private:
  bool step() {
    const Chunk c = ReadChunk(in_, ends_.back());
    // Narrowed from the container's end to the chunk's, so that a list or string cannot run on
    // into the next chunk.
    in_.SetLimit(c.end);
    switch (c.id) {
      case 0:
        if (stop_at_zero_) return false;
        break;
      case kObjectBlock:
        v_.ObjectBlock(in_.CString());
        return enter(c);
      case kTriMesh:
        v_.TriMesh();
        return enter(c);
      case kVertexList:
        v_.VertexList(ReadVertexList(in_));
        break;
      case kFaceList:
        v_.FaceList(ReadFaceList(in_));
        // Entered and not stepped over, because the material groups and the smoothing list can
        // follow the faces inside this chunk.
        return enter(c);
      case kFaceMatList:
        v_.FaceMatList(ReadFaceMatList(in_));
        break;
      case kSmoothList:
        v_.SmoothList(ReadSmoothList(in_));
        break;
      case kMapList:
        v_.MapList(ReadMapList(in_));
        break;
      case kTransMatrix:
        v_.TransMatrix(ReadMatrix(in_));
        break;
      case kMatBlock:
        v_.MatBlock();
        return enter(c);
      case kMatName:
        v_.MatName(in_.CString());
        break;
      case kDiffuse:
        read_diffuse(c);
        return enter(c);
      case kTextureMap1:
      case kTextureMap2:
        v_.MapStart(c.id);
        return enter(c);
      case kMapFileName:
        v_.MapFile(in_.CString());
        break;
      case kMapVScale:
      case kMapUScale:
      case kMapUOffset:
      case kMapVOffset:
      case kMapRotation:
        v_.MapParam(c.id, in_.Float());
        break;
      default:
        break;
    }
    in_.SetLimit(in_.Size());
    // The move is to the chunk's end however much of it was read, so unread content is skipped.
    in_.Seek(c.end);
    return true;
  }

  // The container's sub-chunks follow as chunks of the walk.
  bool enter(const Chunk& c) {
    in_.SetLimit(in_.Size());
    // Sub-chunks start at the current position, after whatever the caller has read of the content.
    // An empty container is popped before the next step.
    ends_.push_back(c.end);
    return true;
  }

  // The first sub-chunk is the colour; any further ones are met by the walk (and stepped over).
  void read_diffuse(const Chunk& c) {
    // Too few bytes for a header mean no colour, and not an error.
    if (c.end - in_.Pos() < kHeaderSize) return;
    const Chunk sub = ReadChunk(in_, c.end);
    in_.SetLimit(sub.end);
    std::uint8_t rgb[3];
    if (ReadColour(in_, sub.id, rgb)) v_.Diffuse(sub.id, rgb);
    in_.SetLimit(in_.Size());
    // Left at the first sub-chunk's end, so the walk, which enters the diffuse chunk next, does
    // not meet that colour again.
    in_.Seek(sub.end);
  }

  ByteReader& in_;
  FlatVisitor& v_;
  bool stop_at_zero_;
  std::vector<std::size_t> ends_;
};

}  // namespace

SurfaceWork::SurfaceWork(std::size_t bytes) : threaded_(reader_threads::For(bytes) > 1) {}

void SurfaceWork::Run() {
  if (threaded_) {
    reader_threads::ParallelFor(jobs_.size(), [this](std::size_t k) { jobs_[k](); });
  } else {
    // A job must not call Add on this object: growing jobs_ would invalidate the loop over it.
    for (const auto& job : jobs_) job();
  }
  jobs_.clear();
}

void RemoveTriangles(Surface* s, const std::vector<int>& moved, std::vector<std::uint32_t>* per_tri) {
  if (moved.empty()) return;
  // Marking first makes order and repeats harmless: of five triangles, moved {3, 1, 3, 9} marks 1
  // and 3, and 0, 2 and 4 stay.
  std::vector<char> gone(std::size_t(s->no_tris), 0);
  for (const int t : moved)
    if (t >= 0 && t < s->no_tris) gone[std::size_t(t)] = 1;
  std::vector<int> corners;
  std::size_t kept = 0;
  for (int t = 0; t < s->no_tris; ++t) {
    if (gone[std::size_t(t)]) continue;
    for (int k = 0; k < 3; ++k) corners.push_back(s->TriangleVertex(t, k));
    // Compacted in place: kept never exceeds t, so no value is overwritten before it is read.
    if (per_tri && std::size_t(t) < per_tri->size()) (*per_tri)[kept++] = (*per_tri)[std::size_t(t)];
  }
  if (per_tri) per_tri->resize(kept);
  // The corners were copied out above because clearing comes before the triangles are added back.
  s->ClearSurface(0, 1);
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) s->AddTriangle(corners[i], corners[i + 1], corners[i + 2]);
}

void WalkFlat(ByteReader& in, FlatVisitor& visitor, bool stop_at_zero) { FlatWalk(in, visitor, stop_at_zero).Run(); }

namespace {

// The highest vertex any of the faces names: the first three of each entry's four 16-bit words,
// in a loop the compiler widens.
int highest_corner(const ListBytes& faces) {
  // An empty list also gives 0, the same as a list naming only vertex 0, so AppendFaces tests the
  // count first.
  unsigned highest = 0;
  const std::uint8_t* p = faces.bytes;
  for (std::size_t i = 0; i < faces.count; ++i, p += 8)
    for (int k = 0; k < 6; k += 2) highest = std::max(highest, unsigned(p[k] | p[k + 1] << 8));
  return int(highest);
}

}  // namespace

void AppendFaces(Surface& s, const ListBytes& faces, bool reversed) {
  // The whole list is checked before the first triangle is added. With 8 vertices, a highest
  // corner of 7 passes and 8 throws.
  if (faces.count > 0 && highest_corner(faces) >= s.no_verts) throw FormatError("face names a vertex that does not exist");
  // Corner k of face t is the 16-bit word k (2 - k reversed) of its entry.
  const std::size_t first = reversed ? 4 : 0;
  // Signed, since reversed reads backwards: byte offsets 4, 2, 0 turn an entry (5, 6, 7) into
  // corners 7, 6, 5.
  const std::ptrdiff_t step = reversed ? -2 : 2;
  readers::AppendTriangles(s, faces.count, [&](std::size_t t, int k) {
    const std::uint8_t* p = faces.bytes + t * 8 + std::ptrdiff_t(first) + step * k;
    return p[0] | p[1] << 8;
  });
}

void SetMapCoords(Surface& s, const ListBytes& uv) {
  const std::size_t n = std::min(uv.count, std::size_t(std::max(s.no_verts, 0)));
  for (VertexArray* array : {&s.vert_tex_coords0, &s.vert_tex_coords1}) {
    // Each array is bounded by its own size as well, at two floats a vertex, so the writes stay
    // inside it.
    const std::size_t fit = std::min(n, array->size() / 2);
    float* out = array->data();
    const std::uint8_t* p = uv.bytes;
    for (std::size_t i = 0; i < fit; ++i, p += 8) {
      out[i * 2] = readers::LittleFloat(p);
      out[i * 2 + 1] = 1.0f - readers::LittleFloat(p + 4);
    }
  }
  // Or-ed in, so flags already set for other arrays remain.
  if (n > 0) s.reset_vbo |= Surface::kTexCoords;
}

}  // namespace m3ds
