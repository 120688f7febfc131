// Sprite handles and ground planes: a sprite drawn through its handle as the core draws it, bare
// sprites outside the scene, copies of the sprite type, and planes rebuilt around the camera.
#include "engine/core/render/sprite.h"

#include <gtest/gtest.h>

#include "engine/core/flat/accessors.h"
#include "engine/core/scene/entity.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

using R = HandleRegistry;
constexpr int kTolerance = 3;

class SpriteHandles : public objtest::RenderHandlesTest {};

// Two units wide at distance 5 on a 90-degree view: 51 pixels across the centre.
TEST_F(SpriteHandles, ASpriteDrawsThroughItsHandleAsTheCoreDrawsIt) {
  auto s = TSprite::CreateSprite();
  ASSERT_TRUE(s);
  EXPECT_EQ(TEntity::GetObject(s->instance), s);
  PositionEntity(s, 0, 0, 5);
  EntityColor(s, 240, 200, 20);
  s->ScaleSprite(1, 0.5f);
  EXPECT_FLOAT_EQ(*s->scale_y, 0.5f);
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 240, 200, 20, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(px(20, 0), 240, 200, 20, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(px(0, 20), 128, 128, 128, 1)) << "half as tall";
  EXPECT_TRUE(gltest::ColorNear(px(35, 0), 128, 128, 128, 1));

  *s->handle_x = 1;  // written through the handle: the quad's right edge sits on the centre
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(px(-20, 0), 240, 200, 20, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(px(20, 0), 128, 128, 128, 1));
  Entity* address = s->instance;
  FreeEntity(s);
  EXPECT_EQ(s->exists, 0);
  EXPECT_EQ(R::ent_map.count(address), 0u);
}

TEST_F(SpriteHandles, BareSpritesAreOutsideTheSceneAndCopiesAreSprites) {
  auto bare = TSprite::NewSprite();
  auto made = TSprite::Create();
  ASSERT_TRUE(bare && made);
  for (const auto& s : {bare, made}) {
    EXPECT_EQ(StaticListSize(kClassEntity, 1), 1) << "the camera alone";
    EXPECT_FALSE(list_contains(R::entity_list, s.get()));
    EXPECT_FALSE(list_contains(TGlobal3D::root_ent->child_list, s.get()));
    EXPECT_EQ(EntityFieldEntityPtr(s->instance, 3), nullptr);
  }
  auto s = TSprite::CreateSprite();
  EntityPickMode(s, 2);
  auto copy = s->CopyEntity();
  EXPECT_TRUE(std::dynamic_pointer_cast<TSprite>(copy));
  EXPECT_TRUE(list_contains(R::pick_list, copy.get()));
  EXPECT_TRUE(objtest::MirrorsMatch());
  for (const auto& e : std::initializer_list<std::shared_ptr<TEntity>>{bare, made, s, copy}) FreeEntity(e);
  EXPECT_TRUE(R::pick_list.empty());
}

class Planes : public objtest::RenderHandlesTest {};

struct PlaneCase {
  int divisions, grid;  // grid: vertices along a row
};

TEST_F(Planes, DivisionsAreClampedAndTheGridSpansThreeRanges) {
  CameraRange(cam, 1, 1000);
  const PlaneCase cases[] = {{-3, 2}, {0, 2}, {1, 2}, {10, 11}, {64, 65}, {100, 65}};
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(c.divisions);
    auto plane = TMesh::CreatePlane(c.divisions);
    ASSERT_EQ(R::plane_list.size(), 1u);
    EXPECT_EQ(plane->GetSurface(1)->CountVertices(), 0) << "empty until its first update";
    TMesh::UpdatePlane(plane);
    auto s = plane->GetSurface(1);
    const int d = c.grid - 1;
    EXPECT_EQ(s->CountVertices(), c.grid * c.grid);
    EXPECT_EQ(s->CountTriangles(), 2 * d * d);
    // Centred on the camera: the first and last corners at -1500 and +1500.
    EXPECT_NEAR(s->VertexX(0), -1500, 1e-2);
    EXPECT_NEAR(s->VertexZ(0), -1500, 1e-2);
    EXPECT_NEAR(s->VertexX(c.grid * c.grid - 1), 1500, 1e-2);
    EXPECT_NEAR(s->VertexNY(0), 1, 1e-6);
    if (c.divisions == 10) {
      EXPECT_NEAR(s->VertexX(1) - s->VertexX(0), 300, 1e-3);
      EXPECT_NEAR(s->VertexU(0), -1500, 1e-2);
      EXPECT_NEAR(s->VertexV(0), 1500, 1e-2);
    }
    TMesh::UpdatePlane(plane);
    EXPECT_EQ(s->CountVertices(), c.grid * c.grid) << "rebuilt, not added to";
    FreeEntity(plane);
    EXPECT_TRUE(R::plane_list.empty());
  }
}

TEST_F(Planes, APlaneFollowsTheCameraAndStopsWithoutOne) {
  auto parent = CreatePivot();
  PositionEntity(parent, 0, 0, 7);
  auto plane = TMesh::CreatePlane(4, parent);
  PositionEntity(cam, 30, 5, -20);
  TMesh::UpdatePlane(plane);
  EXPECT_NEAR(plane->EntityX(1), 30, 1e-4);
  EXPECT_NEAR(plane->EntityY(1), 0, 1e-4);
  EXPECT_NEAR(plane->EntityZ(1), -20, 1e-4) << "under the camera whatever its parent";

  auto other = CreateCamera();
  FreeEntity(other);  // the camera in use goes
  EXPECT_EQ(TGlobal3D::camera_in_use, nullptr);
  auto s = plane->GetSurface(1);
  const int verts = s->CountVertices();
  TMesh::UpdatePlane(plane);
  EXPECT_EQ(s->CountVertices(), verts);
  FreeEntity(parent);
  EXPECT_EQ(plane->exists, 0);
  EXPECT_TRUE(R::plane_list.empty());
}

// A sprite's geometry is the quad every sprite shares: AddMesh onto a sprite (made, bare or a
// copy) does nothing, so no other sprite takes the mesh's triangles.
TEST_F(SpriteHandles, AddMeshOntoASpriteDoesNothing) {
  MeshH cube = CreateCube();
  for (int round = 0; round < 3; ++round) {
    SpriteH made = CreateSprite();
    SpriteH bare = NewSprite();
    Ent copy = CopyEntity(made);
    for (const MeshH& dest : {MeshH(made), MeshH(bare), std::dynamic_pointer_cast<TMesh>(copy)}) {
      ASSERT_TRUE(dest);
      const int surfaces = CountSurfaces(dest);  // a bare sprite has no quad yet
      AddMesh(cube, dest);
      EXPECT_EQ(CountSurfaces(dest), surfaces);
      if (surfaces > 0) {
        EXPECT_EQ(CountVertices(GetSurface(dest, 1)), 4);
      }
    }
    for (const Ent& e : {Ent(made), Ent(bare), copy}) FreeEntity(e);
  }
  SpriteH fresh = CreateSprite();
  EXPECT_EQ(CountVertices(GetSurface(fresh, 1)), 4) << "a new sprite's quad";
  EXPECT_EQ(CountTriangles(GetSurface(fresh, 1)), 2);
  FreeEntity(fresh);
  FreeEntity(cube);
}

}  // namespace
