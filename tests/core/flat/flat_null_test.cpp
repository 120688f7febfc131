// The flat functions' null guards: a null object where a live one is needed, or a null text, does
// nothing and gives the null value; the rows where null means something keep that meaning.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/material/shader.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"

namespace {

struct Case {
  const char* call;
  std::function<bool()> run;  // true when the result is the null value
};

#define GIVES_NULL(call)                             \
  Case {                                             \
#call, [] { return (call) == decltype(call){}; } \
  }
#define DOES_NOTHING(call) \
  Case {                   \
#call, [] {            \
      call;                \
      return true;         \
    }   \
  }

const Case kNullObjects[] = {
    DOES_NOTHING(PositionEntity_(nullptr, 1, 2, 3, 1)),
    DOES_NOTHING(RotateEntity_(nullptr, 1, 2, 3, 1)),
    DOES_NOTHING(MoveEntity_(nullptr, 1, 2, 3)),
    DOES_NOTHING(PointEntity_(nullptr, nullptr, 0)),
    GIVES_NULL(EntityX_(nullptr, 1)),
    GIVES_NULL(EntityDistance_(nullptr, nullptr)),
    GIVES_NULL(DeltaYaw_(nullptr, nullptr)),
    DOES_NOTHING(EntityParent_(nullptr, nullptr, 1)),
    GIVES_NULL(GetParent_(nullptr)),
    GIVES_NULL(GetChild_(nullptr, 1)),
    GIVES_NULL(CountAllChildren_(nullptr, 5)),
    GIVES_NULL(FindChild_(nullptr, "x")),
    DOES_NOTHING(UpdateMat_(nullptr, 1)),
    GIVES_NULL(Hidden_(nullptr)),
    DOES_NOTHING(NameEntity_(nullptr, "x")),
    GIVES_NULL(EntityName_(nullptr)),
    GIVES_NULL(EntityClass_(nullptr)),
    DOES_NOTHING(EntityColor_(nullptr, 1, 2, 3, 1)),
    DOES_NOTHING(EntityTexture_(nullptr, nullptr, 0, 0)),
    DOES_NOTHING(PaintEntity_(nullptr, nullptr)),
    GIVES_NULL(GetEntityBrush_(nullptr)),
    DOES_NOTHING(MeshCullRadius_(nullptr, 1)),
    GIVES_NULL(Animating_(nullptr)),
    GIVES_NULL(AddAnimSeq_(nullptr, 10)),
    GIVES_NULL(EntityMatrix_(nullptr)),
    DOES_NOTHING(EntityType_(nullptr, 2, 1)),
    GIVES_NULL(CollisionX_(nullptr, 1)),
    GIVES_NULL(CollisionEntity_(nullptr, 1)),
    GIVES_NULL(EntityPick_(nullptr, 10)),
    GIVES_NULL(EntityVisible_(nullptr, nullptr)),
    GIVES_NULL(EntityInView_(nullptr, nullptr)),
    GIVES_NULL(CopyEntity_(nullptr, nullptr)),
    DOES_NOTHING(FreeEntity_(nullptr)),
    DOES_NOTHING(MQ_GetMatrix_(nullptr, nullptr)),
    DOES_NOTHING(MQ_GetScaleXYZ_(nullptr, nullptr, nullptr, nullptr)),
    DOES_NOTHING(MQ_SetMatrix_(nullptr, nullptr)),
    DOES_NOTHING(UpdateEntityAnim_(nullptr)),
    GIVES_NULL(CopyMesh_(nullptr, nullptr)),
    GIVES_NULL(RepeatMesh_(nullptr, nullptr)),
    DOES_NOTHING(AddMesh_(nullptr, nullptr)),
    DOES_NOTHING(FlipMesh_(nullptr)),
    DOES_NOTHING(UpdateShadow_(nullptr)),
    DOES_NOTHING(FitMesh_(nullptr, 0, 0, 0, 1, 1, 1, 1)),
    GIVES_NULL(MeshWidth_(nullptr)),
    GIVES_NULL(Alpha_(nullptr)),
    GIVES_NULL(GetSurface_(nullptr, 1)),
    GIVES_NULL(CreateSurface_(nullptr, nullptr)),
    GIVES_NULL(MeshesIntersect_(nullptr, nullptr)),
    GIVES_NULL(CreateBone_(nullptr, nullptr)),
    DOES_NOTHING(CopyBonesList_(nullptr, nullptr)),
    GIVES_NULL(CollapseToNewMesh_(nullptr, nullptr)),
    DOES_NOTHING(TransformMesh_(nullptr, nullptr)),
    DOES_NOTHING(MeshRender_(nullptr)),
    GIVES_NULL(AddVertex_(nullptr, 0, 0, 0, 0, 0, 0)),
    GIVES_NULL(AddTriangle_(nullptr, 0, 1, 2)),
    DOES_NOTHING(ClearSurface_(nullptr, 1, 1)),
    GIVES_NULL(VertexX_(nullptr, 0)),
    GIVES_NULL(VertexU_(nullptr, 0, 0)),
    DOES_NOTHING(PaintSurface_(nullptr, nullptr)),
    GIVES_NULL(GetSurfaceBrush_(nullptr)),
    DOES_NOTHING(UpdateVBO_(nullptr)),
    DOES_NOTHING(FreeVBO_(nullptr)),
    GIVES_NULL(CopySurface_(nullptr)),
    DOES_NOTHING(FreeSurface_(nullptr)),
    DOES_NOTHING(ShadeSurface_(nullptr, nullptr)),
    DOES_NOTHING(TrimVerts_(nullptr)),
    GIVES_NULL(CopyBrush_(nullptr)),
    DOES_NOTHING(FreeBrush_(nullptr)),
    DOES_NOTHING(BrushTexture_(nullptr, nullptr, 0, 0)),
    GIVES_NULL(GetBrushTexture_(nullptr, 0)),
    DOES_NOTHING(BrushGLColor_(nullptr, 1, 1, 1, 1)),
    DOES_NOTHING(BrushGLBlendFunc_(nullptr, 1, 1)),
    GIVES_NULL(CopyTexture_(nullptr, 0)),
    DOES_NOTHING(FreeTexture_(nullptr)),
    DOES_NOTHING(TextureFlags_(nullptr, 4)),
    GIVES_NULL(TextureWidth_(nullptr)),
    GIVES_NULL(TextureName_(nullptr)),
    GIVES_NULL(CountMipmaps_(nullptr)),
    DOES_NOTHING(TextureGLTexEnvi_(nullptr, 1, 1, 1)),
    DOES_NOTHING(TextureGLTexEnvf_(nullptr, 1, 1, 1)),
    GIVES_NULL(TexInList_(nullptr)),
    DOES_NOTHING(CopyPixels_(nullptr, 1, 1, 0, 0, nullptr, 1, 1, 4, 0)),
    DOES_NOTHING(CameraViewport_(nullptr, 0, 0, 1, 1)),
    DOES_NOTHING(CameraProject_(nullptr, 0, 0, 0)),
    GIVES_NULL(CameraPick_(nullptr, 0, 0)),
    GIVES_NULL(CameraProjMatrix_(nullptr)),
    DOES_NOTHING(CameraUpdate_(nullptr)),
    DOES_NOTHING(CameraRender_(nullptr)),
    GIVES_NULL(EntityInFrustum_(nullptr, nullptr)),
    DOES_NOTHING(UpdateEntityRender_(nullptr, nullptr)),
    DOES_NOTHING(RenderListAdd_(nullptr)),
    DOES_NOTHING(UpdateSprite_(nullptr, nullptr)),
    DOES_NOTHING(AddTransformedSpriteToSurface_(nullptr, nullptr)),
    DOES_NOTHING(LightColor_(nullptr, 1, 1, 1)),
    DOES_NOTHING(LightUpdate_(nullptr)),
    DOES_NOTHING(ScaleSprite_(nullptr, 1, 1)),
    DOES_NOTHING(SpriteTexCoords_(nullptr, 0, 0, 1, 1, 1, 1, 0)),
    GIVES_NULL(CreateVertShader_(nullptr, "a.vert")),
    GIVES_NULL(CreateFragShaderString_(nullptr, "void main() {}")),
    DOES_NOTHING(AttachVertShader_(nullptr, nullptr)),
    DOES_NOTHING(DeleteFragShader_(nullptr)),
    GIVES_NULL(LinkShader_(nullptr)),
    DOES_NOTHING(FreeShader_(nullptr)),
    DOES_NOTHING(ShadeEntity_(nullptr, nullptr)),
    GIVES_NULL(ShaderTexture_(nullptr, nullptr, "s", 0)),
    DOES_NOTHING(SetFloat_(nullptr, "v", 1)),
    DOES_NOTHING(UseFloat_(nullptr, "v", nullptr)),
    DOES_NOTHING(UseEntity_(nullptr, "v", nullptr, 0)),
    DOES_NOTHING(ShaderFunction_(nullptr, nullptr, nullptr)),
    GIVES_NULL(GetShaderProgram_(nullptr)),
    DOES_NOTHING(ModifyTerrain_(nullptr, 0, 0, 1)),
    GIVES_NULL(TerrainHeight_(nullptr, 0, 0)),
    GIVES_NULL(TerrainCountTriangles_(nullptr)),
    DOES_NOTHING(UpdateTerrain_(nullptr)),
    DOES_NOTHING(GeosphereHeight_(nullptr, 2)),
    DOES_NOTHING(OctreeMesh_(nullptr, nullptr, 0, 0, 0, 0, 0, 0)),
    DOES_NOTHING(FluidThreshold_(nullptr, 1)),
    GIVES_NULL(CreateBlob_(nullptr, 1, nullptr)),
    GIVES_NULL(CreateParticleEmitter_(nullptr, nullptr)),
    DOES_NOTHING(EmitterRate_(nullptr, 1)),
    DOES_NOTHING(ParticleColor_(nullptr, 1, 1, 1, 1)),
    DOES_NOTHING(ParticleTrail_(nullptr, 3)),
    DOES_NOTHING(VoxelSpriteMaterial_(nullptr, nullptr)),
    GIVES_NULL(CreateConstraint_(nullptr, nullptr, 1)),
    DOES_NOTHING(FreeConstraint_(nullptr)),
    GIVES_NULL(CreateRigidBody_(nullptr, nullptr, nullptr, nullptr, nullptr)),
    GIVES_NULL(ActionMoveBy_(nullptr, 1, 2, 3, 1)),
    GIVES_NULL(ActionInertia_(nullptr, 1)),
    DOES_NOTHING(AppendAction_(nullptr, nullptr)),
    DOES_NOTHING(AnimateMesh_(nullptr, 0, 0, 1)),
    GIVES_NULL(CopyAnimationKeys_(nullptr)),
};

