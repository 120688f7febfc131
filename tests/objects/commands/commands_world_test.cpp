// The world commands over a built scene: clearing leaves only live handles and a world that renders,
// the ground planes follow the camera after each frame, and the shadow and texture mirrors are
// rebuilt on request; display opening binds the shadow statics.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/material/texture.h"
#include "engine/core/render/shadow.h"
#include "engine/core/scene/entity.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

using R = HandleRegistry;

// Each map is keyed by the engine object's address, so an entry passes only if its handle is
// non-null, still marked as existing, and points back to that same address. An empty map passes.
// The result carries the name in `what`, so a failure says which map held the stale entry.
template <typename H>
::testing::AssertionResult AllLive(const HandleMap<H>& map, const char* what) {
  for (const auto& [address, h] : map)
    if (!h || !h->exists || h->instance != address)
      return ::testing::AssertionFailure() << what << " holds a handle whose object is gone";
  return ::testing::AssertionSuccess();
}

class WorldCommands : public objtest::RenderHandlesTest {};

TEST_F(WorldCommands, ClearWorldLeavesOnlyLiveHandlesAndASceneThatRenders) {
  auto light = CreateLight(1);
  auto parent = CreatePivot();
  auto cube = CreateCube(parent);
  auto sphere = CreateSphere(8, cube);
  auto plane = CreatePlane(2);
  auto sprite = CreateSprite();
  auto brush = CreateBrush(0, 0, 255);
  auto tex = CreateTexture(8, 8, 1);
  BrushTexture(brush, tex);
  PaintEntity(sphere, brush);
  auto shadow = CreateShadow(cube);
  UpdateWorld();
  RenderWorld();

  EXPECT_EQ(ClearWorld(), 0);
  // The handles outlive the objects they wrap, which is why `exists` can still be read here. The
  // camera is in the list too: clearing frees it with everything else.
  for (const auto& h : std::initializer_list<Ent>{light, parent, cube, sphere, plane, sprite, cam})
    EXPECT_EQ(h->exists, 0);
  EXPECT_EQ(brush->exists, 0);
  EXPECT_EQ(tex->exists, 1) << "a made texture is in no registry that clearing frees from";
  EXPECT_EQ(shadow->exists, 0);
  EXPECT_TRUE(AllLive(R::ent_map, "the entity map"));
  // The root entity is exempt because it may have a handle without being in `entity_list`.
  for (const auto& [address, h] : R::ent_map) {
    const auto& reg = Entity::entity_list;
    const bool registered = std::find(reg.begin(), reg.end(), h->instance) != reg.end();
    EXPECT_TRUE(registered || h == TGlobal3D::root_ent) << "an entity handle outside the registry";
  }
  EXPECT_TRUE(AllLive(R::brush_map, "the brush map"));
  EXPECT_TRUE(AllLive(R::tex_map, "the texture map"));
  EXPECT_TRUE(AllLive(R::surf_map, "the surface map"));
  EXPECT_TRUE(R::shad_map.empty());
  EXPECT_TRUE(R::shadow_list.empty());
  EXPECT_TRUE(objtest::MirrorsMatch());
  // No camera is left at this point, so this call checks that rendering an emptied world gets
  // through.
  RenderWorld();

  // Clearing took the old camera, and the pixel checks below need a new one.
  cam = CreateCamera();
  CameraClsColor(cam, 0, 0, 0);
  auto red = CreateCube();
  EntityColor(red, 255, 0, 0);
  EntityFX(red, 1);
  PositionEntity(red, 0, 0, 5);
  RenderWorld();
  // The cube sits straight ahead of the camera, so the centre pixel is red, while an offset of 120
  // each way falls outside it and shows the black clear colour.
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, 3)) << px(0, 0);
  EXPECT_TRUE(gltest::ColorNear(px(120, 120), 0, 0, 0, 3)) << px(120, 120);
  FreeEntity(red);
  // The texture survived `ClearWorld`, so it has to be freed by hand.
  FreeTexture(tex);
}

