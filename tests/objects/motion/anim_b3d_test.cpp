// A skinned B3D file from our writer, read by both readers and posed: the bind pose at the key
// that matches the rest pose, and the key's moves at the other frames.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/animation.h"
#include "engine/core/motion/bone.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/b3d_reader.h"
#include "engine/core/readers/b3d_reader.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace {

class AnimB3D : public objtest::ObjectsTest {};

const float kPoints[3][3] = {{1, 0, 2}, {0, 1, 3}, {-1, 2, 1}};

// One triangle held by one bone at (0, 0, 2), turned about a slanted axis; keyed at frame 0 at
// its rest pose and at frame 10 moved to (0, 0, 6), the turn kept.
b3dw::Model arm_model() {
  b3dw::Model m;
  m.root.name = "body";
  b3dw::Mesh mesh;
  for (const auto& p : kPoints) {
    b3dw::Vertex v;
    for (int c = 0; c < 3; ++c) v.pos[c] = p[c];
    v.normal[1] = 1;
    mesh.vertices.push_back(v);
  }
  mesh.surfaces.push_back(b3dw::Triangles{-1, {{0, 1, 2}}});
  m.root.mesh = mesh;
  m.root.anim = b3dw::Anim{0, 10, 30};

  const double h = 40 * 3.14159265358979323846 / 360;
  const float rot[4] = {float(std::cos(h)), float(0.6 * std::sin(h)), 0, float(0.8 * std::sin(h))};
  b3dw::Node arm;
  arm.name = "arm";
  arm.bone = true;
  arm.position[2] = 2;
  for (int c = 0; c < 4; ++c) arm.rotation[c] = rot[c];
  arm.weights = {{0, 1}, {1, 1}, {2, 1}};
  b3dw::Keys keys{5, {}};
  b3dw::Key k0, k10;
  k0.pos[2] = 2;
  k10.frame = 10;
  k10.pos[2] = 6;
  for (int c = 0; c < 4; ++c) k0.rot[c] = k10.rot[c] = rot[c];
  keys.keys = {k0, k10};
  arm.keys.push_back(keys);
  m.root.children.push_back(arm);
  return m;
}

// The posed vertices, as stored (z mirrored), of the mesh's one animated surface.
void expect_moved_by(const Mesh* mesh, float dz, const char* what) {
  ASSERT_EQ(mesh->anim_surf_list.size(), 1u) << what;
  const Surface* a = mesh->anim_surf_list[0];
  ASSERT_EQ(a->no_verts, 3) << what;
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(a->vert_coords[std::size_t(v * 3)], kPoints[v][0], 1e-4) << what << " vertex " << v;
    EXPECT_NEAR(a->vert_coords[std::size_t(v * 3 + 1)], kPoints[v][1], 1e-4) << what << " vertex " << v;
    EXPECT_NEAR(a->vert_coords[std::size_t(v * 3 + 2)], -(kPoints[v][2] + dz), 1e-4) << what << " vertex " << v;
  }
}

struct Frame {
  float time, dz;
};
const Frame kFrames[] = {{0, 0}, {10, 4}, {5, 2}, {2.5f, 1}};

TEST_F(AnimB3D, BothReadersPoseTheFileAsItsKeysSay) {
  b3dtest::TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string path = dir.Put("arm.b3d", b3dw::Write(arm_model()));

  Mesh* core = LoadB3DMesh(path, nullptr);
  ASSERT_NE(core, nullptr);
  ASSERT_EQ(core->bones.size(), 1u);
  for (const Frame& f : kFrames) {
    Animation::AnimateMesh(core, f.time, 0, 10);
    expect_moved_by(core, f.dz, "core reader");
    EXPECT_NEAR(core->bones[0]->EntityZ(false), 2 + f.dz, 1e-4) << f.time;
  }
  core->FreeEntity();

  std::shared_ptr<TMesh> m = TB3D::LoadAnimB3D(path, nullptr);
  ASSERT_NE(m, nullptr);
  std::shared_ptr<TEntity> arm = FindChild(m, "arm");
  ASSERT_NE(arm, nullptr);
  for (const Frame& f : kFrames) {
    SetAnimTime(m, f.time);
    expect_moved_by(m->mesh(), f.dz, "object reader");
    EXPECT_NEAR(EntityZ(arm), 2 + f.dz, 1e-4) << f.time;
  }
  // Played through the world update, a loop passes the same frames.
  Animate(m, 1, 2.5f);
  for (float dz : {0.0f, 1.0f, 2.0f}) {
    UpdateWorld();
    expect_moved_by(m->mesh(), dz, "animated");
  }
  FreeEntity(m);
}

TEST_F(AnimB3D, ACopyOfALoadedModelAnimatesApart) {
  b3dtest::TempDir dir;
  b3dtest::KeepResourceDir keep;
  std::shared_ptr<TMesh> m = TB3D::LoadAnimB3D(dir.Put("arm.b3d", b3dw::Write(arm_model())), nullptr);
  ASSERT_NE(m, nullptr);
  auto copy = std::dynamic_pointer_cast<TMesh>(CopyEntity(m));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->bones.size(), 1u);
  EXPECT_NE(copy->bones.front(), m->bones.front());
  SetAnimTime(copy, 10);
  SetAnimTime(m, 5);
  expect_moved_by(copy->mesh(), 4, "copy");
  expect_moved_by(m->mesh(), 2, "source");
  FreeEntity(m);
  EXPECT_EQ(m->exists, 0);
  SetAnimTime(copy, 0);
  expect_moved_by(copy->mesh(), 0, "copy after the source went");
  FreeEntity(copy);
}

}  // namespace
