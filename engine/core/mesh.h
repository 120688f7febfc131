// Mesh: the entity that carries geometry: its surfaces, animated surfaces and bones, a lazily
// computed bounding box with the cull radius derived from it, and a lazily built collision tree.
#pragma once

#include <vector>

#include "engine/core/entity.h"
#include "engine/core/maths.h"

class Bone;
class Brush;
class ColTree;
class Shader;
class Surface;

class Mesh : public Entity {
 public:
  // Segment counts the curved primitives accept.
  static constexpr int kMinSegments = 3, kMaxSegments = 100;
  // Above this many segments a sphere's one surface would need more than 65536 vertices
  // (8 S^2 - 4 S of them), so larger counts are built with this many.
  static constexpr int kMaxSphereSegments = 90;

  // Members in accessor order.
  int no_surfs = 0;  // -1 marks a repeated mesh that borrows its surfaces
  std::vector<Surface*> surf_list;
  std::vector<Surface*> anim_surf_list;
  std::vector<Bone*> bones;
  Matrix mat_sp;
  ColTree* col_tree = nullptr;
  int reset_col_tree = 0;
  int reset_bounds = 1;
  float min_x = 0, min_y = 0, min_z = 0;
  float max_x = 0, max_y = 0, max_z = 0;
  int shared_surf = 0;       // 0 own, 1 borrowed, 2 own and lent to copies
  int shared_anim_surf = 0;  // the same for anim_surf_list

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

  // Bounds, recomputed only when reset_bounds is 1.
  void GetBounds();
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();

  // Constructive solid geometry of this mesh and other: 0 subtraction, 1 union, 2 intersection.
  Mesh* MeshCSG(Mesh* other, int method);

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  void Update() override {}
  void Render() override;

 protected:
  Mesh() = default;
  // Deletes what the mesh owns of its surfaces, animated surfaces and collision tree.
  void ReleaseMeshStorage();
};
