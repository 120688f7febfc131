// Shadow, stencil and post-effect handles: each draws through its handle what the core draws (read
// back from the window), and each handle leaves its map when its core object goes, by any road.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/core/flat/accessors.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/render/shadow.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

using R = HandleRegistry;
constexpr int kTolerance = 3;

// Looking straight down on a white floor, with a red cube between it and a point light above.
class ShadowHandles : public objtest::RenderHandlesTest {
 protected:
  // The base SetUp comes first because it makes the camera placed here. The pivot stands at the
  // origin and serves only to turn the camera downwards, so it is freed at once.
  void SetUp() override {
    RenderHandlesTest::SetUp();
    PositionEntity(cam, 0, 20, 0);
    CameraClsColor(cam, 0, 0, 0);
    auto target = CreatePivot();
    PointEntity(cam, target);
    FreeEntity(target);
    // Scaled by 0.1 in height, the cube becomes a slab whose top is at y 0.1. It is full-bright,
    // so no light shades it and a darker pixel on it can only come from the shadow pass.
    floor = TMesh::CreateCube();
    ScaleEntity(floor, 10, 0.1f, 10);
    EntityFX(floor, 1);
    caster = TMesh::CreateCube();
    PositionEntity(caster, 0, 3, 0);
    EntityColor(caster, 255, 0, 0);
    EntityFX(caster, 1);
    light = CreateLight(2);
    PositionEntity(light, 0, 6, 0);
    LightRange(light, 100);
  }
  void TearDown() override {
    // The element type is spelled out because the handles are of different types and meet only as
    // TEntity. The caster may be dead already, as one test frees it itself, so this loop relies on
    // a second free doing nothing.
    for (const auto& e : std::initializer_list<std::shared_ptr<TEntity>>{floor, caster, light}) FreeEntity(e);
    RenderHandlesTest::TearDown();
  }
  std::shared_ptr<TMesh> floor, caster;
  std::shared_ptr<TLight> light;
};

// The cube's shadow on the floor reaches 19 pixels out from the centre.
TEST_F(ShadowHandles, AShadowMadeThroughItsHandleDarkensTheFloor) {
  auto shadow = TShadowObject::CreateShadow(caster);
  ASSERT_TRUE(shadow);
  ASSERT_EQ(R::shadow_list.size(), 1u);
  EXPECT_EQ(R::shadow_list[0], shadow);
  // The id follows the list's length here: 1 with this shadow in it, 0 again once the shadow is
  // freed.
  EXPECT_EQ(R::shadow_list_id, 1);
  EXPECT_EQ(shadow->Parent, caster);
  ASSERT_TRUE(shadow->ShadowMesh);
  // The shadow's volume is an entity with a handle of its own, so the handle found from its core
  // object must be this same one.
  EXPECT_EQ(TEntity::GetObject(shadow->ShadowMesh->instance), shadow->ShadowMesh);
  EXPECT_TRUE(objtest::MirrorsMatch());
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "the caster itself";
  // The camera is 19.9 above the floor, where one unit covers about 6.4 pixels. The cube's top
  // edge is 2 below the light and the floor 5.9 below it, so the half width of 1 spreads to 2.95
  // units, about 19 pixels. The cube's own top hides the inner 8, which leaves 14 in the shadow
  // and 40 on lit floor.
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 128, 128, 128, kTolerance)) << "in the shadow";
  EXPECT_TRUE(gltest::ColorNear(px(40, 0), 255, 255, 255, kTolerance)) << "out of it";

  // Both are kept from before the free for the checks after it. The address serves only as a map
  // key and is never read through, since its object is gone by then.
  auto volume = shadow->ShadowMesh;
  ShadowObject* address = shadow->instance;
  shadow->FreeShadow();
  EXPECT_EQ(shadow->exists, 0);
  EXPECT_EQ(R::shad_map.count(address), 0u);
  EXPECT_TRUE(R::shadow_list.empty());
  EXPECT_EQ(R::shadow_list_id, 0);
  EXPECT_EQ(volume->exists, 0);
  EXPECT_FALSE(list_contains(R::entity_list, volume.get()));
  // A second free through a dropped handle must leave the registry as it is.
  shadow->FreeShadow();
  EXPECT_TRUE(objtest::MirrorsMatch());
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 255, 255, 255, kTolerance)) << "no shadow left";
}

