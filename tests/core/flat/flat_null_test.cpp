// The flat functions' null guards: a null object where a live one is needed, or a null text, does
// nothing and gives the null value; the rows where null means something keep that meaning.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/collision/pick.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/particles.h"
#include "engine/core/motion/physics.h"
#include "engine/core/render/light.h"
#include "engine/core/special/terrain.h"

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

// One row of the table: the call's source text, used to name it in a failure message, and a
// closure that makes the call when the test asks for it.
struct Case {
  const char* call;
  std::function<bool()> run;  // true when the result is the null value
};

// The braces value-initialise the call's own return type, so one macro serves pointers (nullptr)
// and numbers (0) alike. The operand of decltype is not evaluated, so the call runs once per
// run(). A function returning text must give a null pointer to pass: a pointer to an empty string
// compares unequal. The lambda captures nothing, so a row can use only literals and names visible
// at namespace scope.
#define GIVES_NULL(call)                             \
  Case {                                             \
#call, [] { return (call) == decltype(call){}; } \
  }
// Drops whatever the call gives and reports true, so run() cannot report a failure for such a row.
// What tests it is that the call returns at all and that the world text is the same before and
// after.
#define DOES_NOTHING(call) \
  Case {                   \
#call, [] {            \
      call;                \
      return true;         \
    }   \
  }

// The values go out row by row with the stream's default six significant digits, so a change shows
// in the text when it reaches that precision.
void put(std::ostringstream& out, const Matrix& m) {
  for (const auto& row : m.grid)
    for (float v : row) out << v << ' ';
}

// Relies on the Matrix overload above for the entity's matrix. Children go in only as a count,
// which is enough to notice an entity newly parented here; used on the root, that catches a call
// that took null for "create it anyway".
void put(std::ostringstream& out, const Entity& e) {
  // The bars keep neighbouring texts apart: without them a name "ab" with class "c" would read the
  // same as "a" with "bc".
  out << e.name << '|' << e.class_name << '|' << e.parent << '|' << e.child_list.size() << '|';
  put(out, e.mat);
  out << e.px << ' ' << e.py << ' ' << e.pz << ' ' << e.sx << ' ' << e.sy << ' ' << e.sz << ' ' << e.rx << ' '
      << e.ry << ' ' << e.rz << ' ' << e.qw << ' ' << e.qx << ' ' << e.qy << ' ' << e.qz << ' ' << e.hide << ' '
      << e.order << ' ' << e.cull_radius << ' ' << e.collision_type << ' ' << e.anim << ' ' << e.no_seqs << ' '
      << e.brush.red << ' ' << e.brush.green << ' ' << e.brush.blue << ' ' << e.brush.alpha << ' ' << e.brush.fx
      << '\n';
}

// Takes any container of pointers. The loop prints each address and does not read the object
// behind it, so an added, removed or reordered item changes the text while a change inside an item
// does not.
template <class List>
void put_list(std::ostringstream& out, const char* name, const List& list) {
  // The label marks where each list begins, so an item that leaves the end of one registry and
  // turns up at the start of the next still alters the text.
  out << name << ':';
  for (const auto* item : list) out << ' ' << item;
  out << '\n';
}

// Everything a call given null objects could reach: the root's and a bystander's fields, every
// registry and the world statics the calls write.
std::string world(const Entity& bystander) {
  std::ostringstream out;
  // The root is dereferenced without a check, so it has to exist before the first snapshot is
  // taken.
  put(out, *Global::root_ent);
  put(out, bystander);
  put_list(out, "entities", Entity::entity_list);
  put_list(out, "animated", Entity::animate_list);
  put_list(out, "brushes", Brush::brush_list);
  put_list(out, "textures", Texture::tex_list);
  put_list(out, "loads", Texture::tex_list_all);
  put_list(out, "materials", Shader::shader_list);
  put_list(out, "cameras", Camera::cam_list);
  put_list(out, "render list", Camera::render_list);
  put_list(out, "lights", Light::light_list);
  put_list(out, "collision rules", Global::collision_pairs);
  put_list(out, "constraints", Constraint::constraint_list);
  put_list(out, "bodies", RigidBody::rigid_body_list);
  put_list(out, "actions", Action::action_list);
  put_list(out, "emitters", ParticleEmitter::emitter_list);
  put_list(out, "terrains", Terrain::terrain_list);
  put_list(out, "programs", ProgramObject::program_list);
  put_list(out, "shader objects", ShaderObject::shader_obj_list);
  // Camera and ambient material are compared as pointers, the rest as values. A call that enabled
  // or reset a render mode on its way to a null object would show up here.
  out << Global::camera_in_use << ' ' << Global::ambient_shader << ' ' << Global::ambient_red << ' '
      << Global::fog_enabled << ' ' << Global::alpha_enable << ' ' << Global::blend_mode << ' ' << Global::fx1
      << ' ' << Global::fx2 << ' ' << Light::no_lights << ' ' << Light::light_no << '\n';
  // The places where projecting, transforming and picking leave their results. A null camera or
  // entity must leave the previous answer standing, not clear it.
  out << Camera::projected_x << ' ' << Camera::projected_y << ' ' << Camera::projected_z << ' ' << Entity::tformed_x
      << ' ' << Entity::tformed_y << ' ' << Entity::tformed_z << ' ' << Pick::picked_ent << ' '
      << Pick::picked_surface << ' ' << Pick::picked_time << '\n';
  // Filters are held by value, so put_list, which needs pointers, does not fit; their text and
  // flags are written out instead.
  for (const Texture::Filter& f : Texture::texture_filters) out << f.text << '=' << f.flags << ' ';
  return out.str();
}

