// The building of a B3D model, shared by both B3D readers: the chunk loop, the entity tree, the
// surfaces of each triangle group, bones with their rest pose, weights and keys. What is made, and
// how it joins its layer's lists, is up to a builder that each layer implements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/readers/b3d_format.h"

class AnimationKeys;
class Bone;
class Brush;
class Entity;
class Mesh;
class Surface;
class Texture;

namespace b3d {

// A TEXS entry as read; the second-coordinate-set bit is taken out of flags into coords.
struct TextureEntry {
  std::string file;
  int flags_read = 0, flags = 0, coords = 0, blend = 0;
  float u_pos = 0, v_pos = 0, u_scale = 0, v_scale = 0, rotation = 0;
  int index = 0;  // counted across the file's TEXS chunks
};

// Gives a texture its entry's blend, coordinate set and placement, the rotation turned into
// degrees by the layer's own factor.
void PlaceTexture(Texture& t, const TextureEntry& e, double degrees_per_radian);

// What a layer makes for a model. Everything made is the builder's to keep or free; brushes and
// textures are named by their number in the file.
class Builder {
 public:
  virtual ~Builder() = default;

  // The texture of a TEXS entry, or null when it gives none.
  virtual Texture* MakeTexture(const TextureEntry& entry) = 0;
  // A white brush for the next BRUS entry, which the reader then fills.
  virtual Brush* MakeBrush() = 0;
  // Slot ix of brush brush_no has taken texture t (its texture and frame are set).
  virtual void BrushSlot(Brush& b, int brush_no, int ix, int t) = 0;
  virtual Mesh* MakeMesh() = 0;
  virtual Bone* MakeBone() = 0;
  // The bone's key record, which becomes its keys; null when none could be made.
  virtual AnimationKeys* MakeKeys(Bone& bone) = 0;
  // A surface of the mesh painted with brush (negative: none).
  virtual Surface* MakeSurface(Mesh& mesh, int brush) = 0;
  // A new surface at the end of the mesh's animated surfaces.
  virtual Surface* MakeAnimSurface(Mesh& mesh) = 0;
  // The entity joins the entity list.
  virtual void ListEntity(Entity& e) = 0;
  // The bone joins the entity list and the bones of mesh (when there is one).
  virtual void ListBone(Bone& bone, Mesh* mesh) = 0;
  virtual void AddParent(Entity& e, Entity* parent) = 0;
  virtual void UpdateMat(Mesh& m) = 0;
  virtual void PaintEntity(Mesh& m, int brush) = 0;
  virtual void UpdateNormals(Mesh& m) = 0;

  // Notices of what was read, for a layer that reports or checks it.
  // A chunk's header starts at start; enclosed when an open NODE holds it.
  virtual void ChunkStart(std::size_t, bool) {}
  virtual void BrushRead(const Brush&, int) {}
  virtual void NodeRead(const std::string&, const Entity*) {}
  virtual void MeshRead(int) {}
  virtual void VertexListStart(int, int, int) {}
  virtual void VerticesRead(int, const VertexTable&) {}
  virtual void TrianglesRead(int) {}
  virtual void AnimRead(int, int, float) {}

 protected:
  // The level of the NODE being read (-1 before the first).
  int NodeLevel() const;

 private:
  friend class ModelReader;
  const NodeNesting* nesting_ = nullptr;
};

// Reads a model from bytes that stay alive meanwhile, making it through builder under parent.
// phys_known: PHYS counts as a known tag (it ends entry lists and its header is read).
class ModelReader {
 public:
  ModelReader(const std::uint8_t* bytes, std::size_t size, Builder& builder, bool phys_known, Entity* parent);

  // The model's root mesh; FormatError for input it cannot take.
  Mesh* Run();
  // Where the read stands and the tag of the chunk it reads.
  std::size_t Pos() const { return in_.Pos(); }
  const std::string& Tag() const { return new_tag_; }

 private:
  void step();
  void choose_parent(int level, int old_level);
  void read_texs();
  void read_brus();
  void read_node();
  void read_mesh();
  void read_vrts();
  void read_tris();
  void read_anim();
  void read_bone();
  void read_keys();

  bool list_ends() const { return in_.Remaining() == 0 || in_.AtKnownTag(phys_known_); }
  std::string next_tag() {
    in_.SetLimit(in_.Size());
    return in_.PeekTag();
  }
  Mesh* entity_from_node();
  void attach(Entity* ent);
  void set_node_fields(Entity* ent) const;
  void check_brush(int index) const;
  void finish_group();
  Surface* add_surface(const int* list, int first, std::size_t count, const VertexOrigin& origin);
  void build_group_surfaces();
  void insert_weight(int vertex, float weight, int bone_no);
  void list_bone();

  ByteReader in_;
  Builder& make_;
  const bool phys_known_;
  Entity* parent_;
  NodeNesting nesting_;
  ChunkHeader chunk_;
  std::string new_tag_, prev_tag_;

  std::vector<Texture*> tex_;  // null for a texture that did not load
  std::vector<Brush*> brush_;

  // The values of the last NODE chunk, which the MESH or BONE after it takes.
  struct NodeValues {
    std::string name;
    float px = 0, py = 0, pz = 0;
    float sx = 1, sy = 1, sz = 1;
    float qw = 1, qx = 0, qy = 0, qz = 0;
  } node_;

  Entity* parent_ent_ = nullptr;
  Entity* last_ent_ = nullptr;
  Entity* root_ent_ = nullptr;
  Mesh* cur_mesh_ = nullptr;
  Bone* bone_ = nullptr;
  Mesh* bone_mesh_ = nullptr;
  bool bone_listed_ = true;
  int bone_count_ = 0;
  int anim_frames_ = 0;
  std::int64_t key_slots_ = 0;
  int mesh_brush_ = -1;

  bool have_vertices_ = false;
  bool all_vertices_copied_ = false;  // a triangle-less surface has taken the vertex list
  VertexTable verts_;
  VertexCarry carry_;

  bool group_open_ = false;
  int group_brush_ = -1;
  TriangleList group_tris_;
  std::vector<std::uint8_t> joined_tris_;  // a group of several chunks' triangles in one run
  int group_lo_ = 0, group_hi_ = -1;       // the lowest and highest vertex the group's triangles use
  // Where the vertices of each surface of cur_mesh_ come from, by its place in the mesh's surfaces
  // (an animated surface has the place of the surface it copies).
  std::vector<VertexOrigin> origins_;
  RangeBudget ranges_;
  ShareRoom share_room_;
};

}  // namespace b3d
