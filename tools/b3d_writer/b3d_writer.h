// A B3D writer: a model description (textures, brushes, a node tree with meshes, bones, weights
// and animation keys) written as the format's chunks, and the chunk builder underneath it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace b3dw {

// Builds chunks: Begin writes a tag and a size to be patched by the matching End.
class ChunkWriter {
 public:
  void Begin(const char tag[4]);
  void End();
  void Tag(const char tag[4]);
  void Int(std::int32_t v);
  void Float(float v);
  void String(const std::string& s);  // the bytes, then a zero byte
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;
};

struct Texture {
  std::string file;
  int flags = 1;  // the second texture-coordinate set is flag 0x10000
  int blend = 2;
  float pos[2] = {0, 0};
  float scale[2] = {1, 1};
  float rotation = 0;  // radians
};

struct Brush {
  std::string name;
  float rgba[4] = {1, 1, 1, 1};
  float shininess = 0;
  int blend = 1;
  int fx = 0;
  std::vector<int> textures;  // texture index per slot, -1 for none
};

struct Vertex {
  float pos[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  float colour[4] = {1, 1, 1, 1};
  float uvw[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

// One TRIS chunk.
struct Triangles {
  int brush = -1;
  std::vector<std::array<int, 3>> tris;
};

struct Mesh {
  int brush = -1;
  int flags = 1;  // 1 normals, 2 colours
  int tex_coord_sets = 1;
  int tex_coord_set_size = 2;
  std::vector<Vertex> vertices;
  std::vector<Triangles> surfaces;
};

struct Key {
  int frame = 0;
  float pos[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float rot[4] = {1, 0, 0, 0};  // w, x, y, z
};

// One KEYS chunk: flags 1 position, 2 scale, 4 rotation.
struct Keys {
  int flags = 0;
  std::vector<Key> keys;
};

struct Anim {
  int flags = 0;
  int frames = 0;
  float fps = 60;
};

struct Weight {
  int vertex = 0;
  float weight = 0;
};

struct Node {
  std::string name;
  float position[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
  std::optional<Mesh> mesh;
  bool bone = false;  // a BONE chunk with the weights
  std::vector<Weight> weights;
  std::vector<Keys> keys;
  std::optional<Anim> anim;
  std::vector<Node> children;
};

struct Model {
  int version = 1;
  std::vector<Texture> textures;
  std::vector<Brush> brushes;
  Node root;
};

// The file's bytes: header, TEXS, BRUS, then the root NODE with, inside each node, its MESH or
// BONE, its KEYS, its ANIM and its child NODEs in that order.
std::vector<std::uint8_t> Write(const Model& model);
// Writes the bytes to path; false when the file cannot be written.
bool WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& path);

}  // namespace b3dw
