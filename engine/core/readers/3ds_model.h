// The building of a 3DS model from the flat chunk walk, shared by the core reader and the object
// layer's static reader: triangle meshes, the surfaces of their material groups, materials and
// their maps. What is made, and where it goes, is up to a builder that each layer implements.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/readers/3ds_format.h"

class Brush;
class Surface;
class Texture;

namespace m3ds {

// What a layer makes for a model. Brushes are named by their number in the file; everything made
// is the builder's to keep or free.
class Builder {
 public:
  virtual ~Builder() = default;

  // The surface a new triangle mesh's lists go to; name is the last object block's (null before
  // the first).
  virtual Surface* MakeTriMesh(const std::string* name) = 0;
  // The triangle mesh of surface is done, holding the faces that no material group took (when
  // none is left, its surface or mesh goes). Work on what stays waits in work for the walk's end;
  // smoothing, which lasts until then, gives the surfaces their normals.
  virtual void CloseTriMesh(Surface& surface, SurfaceWork& work, const Smoothing& smoothing) = 0;
  // A surface for a material group's faces: its first (first) or a further one once one is full.
  virtual Surface* MakeGroupSurface(const std::string* name, bool first) = 0;
  // The surfaces made for the group since its first take the brush.
  virtual void PaintGroup(int brush) = 0;
  // A white brush for the next material block.
  virtual Brush* MakeBrush() = 0;
  virtual void BrushColor(int brush, const std::uint8_t rgb[3]) = 0;
  // The texture a map's file names, or null when none loads.
  virtual Texture* LoadMap(const std::string& file) = 0;
  // The texture last loaded goes on the brush with frame 0 in slot index.
  virtual void BrushTexture(int brush, int index) = 0;

  // Notices of what was read, for a layer that reports it; each comes before what the chunk does.
  virtual void ObjectRead(const std::string&) {}
  // had: a triangle mesh was open (it has just been closed).
  virtual void TriMeshRead(bool) {}
  virtual void VertexListRead(std::size_t) {}
  virtual void FaceListRead(std::size_t) {}
  virtual void MapListRead(std::size_t) {}
  virtual void MatrixRead(const std::array<float, 12>&) {}
  virtual void GroupRead(const std::string&) {}
  virtual void MaterialNamed(const std::string&) {}
  virtual void DiffuseRead(std::uint16_t, const std::uint8_t[3]) {}
  virtual void MapParamRead(std::uint16_t, float) {}
};

// How a layer's reader takes the file.
struct Rules {
  // Vertices (x, y, -z) and faces (c, b, a) instead of the file's (x, y, z) and (a, b, c).
  bool mirror_z = false;
  // A map file that loads no texture leaves the map's parameters nowhere to go, instead of going
  // to the texture loaded before it.
  bool failed_map_clears = false;
};

// The flat walk's model, built through a builder; bytes is the file's size.
class FlatModel : public FlatVisitor {
 public:
  FlatModel(Builder& builder, Rules rules, std::size_t bytes) : make_(builder), rules_(rules), finish_(bytes) {}

  // Whether a triangle mesh is open.
  bool TriMeshOpen() const { return surface_ != nullptr; }
  // Closes the last triangle mesh and does the work held for the walk's end.
  void Finish();

  void ObjectBlock(const std::string& name) override;
  void TriMesh() override;
  void VertexList(const ListBytes& xyz) override;
  void FaceList(const ListBytes& faces) override;
  void FaceMatList(const FaceGroup& group) override;
  void SmoothList(const ListBytes& words) override;
  void MapList(const ListBytes& uv) override;
  void TransMatrix(const std::array<float, 12>& m) override { make_.MatrixRead(m); }
  void MatBlock() override;
  void MatName(const std::string& name) override;
  void Diffuse(std::uint16_t id, const std::uint8_t rgb[3]) override;
  void MapStart(std::uint16_t layer) override {
    layer_ = layer;
    texture_ = nullptr;
  }
  void MapFile(const std::string& file) override;
  void MapParam(std::uint16_t id, float value) override;

 private:
  void close_trimesh();
  void hand_over_groups();
  const std::string* object_name() const { return object_name_ ? &*object_name_ : nullptr; }
  int find_brush(const std::string& name);
  bool untextured(int brush) const;

  Builder& make_;
  const Rules rules_;
  std::optional<std::string> object_name_;
  Surface* surface_ = nullptr;
  std::vector<int> moved_;
  // The open triangle mesh's smoothing groups, a word a triangle (all groups for a face the file
  // gives none), whether it has a list, and where its last face list's faces start and how many.
  std::vector<std::uint32_t> tri_groups_;
  bool smoothed_ = false;
  std::size_t face_base_ = 0, face_count_ = 0;
  // The faces each surface of its material groups took, in the surface's order.
  std::vector<std::pair<Surface*, std::vector<int>>> group_faces_;
  Smoothing smoothing_;
  std::vector<Brush*> brushes_;
  // The first brush of each name among brushes_[0, named_), for the material groups' lookups.
  std::unordered_map<std::string, int> by_name_;
  std::size_t named_ = 0;
  int brush_ = -1;
  std::uint16_t layer_ = 0;
  Texture* texture_ = nullptr;
  std::uint8_t rgb_[3] = {0, 0, 0};
  // The diffuse colour each material's own block gave, for the materials that have one.
  std::vector<std::optional<std::array<std::uint8_t, 3>>> diffuse_;
  // The closed triangle meshes' work, done once the walk ends.
  SurfaceWork finish_;
};

}  // namespace m3ds
