// The 3DS file's byte-level rules, shared by the three 3DS readers: the chunk identifiers, bounded
// little-endian reads, chunk headers checked against their container, the lists' layouts, and
// the flat chunk walk that the static object-layer reader and the core reader both make.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class Surface;

namespace m3ds {

// Raised by a read past its bound and by a chunk or list that contradicts its container.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum ChunkId : std::uint16_t {
  kMain = 0x4D4D,
  kVersion = 0x0002,
  kEditor = 0x3D3D,
  kMasterScale = 0x0100,
  kObjectBlock = 0x4000,
  kTriMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kFaceMatList = 0x4130,
  kMapList = 0x4140,
  kSmoothList = 0x4150,
  kTransMatrix = 0x4160,
  kMatBlock = 0xAFFF,
  kMatName = 0xA000,
  kAmbient = 0xA010,
  kDiffuse = 0xA020,
  kSpecular = 0xA030,
  kShininess = 0xA040,
  kTextureMap1 = 0xA200,
  kTextureMap2 = 0xA33A,
  kMapFileName = 0xA300,
  kMapVScale = 0xA354,
  kMapUScale = 0xA356,
  kMapUOffset = 0xA358,
  kMapVOffset = 0xA35A,
  kMapRotation = 0xA35C,
  kRGB3F = 0x0010,
  kRGB3B = 0x0011,
  kRGBGamma3B = 0x0012,
  kRGBGamma3F = 0x0013,
  kPercentI = 0x0030,
  kPercentF = 0x0031,
  kKeyframer = 0xB000,
  kMeshInfo = 0xB002,
  kHierInfo = 0xB010,
  kInstName = 0xB011,
  kPivot = 0xB013,
  kPosTrack = 0xB020,
  kRotTrack = 0xB021,
  kScaleTrack = 0xB022,
  kHierPos = 0xB030,
};

constexpr std::size_t kHeaderSize = 6;

// Reads over a byte buffer that stays alive meanwhile; reads stop at the limit (the end of the
// chunk being read) and raise FormatError there.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), limit_(size) {}

  std::size_t Pos() const { return pos_; }
  std::size_t Size() const { return size_; }
  void SetLimit(std::size_t limit) { limit_ = limit < size_ ? limit : size_; }
  std::size_t Remaining() const { return pos_ < limit_ ? limit_ - pos_ : 0; }
  bool AtEnd() const { return pos_ >= size_; }
  // Moves to pos, which must lie within the data.
  void Seek(std::size_t pos);

  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  float Float();
  // The bytes up to a zero byte (consumed) or the limit, one character a byte.
  std::string CString();
  void Skip(std::size_t count);
  // The next count bytes, stepped over.
  const std::uint8_t* Take(std::size_t count);

 private:
  void need(std::size_t count) const;
  const std::uint8_t* data_;
  std::size_t size_, limit_, pos_ = 0;
};

// A chunk header just read: where the chunk starts, its content starts and it ends.
struct Chunk {
  std::uint16_t id = 0;
  std::size_t start = 0, content = 0, end = 0;
};

// Reads a header at the reader's position. A length below the header's own six bytes, or an end
// past bound (the container's end), is a FormatError: such a chunk could never be stepped over.
Chunk ReadChunk(ByteReader& in, std::size_t bound);

// 1 when the data starts with a main chunk whose length is the data's size.
bool MainChunkValid(const std::vector<std::uint8_t>& bytes, std::int64_t stream_size);
bool MainChunkValid(const std::uint8_t* bytes, std::size_t size, std::int64_t stream_size);

// The lists, each read at the reader's position within its chunk; a count that the chunk cannot
// hold is a FormatError.
struct Face {
  int a = 0, b = 0, c = 0;
};
// A list as it lies in the file: count entries from bytes on, read where they lie when used.
struct ListBytes {
  const std::uint8_t* bytes = nullptr;
  std::size_t count = 0;
};
struct FaceGroup {
  std::string material;
  std::vector<int> faces;
};
struct TrackKey {
  std::uint32_t frame = 0;
  float value[4] = {0, 0, 0, 0};
};

ListBytes ReadVertexList(ByteReader& in);  // x, y, z a vertex, little-endian floats
ListBytes ReadFaceList(ByteReader& in);    // a, b, c and a flags word, 16 bits each, a face
ListBytes ReadMapList(ByteReader& in);     // u, v a vertex, little-endian floats
// The smoothing list: a 32-bit word of smoothing groups a face, as many as the chunk holds.
ListBytes ReadSmoothList(ByteReader& in);
// Face i of a face list.
Face FaceAt(const ListBytes& faces, std::size_t i);
FaceGroup ReadFaceMatList(ByteReader& in);
// Twelve floats, four rows of three.
std::array<float, 12> ReadMatrix(ByteReader& in);
// The colour of a colour sub-chunk's data; false (nothing read) for any other identifier. A float
// colour's parts are the integer part of value x 255, kept to a byte.
bool ReadColour(ByteReader& in, std::uint16_t id, std::uint8_t rgb[3]);
// The names the log gives a colour sub-chunk ("RGB3F", "RGB3B", "RGBGAMMA3B", "RGBGAMMA3F") and a
// map parameter ("MAPVSCALE", "MAPUSCALE", "MAPUOFFSET", "MAPVOFFSET", "MAPROTATION"); "" for
// any other identifier.
const char* ColourKind(std::uint16_t id);
const char* MapParamKind(std::uint16_t id);
// A key track: its header, then the keys with values_per_key floats after each key's flags.
std::vector<TrackKey> ReadKeyTrack(ByteReader& in, int values_per_key);

