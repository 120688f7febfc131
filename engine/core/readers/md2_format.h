// The MD2 file's byte-level rules, shared by both MD2 readers: the header, the tables it points at,
// the frames, and the format's table of 162 normals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/mesh/vertex_array.h"
#include "engine/core/scene/maths.h"

namespace reader_jobs {
class Jobs;
}

namespace md2 {

constexpr std::int32_t kMagic = 0x32504449;  // "IDP2" read little-endian
constexpr std::int32_t kVersion = 8;
constexpr std::size_t kHeaderSize = 68;
constexpr std::size_t kSkinSize = 64;
constexpr std::size_t kTexCoordSize = 4;
constexpr std::size_t kTriangleSize = 12;
constexpr std::size_t kFrameHeadSize = 40;  // scale, translate, name; then 4 bytes a vertex
constexpr std::size_t kFrameNameSize = 16;
constexpr int kNormalCount = 162;
// Triangles address vertices with 16-bit numbers, and a surface holds no more.
constexpr int kMaxVertices = 65536;

// The format's normals, three floats (x, y, z) an entry, in the published order.
extern const float kNormals[kNormalCount * 3];

// The 17 integers at the start of the file, in file order.
struct Header {
  std::int32_t ident = 0, version = 0, skinwidth = 0, skinheight = 0, framesize = 0;
  std::int32_t num_skins = 0, num_vertices = 0, num_st = 0, num_tris = 0, num_glcmds = 0, num_frames = 0;
  std::int32_t offset_skins = 0, offset_st = 0, offset_tris = 0, offset_frames = 0, offset_glcmds = 0,
               offset_end = 0;
};

struct TexCoord {
  std::int16_t s = 0, t = 0;
};

struct Triangle {
  std::uint16_t vertex[3] = {0, 0, 0};
  std::uint16_t st[3] = {0, 0, 0};  // st[k] belongs to vertex[k]
};

struct FrameVertex {
  std::uint8_t p[3] = {0, 0, 0};
  std::uint8_t normal = 0;
};

// One frame as it lies in the file's bytes: nothing of its vertices is copied.
struct Frame {
  float scale[3] = {0, 0, 0};
  float translate[3] = {0, 0, 0};
  std::string_view name;  // the 16 name bytes as they lie in the file, zero bytes included
  // The frame's num_vertices records of 4 bytes (x, y, z, normal index), in the data read.
  const std::uint8_t* verts = nullptr;

  FrameVertex Vertex(std::size_t i) const {
    const std::uint8_t* v = verts + 4 * i;
    return {{v[0], v[1], v[2]}, v[3]};
  }
  // Vertex i's position in the file's own axes (z up).
  std::array<float, 3> Position(std::size_t i) const {
    const std::uint8_t* v = verts + 4 * i;
    return {v[0] * scale[0] + translate[0], v[1] * scale[1] + translate[1], v[2] * scale[2] + translate[2]};
  }
};

// A whole file, read and checked. Its frames and frame names point into the data it was read
// from, which must outlive it.
struct Model {
  Header header;
  std::vector<std::string> skins;  // each name up to its first zero byte
  std::vector<TexCoord> st;
  std::vector<Triangle> tris;
  std::vector<Frame> frames;

  // The vertices a surface draws, each a file position with one texture coordinate: the first
  // num_vertices are the file's positions in order, each with the coordinate of the first corner
  // on it (entry -1 when no corner is); a corner on a position with another coordinate (a texture
  // seam) gets a further vertex of its own, one per distinct position and coordinate.
  std::vector<int> vertex_position, vertex_st;
  // Each triangle's corners in those vertex numbers, in file order.
  std::vector<std::array<int, 3>> corners;

