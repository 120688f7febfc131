// The flat mesh, surface and brush functions: the source and destination of merges, flags, the
// 16-bit indices, matrices as sixteen floats, freeing surfaces, and the brush's GL values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"

namespace {

// Both meshes went through the same arithmetic, so the arrays are compared exactly, without a
// tolerance. A different number of surfaces ends this function at once, because the loop indexes
// both lists by the size of the first; the calling test goes on.
void expect_same_geometry(const Mesh* a, const Mesh* b, const std::string& what) {
  ASSERT_EQ(a->surf_list.size(), b->surf_list.size()) << what;
  for (size_t i = 0; i < a->surf_list.size(); ++i) {
    const Surface* sa = a->surf_list[i];
    const Surface* sb = b->surf_list[i];
    EXPECT_EQ(sa->no_verts, sb->no_verts) << what;
    EXPECT_EQ(sa->vert_coords, sb->vert_coords) << what;
    EXPECT_EQ(sa->vert_norm, sb->vert_norm) << what;
    EXPECT_EQ(sa->vert_col, sb->vert_col) << what;
    EXPECT_EQ(sa->vert_tex_coords0, sb->vert_tex_coords0) << what;
    EXPECT_EQ(sa->vert_tex_coords1, sb->vert_tex_coords1) << what;
    EXPECT_EQ(sa->tris, sb->tris) << what;
    EXPECT_EQ(sa->vert_bone1_no, sb->vert_bone1_no) << what;
    EXPECT_EQ(sa->vert_weight2, sb->vert_weight2) << what;
    // The brushes are separate objects, so their values are compared: red and fx, the two fields
    // that paint() sets.
    EXPECT_EQ(sa->brush->red, sb->brush->red) << what;
    EXPECT_EQ(sa->brush->fx, sb->brush->fx) << what;
  }
}

struct Forward {
  const char* what;
  std::function<void(Mesh*)> flat;
  std::function<void(Mesh*)> core;
};

// Static, so the pointer stays valid after the return and both lambdas of the PaintMesh row hand
// over the same brush. The fields are set again on every call, so an earlier use can't change
// them.
Brush* paint() {
  static Brush brush;
  brush.red = 0.5f;
  brush.fx = 5;
  return &brush;
}

// Each row runs on two fresh cubes, once through the flat name and once on the core method. The
// two FitMesh rows share their box and differ only in the last flag, so it is that flag which
// separates uniform from stretched.
const Forward kForwards[] = {
    {"ScaleMesh", [](Mesh* m) { ScaleMesh_(m, 2, 3, 4); }, [](Mesh* m) { m->ScaleMesh(2, 3, 4); }},
    {"RotateMesh", [](Mesh* m) { RotateMesh_(m, 10, 20, 30); }, [](Mesh* m) { m->RotateMesh(10, 20, 30); }},
    {"PositionMesh", [](Mesh* m) { PositionMesh_(m, 1, 2, 3); }, [](Mesh* m) { m->PositionMesh(1, 2, 3); }},
    {"FitMesh uniform", [](Mesh* m) { FitMesh_(m, 1, 2, 3, 8, 2, 4, 1); },
     [](Mesh* m) { m->FitMesh(1, 2, 3, 8, 2, 4, 1); }},
    {"FitMesh stretched", [](Mesh* m) { FitMesh_(m, 1, 2, 3, 8, 2, 4, 0); },
     [](Mesh* m) { m->FitMesh(1, 2, 3, 8, 2, 4, 0); }},
    {"FlipMesh", [](Mesh* m) { FlipMesh_(m); }, [](Mesh* m) { m->FlipMesh(); }},
    {"PaintMesh", [](Mesh* m) { PaintMesh_(m, paint()); }, [](Mesh* m) { m->PaintMesh(paint()); }},
    {"MeshColor", [](Mesh* m) { MeshColor_(m, 10, 20, 30, 0.5f); }, [](Mesh* m) { m->MeshColor(10, 20, 30, 0.5f); }},
    {"MeshGreen", [](Mesh* m) { MeshGreen_(m, 40); }, [](Mesh* m) { m->MeshGreen(40); }},
    {"MeshAlpha", [](Mesh* m) { MeshAlpha_(m, 0.25f); }, [](Mesh* m) { m->MeshAlpha(0.25f); }},
    {"LightMesh", [](Mesh* m) { LightMesh_(m, 255, 128, 0, 5, 1, 2, -3); },
     [](Mesh* m) { m->LightMesh(255, 128, 0, 5, 1, 2, -3); }},
    {"UpdateNormals", [](Mesh* m) { UpdateNormals_(m); }, [](Mesh* m) { m->UpdateNormals(); }},
    {"SkinMesh",
     [](Mesh* m) {
       // The bone is made before the skinning call. The four bone numbers and four weights all
       // differ, so a pair that slips by one place gives another result.
       CreateBone_(m, m);
       SkinMesh_(m, 1, 2, 1, 0.25f, 2, 0.5f, 3, 0.125f, 4, 0.0625f);
     },
     [](Mesh* m) {
       m->CreateBone(m);
       m->SkinMesh(1, 2, 1, 0.25f, 2, 0.5f, 3, 0.125f, 4, 0.0625f);
     }},
};

TEST(FlatMesh, EachCallReachesItsCoreMethodWithTheArgumentsInOrder) {
  for (const Forward& f : kForwards) {
    Mesh* flat_mesh = Mesh::CreateCube(nullptr);
    Mesh* core_mesh = Mesh::CreateCube(nullptr);
    f.flat(flat_mesh);
    f.core(core_mesh);
    expect_same_geometry(flat_mesh, core_mesh, f.what);
    // Rows without animated surfaces skip this. Bone 4 is the last of the four bone slots and
    // weight 2 lies in the middle, so a shift along the long argument list shows in one of them.
    if (!flat_mesh->anim_surf_list.empty()) {
      EXPECT_EQ(flat_mesh->anim_surf_list[0]->vert_weight2, core_mesh->anim_surf_list[0]->vert_weight2) << f.what;
      EXPECT_EQ(flat_mesh->anim_surf_list[0]->vert_bone4_no, core_mesh->anim_surf_list[0]->vert_bone4_no) << f.what;
    }
    flat_mesh->FreeEntity();
    core_mesh->FreeEntity();
  }
}

TEST(FlatMesh, AddMeshAppendsTheFirstToTheSecond) {
  Mesh* src = Mesh::CreateCube(nullptr);
  Mesh* dest = Mesh::CreateMesh(nullptr);
  AddMesh_(src, dest);
  ASSERT_EQ(CountSurfaces_(dest), 1);
  // A cube has 6 faces with 4 vertices of their own, which makes 24. GetSurface_ counts from 1.
  EXPECT_EQ(CountVertices_(GetSurface_(dest, 1)), 24);
  EXPECT_EQ(CountVertices_(GetSurface_(src, 1)), 24);  // the source keeps its own
  AddMesh_(src, src);                                  // onto itself: nothing
  EXPECT_EQ(CountVertices_(GetSurface_(src, 1)), 24);
  src->FreeEntity();
  dest->FreeEntity();
}

TEST(FlatMesh, SurfaceCallsKeepTheirArgumentsApart) {
  // This surface belongs to no mesh, so no mesh will free it; the test does so at the end.
  Surface* s = NewSurface_();
  // The return value is the index of the new vertex, counted from 0, and the later calls use it to
  // name the vertex.
  EXPECT_EQ(AddVertex_(s, 1, 2, 3, 0.25f, 0.5f, 0), 0);
  EXPECT_EQ(AddVertex_(s, 4, 5, 6, 0, 0, 0), 1);
  EXPECT_EQ(AddVertex_(s, 7, 8, 9, 0, 0, 0), 2);
  EXPECT_EQ(VertexY_(s, 0), 2);
  EXPECT_EQ(VertexZ_(s, 0), 3);
  EXPECT_EQ(VertexU_(s, 0, 0), 0.25f);
  EXPECT_EQ(VertexV_(s, 0, 0), 0.5f);

  VertexNormal_(s, 1, 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(VertexNY_(s, 1), 0.2f);
  EXPECT_FLOAT_EQ(VertexNZ_(s, 1), 0.3f);
  // Colours go in and come out as 0-255 but pass through 0-1, hence the small tolerance; alpha is
  // 0-1 on both sides and is compared exactly.
  VertexColor_(s, 2, 51, 102, 153, 0.5f);
  EXPECT_NEAR(VertexGreen_(s, 2), 102, 1e-3);
  EXPECT_NEAR(VertexBlue_(s, 2), 153, 1e-3);
  EXPECT_EQ(VertexAlpha_(s, 2), 0.5f);
  VertexTexCoords_(s, 1, 0.75f, 0.125f, 0, 1);  // coordinate set 1 only
  EXPECT_EQ(VertexU_(s, 1, 1), 0.75f);
  EXPECT_EQ(VertexV_(s, 1, 1), 0.125f);
  EXPECT_EQ(VertexU_(s, 1, 0), 0);

  // The return value is the number of triangles after the call, so the first gives 1 although
  // TriangleVertex_ knows it as triangle 0. That leaves 0 free to mean that nothing was added.
  EXPECT_EQ(AddTriangle_(s, 0, 1, 2), 1);
  EXPECT_EQ(TriangleVertex_(s, 0, 0), 0);
  EXPECT_EQ(TriangleVertex_(s, 0, 1), 1);
  EXPECT_EQ(TriangleVertex_(s, 0, 2), 2);
  // A corner that is not one of the vertices (65536 included, which 16 bits would wrap to 0) adds
  // nothing.
  EXPECT_EQ(AddTriangle_(s, 65536, 65537, 2), 0);
  // With 3 vertices the valid corners are 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(AddTriangle_(s, 0, 1, 3), 0);
  EXPECT_EQ(AddTriangle_(s, -1, 1, 2), 0);
  EXPECT_EQ(CountTriangles_(s), 1);

  // The first flag clears the vertices, the second the triangles. Triangles go first here, so none
  // is left pointing at vertices that are gone.
  ClearSurface_(s, 0, 1);
  EXPECT_EQ(CountTriangles_(s), 0);
  EXPECT_EQ(CountVertices_(s), 3);
  ClearSurface_(s, 1, 0);
  EXPECT_EQ(CountVertices_(s), 0);
  FreeSurface_(s);
}

TEST(FlatMesh, FreeSurfaceFreesOnlySurfacesOfNoMesh) {
  Mesh* m = Mesh::CreateCube(nullptr);
  Surface* own = GetSurface_(m, 1);
  FreeSurface_(own);  // the mesh's: left alone
  EXPECT_EQ(CountVertices_(GetSurface_(m, 1)), 24);

  // The copy shares the surfaces of m, so they must still be there after m is freed on the next
  // line.
  Mesh* copy = static_cast<Mesh*>(m->CopyEntity(nullptr));
  m->FreeEntity();
  FreeSurface_(GetSurface_(copy, 1));  // borrowed by the copy, which now holds it alone
  EXPECT_EQ(CountVertices_(GetSurface_(copy, 1)), 24);
  copy->FreeEntity();

  Surface* loose = NewSurface_();
  AddVertex_(loose, 1, 1, 1, 0, 0, 0);
  // Unlike a mesh copy, this makes a surface of its own, so both have to be freed.
  Surface* copy_of_loose = CopySurface_(loose);
  EXPECT_EQ(CountVertices_(copy_of_loose), 1);
  FreeSurface_(loose);  // of no mesh: freed (the sanitizers see a leak otherwise)
  FreeSurface_(copy_of_loose);
}

TEST(FlatMesh, MatricesCrossAsSixteenFloats) {
  Mesh* m = Mesh::CreateQuad(nullptr);
  // Read before the transform, which changes the vertices in place.
  const float z_before = VertexZ_(GetSurface_(m, 1), 0);
  float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};  // row 3: the translation, GL frame
  TransformMesh_(m, move);
  EXPECT_NEAR(VertexX_(GetSurface_(m, 1), 0), -1 + 5, 1e-5);
  EXPECT_NEAR(VertexZ_(GetSurface_(m, 1), 0), z_before - 7, 1e-5);  // the interface's z is mirrored
  m->FreeEntity();
}

TEST(FlatMesh, BonesCollectIntoTheVectorGiven) {
  Mesh* m = Mesh::CreateCube(nullptr);
  Bone* b1 = CreateBone_(m, m);
  Bone* b2 = CreateBone_(m, b1);
  Mesh* other = Mesh::CreateMesh(nullptr);
  // The field accessor hands out a pointer to the bones vector of other, and the copy fills that
  // vector directly. Only the bones are collected, not the mesh they hang from, hence 2 entries.
  CopyBonesList_(m, MeshFieldBoneVectorPtr(other, 4));
  ASSERT_EQ(other->bones.size(), 2u);
  EXPECT_EQ(other->bones[0], b1);  // depth first, a bone before its children
  EXPECT_EQ(other->bones[1], b2);
  // The bones belong to the tree of m. other has only borrowed the pointers, so its list is
  // emptied before it is freed, and m then frees the bones.
  other->bones.clear();
  other->FreeEntity();
  m->FreeEntity();
}

TEST(FlatMesh, BrushGLValuesAreStoredAsGiven) {
  Brush* b = CreateBrush_(255, 0, 0);
  BrushGLColor_(b, 0.25f, 0.5f, 0.75f, 0.125f);
  EXPECT_EQ(b->red, 0.25f);  // 0-1, not scaled from 0-255
  EXPECT_EQ(b->blue, 0.75f);
  EXPECT_EQ(b->alpha, 0.125f);
  // GL_DST_COLOR and GL_ONE_MINUS_SRC_COLOR. Setting the factors also switches the brush to blend
  // mode 6, as checked below.
  BrushGLBlendFunc_(b, 0x0306, 0x0301);
  EXPECT_EQ(b->gl_blend_src, 0x0306);
  EXPECT_EQ(b->gl_blend_dst, 0x0301);
  EXPECT_EQ(b->blend, 6);

  BrushColor_(b, 51, 102, 0);
  EXPECT_FLOAT_EQ(b->green, 0.4f);
  Brush* copy = CopyBrush_(b);
  // 1 means equal. Changing fx alone on the copy is enough to turn the answer to 0.
  EXPECT_EQ(CompareBrushes_(b, copy), 1);
  BrushFX_(copy, 2);
  EXPECT_EQ(CompareBrushes_(b, copy), 0);

  Mesh* m = Mesh::CreateCube(nullptr);
  b->alpha = 0.5f;
  // Only the surface is painted, so Alpha_ has to look at the brushes of the surfaces and not just
  // at that of the mesh.
  PaintSurface_(GetSurface_(m, 1), b);
  EXPECT_EQ(Alpha_(m), 1);  // half transparent: blended
  FreeBrush_(copy);
  FreeBrush_(b);
  m->FreeEntity();
}

}  // namespace
