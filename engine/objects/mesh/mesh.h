// TMesh: the entity handle over a core mesh: its bound members, the mirrors of its surfaces,
// animation surfaces and bones, the mesh creators and commands, and the ground planes.
#pragma once

#include <memory>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/scene/entity.h"

class Bone;
class Mesh;
class Surface;
class TBone;
class TBrush;
class TMatPtr;
class TSurface;

class TMesh : public TEntity {
 public:
  int* no_surfs = nullptr;
  HandleList<TSurface> surf_list;       // mirror of the core surface list (list 2)
  HandleList<TSurface> anim_surf_list;  // mirror of the animation surfaces (list 3)
  HandleList<TBone> bones;              // mirror of the bones (list 4)
  std::shared_ptr<TMatPtr> mat_sp;
  PendingTicket mat_sp_ticket;  // while mat_sp's map entry waits to be entered: where it waits
  int *reset_col_tree = nullptr, *reset_bounds = nullptr;
  float *min_x = nullptr, *min_y = nullptr, *min_z = nullptr;
  float *max_x = nullptr, *max_y = nullptr, *max_z = nullptr;
  int *shared_surf = nullptr, *shared_anim_surf = nullptr;
  int plane_divisions = 1;
  int surf_list_id = 0, anim_surf_list_id = 0, bones_id = 0;

  TMesh();
  ~TMesh() override;

  Mesh* mesh() const;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  int Update() override;
  void InitFields() override;
  int DebugFields(int debug_subobjects, int debug_base_types) override;

  // Mirror operations; the entity lists go to the entity's own.
  using TEntity::AddList;
  using TEntity::CopyList;
  void AddList(HandleList<TSurface>& list);
  // Takes into the mirror every surface the core appended to its list since the cursor.
  void follow_appended(HandleList<TSurface>& list);
  void AddList(HandleList<TBone>& list);
  void CopyList(HandleList<TSurface>& list);
  void CopyList(HandleList<TBone>& list);

  static std::shared_ptr<TMesh> CreateObject(Mesh* instance);
  int MeshListAdd(HandleList<TSurface>& list, const std::shared_ptr<TSurface>& surf);
  int MeshListAdd(HandleList<TBone>& list, const std::shared_ptr<TBone>& bone);
  int MeshListRemove(HandleList<TSurface>& list, const std::shared_ptr<TSurface>& surf);
  int MeshListRemove(HandleList<TBone>& list, const std::shared_ptr<TBone>& bone);
  int MeshArrayResize(int id, int n);
  int MeshArraySet(int id, int index, const std::shared_ptr<TBone>& bone);

