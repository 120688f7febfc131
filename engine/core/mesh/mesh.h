// Mesh: the entity that carries geometry: its surfaces, animated surfaces and bones, a lazily
// computed bounding box with the cull radius derived from it, and a lazily built collision tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene/entity.h"
#include "engine/core/scene/maths.h"

class Bone;
class Brush;
class ColTree;
class Shader;
class Surface;
struct MeshLink;

class Mesh : public Entity {
 public:
  // Segment counts the curved primitives accept.
  static constexpr int kMinSegments = 3, kMaxSegments = 100;
  // Above this many segments a sphere's one surface would need more than 65536 vertices
  // (8 S^2 - 4 S of them), so larger counts are built with this many.
  static constexpr int kMaxSphereSegments = 90;

  // What a draw reads of the mesh comes first, on the line that follows the entity's: the surface
  // count, the marks below, the surface lists and the order the mesh was listed by.
  int no_surfs = 0;  // -1 marks a repeated mesh that borrows its surfaces
  // Set by Sprite's constructor: the draw tells a sprite by it rather than by the entity's kinds,
  // which sit on a line the draw reads for nothing else.
  bool sprite_mark = false;
  // How the camera pass draws the mesh: through Mesh::Render (a plain mesh or a sprite) or through
  // its class's own drawer. Found from the class when the pass first draws the mesh, so that later
  // passes call the drawer without reading the class.
  enum class Drawer : unsigned char { kUnknown, kShared, kOwn };
  Drawer drawer = Drawer::kUnknown;
  std::vector<Surface*> surf_list;
  std::vector<Surface*> anim_surf_list;
  // The order the camera pass listed the mesh by, which its draw in that pass then reads here
  // rather than on the entity's line; set by every listing, written only when it changes.
  int listed_order = 0;
  std::vector<Bone*> bones;
  Matrix mat_sp;
  ColTree* col_tree = nullptr;
  int reset_col_tree = 0;
  int reset_bounds = 1;
  float min_x = 0, min_y = 0, min_z = 0;
  float max_x = 0, max_y = 0, max_z = 0;
  int shared_surf = 0;       // 0 own, 1 borrowed, 2 own and lent to copies
  int shared_anim_surf = 0;  // the same for anim_surf_list
  int baked_front = 0;       // baked frames: the group now at the front of anim_surf_list
  // The world bounding sphere of the last frustum test, with the world matrix, extents and cull
  // radius it was found from: the test takes it again while they stay the same.
  struct CullSphere {
    Matrix world;
    float extents[7] = {};
    // The scale along each axis over the mesh and its ancestors that the radius factor was taken
    // from: a scale field written without a matrix refresh still renews the sphere.
    float lineage_scale[3] = {};
    float x = 0, y = 0, z = 0, scale = 0;
    bool known = false;
  };
  CullSphere cull_sphere;
  // Where the mesh was put in Camera::render_list: the list's fill it was put in by (0 for never),
  // its place (as Camera::ListedPlace reads it) and how many times it was put there in that fill.
  // A free of a mesh put there once in the current fill, still at its place, takes its entry out
  // without a search. Kept together in one cache line. A mesh listed from the camera's array of
  // drawables has its place noted in its array entry instead (written only when it changes); this
  // one is written by every pass for the meshes it lists from the tree walk.
  struct alignas(16) Listing {
    std::uint64_t fill = 0;
    std::uint32_t place = 0;
    std::int32_t entries = 0;
  };
  Listing listing;
  // The bones whose listed_by names this mesh: every writer of bones links the bones it lists,
  // so that a freed bone visits only the meshes that may list it.
  std::vector<Bone*> bone_links;
  // A mesh whose bone vector was handed out to be written directly is looked at by every bone
  // freed; this is its place in handed_out_bones while it is there.
  bool bones_handed_out = false;
  std::size_t handed_out_place = 0;
  static std::vector<Mesh*> handed_out_bones;

  // A bare mesh: no parent, in no registry, empty names.
  static Mesh* NewMesh();
  // A mesh under parent (null: top level), in the entity registry, class name "Mesh".
  static Mesh* CreateMesh(Entity* parent_ent);

  // The primitives; the curved ones return null for segments outside 3 to 100.
  static Mesh* CreateQuad(Entity* parent_ent);
  static Mesh* CreatePlane(int divisions, Entity* parent_ent);  // divisions is ignored
  static Mesh* CreateCube(Entity* parent_ent);
  static Mesh* CreateSphere(int segments, Entity* parent_ent);
  static Mesh* CreateCylinder(int segments, int solid, Entity* parent_ent);
  static Mesh* CreateCone(int segments, int solid, Entity* parent_ent);

