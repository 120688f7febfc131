// DirectX files as current exporters write them (version 0303, normals named corner by corner, a
// material list's indices closed by one ";") through every road: the core's LoadMesh and the
// object layer's LoadMesh after LibraryMeshes(1) give the same mesh; LoadAnimMesh reads no X file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/tarnel.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tests/objects/readers/obj_test_files.h"
#include "tests/objects/readers/same_model.h"

namespace {

using objtest::KeepInt;

class XRoads : public objtest::ObjectsTest {};

// One string per surface in list order, so comparing two results also checks the number of
// surfaces and their order.
std::vector<std::string> surface_bytes(const Mesh& m) {
  std::vector<std::string> out;
  for (const Surface* s : m.surf_list) out.push_back(readertest::SurfaceBytes(*s));
  return out;
}

TEST_F(XRoads, TheCoresLoadMeshAndTheObjectLayersGiveTheSameMesh) {
  b3dtest::TempDir dir;
  b3dtest::KeepResourceDir keep_dir;
  KeepInt keep(TGlobal3D::Mesh_Loader);
  // Four triangles once the quad is split. Vertices 0 to 3 each meet more than one normal, and the
  // ten face corners make nine distinct position and normal pairs, since vertex 3 has normal 1 in
  // both of its faces.
  const std::string mesh =
      "Mesh M{5;0;0;0;,1;0;0;,1;1;0;,0;1;1;,2;0;0;;3;3;0,1,2;,3;0,2,3;,4;1,4,2,3;;"
      "MeshNormals{3;0;0;-1;,-1;0;0;,0;1;0;;3;3;0,0,0;,3;1,1,1;,4;2,0,2,1;;}"
      "MeshTextureCoords{5;0;0;,1;0;,1;1;,0;1;,0.5;0.5;;}";
  const std::string red = "Material Red{1;0;0;1;;8;0;0;0;;0;0;0;;}";
  // Without materials the nine pairs are the count. With a list it is three per triangle: 4 * 3 =
  // 12 for one material, and 3 * 3 = 9 for faces 0 and 2 of the two-material case. There both
  // entries name Red, yet two surfaces are expected.
  const struct {
    const char* what;
    std::string text;
    int surfaces, verts;  // of the first surface
  } cases[] = {
      {"normals by corner", "xof 0303txt 0032\nFrame F{" + mesh + "}}", 1, 9},
      {"one material", "xof 0303txt 0064\n" + red + "Frame F{" + mesh + "MeshMaterialList{1;3;0,0,0;\n{Red}}}}", 1, 12},
      {"two materials", "xof 0302txt 0032\n" + red + "Frame F{" + mesh + "MeshMaterialList{2;3;0,1,0;,{Red}{Red}}}}", 2,
       9},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Put("model.x", objfiles::bytes_of(c.text));
    Mesh* core = Mesh::LoadMesh(path, nullptr);
    ASSERT_NE(core, nullptr) << c.what;
    ASSERT_EQ(core->CountSurfaces(), c.surfaces) << c.what;
    EXPECT_EQ(core->GetSurface(1)->no_verts, c.verts) << c.what;
    // Copied out as bytes because the core's mesh is freed before the second load.
    const std::vector<std::string> want = surface_bytes(*core);
    core->FreeEntity();

    LibraryMeshes(1);
    std::shared_ptr<TMesh> m = LoadMesh(path);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(surface_bytes(*m->mesh()), want) << c.what;
    m->FreeEntity();
    // Anything the two refused loads print is captured and dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadAnimMesh(path), nullptr) << c.what;
    // The path that just loaded must now give null, so the setting alone decides.
    LibraryMeshes(0);
    EXPECT_EQ(LoadMesh(path), nullptr) << c.what;
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace
