// Model loading in the core: the reader each name goes to, loads that fail making nothing, the
// static load's merge of a loaded hierarchy into one world-space mesh, and vertex trimming.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/b3d_reader.h"

namespace {

using Reader = Mesh::ModelReader;

// One row gives a file name with the reader expected from AnimReaderFor (anim) and from
// StaticReaderFor (still). The two differ only for names ending in .x, which go to kX for a static
// load but to kB3D for an animated one.
struct NameCase {
  std::string name;
  Reader anim, still;
};

TEST(MeshLoad, TheReaderFollowsTheEndingOfTheNameInAnyCase) {
  // An unknown ending such as .obj, or a name with no ending such as "abc", falls back to kB3D.
  // The bare ".x" shows that nothing needs to stand before the ending for it to count.
  const NameCase cases[] = {
      {"models/ship.b3d", Reader::kB3D, Reader::kB3D},
      {"ship.3ds", Reader::k3DS, Reader::k3DS},
      {"ship.3DS", Reader::k3DS, Reader::k3DS},
      {"ship.md2", Reader::kMD2, Reader::kMD2},
      {"ship.MD2", Reader::kMD2, Reader::kMD2},
      {"ship.Md2", Reader::kMD2, Reader::kMD2},
      {"ship.x", Reader::kB3D, Reader::kX},
      {"ship.X", Reader::kB3D, Reader::kX},
      {".x", Reader::kB3D, Reader::kX},
      {"abc", Reader::kB3D, Reader::kB3D},
      {"", Reader::kB3D, Reader::kB3D},
      {"ship.obj", Reader::kB3D, Reader::kB3D},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(Mesh::AnimReaderFor(c.name), c.anim) << c.name;
    EXPECT_EQ(Mesh::StaticReaderFor(c.name), c.still) << c.name;
  }
}

TEST(MeshLoad, AFileThatDoesNotLoadMakesNothing) {
  // Both sizes are taken before the loads, so an entity left registered, or left hanging under the
  // root, by a failed load shows up in the checks at the end.
  const size_t entities = Entity::entity_list.size(), top = Global::root_ent->child_list.size();
  for (const char* name : {"missing.b3d", "missing.3ds", "missing.md2", "missing.x", "no"}) {
    EXPECT_EQ(Mesh::LoadAnimMesh(name, nullptr), nullptr) << name;
    EXPECT_EQ(Mesh::LoadMesh(name, nullptr), nullptr) << name;
  }
  EXPECT_EQ(Mesh::CollapseLoadedHierarchy(nullptr, nullptr), nullptr);
  EXPECT_EQ(Entity::entity_list.size(), entities);
  EXPECT_EQ(Global::root_ent->child_list.size(), top);
}

// A mesh as a reader makes one: bare, named "Mesh", registered and attached.
Mesh* reader_mesh(Entity* parent) {
  // The mesh is put in entity_list by hand here, and the later count of entities + 4 relies on it
  // going in exactly once.
  Mesh* m = Mesh::NewMesh();
  m->class_name = "Mesh";
  Entity::entity_list.push_back(m);
  m->AddParent(parent);
  m->UpdateMat();
  return m;
}

// Adds one triangle on its own surface; shift moves it along x so that surfaces can be told apart.
// With shift 3 the corners are (3,0,0), (3,1,0) and (4,1,1).
void add_triangle_surface(Mesh* m, const Brush* bru, float shift) {
  Surface* s = m->CreateSurface(bru);
  s->AddVertex(shift, 0, 0, 0, 0, 0);
  s->AddVertex(shift, 1, 0, 0, 0, 0);
  s->AddVertex(shift + 1, 1, 1, 0, 0, 0);
  s->AddTriangle(0, 1, 2);
}

TEST(MeshLoad, AStaticLoadMergesTheHierarchyInWorldSpaceAndFreesIt) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(0, 0, 5, 0);
  // Counted after the pivot is made, so the pivot is already included and the later differences
  // cover only the loaded hierarchy and the merged mesh.
  const size_t entities = Entity::entity_list.size();