TEST_F(ShadowHandles, ResetShadowRebuildsAStaticVolume) {
  // With 1 as the second argument the volume is kept between frames, and VCreated reads 1 while a
  // built one stands. ResetShadow only clears that flag; the rebuilding happens in the next
  // render.
  auto shadow = TShadowObject::CreateShadow(caster, 1);
  RenderWorld_();
  EXPECT_EQ(*shadow->VCreated, 1);
  shadow->ResetShadow();
  EXPECT_EQ(*shadow->VCreated, 0);
  RenderWorld_();
  EXPECT_EQ(*shadow->VCreated, 1) << "built again by the pass";
  EXPECT_TRUE(gltest::ColorNear(px(14, 0), 128, 128, 128, kTolerance));
  shadow->FreeShadow();
}

TEST_F(ShadowHandles, FreeingTheCasterTakesTheShadowsHandlesOffToo) {
  auto shadow = TShadowObject::CreateShadow(caster);
  auto volume = shadow->ShadowMesh;
  FreeEntity(caster);
  EXPECT_EQ(shadow->exists, 0);
  EXPECT_TRUE(R::shad_map.empty());
  EXPECT_TRUE(R::shadow_list.empty());
  EXPECT_EQ(volume->exists, 0);
  shadow->FreeShadow();  // its core object is gone already
  EXPECT_TRUE(objtest::MirrorsMatch());
}

TEST_F(ShadowHandles, RemovingACastersShadowKeepsTheMirrorOnTheRegistry) {
  auto shadow = TShadowObject::CreateShadow(caster);
  // This takes the shadow off the list but does not free it, so its handle lives on until
  // FreeShadow below.
  shadow->RemoveShadowfromMesh(caster);
  EXPECT_EQ(StaticListSize(kClassShadowObject, 1), 0);
  EXPECT_TRUE(R::shadow_list.empty());
  EXPECT_EQ(R::shadow_list_id, 0);
  EXPECT_EQ(shadow->exists, 1) << "the object itself stays";
  shadow->FreeShadow();
  EXPECT_TRUE(R::shad_map.empty());
}

// A red wall behind a 2 x 2 quad at distance 5 (51 pixels across); the stencil counts the quad.
class StencilHandles : public objtest::RenderHandlesTest {
 protected:
  void SetUp() override {
    RenderHandlesTest::SetUp();
    CameraClsColor(cam, 0, 0, 0);
    wall = TMesh::CreateCube();
    ScaleEntity(wall, 20, 20, 0.1f);
    PositionEntity(wall, 0, 0, 10);
    EntityColor(wall, 255, 0, 0);
    EntityFX(wall, 1);
    quad = TMesh::CreateQuad();
    PositionEntity(quad, 0, 0, 5);
  }
  void TearDown() override {
    // The stencil in use is global state, so it is switched off here too, in case a failed
    // assertion ended the test while it was on.
    TStencil::UseStencil(nullptr);
    FreeEntity(wall);
    FreeEntity(quad);
    RenderHandlesTest::TearDown();
  }
  std::shared_ptr<TMesh> wall, quad;
};