// The plane's one surface is built only once a frame has been drawn: around the camera in use.
TEST_F(WorldCommands, RenderWorldRebuildsTheGroundPlanesAfterTheFrame) {
  auto plane = CreatePlane(4);
  auto surf = GetSurface(plane, 1);
  ASSERT_TRUE(surf);
  EXPECT_EQ(CountVertices(surf), 0);
  RenderWorld();
  // Four divisions a side give 5 x 5 = 25 vertices and 4 x 4 x 2 = 32 triangles.
  EXPECT_EQ(CountVertices(surf), 25);
  EXPECT_EQ(CountTriangles(surf), 32);

  // Seen from above, the plane drawn on the next frame fills the view.
  PositionEntity(cam, 0, 5, 0);
  // A pitch of 90 turns the camera straight down. Planes are rebuilt after drawing, so the next
  // frame shows the geometry left by the previous one.
  RotateEntity(cam, 90, 0, 0);
  EntityColor(plane, 0, 255, 0);
  EntityFX(plane, 1 + 16);
  RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 0, 255, 0, 3)) << px(0, 0);
  EXPECT_TRUE(gltest::ColorNear(px(100, -100), 0, 255, 0, 3)) << px(100, -100);

  FreeEntity(plane);
  // A freed plane must leave this list, or the rebuild after the next frame would reach a dead
  // object.
  EXPECT_TRUE(R::plane_list.empty());
  EXPECT_EQ(RenderWorld(), 0);
}

TEST_F(WorldCommands, CopyListRebuildsTheShadowAndTextureMirrors) {
  auto cube = CreateCube();
  auto shadow = CreateShadow(cube);
  auto a = CreateTexture(8, 8, 1);
  auto b = CreateTexture(16, 16, 1);
  // Creating a texture does not register it, so both are added by hand to give `CopyList`
  // something to mirror.
  a->TextureListAdd(R::tex_list);
  b->TextureListAdd(R::tex_list);
  // Only the mirrors are emptied; the engine's own registries keep their entries, and the copies
  // are refilled from those.
  R::shadow_list.clear();
  R::tex_list.clear();
  R::tex_list_id = 0;
  EXPECT_EQ(CopyList(R::shadow_list), 0);
  EXPECT_EQ(CopyList(R::tex_list), 0);
  // This one is fatal on failure because the next line indexes element 0.
  ASSERT_EQ(R::shadow_list.size(), 1u);
  EXPECT_EQ(R::shadow_list[0], shadow);
  EXPECT_EQ(R::tex_list, (HandleList<TTexture>{a, b}));
  EXPECT_TRUE(objtest::MirrorsMatch());

  // A list that mirrors no registry is left as it is.
  HandleList<TTexture> own{a};
  EXPECT_EQ(CopyList(own), 0);
  EXPECT_EQ(own, HandleList<TTexture>{a});
  FreeShadow(shadow);
  FreeTexture(a);
  FreeTexture(b);
  FreeEntity(cube);
}

TEST_F(WorldCommands, DisplayOpeningBindsTheShadowStatics) {
  TGlobal3D::InitGlobals();
  // These compare addresses, not values: the wrapper's statics are pointers to the engine's own
  // variables.
  EXPECT_EQ(TShadowObject::ShadowRed, &ShadowObject::ShadowRed);
  EXPECT_EQ(TShadowObject::ShadowAlpha, &ShadowObject::ShadowAlpha);
  EXPECT_EQ(TShadowObject::VolumeLength, &ShadowObject::VolumeLength);
  // The static outlives this test, so its value is saved and put back. The check in between is
  // non-fatal, so the restore runs even if it fails.
  const float alpha = ShadowObject::ShadowAlpha;
  *TShadowObject::ShadowAlpha = 0.25f;
  EXPECT_FLOAT_EQ(ShadowObject::ShadowAlpha, 0.25f);
  ShadowObject::ShadowAlpha = alpha;
}

}  // namespace