  // Three levels of meshes, a bone between, two brushes.
  Brush gold;
  gold.red = 1;
  gold.blue = 0;
  Mesh* root = reader_mesh(nullptr);
  root->PositionEntity(1, 2, 3, 0);
  root->RotateEntity(0, 90, 0, 0);
  add_triangle_surface(root, nullptr, 0);
  Mesh* child = reader_mesh(root);
  child->PositionEntity(0, 1, 0, 0);
  child->ScaleEntity(2, 2, 2, 0);
  add_triangle_surface(child, &gold, 0);
  // The grandchild hangs from a bone, not from a mesh, so the merge finds its surfaces only if it
  // also walks down through bones.
  Bone* bone = child->CreateBone(child);
  Mesh* grandchild = reader_mesh(bone);
  grandchild->RotateEntity(30, 0, 45, 0);
  grandchild->PositionEntity(0, 0, -2, 0);
  add_triangle_surface(grandchild, nullptr, 3);
  add_triangle_surface(grandchild, &gold, 5);

  // Where every vertex lies in the world, in merge order: root; child; grandchild's two surfaces.
  std::vector<std::array<float, 3>> white_world, gold_world;
  // TFormPoint leaves its result in the static tformed_ fields, so they must be copied out before
  // the next call. The null target means world space. Surface numbers start at 1, vertex numbers
  // at 0.
  auto record = [](Mesh* m, int surf, std::vector<std::array<float, 3>>& out) {
    const Surface& s = *m->GetSurface(surf);
    for (int v = 0; v < s.CountVertices(); ++v) {
      Entity::TFormPoint(s.VertexX(v), s.VertexY(v), s.VertexZ(v), m, nullptr);
      out.push_back({Entity::tformed_x, Entity::tformed_y, Entity::tformed_z});
    }
  };
  // The positions must be recorded before the collapse, because it frees these meshes.
  record(root, 1, white_world);
  record(child, 1, gold_world);
  record(grandchild, 1, white_world);
  record(grandchild, 2, gold_world);
  // Four entities: three meshes and one bone.
  ASSERT_EQ(Entity::entity_list.size(), entities + 4);

  // After this call root, child, bone and grandchild are dangling and must not be touched; only m
  // may be used.
  Mesh* m = Mesh::CollapseLoadedHierarchy(root, parent);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(m->parent, parent);
  EXPECT_EQ(m->hide, 0);
  // The parent was placed at z 5 and the matrix holds -5, since z is stored negated.
  EXPECT_FLOAT_EQ(m->mat.grid[3][2], -5);               // placed under the parent
  EXPECT_EQ(Entity::entity_list.size(), entities + 1);  // the hierarchy is gone, the new mesh is in
  EXPECT_EQ(Entity::entity_list.back(), m);
  EXPECT_EQ(m->CountChildren(), 0);
  EXPECT_TRUE(m->bones.empty());
  EXPECT_EQ(m->anim, 0);

  ASSERT_EQ(m->CountSurfaces(), 2);  // one per distinct brush
  const Surface& white = *m->GetSurface(1);
  const Surface& golden = *m->GetSurface(2);
  EXPECT_FLOAT_EQ(golden.brush->blue, 0);
  // Six vertices on each surface: white takes three from root and three from grandchild, gold
  // three from child and three from grandchild.
  ASSERT_EQ(white.CountVertices(), int(white_world.size()));
  ASSERT_EQ(golden.CountVertices(), int(gold_world.size()));
  // The merged mesh's own coordinates are compared directly with the old world positions. Those
  // were recorded while root had no parent, so the parent's offset of 5 is not in them; it comes
  // only from the new mesh's place under the parent.
  for (size_t v = 0; v < white_world.size(); ++v)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR((k == 0   ? white.VertexX(int(v))
                   : k == 1 ? white.VertexY(int(v))
                            : white.VertexZ(int(v))),
                  white_world[v][size_t(k)], 1e-5f)
          << "white " << v << " axis " << k;
  for (size_t v = 0; v < gold_world.size(); ++v)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR((k == 0   ? golden.VertexX(int(v))
                   : k == 1 ? golden.VertexY(int(v))
                            : golden.VertexZ(int(v))),
                  gold_world[v][size_t(k)], 1e-5f)
          << "gold " << v << " axis " << k;
  EXPECT_EQ(white.CountTriangles(), 2);
  // Corner numbers are moved on by the vertices already merged into the surface. The second
  // triangle follows three vertices, so its corner 0 becomes 3 and its corner 2 becomes 5.
  EXPECT_EQ(white.TriangleVertex(1, 0), 3);
  EXPECT_EQ(golden.TriangleVertex(1, 2), 5);
  parent->FreeEntity();
}