  static std::shared_ptr<TMesh> NewMesh();
  static std::shared_ptr<TMesh> Create();
  int LightMesh(float red, float green, float blue, float range = 0, float x = 0, float y = 0, float z = 0);
  // Gives every core descendant without a handle one of its own class's type.
  int CreateAllChildren();
  static std::shared_ptr<TMesh> CreatePlane(int divisions = 1, const std::shared_ptr<TEntity>& parent_ent = nullptr);
  // Rebuilds a plane's grid around the camera in use; nothing without one.
  static int UpdatePlane(const std::shared_ptr<TMesh>& plane);
  std::shared_ptr<TBone> CreateBone(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TMesh> CreateQuad(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TMesh> MeshCSG(const std::shared_ptr<TMesh>& a, const std::shared_ptr<TMesh>& b,
                                        int method = 1);
  int MeshesIntersect(const std::shared_ptr<TMesh>& other);
  std::shared_ptr<TMesh> RepeatMesh(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  int SkinMesh(int surf_no, int vid, int bone1, float weight1 = 1, int bone2 = 0, float weight2 = 0, int bone3 = 0,
               float weight3 = 0, int bone4 = 0, float weight4 = 0);
  int PositionAnimMesh(float x, float y, float z);
  int RotateAnimMesh(float pitch, float yaw, float roll);
  int ScaleAnimMesh(float x, float y, float z);
  int TransformVertices(const std::shared_ptr<TMatPtr>& matrix);
  int UpdateVerticesNormals(const std::shared_ptr<TSurface>& surf);
  static std::shared_ptr<TMesh> CreateMesh(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TMesh> CreateCube(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TMesh> CreateSphere(int segments = 8, const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TMesh> CreateCylinder(int segments = 8, int solid = 1,
                                               const std::shared_ptr<TEntity>& parent_ent = nullptr);
  static std::shared_ptr<TMesh> CreateCone(int segments = 8, int solid = 1,
                                           const std::shared_ptr<TEntity>& parent_ent = nullptr);
  std::shared_ptr<TMesh> CopyMesh(const std::shared_ptr<TEntity>& parent_ent = nullptr);
  // Appends this mesh's surfaces to the other mesh.
  int AddMesh(const std::shared_ptr<TMesh>& dest);
  int FlipMesh();
  int PaintMesh(const std::shared_ptr<TBrush>& b);
  int FitMesh(float x, float y, float z, float width, float height, float depth, int uniform = 0);
  int ScaleMesh(float x, float y, float z);
  int RotateMesh(float pitch, float yaw, float roll);
  int PositionMesh(float x, float y, float z);
  int UpdateNormals();
  std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<TBrush>& b = nullptr);
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();
  int CountSurfaces();
  std::shared_ptr<TSurface> GetSurface(int index);
  std::shared_ptr<TSurface> FindSurface(const std::shared_ptr<TBrush>& b);
  int CountVertices();
  int CountTriangles();
  static int CopyBonesList(const std::shared_ptr<TEntity>& ent);
  std::shared_ptr<TMesh> CollapseAnimMesh();
  std::shared_ptr<TMesh> CollapseChildren(const std::shared_ptr<TEntity>& root, const std::shared_ptr<TMesh>& target);
  int TransformMesh(const std::shared_ptr<TMatPtr>& matrix);
  int GetBounds();
  int Alpha();
  int MeshColor(float red, float green, float blue, float alpha = 1);
  int MeshRed(float red);
  int MeshGreen(float green);
  int MeshBlue(float blue);
  int MeshAlpha(float alpha);
  int TreeCheck();
  int Render();
  int UpdateShadow();

 protected:
  // Makes a new handle of the receiver's type over a core mesh (copies, collapses).
  virtual std::shared_ptr<TMesh> wrap_like(Mesh* instance);
  void detach_own() override;

 private:
  std::shared_ptr<TSurface> surface_handle(Surface* surf);
  std::shared_ptr<TBone> bone_handle(Bone* bone);
  void rebuild(HandleList<TSurface>& list, int& cursor, int list_id);
  // Pick registry after a copy: the copy and its descendants may have joined it.
  static void follow_copy();
  template <typename Op>
  int each_mesh_of_hierarchy(Op op);
  // A handle of its core class's type for an entity that has none; a plain mesh gets the type like
  // makes (TMesh without one). False for an entity of a kind no handle type serves.
  static bool wrap_by_class(Entity* a, TMesh* like);
  // Wraps every descendant of top that has no handle; whether one of them is pickable.
  static bool wrap_descendants(Entity* top, TMesh* like);
  friend void wrap_copied_descendants(const std::shared_ptr<TEntity>& copy);
};

// Gives every descendant of a copy that has no handle one of its core class's type, as a load's
// CreateAllChildren does, so that every command that returns an entity reaches the copy's.
void wrap_copied_descendants(const std::shared_ptr<TEntity>& copy);

// The members a mesh handle binds, in field id order; every one a plain member of the core mesh.
constexpr FieldBinding<TMesh, int> kMeshIntFields[] = {
    FIELD_BINDING(Mesh, no_surfs), FIELD_BINDING(Mesh, reset_col_tree), FIELD_BINDING(Mesh, reset_bounds),
    FIELD_BINDING(Mesh, shared_surf), FIELD_BINDING(Mesh, shared_anim_surf)};
constexpr FieldBinding<TMesh, float> kMeshFloatFields[] = {FIELD_BINDING(Mesh, min_x), FIELD_BINDING(Mesh, min_y),
                                                           FIELD_BINDING(Mesh, min_z), FIELD_BINDING(Mesh, max_x),
                                                           FIELD_BINDING(Mesh, max_y), FIELD_BINDING(Mesh, max_z)};
