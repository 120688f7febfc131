// The MD2 file's byte-level rules, shared by both MD2 readers: the header, the tables it points at,
// the frames, and the format's table of 162 normals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/mesh/vertex_array.h"
#include "engine/core/scene/maths.h"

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
// Every frame stores every surface vertex, seam copies included. A model's frames hold four bytes
// for each of its positions: even one at the format's customary limits (2048 positions, 4096
// triangles, 512 frames) whose every corner has a texture coordinate of its own stores under 1.5
// rows (a position and a normal) for each byte of its file. A file past two is triangles laid out
// to multiply the frames, which would take gigabytes from a few hundred kilobytes.
constexpr std::uint64_t kMostRowsPerFileByte = 2;

// The 3x3 part, row by row, of the turn that stands a model up once it is mirrored into our axes:
// the file's z (up) becomes y, its x stays x. Every road turns by it unless a program sets another.
constexpr float kStartTurn[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
// kStartTurn as a matrix, no translation.
Matrix StartTurn();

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

// An array that WriteFrameStores fills with count copies of one value beside the frame stores: an
// array of the surface's as large as they are.
struct Fill {
  VertexArray* values;
  std::size_t count;
  float value;
};

// Fills pos and nrm with every frame's store, frame after frame. The file's axes are right-handed
// and ours left-handed: each file position (x, y, z) is mirrored into ours as (x, -y, z), so that a
// figure's right hand stays its right, then passed through turn when one is given (as TransformVec
// of a point), and stored as vertices are, (x, y, -z). Each vertex's table normal takes the same
// mirror and turn (the turn's inverse transpose, kept to unit length). Each ends up holding
// frames x surface vertices x 3 floats, or surface vertices x 3 zeros when there is no frame; each
// fill's array holds its count of its value. The normal index of every frame vertex is checked
// here, as it is read: false when one is past the table, and then the arrays hold nothing to use.
bool WriteFrameStores(const Model& m, const Matrix* turn, VertexArray& pos, VertexArray& nrm,
                      std::initializer_list<Fill> fills = {});

enum class Problem {
  kNone,
  kTruncated,  // a table or the header reaches past the end of the data
  kInvalid,    // a count, index or size that the data cannot mean, tables that share bytes (with each
               // other or the header), or more vertices than a surface holds
  kTooLarge,   // frames times surface vertices past kMostRowsPerFileByte for each byte of the data
};

// Reads the model from the whole file's bytes. The magic and version are not looked at (each reader
// has its own rule for them); skins are read only when with_skins. Every table is checked against
// the data's end and against the header and the other tables read, and every index of the triangles against its table before anything is kept, so a
// bad file reads nothing outside the data and gives no index a surface cannot take. The frames'
// vertices are left where they lie, their normal indices unchecked: WriteFrameStores checks those
// as it reads them, so a reader takes a file only once that has succeeded too.
Problem Parse(const std::uint8_t* data, std::size_t size, bool with_skins, Model& out);

}  // namespace md2
