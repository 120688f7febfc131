// Bone handles over the animation core: a copied bone's handle and keys, and a mesh's bones
// posed through the commands.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/motion/bone.h"
#include "engine/objects/tarnel.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace {

class AnimBone : public objtest::ObjectsTest {};

TEST_F(AnimBone, ACopiedBoneHasItsOwnHandleAndKeys) {
  std::shared_ptr<TMesh> mesh = CreateMesh();
  std::shared_ptr<TBone> bone = CreateBone(mesh, mesh);
  ASSERT_NE(bone, nullptr);
  ASSERT_NE(bone->keys, nullptr);
  *bone->n_px = 3;
  auto copy = std::dynamic_pointer_cast<TBone>(CopyEntity(bone, mesh));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->instance, bone->instance);
  EXPECT_FLOAT_EQ(*copy->n_px, 3);
  ASSERT_NE(copy->keys, nullptr);
  EXPECT_NE(copy->keys->instance, bone->keys->instance);
  EXPECT_EQ(GetParent(copy), mesh);
  FreeEntity(mesh);
  EXPECT_EQ(copy->exists, 0);
  EXPECT_EQ(bone->exists, 0);
}

TEST_F(AnimBone, KeysSetByHandPoseTheBone) {
  std::shared_ptr<TMesh> mesh = CreateMesh();
  std::shared_ptr<TBone> bone = CreateBone(mesh, mesh);
  ASSERT_NE(bone, nullptr);
  AddAnimSeq(mesh, 8);  // sequence 1: frames 0 to 8, key arrays grown to hold them
  PositionEntity(bone, 0, 0, 0);
  SetAnimKey(mesh, 0, 1, 0, 0);
  PositionEntity(bone, 8, 4, -2);
  SetAnimKey(mesh, 8, 1, 0, 0);
  SetAnimTime(mesh, 2, 1);
  EXPECT_NEAR(EntityX(bone), 2, 1e-5);
  EXPECT_NEAR(EntityY(bone), 1, 1e-5);
  EXPECT_NEAR(EntityZ(bone), -0.5f, 1e-5);
  FreeEntity(mesh);
}

// One triangle whose file gives it ten frames of animation and no bones.
b3dw::Model animated_triangle() {
  b3dw::Model m;
  m.root.name = "body";
  b3dw::Mesh mesh;
  for (int i = 0; i < 3; ++i) {
    b3dw::Vertex v;
    v.pos[i] = 1;
    v.normal[1] = 1;
    mesh.vertices.push_back(v);
  }
  mesh.surfaces.push_back(b3dw::Triangles{-1, {{0, 1, 2}}});
  m.root.mesh = mesh;
  m.root.anim = b3dw::Anim{0, 10, 30};
  return m;
}

// Two bones, the second under the first, keyed unturned at frame 0 and rolled 90 at frame 10; a
// bone made once the mesh's animation spans frames can be keyed at them like the first.
TEST_F(AnimBone, BonesMadeOnAnAnimatedMeshTakeKeysAtItsFrames) {
  b3dtest::TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string path = dir.Put("ten.b3d", b3dw::Write(animated_triangle()));
  struct Case {
    const char* what;
    std::function<std::shared_ptr<TMesh>()> make;
    bool add_frames_between;  // AddAnimSeq after the first bone, before the second
  };
  const Case cases[] = {
      {"a file's animated mesh", [&] { return LoadAnimMesh(path); }, false},
      {"a cube given frames after its first bone", [] { return CreateCube(); }, true},
  };
  for (const Case& c : cases) {
    std::shared_ptr<TMesh> mesh = c.make();
    ASSERT_NE(mesh, nullptr) << c.what;
    std::shared_ptr<TBone> first = CreateBone(mesh, mesh);
    if (c.add_frames_between) AddAnimSeq(mesh, 10);
    std::shared_ptr<TBone> second = CreateBone(mesh, first);
    SetAnimKey(mesh, 0, 1, 1, 0);
    RotateEntity(first, 0, 0, 90);
    RotateEntity(second, 0, 0, 90);
    SetAnimKey(mesh, 10, 1, 1, 0);
    SetAnimTime(mesh, 4.5f);
    EXPECT_NEAR(EntityRoll(first), 40.5f, 1e-3) << c.what;
    EXPECT_NEAR(EntityRoll(second), 40.5f, 1e-3) << c.what;
    FreeEntity(mesh);
  }
}

// A plain mesh's bone turns by its keys whether it was made before AddAnimSeq gave the mesh its
// frames or after; the mesh keeps its own shape either way.
TEST_F(AnimBone, ABoneTurnsWhetherMadeBeforeOrAfterTheFrames) {
  for (bool bone_first : {true, false}) {
    MeshH mesh = CreateCube();
    std::shared_ptr<TBone> bone;
    if (bone_first) bone = CreateBone(mesh, mesh);
    const int seq = AddAnimSeq(mesh, 10);
    if (!bone_first) bone = CreateBone(mesh, mesh);
    ASSERT_NE(bone, nullptr);
    SetAnimKey(mesh, 0, 0, 1, 0);
    RotateEntity(bone, 0, 90, 0);
    SetAnimKey(mesh, 10, 0, 1, 0);
    SetAnimTime(mesh, 4, seq);
    EXPECT_NEAR(EntityYaw(bone), 36, 1e-3) << "bone first " << bone_first;
    SurfH surf = GetSurface(mesh, 1);
    EXPECT_EQ(CountVertices(surf), 24);
    EXPECT_FLOAT_EQ(MeshWidth(mesh), 2) << "bone first " << bone_first;
    FreeEntity(mesh);
  }
}

}  // namespace