// Building the table calls nothing; each call waits in its closure until the test runs it. A new
// row takes GIVES_NULL when the function returns a value to check and DOES_NOTHING otherwise. If
// the function can write state that world() does not print, add that state there too, or the row
// cannot notice the change. Text arguments here are real strings, as in FindChild_(nullptr, "x"),
// so it is the null object that the row tests and not a null text.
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

// Runs every row against a live scene: a text of the world is taken, the call is made, and the
// text is taken again. The first check covers the value given back, the second covers side
// effects.
TEST(FlatNull, ANullObjectDoesNothingAndGivesTheNullValue) {
  // A bystander with fields of its own, which a call that took null for "any" or "the first"
  // entity would change.
  Pivot* bystander = Pivot::CreatePivot(nullptr);
  bystander->name = "bystander";
  // Position and angles are all non-zero, so a call that reset this entity to the origin or to no
  // rotation would be noticed.
  bystander->PositionEntity(1, 2, 3, 0);
  bystander->RotateEntity(10, 20, 30, 0);
  // Seven stands for an earlier result. CameraProject_(nullptr, 0, 0, 0), for example, would turn
  // "7 7 7" into "0 0 0" if it cleared its outputs before looking at the camera.
  Camera::projected_x = Camera::projected_y = Camera::projected_z = 7;
  Entity::tformed_x = Entity::tformed_y = Entity::tformed_z = 7;
  for (const Case& c : kNullObjects) {
    // Taken afresh for each row, so a call that does change something fails its own row and is not
    // blamed on the rows after it.
    const std::string before = world(*bystander);
    // EXPECT lets the remaining rows run after a failure. This line has to stay between the two
    // snapshots, since it is what makes the call.
    EXPECT_TRUE(c.run()) << c.call;
    EXPECT_EQ(world(*bystander), before) << c.call << " changed the world";
  }
  // Freed only after the loop, because each snapshot reads the bystander's fields.
  bystander->FreeEntity();
}

// Here the objects are live wherever a call needs one and the text is null, the reverse of the
// table above. Each loader must give null and leave nothing half made behind.
TEST(FlatNull, ANullTextDoesNothing) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->name = "kept";
  // Taken before the calls, so the comparisons at the end reveal a brush or material that was
  // registered before the null text was noticed.
  const size_t brushes = Brush::brush_list.size(), materials = Shader::shader_list.size();
  NameEntity_(p, nullptr);
  EXPECT_EQ(p->name, "kept");
  // The root is a real object, so only the missing name can make this give null.
  EXPECT_EQ(FindChild_(Global::root_ent, nullptr), nullptr);
  EXPECT_EQ(LoadMesh_(nullptr, nullptr), nullptr);
  // The pivot is passed as parent so that the child count below can show that no entity was hung
  // under it.
  EXPECT_EQ(LoadAnimMesh_(nullptr, p), nullptr);
  EXPECT_EQ(LoadBrush_(nullptr, 0, 1, 1), nullptr);
  EXPECT_EQ(LoadTexture_(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(LoadSprite_(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(CreateShaderMaterial_(nullptr), nullptr);
  // One null stage is enough to refuse the whole material, even though the name and the other
  // stage are given. This differs from a file name that cannot be opened, which still yields a
  // material.
  EXPECT_EQ(LoadShader_("m", nullptr, "f"), nullptr);
  // The same holds for the middle stage: the geometry text is null while vertex and fragment are
  // present.
  EXPECT_EQ(CreateShaderVGF_("m", "v", nullptr, "f"), nullptr);
  EXPECT_EQ(LoadTerrain_(nullptr, nullptr), nullptr);
  TextureFilter_(nullptr, 4);
  EXPECT_EQ(CountChildren_(p), 0);
  EXPECT_EQ(Brush::brush_list.size(), brushes);
  EXPECT_EQ(Shader::shader_list.size(), materials);
  p->FreeEntity();
}

// The counterpart of the guards: in these argument places null is a valid choice, so a blanket
// null check added to the functions would break this test.
TEST(FlatNull, NullKeepsItsMeaningWhereARowGivesIt) {
  // Creators' parents: null is the root.
  Pivot* top = CreatePivot_(nullptr);
  // A new child is appended, so the last entry of the root's list is the one just made.
  EXPECT_EQ(Global::root_ent->child_list.back(), top);
  // A null brush for a new surface gives the default brush.
  Mesh* m = CreateMesh_(top);
  Surface* s = CreateSurface_(m, nullptr);
  // ASSERT and not EXPECT, because the next line reads through the pointer.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->brush->red, 1);
  // A null texture empties a brush slot.
  Brush* b = Brush::CreateBrush(255, 255, 255);
  Texture tex;
  // The slot is filled directly, so the test needs no loaded texture. Slot 1 and not 0 also shows
  // that the last argument of BrushTexture_ picks the slot.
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