// What the flat walk meets, in file order. Each call may assume nothing about what came before.
class FlatVisitor {
 public:
  virtual ~FlatVisitor() = default;
  virtual void ObjectBlock(const std::string& name) = 0;
  virtual void TriMesh() = 0;
  virtual void VertexList(const ListBytes& xyz) = 0;
  virtual void FaceList(const ListBytes& faces) = 0;
  virtual void FaceMatList(const FaceGroup& group) = 0;
  // The smoothing list of the face list read last.
  virtual void SmoothList(const ListBytes&) {}
  virtual void MapList(const ListBytes& uv) = 0;
  virtual void TransMatrix(const std::array<float, 12>&) {}
  virtual void MatBlock() = 0;
  virtual void MatName(const std::string& name) = 0;
  // id is the colour sub-chunk's identifier (kRGB3F, kRGB3B, kRGBGamma3B or kRGBGamma3F).
  virtual void Diffuse(std::uint16_t id, const std::uint8_t rgb[3]) = 0;
  virtual void MapStart(std::uint16_t layer) = 0;
  virtual void MapFile(const std::string& file) = 0;
  virtual void MapParam(std::uint16_t id, float value) = 0;
};

// The walk of the static readers over a file whose main chunk is valid: the main chunk's
// sub-chunks are stepped over up to the 3D editor chunk, then every chunk from there to the end of
// the file is met in order, containers entered and their sub-chunks met in turn, every other chunk
// stepped over whole. A list chunk is read and the walk goes on at its end. With stop_at_zero a
// chunk of identifier 0 ends the walk.
void WalkFlat(ByteReader& in, FlatVisitor& visitor, bool stop_at_zero);

// The integer part of value, kept to a byte as an 8-bit store keeps it; 0 for what no integer holds.
std::uint8_t TruncToByte(float value);

// Adds the faces to the surface as AddTriangle(a, b, c) each would, or AddTriangle(c, b, a) with
// reversed; a face naming a vertex the surface lacks is a FormatError, and then none is added.
void AppendFaces(Surface& s, const ListBytes& faces, bool reversed);

// Sets both texture coordinate sets of the surface's first vertices to the map list's (u, 1 - v),
// as VertexTexCoords does for each, up to the shorter of the list and the vertices: the file's v
// runs up the picture, ours down.
void SetMapCoords(Surface& s, const ListBytes& uv);

// Normals by the file's smoothing groups, one word a triangle in the surface's order (bit i set:
// the face is in group i). At each corner a face's normal is the sum of the unit normals of the
// faces on that position that share a group with it, its own included, brought to unit length;
// a face of no group is flat. A vertex whose corners come to different normals is split, one
// vertex a normal, the copies taking all its values, as far as the surface has room. Without one
// word for each triangle the surface is smoothed over shared positions (UpdateNormals), as it is
// when every face is in the same groups.
void SmoothNormals(Surface& s, const std::vector<std::uint32_t>& groups);

// The smoothing groups of the surfaces a load has made from files that have the lists, for the
// work that gives the surfaces their normals once the walk ends.
class Smoothing {
 public:
  // Appends the groups of the surface's next triangles.
  void Add(const Surface* s, const std::vector<std::uint32_t>& groups);
  // The surface's normals: by its groups when it has them, else over shared positions.
  void Normals(Surface& s) const;

 private:
  std::unordered_map<const Surface*, std::vector<std::uint32_t>> groups_;
};

// Work on finished surfaces that a load holds until its walk ends. Each job touches one surface's
// own arrays, so the jobs give the same model in any order; they run on the readers' threads when
// the file is large enough for them (a million-triangle file loads in under half the time).
class SurfaceWork {
 public:
  // bytes: the file's size.
  explicit SurfaceWork(std::size_t bytes);
  void Add(std::function<void()> job) { jobs_.push_back(std::move(job)); }
  // Runs every job held, then holds none.
  void Run();

 private:
  bool threaded_;
  std::vector<std::function<void()>> jobs_;
};

// Removes the given triangles (any order, repeats and numbers past the list allowed) in one pass,
// the others keeping their order, as removing them one by one from the highest number down would.
// per_tri, when given, holds a value for each triangle and keeps those of the triangles left.
void RemoveTriangles(Surface* s, const std::vector<int>& moved, std::vector<std::uint32_t>* per_tri = nullptr);

}  // namespace m3ds