  // Surfaces. A given brush is copied into the new surface (never registered).
  Surface* CreateSurface(const Brush* bru = nullptr);
  int CountSurfaces() const { return no_surfs; }
  Surface* GetSurface(int index) const;  // 1-based; null outside the list
  void ShadeMesh(Shader* shader);        // this mesh's surfaces only, not its children's

  // Bounds, recomputed only when reset_bounds is 1. A repeat numbers no surfaces, yet its bounds
  // are its source's: those of the surfaces its source numbered when the repeat was made.
  void GetBounds();
  // The bounds are known (reset_bounds 0): counted in bounds_taken.
  void BoundsTaken() {
    reset_bounds = 0;
    ++bounds_taken;
  }
  // Counts the times a mesh took its bounds, and the starts and ends of camera passes, which
  // clear the marks of moved and reshaped entries: a surface's edit marks its meshes again only
  // after one of them.
  inline static std::uint64_t bounds_taken = 1;
  // Lists surf's edits as this mesh's: each one marks the bounds below for recomputing.
  void LinkSurface(Surface* surf);
  // Marks the bounds for recomputing (the vertices changed).
  void ResetBounds() {
    reset_bounds = 1;
    MarkPlaced();
  }
  // The extents of every listed surface's vertices; 0 without vertices.
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();

  // Geometry of the whole mesh. All but UpdateNormals (and LightMesh with range 0) visit the
  // surfaces by number, so they leave a repeated mesh alone.
  // Appends this mesh's surfaces to dest, each into the first surface with an equal brush that has
  // room for it (at most 65536 vertices a surface), else into a new one with a copy of the brush.
  void AddMesh(Mesh* dest);
  void FlipMesh();
  void PaintMesh(const Brush* bru);
  void MeshColor(float r, float g, float b, float a);
  void MeshColor(float r, float g, float b);
  void MeshRed(float r);
  void MeshGreen(float g);
  void MeshBlue(float b);
  void MeshAlpha(float a);
  // Moves and scales the vertices into the box; uniform 1 keeps the proportions, centred.
  void FitMesh(float x, float y, float z, float width, float height, float depth, int uniform);
  void ScaleMesh(float sx, float sy, float sz);
  void RotateMesh(float pitch, float yaw, float roll);
  void PositionMesh(float x, float y, float z);
  void UpdateNormals();  // every surface of the list, each smoothed on its own
  // Positions as points and normals as directions times m, in the frame of the entity matrices.
  void TransformMesh(const Matrix& m);
  // Adds a point light at (x, y, z), local space, to the vertex colours; range 0 adds the colour.
  void LightMesh(float r, float g, float b, float range, float x, float y, float z);
  // Builds col_tree when it is missing or marked for rebuilding.
  void TreeCheck();
  // 1 when a triangle of this mesh meets one of other's, in world space.
  int MeshesIntersect(const Mesh* other) const;
  // Bone indices and weights of vertex vid of animated surface surf_no (1-based; out of range:
  // the last one). Arrays too short for vid are not written.
  void SkinMesh(int surf_no, int vid, int b1, float w1, int b2, float w2, int b3, float w3, int b4, float w4);
  // A new bone of this mesh under parent; the first one sets up the animated surfaces.
  Bone* CreateBone(Entity* parent_ent);
  // The writers of bones: append, set an existing entry (out of range: nothing), take out the
  // first entry naming bone (later ones move up), and the vector itself for a writer of its own.
  void ListBone(Bone* bone);
  void SetBoneAt(std::size_t index, Bone* bone);
  void UnlistBone(const Bone* bone);
  std::vector<Bone*>& HandOutBones();
  // Appends every Bone below ent, depth first, a node before its descendants.
  static void CopyBonesList(const Entity* ent, std::vector<Bone*>& list);
  // The bones of src's vector as copy names them, copy's tree being a copy of src's (null for a
  // bone outside it); vertices keep their bone numbers.
  static void CopyBonesOf(const Mesh& src, Mesh& copy);

  // Constructive solid geometry of this mesh and other: 0 subtraction, 1 union, 2 intersection.
  Mesh* MeshCSG(Mesh* other, int method);