  // The texture coordinate of entry i: s and t over the skin's size, each reciprocal taken once.
  float U(std::size_t i) const { return st[i].s * (1.0f / float(header.skinwidth)); }
  float V(std::size_t i) const { return st[i].t * (1.0f / float(header.skinheight)); }
  // The same for a surface vertex; 0 for one that no corner uses.
  float VertexU(std::size_t v) const { return vertex_st[v] < 0 ? 0.0f : U(std::size_t(vertex_st[v])); }
  float VertexV(std::size_t v) const { return vertex_st[v] < 0 ? 0.0f : V(std::size_t(vertex_st[v])); }
};

// An array that WriteFrameStores fills with count copies of one value beside the frame stores (on
// a thread of its own when those are worked on several): an array of the surface's as large as
// they are, which the reader would otherwise fill on its own thread.
struct Fill {
  VertexArray* values;
  std::size_t count;
  float value;
};

// Models with this many frame rows (frames x surface vertices) or more have their frame stores
// written on several threads (reader_threads::Most() at most). Handing work to another thread and
// taking it back costs tens of microseconds on some machines (a virtual one's sleeping processors
// wake slowly), as long as writing a few hundred thousand rows takes: below this, one thread is
// faster, and the others are taken only for models larger still.
constexpr std::size_t kThreadsFromRows = std::size_t(1) << 19;
// Frame rows a thread at least.
constexpr std::size_t kThreadRows = std::size_t(1) << 18;
// The threads WriteFrameStores works a model of so many frame rows on: one below kThreadsFromRows,
// else two or one per kThreadRows rows, and at most reader_threads::Most().
std::size_t ThreadsFor(std::size_t rows);
// For tests and fuzzing: the two numbers above in their place (0 for either restores its own), so
// that small models are worked on several threads too.
void SetThreadRows(std::size_t from_rows, std::size_t rows_a_thread);
// For tests: whether positions and normals may take the sixteen-at-a-time road where the processor
// has it (allowed by default); gives whether that road is now taken.
bool AllowWidePositions(bool allowed);

// Fills pos and nrm with every frame's store, frame after frame: for each surface vertex the
// position (x, y, -z) of its file position, passed through turn first when one is given (as
// TransformVec of a point), and the normal (nz, ny, -nx) of its table entry. Each ends up holding
// frames x surface vertices x 3 floats, or surface vertices x 3 zeros when there is no frame; each
// fill's array holds its count of its value. The normal index of every frame vertex is checked
// here, as it is read: false when one is past the table, and then the arrays hold nothing to use.
// The result is the same bit for bit whatever the number of threads.
bool WriteFrameStores(const Model& m, const Matrix* turn, VertexArray& pos, VertexArray& nrm,
                      std::initializer_list<Fill> fills = {});

// WriteFrameStores in two steps, for a reader that reads the frames after the rest of the file:
// made once ParseHead has read the model (its frames not read yet), it takes the arrays' room and
// has the threads start on sizing and filling them; Write, once ParseFrames has read the frames,
// writes the stores and gives what WriteFrameStores gives. Without Write, the arrays hold nothing
// to use. The writer keeps references to the model, the turn and the arrays.
class FrameStoreWriter {
 public:
  FrameStoreWriter(const Model& m, const Matrix* turn, VertexArray& pos, VertexArray& nrm,
                   std::initializer_list<Fill> fills = {});
  ~FrameStoreWriter();
  FrameStoreWriter(const FrameStoreWriter&) = delete;
  FrameStoreWriter& operator=(const FrameStoreWriter&) = delete;

  bool Write();

 private:
  class Shared;

  const Model& m_;
  const Matrix* turn_;
  VertexArray& pos_;
  VertexArray& nrm_;
  std::vector<Fill> fills_;
  std::size_t rows_ = 0;
  std::unique_ptr<Shared> shared_;
  std::unique_ptr<reader_jobs::Jobs> jobs_;
};

enum class Problem {
  kNone,
  kTruncated,  // a table or the header reaches past the end of the data
  kInvalid,    // a count, index or size that the data cannot mean, tables that share bytes (with each
               // other or the header), or more vertices than a surface holds
};

// Reads the model from the whole file's bytes. The magic and version are not looked at (each reader
// has its own rule for them); skins are read only when with_skins. Every table is checked against
// the data's end and against the header and the other tables read, and every index of the triangles against its table before anything is kept, so a
// bad file reads nothing outside the data and gives no index a surface cannot take. The frames'
// vertices are left where they lie, their normal indices unchecked: WriteFrameStores checks those
// as it reads them, so a reader takes a file only once that has succeeded too.
Problem Parse(const std::uint8_t* data, std::size_t size, bool with_skins, Model& out);

// Parse in two steps, for a reader that reads the frames after the rest of the file. HeadSize is
// how many of the file's first bytes ParseHead needs, from the header at data (kHeaderSize bytes
// or all of a shorter file) of a file of size bytes: up to the end of its other tables when the
// frames lie past them all, else the whole file. ParseHead gives what Parse gives from those bytes
// (size still the whole file's), with the frames counted but not read; once the rest is there,
// ParseFrames reads them.
std::size_t HeadSize(const std::uint8_t* data, std::size_t size, bool with_skins);
Problem ParseHead(const std::uint8_t* data, std::size_t size, bool with_skins, Model& out);
void ParseFrames(const std::uint8_t* data, Model& out);

}  // namespace md2