TEST_F(StencilHandles, AStencilMasksWhatFollowsAndNullTurnsTheTestOff) {
  auto s = TStencil::CreateStencil();
  ASSERT_TRUE(s);
  EXPECT_EQ(TStencil::GetObject(s->instance), s);
  s->StencilMesh(quad, 1);
  EXPECT_FALSE(list_contains(TGlobal3D::root_ent->child_list, quad.get())) << "out of the scene tree";
  EXPECT_TRUE(objtest::MirrorsMatch());
  s->StencilMode(1, 1);
  RenderWorld_();
  TStencil::UseStencil(s);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "inside the quad";
  // The quad ends about 25 pixels from the centre, so 60 is outside it, yet the wall still covers
  // that spot. Black there is the camera's clear colour showing where the wall was masked.
  EXPECT_TRUE(gltest::ColorNear(px(60, 0), 0, 0, 0, kTolerance)) << "masked";

  TStencil::UseStencil(nullptr);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(px(60, 0), 255, 0, 0, kTolerance));

  Stencil* address = s->instance;
  s->FreeStencil();
  EXPECT_EQ(s->exists, 0);
  EXPECT_EQ(R::stencil_map.count(address), 0u);
  s->FreeStencil();  // the core record went once
  TStencil::UseStencil(s);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << "a freed stencil reaches the core as null";
}

const char* const kVertex =
    "#version 120\n"
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
// Each channel c becomes 1 - c, so red (255, 0, 0) turns to (0, 255, 255) and green (0, 255, 0) to
// (255, 0, 255). The test leaves src unset; a sampler starts at texture unit 0.
const char* const kInvert =
    "#version 120\n"
    "uniform sampler2D src;\n"
    "void main() { gl_FragColor = vec4(1.0 - texture2D(src, gl_TexCoord[0].st).rgb, 1.0); }\n";

int calls = 0;
void count_call() { ++calls; }

class PostFXHandles : public objtest::RenderHandlesTest {};

// A hidden camera (its own pass draws nothing into the window) sees a red cube on green.
TEST_F(PostFXHandles, APostEffectDrawsItsPassesAndGoesWithItsCamera) {
  auto fx_cam = CreateCamera();
  CameraClsColor(fx_cam, 0, 255, 0);
  HideEntity(fx_cam);
  auto cube = TMesh::CreateCube();
  PositionEntity(cube, 0, 0, 5);
  EntityColor(cube, 255, 0, 0);
  EntityFX(cube, 1);
  // With both cameras hidden, the pixels read below come from the effect's pass and not from a
  // camera's own drawing.
  HideEntity(cam);

  Shader* core = Shader::CreateShaderMaterial("");
  core->AddShaderFromString(kVertex, ShaderObject::kVertex);
  core->AddShaderFromString(kInvert, ShaderObject::kFragment);
  ASSERT_EQ(core->LinkShader(), 1);
  // The program is built on the core object and only then given a handle, which must drop when the
  // core object is freed at the end.
  auto material = TShader::CreateObject(core);

  EXPECT_EQ(TPostFX::CreatePostFX(nullptr, 1), nullptr);
  auto fx = TPostFX::CreatePostFX(fx_cam, 1);
  ASSERT_TRUE(fx);
  EXPECT_EQ(TPostFX::GetObject(fx->instance), fx);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->PostFXBuffer(0, 0, 1, 0);
  fx->PostFXShader(0, material);
  calls = 0;
  fx->PostFXFunction(0, &count_call);
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 0, 255, 255, kTolerance)) << "red inverted";
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(4, 4), 255, 0, 255, kTolerance)) << "green inverted";
  // One pass in one frame makes one call.
  EXPECT_EQ(calls, 1);

  PostFX* address = fx->instance;
  // The effect goes with its camera, so no pass refers to the material by the time its shader is
  // freed below.
  FreeEntity(fx_cam);
  EXPECT_EQ(fx->exists, 0);
  EXPECT_EQ(R::postfx_map.count(address), 0u);
  fx->AddRenderTarget(0, 1, 0, 8, 1);  // a dropped effect's commands do nothing
  FreeEntity(cube);
  FreeShader_(core);
  EXPECT_EQ(material->exists, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