// A surface's vertex count, its vmin to vmax range (both ends included) and its triangles, with
// what should remain after TrimVerts.
struct TrimCase {
  const char* name;
  int verts, vmin, vmax;
  std::vector<int> corners;  // triangles given as a, b, c
  int kept_verts;            // vertex count afterwards
  std::vector<int> kept_corners;
  int first_kept;  // the vertex that becomes vertex 0
};

TEST(TrimVerts, KeepsTheUsedRangeOnly) {
  // A trim drops vertices outside the range and lowers the corners by vmin: in "two triangles" the
  // range 2 to 7 keeps 6 vertices, and corners 7, 6, 5 become 5, 4, 3. From "no triangles" down,
  // the surface must stay as it was: there is nothing to draw, the range is not valid for 10
  // vertices, or corner 8 lies beyond vmax 6.
  const TrimCase cases[] = {
      {"middle", 10, 4, 6, {4, 5, 6}, 3, {0, 1, 2}, 4},
      {"two triangles", 10, 2, 7, {2, 3, 4, 7, 6, 5}, 6, {0, 1, 2, 5, 4, 3}, 2},
      {"already tight", 3, 0, 2, {0, 1, 2}, 3, {0, 1, 2}, 0},
      {"no triangles", 10, 4, 6, {}, 10, {}, 0},
      {"range past the vertices", 10, 4, 12, {4, 5, 6}, 10, {4, 5, 6}, 0},
      {"negative start", 10, -1, 6, {4, 5, 6}, 10, {4, 5, 6}, 0},
      {"start after end", 10, 6, 4, {4, 5, 6}, 10, {4, 5, 6}, 0},
      {"a triangle outside the range", 10, 4, 6, {4, 5, 8}, 10, {4, 5, 8}, 0},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s;
    for (int v = 0; v < c.verts; ++v) {
      // Position, texture coordinate, colour and normal are all derived from the vertex number, so
      // a kept vertex reveals which one it was and whether its attributes moved together.
      s.AddVertex(float(v), float(2 * v), float(3 * v), float(v) / 10, 0, 0);
      s.VertexColor(v, float(v), 0, 0, 1);
      s.VertexNormal(v, 0, 0, float(v));
    }
    for (size_t t = 0; t + 2 < c.corners.size(); t += 3)
      s.AddTriangle(c.corners[t], c.corners[t + 1], c.corners[t + 2]);
    // The range is set by hand once the geometry is in, which lets a case give one that disagrees
    // with the vertices.
    s.vmin = c.vmin;
    s.vmax = c.vmax;
    TrimVerts(&s);
    ASSERT_EQ(s.CountVertices(), c.kept_verts);
    // The range keeps its old numbers even after a trim: "middle" still says 4 to 6 though its
    // vertices are now 0 to 2. Code that runs after a trim must not use it to index the vertices.
    EXPECT_EQ(s.vmin, c.vmin);
    EXPECT_EQ(s.vmax, c.vmax);
    for (int v = 0; v < s.CountVertices(); ++v) {
      // The number this vertex had before the trim. In "middle", vertex 0 was vertex 4, so x is 4,
      // z is 12 and u is 0.4.
      const float was = float(c.first_kept + v);
      EXPECT_FLOAT_EQ(s.VertexX(v), was) << v;
      EXPECT_FLOAT_EQ(s.VertexZ(v), 3 * was) << v;
      EXPECT_FLOAT_EQ(s.VertexU(v, 0), was / 10) << v;
      EXPECT_NEAR(s.VertexRed(v), was, 1e-4) << v;
      EXPECT_FLOAT_EQ(s.VertexNZ(v), was) << v;
    }
    // The flat list is split back into triangle and corner: entry 4 is corner 1 of triangle 1.
    for (size_t i = 0; i < c.kept_corners.size(); ++i)
      EXPECT_EQ(s.TriangleVertex(int(i / 3), int(i % 3)), c.kept_corners[i]) << i;
  }
  // A null surface is accepted; the check is simply that the call returns.
  TrimVerts(nullptr);
}

}  // namespace