TEST(FlatNull, ANullObjectDoesNothingAndGivesTheNullValue) {
  for (const Case& c : kNullObjects) EXPECT_TRUE(c.run()) << c.call;
}

TEST(FlatNull, ANullTextDoesNothing) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->name = "kept";
  const size_t brushes = Brush::brush_list.size(), materials = Shader::shader_list.size();
  NameEntity_(p, nullptr);
  EXPECT_EQ(p->name, "kept");
  EXPECT_EQ(FindChild_(Global::root_ent, nullptr), nullptr);
  EXPECT_EQ(LoadMesh_(nullptr, nullptr), nullptr);
  EXPECT_EQ(LoadAnimMesh_(nullptr, p), nullptr);
  EXPECT_EQ(LoadBrush_(nullptr, 0, 1, 1), nullptr);
  EXPECT_EQ(LoadTexture_(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(LoadSprite_(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(CreateShaderMaterial_(nullptr), nullptr);
  EXPECT_EQ(LoadShader_("m", nullptr, "f"), nullptr);
  EXPECT_EQ(CreateShaderVGF_("m", "v", nullptr, "f"), nullptr);
  EXPECT_EQ(LoadTerrain_(nullptr, nullptr), nullptr);
  TextureFilter_(nullptr, 4);
  EXPECT_EQ(CountChildren_(p), 0);
  EXPECT_EQ(Brush::brush_list.size(), brushes);
  EXPECT_EQ(Shader::shader_list.size(), materials);
  p->FreeEntity();
}

TEST(FlatNull, NullKeepsItsMeaningWhereARowGivesIt) {
  // Creators' parents: null is the root.
  Pivot* top = CreatePivot_(nullptr);
  EXPECT_EQ(Global::root_ent->child_list.back(), top);
  // A null brush for a new surface gives the default brush.
  Mesh* m = CreateMesh_(top);
  Surface* s = CreateSurface_(m, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->brush->red, 1);
  // A null texture empties a brush slot.
  Brush* b = Brush::CreateBrush(255, 255, 255);
  Texture tex;
  b->tex[1] = &tex;
  BrushTexture_(b, nullptr, 0, 1);
  EXPECT_EQ(b->tex[1], nullptr);
  // A null ambient material means none.
  AmbientShader_(nullptr);
  EXPECT_EQ(Global::ambient_shader, nullptr);
  b->FreeBrush();
  top->FreeEntity();
}

}  // namespace
