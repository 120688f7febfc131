// A 3DS writer: a model description (materials with colours and maps, objects with vertices,
// faces, texture coordinates, material groups, smoothing and matrices, keyframer nodes with their
// tracks) written as the format's chunks, and the chunk builder underneath it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace m3dsw {

// Builds chunks: Begin writes an identifier and a length that the matching End fills in.
class ChunkWriter {
 public:
  void Begin(std::uint16_t id);
  void End();
  void U8(std::uint8_t v);
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void Float(float v);
  void CString(const std::string& s);  // the bytes, then a zero byte
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;
};

struct Map {
  std::string file;
  std::optional<std::array<float, 5>> params;  // v scale, u scale, u offset, v offset, rotation
};

struct Material {
  std::string name;
  std::optional<std::array<float, 3>> diffuse_float;        // an RGB3F sub-chunk
  std::optional<std::array<std::uint8_t, 3>> diffuse_byte;  // an RGB3B sub-chunk
  std::optional<int> shininess;                             // percent, a PERCENTI sub-chunk
  std::optional<Map> map1, map2;
};

struct Group {
  std::string material;
  std::vector<int> faces;
};

struct Object {
  std::string name;
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<int, 3>> faces;
  std::vector<std::array<float, 2>> uvs;  // none: no map list
  std::vector<Group> groups;
  std::vector<std::uint32_t> smoothing;  // one word a face; none: no smoothing list
  std::optional<std::array<float, 12>> matrix;
};

struct TrackKey {
  std::uint32_t frame = 0;
  float value[4] = {0, 0, 0, 0};  // x, y, z; a rotation's angle, x, y, z
};

struct Node {
  std::string name;
  std::string instance;  // none: no instance-name chunk
  int parent = 0xFFFF;
  std::optional<std::array<float, 3>> pivot;
  std::vector<TrackKey> position, rotation, scale;  // none: no such track
};

struct Model {
  std::uint32_t version = 3;
  std::optional<float> master_scale;
  std::vector<Material> materials;
  std::vector<Object> objects;
  std::vector<Node> nodes;  // none: no keyframer chunk
};

// The file's bytes: the main chunk with the version, the 3D editor chunk (master scale, materials,
// then objects) and the keyframer chunk.
std::vector<std::uint8_t> Write(const Model& model);
// Writes the bytes to path; false when the file cannot be written.
bool WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& path);

}  // namespace m3dsw