  // Copies. CopyEntity shares this mesh's surfaces; CopyMesh copies them; RepeatMesh shares the
  // surfaces, the animated surfaces (baking vertex animation first) and the collision tree.
  // Shared surfaces live until the last mesh holding them is freed, in whatever order.
  static Mesh* CopyMesh(Mesh* src, Entity* parent_ent);
  Mesh* RepeatMesh(Entity* parent_ent);
  bool IsRepeat() const { return follows_tree; }
  // Merges every mesh below root into target, each moved by its world matrix; returns target. The
  // source meshes are left as they were.
  static Mesh* CollapseChildren(Entity* ignored, Entity* root, Mesh* target);
  // Merges this mesh and every mesh below it into target (a new bare mesh when null).
  Mesh* CollapseToNewMesh(Mesh* target);

  // Loading through the core readers, chosen by the exact ending of the name (case matters).
  enum class ModelReader { kB3D, k3DS, kMD2, kX };
  static ModelReader AnimReaderFor(const std::string& file);
  static ModelReader StaticReaderFor(const std::string& file);
  static Mesh* LoadAnimMesh(const std::string& file, Entity* parent_ent);
  static Mesh* LoadMesh(const std::string& file, Entity* parent_ent);
  // The static-load step on a loaded hierarchy: merges root and everything below it into one new
  // mesh under parent, in world space at the time, then frees the hierarchy; returns the new mesh.
  static Mesh* CollapseLoadedHierarchy(Mesh* root, Entity* parent_ent);

  // Whether this mesh deletes the surfaces of list (its surf_list or anim_surf_list) when freed:
  // it owns the list, or borrowed it through a copy or a repeat, which counted it.
  virtual bool HoldsSurfaces(const std::vector<Surface*>& list) const;

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  void Update() override {}
  void Render() override;
  // The draw with the depth state of the order given: Render draws with the mesh's order, the
  // camera pass with the order it listed the mesh by.
  void DrawWithOrder(int drawn_order);

 protected:
  Mesh() { kinds |= kMeshKind; }
  ~Mesh() override;
  // Releases what the mesh holds of its surfaces, animated surfaces and collision tree.
  void ReleaseMeshStorage();

 private:
  // A collision tree slot shared by a mesh and its repeats: the repeats read the tree of the slot,
  // which its owner (null once freed) rebuilds; each tree lives while a mesh still holds it.
  struct TreeSlot {
    Mesh* owner = nullptr;
    std::shared_ptr<ColTree> tree;
  };
  std::shared_ptr<TreeSlot> tree_slot;
  std::shared_ptr<ColTree> tree_hold;  // keeps col_tree alive
  bool follows_tree = false;           // a repeat: col_tree comes from tree_slot
  // Of a mesh numbering no surfaces (no_surfs -1), how many of the first listed ones its bounds
  // measure: a repeat's source's count, 0 for a vertex-animated mesh, whose frames may reach
  // anywhere (so its bounds stay empty and its radius huge).
  int bounded_surfs = 0;
  // A borrowed list (shared flag 1) whose entries this mesh counts in Surface::holders.
  bool counted_surfs = false, counted_anim_surfs = false;
  // What the surfaces this mesh lists reach of it; made with the first surface linked.
  std::shared_ptr<MeshLink> mesh_link;

  // The bounds of the listed surfaces' vertices: GetBounds' own when they number the whole list.
  void ListedBounds(float lo[3], float hi[3]);
  float Extent(int axis);
  void hold_tree();  // takes a col_tree set from outside into tree_hold
  void drop_tree();
  std::shared_ptr<TreeSlot> lend_tree();
  void borrow_surfaces(Mesh* src);
  // Whether every key frame of a vertex-animated mesh holds the same shape (as AddAnimSeq made them).
  bool frames_hold_one_shape() const;
  // Makes the mesh bone-animated: anim 1, an animated surface for each surface (with reuse_frames,
  // the vertex frames it has) holding its shape, and bone numbers and weights of 0.
  void animate_by_bones(bool reuse_frames);
  void copy_mesh_state(const Mesh& src);
  void copy_entity_part_without_children(Mesh* copy, Entity* parent_ent);
  void copy_anim_surfaces(const Mesh& src);
  // Appends src's surfaces (by number) to dest as AddMesh does; with m, each position and normal
  // is first multiplied by it in the stored frame (as TransformMesh would), src left unchanged.
  static void append_geometry(const Mesh& src, Mesh& dest, const Matrix* m);

  // Counted sharing of surfaces (Surface::holders): a new holder of surf.
  static void share_surface(Surface* surf);
  // Lets go of every surface of list when held (the mesh owns or counts the list), deleting a
  // surface whose last holder this was or that was never shared; empties the list.
  static void release_surfaces(std::vector<Surface*>& list, bool held);
};
