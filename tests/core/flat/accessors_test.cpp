// The field and static accessors: for every class, each answered id hands out its own member's
// address (written through, read back on the member), every other id gives null; registries and
// member lists walk with the caller's cursor; arrays resize; the vector operations.
#include "engine/core/flat/accessors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/collision/collision.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/scene/maths.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/collision/pick.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/terrain.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "tests/support/gl_context.h"

namespace {

// The sweeps run up to and including this id. The largest number expected anywhere below is 73
// (Entity::tformed_z), so 80 leaves a small margin. A member or static answered above 80 without a
// row would slip past the null checks, except at the few far ids, so raise this before giving out
// higher numbers.
constexpr int kHighestId = 80;
// Ids far outside every class's numbers, which must find nothing either.
constexpr int kFarIds[] = {INT_MIN, INT_MIN + 1, -1000, 1000, 1 << 20, INT_MAX};

// Pairs an id with a pointer to member rather than with an address. The checks can then read the
// member through object->*member, a route that does not pass through the accessor under test, and
// one table serves whichever object is handed in.
template <typename C, typename M>
struct Row {
  int id;
  M C::*member;
};

// Gives each id a value of its own, for example 7 for id 6. The added one keeps the value for id 0
// and above away from zero, so a member that was simply left zeroed does not match. The ids used
// with char members are small enough for the result to fit.
template <typename M>
M value_for(int id) {
  return static_cast<M>(id + 1);
}

// Writes a value of its own through the address of every row's id, then reads every member back,
// so two ids sharing one member show; every id of -1 to kHighestId outside rows and also_answered
// must give null.
template <typename C, typename M>
void check_members(C* object, const std::vector<Row<C, M>>& rows, const std::function<M*(C*, int)>& get,
                   const std::set<int>& also_answered, const std::string& what) {
  // Starts from the ids that lead to arrays instead of single members. They are excused from the
  // null sweep here, and the calling test compares them with the array's first element itself.
  std::set<int> answered = also_answered;
  for (const Row<C, M>& r : rows) {
    M* address = get(object, r.id);
    // A failed ASSERT returns from this helper only. The calling test carries on with its next
    // accessor, working on an object that may have been only partly written.
    ASSERT_NE(address, nullptr) << what << " " << r.id;
    *address = value_for<M>(r.id);
    answered.insert(r.id);
  }
  // Reading back waits until every write is done. If ids 7 and 8 both led to Entity::py, the write
  // for 8 would leave 9 there and the row for 7, which expects 8, would fail; checking right after
  // each write would miss that.
  for (const Row<C, M>& r : rows) EXPECT_EQ(object->*r.member, value_for<M>(r.id)) << what << " " << r.id;
  // Begins at -1 so that a negative id and 0 are tried as well as the gaps between the listed
  // numbers.
  for (int id = -1; id <= kHighestId; ++id)
    if (!answered.count(id)) {
      EXPECT_EQ(get(object, id), nullptr) << what << " " << id;
    }
  // An accessor that indexes a table by the id minus its first number would overflow at INT_MIN,
  // and one that narrows the id to 16 bits would turn 1 << 20 into 0. Such mistakes do not show in
  // the sweep above, which stays close to the real numbers.
  for (int id : kFarIds) EXPECT_EQ(get(object, id), nullptr) << what << " " << id;
  // Uses an id known to be answered, so the null can only come from the missing object and not
  // from an unknown number. It also means rows must hold at least one entry.
  EXPECT_EQ(get(nullptr, rows.front().id), nullptr) << what << " on null";
}

// Ids answered with the address or the object of one member each.
template <typename Result>
void check_single(const std::function<Result(int)>& get, const std::vector<std::pair<int, Result>>& expected,
                  const std::string& what) {
  // Nothing is written here, since these results may be whole objects, strings or arrays. The
  // expected pointers are computed by the caller before the call, so they hold only as long as no
  // get call moves the storage they point into.
  std::set<int> answered;
  for (const auto& [id, result] : expected) {
    // Compares pointers, also when Result is const char*: EXPECT_EQ does not look at the text
    // there. A string accessor that returned an equal copy in another buffer would fail.
    EXPECT_EQ(get(id), result) << what << " " << id;
    answered.insert(id);
  }
  for (int id = -1; id <= kHighestId; ++id)
    if (!answered.count(id)) {
      // Result{} is a null pointer for every type this helper is used with.
      EXPECT_EQ(get(id), Result{}) << what << " " << id;
    }
  for (int id : kFarIds) EXPECT_EQ(get(id), Result{}) << what << " " << id;
}

// A terrain of the test's own: the terrain code that creates real ones comes later.
class TestTerrain : public Terrain {};

TEST(Accessors, EntityMembers) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* e = Pivot::CreatePivot(parent);
  // The template arguments are spelled out because nothing here lets the compiler deduce them as
  // needed: a braced list and a plain function passed as std::function give no types, and e would
  // make C a Pivot instead of the Entity whose members the rows name.
  check_members<Entity, int>(e,
                             {{20, &Entity::order},
                              {22, &Entity::hide},
                              {27, &Entity::anim},
                              {28, &Entity::anim_render},
                              {29, &Entity::anim_mode},
                              {32, &Entity::anim_seq},
                              {33, &Entity::anim_trans},
                              {34, &Entity::anim_dir},
                              {37, &Entity::no_seqs},
                              {38, &Entity::anim_update},
                              {39, &Entity::anim_list},
                              {40, &Entity::collision_type},
                              {49, &Entity::no_collisions},
                              {60, &Entity::new_hit},
                              {62, &Entity::dynamic},
                              {69, &Entity::pick_mode},
                              {70, &Entity::obscurer}},
                             EntityFieldIntPtr, {35, 36}, "Entity int");
  // Ids 35 and 36 lead to the first element of a list of ints, one for the sequences' first and
  // one for their last entries. They are passed as also_answered above and compared by address
  // here, so no test value is written into the lists.
  EXPECT_EQ(EntityFieldIntPtr(e, 35), e->anim_seqs_first.data());
  EXPECT_EQ(EntityFieldIntPtr(e, 36), e->anim_seqs_last.data());

  check_members<Entity, float>(e, {{6, &Entity::px},           {7, &Entity::py},           {8, &Entity::pz},
                                   {9, &Entity::sx},           {10, &Entity::sy},          {11, &Entity::sz},
                                   {12, &Entity::rx},          {13, &Entity::ry},          {14, &Entity::rz},
                                   {15, &Entity::qw},          {16, &Entity::qx},          {17, &Entity::qy},
                                   {18, &Entity::qz},          {21, &Entity::alpha_order}, {23, &Entity::cull_radius},
                                   {30, &Entity::anim_time},   {31, &Entity::anim_speed},  {41, &Entity::radius_x},
                                   {42, &Entity::radius_y},    {43, &Entity::box_x},       {44, &Entity::box_y},
                                   {45, &Entity::box_z},       {46, &Entity::box_w},       {47, &Entity::box_h},
                                   {48, &Entity::box_d},       {51, &Entity::old_x},       {52, &Entity::old_y},
                                   {53, &Entity::old_z},       {54, &Entity::new_x},       {55, &Entity::new_y},
                                   {56, &Entity::new_z},       {57, &Entity::new_no},      {58, &Entity::new_mx},
                                   {59, &Entity::new_my},      {63, &Entity::dynamic_x},   {64, &Entity::dynamic_y},
                                   {65, &Entity::dynamic_z},   {66, &Entity::dynamic_yaw}, {67, &Entity::dynamic_pitch},
                                   {68, &Entity::dynamic_roll}},
                               EntityFieldFloatPtr, {}, "Entity float");

  check_single<Matrix*>([&](int id) { return EntityFieldMatrixPtr(e, id); },
                        {{4, &e->mat}, {5, &e->rotmat}, {61, &e->old_mat}}, "Entity matrix");
  check_single<Brush*>([&](int id) { return EntityFieldBrushPtr(e, id); }, {{19, &e->brush}}, "Entity brush");
  // Id 3 hands out the parent object itself. The matrix and brush ids above differ from it in
  // giving the address of a member stored inside the entity.
  check_single<Entity*>([&](int id) { return EntityFieldEntityPtr(e, id); }, {{3, parent}}, "Entity parent");

  e->name = "hand";
  e->class_name = "Pivot";
  check_single<const char*>([&](int id) { return EntityFieldStringPtr(e, id); },
                            {{24, e->name.c_str()}, {25, e->class_name.c_str()}}, "Entity string");
  // Ids 24 and 25 take the text, while 23 belongs to the float cull_radius and is ignored by the
  // string setter. The null text comes last on purpose: the name must still be "foot" afterwards,
  // so null neither clears it nor is read.
  EntityFieldStringSet(e, 24, "foot");
  EntityFieldStringSet(e, 25, "Thing");
  EntityFieldStringSet(e, 23, "ignored");
  EntityFieldStringSet(e, 24, nullptr);
  EXPECT_EQ(e->name, "foot");
  EXPECT_EQ(e->class_name, "Thing");
  // Only the parent is freed, and e goes with it as its child. RegistryCursorProtocol further down
  // requires the entity list to be empty when it starts, so an entity left over here would stop
  // that test.
  parent->FreeEntity();
}

TEST(Accessors, CameraAndLightMembers) {
  Camera* cam = Camera::CreateCamera(nullptr);
  check_members<Camera, int>(cam,
                             {{3, &Camera::vx},
                              {4, &Camera::vy},
                              {5, &Camera::vwidth},
                              {6, &Camera::vheight},
                              {15, &Camera::proj_mode},
                              {16, &Camera::fog_mode},
                              {22, &Camera::project_enabled}},
                             CameraFieldIntPtr, {25}, "Camera int");
  // Id 25 stands for a whole array, so the pointer is to its first element and the caller indexes
  // on from there. The same goes for the three float ids 23, 24 and 29 below.
  EXPECT_EQ(CameraFieldIntPtr(cam, 25), &cam->Viewport[0]);
  check_members<Camera, float>(cam,
                               {{7, &Camera::cls_r},
                                {8, &Camera::cls_g},
                                {9, &Camera::cls_b},
                                {12, &Camera::range_near},
                                {13, &Camera::range_far},
                                {14, &Camera::zoom},
                                {17, &Camera::fog_r},
                                {18, &Camera::fog_g},
                                {19, &Camera::fog_b},
                                {20, &Camera::fog_range_near},
                                {21, &Camera::fog_range_far}},
                               CameraFieldFloatPtr, {23, 24, 29}, "Camera float");
  EXPECT_EQ(CameraFieldFloatPtr(cam, 23), &cam->mod_mat[0]);
  EXPECT_EQ(CameraFieldFloatPtr(cam, 24), &cam->proj_mat[0]);
  // frustum has two dimensions, so the accessor gives a flat float pointer to row 0, column 0, and
  // the following rows continue directly behind it in memory.
  EXPECT_EQ(CameraFieldFloatPtr(cam, 29), &cam->frustum[0][0]);
  check_members<Camera, char>(cam, {{10, &Camera::cls_color}, {11, &Camera::cls_zbuffer}}, CameraFieldCharPtr, {},
                              "Camera char");
  cam->FreeEntity();

  Light* light = Light::CreateLight(1, nullptr);
  check_members<Light, char>(light, {{6, &Light::cast_shadow}, {7, &Light::light_type}}, LightFieldCharPtr, {},
                             "Light char");
  check_members<Light, float>(light,
                              {{8, &Light::Range},
                               {9, &Light::red},
                               {10, &Light::green},
                               {11, &Light::blue},
                               {12, &Light::inner_ang},
                               {13, &Light::outer_ang}},
                              LightFieldFloatPtr, {}, "Light float");
  light->FreeEntity();
}

TEST(Accessors, MeshSurfaceAndSpriteMembers) {
  // The deleter calls FreeEntity instead of delete, and holding the mesh this way also releases it
  // when the ASSERT on the window further down leaves the test early.
  std::unique_ptr<Mesh, void (*)(Mesh*)> mesh(Mesh::NewMesh(), [](Mesh* m) { m->FreeEntity(); });
  check_members<Mesh, int>(mesh.get(),
                           {{1, &Mesh::no_surfs},
                            {7, &Mesh::reset_col_tree},
                            {8, &Mesh::reset_bounds},
                            {15, &Mesh::shared_surf},
                            {16, &Mesh::shared_anim_surf}},
                           MeshFieldIntPtr, {}, "Mesh int");
  // The pass above left its test values behind: no_surfs is 2, reset_col_tree 8, shared_surf 16
  // and shared_anim_surf 17, though no surface was added to this mesh. They go back to zero before
  // the mesh is used further and finally freed.
  mesh->no_surfs = 0;
  mesh->shared_surf = mesh->shared_anim_surf = 0;
  mesh->reset_col_tree = 0;
  check_members<Mesh, float>(mesh.get(),
                             {{9, &Mesh::min_x},
                              {10, &Mesh::min_y},
                              {11, &Mesh::min_z},
                              {12, &Mesh::max_x},
                              {13, &Mesh::max_y},
                              {14, &Mesh::max_z}},
                             MeshFieldFloatPtr, {}, "Mesh float");
  check_single<Matrix*>([&](int id) { return MeshFieldMatrixPtr(mesh.get(), id); }, {{5, &mesh->mat_sp}},
                        "Mesh matrix");

  auto surf = std::make_unique<Surface>();
  // One vertex and one triangle give the coordinate, normal, colour and index arrays real
  // elements, so their data pointers can be told from null. All three corners are vertex 0 because
  // there is no other.
  surf->AddVertex(1, 2, 3);
  surf->AddTriangle(0, 0, 0);
  check_members<Surface, int>(surf.get(),
                              {{1, &Surface::no_verts},
                               {2, &Surface::no_tris},
                               {20, &Surface::vert_array_size},
                               {21, &Surface::tri_array_size},
                               {22, &Surface::vmin},
                               {23, &Surface::vmax},
                               {24, &Surface::vbo_enabled},
                               {25, &Surface::reset_vbo},
                               {26, &Surface::alpha_enable}},
                              SurfaceFieldIntPtr, {9, 10, 11, 12}, "Surface int");
  // The int pass has just set no_verts to 2 (id 1 plus one), so the two entries given to each
  // array below match the vertex count the surface now claims, even though only one vertex was
  // really added.
  const std::vector<std::pair<int, BoneArray*>> bone_arrays = {
      {9, &surf->vert_bone1_no}, {10, &surf->vert_bone2_no}, {11, &surf->vert_bone3_no}, {12, &surf->vert_bone4_no}};
  for (const auto& [id, array] : bone_arrays) {
    array->assign(2, 0);
    EXPECT_EQ(SurfaceFieldIntPtr(surf.get(), id), array->data()) << id;
  }
  // Skinned now, the surface hands out its bone numbers and weights as long as its vertices.
  for (const auto& [id, array] : bone_arrays) EXPECT_GE(array->size(), std::size_t(surf->no_verts)) << id;
  // The test has not sized vert_weight1 itself, yet it must cover both claimed vertices by now.
  // Handing out the bone numbers therefore has to bring the weights up to the vertex count as
  // well, or a caller would write past their end.
  EXPECT_GE(surf->vert_weight1.size(), std::size_t(surf->no_verts));
  // Not skinned again, for the weights below.
  for (const auto& [id, array] : bone_arrays) *array = BoneArray{};
  // The weights are replaced by new arrays rather than kept, because ids 13 to 16 are not among
  // the expected ones of the sweep below and must read as null there. An array with elements would
  // answer with its address.
  for (WeightArray* w : {&surf->vert_weight1, &surf->vert_weight2, &surf->vert_weight3, &surf->vert_weight4})
    *w = WeightArray{};
  check_single<float*>([&](int id) { return SurfaceFieldFloatPtr(surf.get(), id); },
                       {{3, surf->vert_coords.data()},
                        {4, surf->vert_norm.data()},
                        {5, surf->vert_tex_coords0.data()},
                        {6, surf->vert_tex_coords1.data()},
                        {7, surf->vert_col.data()}},
                       "Surface float");
  // The same id that gave null in the sweep now answers, because its array has elements. Ids 13 to
  // 16 stand for weights 1 to 4, so filling the third one changes id 15 and leaves 13 alone.
  surf->vert_weight3.assign(4, 0.5f);
  EXPECT_EQ(SurfaceFieldFloatPtr(surf.get(), 15), surf->vert_weight3.data());
  EXPECT_EQ(SurfaceFieldFloatPtr(surf.get(), 13), nullptr);  // never held an element
  check_single<unsigned short*>([&](int id) { return SurfaceFieldUShortPtr(surf.get(), id); }, {{8, surf->tris.data()}},
                                "Surface tris");
  // A surface holds a pointer to its brush, so id 17 gives the brush itself; an entity has its
  // brush inside it and gives that member's address.
  check_single<Brush*>([&](int id) { return SurfaceFieldBrushPtr(surf.get(), id); }, {{17, surf->brush}},
                       "Surface brush");
  // A material keeps the set of surfaces naming it, so it must be a real one (and GL for it).
  ASSERT_NE(gltest::Window(), nullptr);
  Shader* material = Shader::CreateShaderMaterial("read");
  surf->ShaderMat = material;
  check_single<Shader*>([&](int id) { return SurfaceFieldShaderPtr(surf.get(), id); }, {{18, material}},
                        "Surface shader");
  // The surface lets go of the material before the material is freed. In the other order the
  // surface would still name a freed object when it is destroyed at the end of the test.
  surf->ShaderMat = nullptr;
  material->FreeShader();
  check_single<unsigned int*>([&](int id) { return SurfaceFieldUIntPtr(surf.get(), id); }, {{19, surf->vbo_id}},
                              "Surface buffers");

  std::unique_ptr<Sprite, void (*)(Sprite*)> sprite(Sprite::NewSprite(), [](Sprite* s) { s->FreeEntity(); });
  check_members<Sprite, float>(sprite.get(),
                               {{1, &Sprite::angle},
                                {2, &Sprite::scale_x},
                                {3, &Sprite::scale_y},
                                {4, &Sprite::handle_x},
                                {5, &Sprite::handle_y}},
                               SpriteFieldFloatPtr, {}, "Sprite float");
  check_members<Sprite, int>(sprite.get(), {{6, &Sprite::view_mode}, {7, &Sprite::render_mode}}, SpriteFieldIntPtr, {},
                             "Sprite int");
}

TEST(Accessors, TextureAndBrushMembers) {
  Texture tex;
  check_members<Texture, int>(&tex,
                              {{5, &Texture::flags},
                               {6, &Texture::blend},
                               {7, &Texture::coords},
                               {14, &Texture::width},
                               {15, &Texture::height},
                               {16, &Texture::no_frames},
                               {18, &Texture::cube_face},
                               {19, &Texture::cube_mode},
                               {21, &Texture::format}},
                              TextureFieldIntPtr, {}, "Texture int");
  check_members<Texture, float>(&tex,
                                {{8, &Texture::u_scale},
                                 {9, &Texture::v_scale},
                                 {10, &Texture::u_pos},
                                 {11, &Texture::v_pos},
                                 {12, &Texture::angle}},
                                TextureFieldFloatPtr, {}, "Texture float");
  // The two arrays get different lengths and contents, so ids 4 and 17 have separate storage to
  // point at. Id 1 differs from both: it gives the address of the single texture name.
  tex.frames = {7, 8};
  tex.framebuffer = {9};
  check_single<unsigned int*>([&](int id) { return TextureFieldUIntPtr(&tex, id); },
                              {{1, &tex.texture}, {4, tex.frames.data()}, {17, tex.framebuffer.data()}},
                              "Texture names");
  // Allocation discards what was there: the frames held 7 and 8, and the result is three zeros,
  // not 7, 8, 0. The resizing accessors for surfaces and animation keys behave differently and
  // keep the existing values.
  unsigned int* frames = TextureFieldUIntArrayAlloc(&tex, 4, 3);
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames, tex.frames.data());
  EXPECT_EQ(tex.frames, (std::vector<unsigned int>{0, 0, 0}));
  EXPECT_NE(TextureFieldUIntArrayAlloc(&tex, 17, 2), nullptr);
  EXPECT_EQ(tex.framebuffer.size(), 2u);
  // Id 5 is the int member flags, not an array, and a negative count is refused. Both give null,
  // and the frames must still have the three entries from the call above.
  EXPECT_EQ(TextureFieldUIntArrayAlloc(&tex, 5, 2), nullptr);
  EXPECT_EQ(TextureFieldUIntArrayAlloc(&tex, 4, -1), nullptr);
  EXPECT_EQ(tex.frames.size(), 3u);

  tex.file = "a.png";
  tex.file_abs = "/b/a.png";
  check_single<const char*>([&](int id) { return TextureFieldStringPtr(&tex, id); },
                            {{3, tex.file.c_str()}, {13, tex.file_abs.c_str()}}, "Texture string");
  // Id 13 changes only the absolute name, so file keeps "a.png". Id 12 is the float angle, which
  // the string setter ignores.
  TextureFieldStringSet(&tex, 13, "/c/a.png");
  TextureFieldStringSet(&tex, 12, "ignored");
  EXPECT_EQ(tex.file_abs, "/c/a.png");
  EXPECT_EQ(tex.file, "a.png");

  Brush brush;
  check_members<Brush, int>(&brush, {{1, &Brush::no_texs}, {8, &Brush::blend}, {9, &Brush::fx}}, BrushFieldIntPtr, {},
                            "Brush int");
  check_members<Brush, float>(
      &brush, {{3, &Brush::red}, {4, &Brush::green}, {5, &Brush::blue}, {6, &Brush::alpha}, {7, &Brush::shine}},
      BrushFieldFloatPtr, {}, "Brush float");
  check_single<unsigned int*>([&](int id) { return BrushFieldUIntPtr(&brush, id); }, {{10, brush.cache_frame}},
                              "Brush frames");
  brush.name = "stone";
  check_single<const char*>([&](int id) { return BrushFieldStringPtr(&brush, id); }, {{2, brush.name.c_str()}},
                            "Brush string");
  BrushFieldStringSet(&brush, 2, "moss");
  EXPECT_EQ(brush.name, "moss");

  // Only the first and the last of the eight slots are filled. Index 1 then gives null because the
  // slot is empty, while 8 and -1 give null because they lie outside. The brush is declared after
  // the texture and so is destroyed first, while its slots still point at a live object.
  brush.tex[0] = &tex;
  brush.tex[7] = &tex;
  EXPECT_EQ(BrushFieldTexturePtr(&brush, 11, 7), &tex);  // the eighth slot
  EXPECT_EQ(BrushFieldTexturePtr(&brush, 11, 0), &tex);
  EXPECT_EQ(BrushFieldTexturePtr(&brush, 11, 1), nullptr);
  EXPECT_EQ(BrushFieldTexturePtr(&brush, 11, 8), nullptr);
  EXPECT_EQ(BrushFieldTexturePtr(&brush, 11, -1), nullptr);
  EXPECT_EQ(BrushFieldTexturePtr(&brush, 10, 0), nullptr);
}

TEST(Accessors, BoneKeysTerrainActionAndMathsMembers) {
  Bone* bone = Bone::NewBone();
  check_members<Bone, float>(
      bone, {{1, &Bone::n_px},  {2, &Bone::n_py},  {3, &Bone::n_pz},  {4, &Bone::n_sx}, {5, &Bone::n_sy},
             {6, &Bone::n_sz},  {7, &Bone::n_rx},  {8, &Bone::n_ry},  {9, &Bone::n_rz}, {10, &Bone::n_qw},
             {11, &Bone::n_qx}, {12, &Bone::n_qy}, {13, &Bone::n_qz}, {18, &Bone::kx},  {19, &Bone::ky},
             {20, &Bone::kz},   {21, &Bone::kqw},  {22, &Bone::kqx},  {23, &Bone::kqy}, {24, &Bone::kqz}},
      BoneFieldFloatPtr, {}, "Bone float");
  check_single<Matrix*>([&](int id) { return BoneFieldMatrixPtr(bone, id); },
                        {{15, &bone->mat2}, {16, &bone->inv_mat}, {17, &bone->tform_mat}}, "Bone matrix");

  // Given a bone, the new keys are attached to it and are freed along with it at the end of this
  // block. Given null, as in later tests, they belong to the caller.
  AnimationKeys* keys = NewAnimationKeys(bone);
  EXPECT_EQ(bone->keys, keys);
  EXPECT_EQ(keys->frames, 0);
  check_single<AnimationKeys*>([&](int id) { return BoneFieldAnimationKeysPtr(bone, id); }, {{14, keys}}, "Bone keys");
  keys->flags.assign(3, 1);
  int* frames = AnimationKeysFieldIntPtr(keys, 1);
  // Holds only while frames is the first member of AnimationKeys. A member placed in front of it
  // would move the int away from the start of the record and fail here.
  EXPECT_EQ(static_cast<void*>(frames), static_cast<void*>(keys));  // the record's own address
  *frames = 12;
  EXPECT_EQ(keys->frames, 12);
  EXPECT_EQ(AnimationKeysFieldIntPtr(keys, 2), keys->flags.data());
  EXPECT_EQ(AnimationKeysFieldIntPtr(keys, 3), nullptr);
  // The order must follow the ids: entry 0 is id 3 (px), entry 6 is id 9 (qw) and entry 9 is id 12
  // (qz). The scales come before the rotations, and w before x.
  SharedArray<float>* key_arrays[] = {&keys->px, &keys->py, &keys->pz, &keys->sx, &keys->sy,
                                      &keys->sz, &keys->qw, &keys->qx, &keys->qy, &keys->qz};
  for (int id = 3; id <= 12; ++id) {
    // The id doubles as the new size, so the arrays end up with ten different lengths from 3 to
    // 12. For id 9 only qw may become nine long; resizing a neighbour by mistake shows in the size
    // check.
    float* resized = AnimationKeysFieldFloatArrayResize(keys, id, id);
    ASSERT_NE(resized, nullptr) << id;
    EXPECT_EQ(resized, key_arrays[id - 3]->data()) << id;
    EXPECT_EQ(key_arrays[id - 3]->size(), static_cast<size_t>(id)) << id;
    EXPECT_EQ(AnimationKeysFieldFloatPtr(keys, id), resized) << id;
  }
  EXPECT_EQ(AnimationKeysFieldFloatArrayResize(keys, 13, 10), nullptr);
  EXPECT_EQ(AnimationKeysFieldFloatArrayResize(keys, 2, 10), nullptr);
  EXPECT_EQ(AnimationKeysFieldFloatPtr(keys, 2), nullptr);
  // Growing from 3 to 5 keeps the three ones and fills the two new flags with zero. A caller must
  // use the returned pointer from then on, as growing may move the elements.
  int* flags = AnimationKeysFieldIntArrayResize(keys, 2, 5);
  EXPECT_EQ(flags, keys->flags.data());
  EXPECT_EQ(keys->flags, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(AnimationKeysFieldIntArrayResize(keys, 3, 5), nullptr);
  bone->FreeEntity();  // frees its keys

  auto* terrain = new TestTerrain;
  check_members<Terrain, int>(terrain, {{2, &Terrain::triangleindex}, {14, &Terrain::vertexindex}}, TerrainFieldIntPtr,
                              {}, "Terrain int");
  // Both maps need elements before their ids are checked, so that data() is a real address. Ids 7,
  // 8 and 13 lead to arrays and are therefore kept out of the write pass.
  terrain->HeightMap.assign(4, 0);
  terrain->NormalsMap.assign(12, 0);
  check_members<Terrain, float>(terrain, {{5, &Terrain::size}, {6, &Terrain::vsize}}, TerrainFieldFloatPtr, {7, 8, 13},
                                "Terrain float");
  EXPECT_EQ(TerrainFieldFloatPtr(terrain, 7), &terrain->level2dzsize[0]);
  EXPECT_EQ(TerrainFieldFloatPtr(terrain, 8), terrain->HeightMap.data());
  EXPECT_EQ(TerrainFieldFloatPtr(terrain, 13), terrain->NormalsMap.data());
  Camera* eye = reinterpret_cast<Camera*>(terrain);  // only compared, never used
  terrain->eyepoint = eye;
  check_single<Camera*>([&](int id) { return TerrainFieldCameraPtr(terrain, id); }, {{10, eye}}, "Terrain eye");
  // Cleared before FreeEntity below, since the pointer leads to the terrain and not to a camera,
  // and must not be followed as one.
  terrain->eyepoint = nullptr;
  ASSERT_NE(gltest::Window(), nullptr);
  Shader* material = Shader::CreateShaderMaterial("read");
  terrain->ShaderMat = material;
  check_single<Shader*>([&](int id) { return TerrainFieldShaderPtr(terrain, id); }, {{11, material}},
                        "Terrain material");
  terrain->ShaderMat = nullptr;
  material->FreeShader();
  terrain->FreeEntity();

  Action action;
  check_members<Action, int>(&action, {{2, &Action::act}, {11, &Action::endact}, {12, &Action::lifetime}},
                             ActionFieldIntPtr, {}, "Action int");
  check_members<Action, float>(&action, {{5, &Action::rate}, {6, &Action::a}, {7, &Action::b}, {8, &Action::c}},
                               ActionFieldFloatPtr, {}, "Action float");
  Pivot* ent = Pivot::CreatePivot(nullptr);
  Pivot* target = Pivot::CreatePivot(nullptr);
  action.ent = ent;
  action.target = target;
  check_single<Entity*>([&](int id) { return ActionFieldEntityPtr(&action, id); }, {{3, ent}, {4, target}},
                        "Action entity");
  ent->FreeEntity();
  target->FreeEntity();

  Matrix m;
  check_single<float*>([&](int id) { return MatrixFieldFloatPtr(&m, id); }, {{1, &m.grid[0][0]}}, "Matrix");
  // The sixteen elements are reached as one flat run of rows of four, so row 2, column 3 is index
  // 2 * 4 + 3 = 11. Reading grid[2][3] afterwards proves that layout.
  MatrixFieldFloatPtr(&m, 1)[2 * 4 + 3] = 9;  // element (2, 3)
  EXPECT_EQ(m.grid[2][3], 9);
  Vector v;
  check_members<Vector, float>(&v, {{1, &Vector::x}, {2, &Vector::y}, {3, &Vector::z}}, VectorFieldFloatPtr, {},
                               "Vector");
  Quaternion q;
  check_members<Quaternion, float>(&q,
                                   {{1, &Quaternion::x}, {2, &Quaternion::y}, {3, &Quaternion::z}, {4, &Quaternion::w}},
                                   QuaternionFieldFloatPtr, {}, "Quaternion");
}

// Every class code the static accessors know, and a few they do not.
const int kCodes[] = {0,
                      kClassAction,
                      2,
                      kClassBrush,
                      kClassCamera,
                      kClassCollision,
                      kClassEntity,
                      kClassGlobal,
                      kClassLight,
                      kClassPick,
                      kClassShadowObject,
                      kClassTerrain,
                      kClassTexture,
                      53};

template <typename T>
struct StaticRow {
  int code, var;
  T* address;
};

// Statics are checked by address alone and nothing is written, so the engine's settings stay as
// they are. The second call must give the same address, which lets a caller fetch a pointer once
// and keep it.
template <typename T>
void check_statics(const std::function<T*(int, int)>& get, const std::vector<StaticRow<T>>& rows,
                   const std::string& what) {
  // The set holds pairs because a number means something different under each class: 7 is
  // pivots_exist under code 9 but ambient_green under 21. An id answered for one code must still
  // give null for the others.
  std::set<std::pair<int, int>> answered;
  for (const StaticRow<T>& r : rows) {
    T* address = get(r.code, r.var);
    EXPECT_EQ(address, r.address) << what << " " << r.code << "/" << r.var;
    EXPECT_EQ(get(r.code, r.var), address) << what << " the same on every call";
    answered.insert({r.code, r.var});
  }
  // Tries 14 codes with 82 numbers each, 1148 pairs in all. A class whose code is absent from
  // kCodes would have its own rows checked but none of its unused numbers.
  for (int code : kCodes)
    for (int var = -1; var <= kHighestId; ++var)
      if (!answered.count({code, var})) {
        EXPECT_EQ(get(code, var), nullptr) << what << " " << code << "/" << var;
      }
}

TEST(Accessors, StaticValues) {
  check_statics<int>(StaticIntPtr,
                     {{9, 7, &CollisionPivots::pivots_exist},
                      {21, 1, &Global::width},
                      {21, 2, &Global::height},
                      {21, 3, &Global::Mode},
                      {21, 4, &Global::depth},
                      {21, 5, &Global::rate},
                      {21, 10, &Global::vbo_enabled},
                      {21, 11, &Global::vbo_min_tris},
                      {21, 12, &Global::Shadows_enabled},
                      {21, 14, &Global::fog_enabled},
                      {21, 17, &Global::alpha_enable},
                      {21, 18, &Global::blend_mode},
                      {21, 19, &Global::fx1},
                      {21, 20, &Global::fx2},
                      {25, 1, &Light::light_no},
                      {25, 2, &Light::no_lights},
                      {25, 3, &Light::max_lights},
                      {25, 4, &Light::gl_light[0]},
                      {35, 11, &Pick::picked_triangle},
                      {46, 11, &ShadowObject::parallel},
                      {46, 15, &ShadowObject::midStencilVal},
                      {52, 22, &Texture::AnIsoSupport}},
                     "int");
  check_statics<float>(StaticFloatPtr,
                       {{6, 26, &Camera::projected_x},
                        {6, 27, &Camera::projected_y},
                        {6, 28, &Camera::projected_z},
                        {12, 71, &Entity::tformed_x},
                        {12, 72, &Entity::tformed_y},
                        {12, 73, &Entity::tformed_z},
                        {21, 6, &Global::ambient_red},
                        {21, 7, &Global::ambient_green},
                        {21, 8, &Global::ambient_blue},
                        {21, 13, &Global::anim_speed},
                        {35, 2, &Pick::picked_x},
                        {35, 3, &Pick::picked_y},
                        {35, 4, &Pick::picked_z},
                        {35, 5, &Pick::picked_nx},
                        {35, 6, &Pick::picked_ny},
                        {35, 7, &Pick::picked_nz},
                        {35, 8, &Pick::picked_time},
                        {46, 9, &ShadowObject::VolumeLength},
                        {46, 12, &ShadowObject::light_x},
                        {46, 13, &ShadowObject::light_y},
                        {46, 14, &ShadowObject::light_z},
                        {46, 16, &ShadowObject::ShadowRed},
                        {46, 17, &ShadowObject::ShadowGreen},
                        {46, 18, &ShadowObject::ShadowBlue},
                        {46, 19, &ShadowObject::ShadowAlpha},
                        {51, 12, &Terrain::Roam_Detail},
                        {52, 23, &Texture::global_aniso}},
                       "float");

  // Writing through the width changes what the core reads.
  const int saved = Global::width;
  *StaticIntPtr(21, 1) = 800;
  EXPECT_EQ(Global::width, 800);
  // The width is one static shared by the whole test process, so a later test would otherwise read
  // 800. The check above is an EXPECT, which lets this line run even when it fails.
  Global::width = saved;
  EXPECT_EQ(StaticFloatPtr(21, 9), nullptr);  // the ambient material is an object, not a float
  EXPECT_EQ(StaticIntPtr(12, 1), nullptr);    // the entity registry is a list, not an int
}

TEST(Accessors, StaticObjects) {
  Pivot* made[6];
  // Holds the addresses of the static pointers in the order of ids 8 to 13, so one loop can fill
  // them and another can clear them. Six different pivots make any two swapped ids visible.
  Pivot** slots[6] = {&CollisionPivots::piv1o,  &CollisionPivots::piv1,  &CollisionPivots::piv11,
                      &CollisionPivots::piv111, &CollisionPivots::piv2o, &CollisionPivots::piv2};
  for (int i = 0; i < 6; ++i) {
    made[i] = Pivot::NewRoot();
    *slots[i] = made[i];
  }
  check_single<Pivot*>([](int var) { return StaticPivotPtr(9, var); },
                       {{8, made[0]}, {9, made[1]}, {10, made[2]}, {11, made[3]}, {12, made[4]}, {13, made[5]}},
                       "collision pivot");
  check_single<Pivot*>([](int var) { return StaticPivotPtr(21, var); }, {{15, Global::root_ent}}, "root");
  // Each static is cleared before its pivot is deleted, so that none is left pointing at freed
  // memory. The pivots come from NewRoot and are deleted directly instead of going through
  // FreeEntity.
  for (int i = 0; i < 6; ++i) {
    *slots[i] = nullptr;
    delete made[i];
  }
  EXPECT_EQ(StaticPivotPtr(9, 8), nullptr);  // read at the call: the pivots have gone

  Pivot* picked = Pivot::CreatePivot(nullptr);
  Surface surface;
  Pick::picked_ent = picked;
  Pick::picked_surface = &surface;
  check_single<Entity*>([](int var) { return StaticEntityPtr(35, var); }, {{9, picked}}, "picked entity");
  check_single<Surface*>([](int var) { return StaticSurfacePtr(35, var); }, {{10, &surface}}, "picked surface");
  EXPECT_EQ(StaticEntityPtr(21, 9), nullptr);
  // Cleared by hand because surface is a local object that disappears at the end of the test. The
  // picked entity needs no such line: freeing it clears its own pointer, which the check below
  // relies on.
  Pick::picked_surface = nullptr;
  picked->FreeEntity();
  EXPECT_EQ(StaticEntityPtr(35, 9), nullptr);  // freeing clears the pick result

  Camera* cam = Camera::CreateCamera(nullptr);
  Global::camera_in_use = cam;
  check_single<Camera*>([](int var) { return StaticCameraPtr(21, var); }, {{16, cam}}, "camera in use");
  // The static is cleared before the camera is freed, so that it does not outlive the object it
  // names.
  Global::camera_in_use = nullptr;
  cam->FreeEntity();
  EXPECT_EQ(StaticShaderPtr(21, 9), Global::ambient_shader);
  EXPECT_EQ(StaticShaderPtr(21, 10), nullptr);
  check_statics<char>(StaticCharPtr, {{46, 10, &ShadowObject::top_caps}}, "char");
}

TEST(Accessors, RegistryCursorProtocol) {
  // The counts below assume nothing is registered yet, so every earlier test must have freed its
  // entities. Stopping here points at a leftover, where going on would only produce a series of
  // wrong sizes.
  ASSERT_TRUE(Entity::entity_list.empty());
  // The cursor is an index kept by the caller. Each accepted call reads the element at the cursor
  // and then adds one, so a walk starts at 0 and takes as many calls as StaticListSize reports.
  int cursor = 0;
  EXPECT_EQ(StaticListSize(12, 1), 0);
  EXPECT_EQ(StaticListNextEntity(12, 1, &cursor), nullptr);  // empty: null, and the cursor moves on
  EXPECT_EQ(cursor, 1);

  std::vector<Pivot*> pivots;
  for (int i = 0; i < 5; ++i) pivots.push_back(Pivot::CreatePivot(nullptr));
  // An ASSERT, because the loop below compares by position and would be meaningless with another
  // number of entities in the list.
  ASSERT_EQ(StaticListSize(12, 1), 5);
  cursor = 0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(StaticListNextEntity(12, 1, &cursor), pivots[i]) << i;
  EXPECT_EQ(cursor, 5);

  // Following an append: the next call at the old size gives the new element.
  Pivot* extra = Pivot::NewRoot();
  StaticListAddEntity(1, extra);
  // The cursor stands at 5, the old size, so it now falls exactly on the appended element. A
  // caller that stopped at the end can pick up new entries without starting over.
  EXPECT_EQ(StaticListNextEntity(12, 1, &cursor), extra);
  EXPECT_EQ(cursor, 6);
  // At or past the end: the last element, and the cursor still advances.
  EXPECT_EQ(StaticListNextEntity(12, 1, &cursor), extra);
  EXPECT_EQ(cursor, 7);
  // A wrong code or list leaves the cursor alone.
  EXPECT_EQ(StaticListNextEntity(12, 2, &cursor), nullptr);
  EXPECT_EQ(StaticListNextEntity(25, 1, &cursor), nullptr);
  EXPECT_EQ(StaticListNextCamera(12, 1, &cursor), nullptr);
  EXPECT_EQ(cursor, 7);
  // A negative cursor reads nothing.
  cursor = -1;
  EXPECT_EQ(StaticListNextEntity(12, 1, &cursor), nullptr);
  // Even though nothing was read, -1 has moved on to 0, so the next call would start at the first
  // element.
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(StaticListNextEntity(12, 1, nullptr), nullptr);

  StaticListAddEntity(1, extra);  // twice in the list now
  // Removing takes out every entry of the entity: five pivots and extra listed twice make seven,
  // and five remain. The bone list of a mesh differs, dropping one entry for each call.
  StaticListRemoveEntity(1, extra);
  EXPECT_EQ(StaticListSize(12, 1), 5);
  StaticListAddEntity(3, extra);  // no such registry
  EXPECT_EQ(StaticListSize(12, 1), 5);

  // List 26 is a second registry under the entity code. It starts empty while list 1 holds five,
  // and adding to it leaves list 1 as it was.
  StaticListAddEntity(26, pivots[2]);
  EXPECT_EQ(StaticListSize(12, 26), 1);
  cursor = 0;
  EXPECT_EQ(StaticListNextEntity(12, 26, &cursor), pivots[2]);
  StaticListRemoveEntity(26, pivots[2]);
  EXPECT_EQ(StaticListSize(12, 26), 0);

  // Setting a pick mode is what puts the entity on the pick list, which is reached through code
  // 35. The other four pivots have none and so are not counted.
  pivots[1]->EntityPickMode(2, 0);
  cursor = 0;
  EXPECT_EQ(StaticListSize(35, 1), 1);
  EXPECT_EQ(StaticListNextEntity(35, 1, &cursor), pivots[1]);
  // extra is off the list again, so it can be deleted directly. The other pivots were registered
  // when they were created and go through FreeEntity.
  delete extra;
  for (Pivot* p : pivots) p->FreeEntity();
}

TEST(Accessors, EveryRegistryAnswersItsOwnIds) {
  Camera* cam = Camera::CreateCamera(nullptr);
  Light* light = Light::CreateLight(2, nullptr);
  Brush* brush = Brush::CreateBrush(1, 1, 1);
  Texture tex;
  Action action;
  auto* terrain = new TestTerrain;
  // Constructing an action or a terrain does not list it, so both are pushed by hand. The entity
  // count of 2 expected below relies on this too: the terrain is not in that registry.
  Action::action_list.push_back(&action);
  Terrain::terrain_list.push_back(terrain);

  struct Case {
    int code, list;
    // Returning void* lets differently typed Next functions share one table. In the entity row an
    // Entity* is compared with a Camera* after both became void*, which matches only while the
    // Entity part lies at the start of a Camera.
    std::function<void*(int*)> next;
    void* first;
    int size;
  };
  const Case cases[] = {
      {1, 1, [](int* c) -> void* { return StaticListNextAction(1, 1, c); }, &action, 1},
      {5, 12, [](int* c) -> void* { return StaticListNextBrush(5, 12, c); }, brush, 1},
      {6, 1, [](int* c) -> void* { return StaticListNextCamera(6, 1, c); }, cam, 1},
      {12, 1, [](int* c) -> void* { return StaticListNextEntity(12, 1, c); }, cam, 2},  // the camera, the light
      {25, 5, [](int* c) -> void* { return StaticListNextLight(25, 5, c); }, light, 1},
      {51, 1, [](int* c) -> void* { return StaticListNextTerrain(51, 1, c); }, terrain, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StaticListSize(c.code, c.list), c.size) << c.code << "/" << c.list;
    int cursor = 0;
    EXPECT_EQ(c.next(&cursor), c.first) << c.code << "/" << c.list;
    EXPECT_EQ(cursor, 1);
  }
  // Looks for registries that should not exist. The four pairs added to known, such as 12 with 26,
  // are real ones covered elsewhere, and the range up to 30 reaches beyond the highest real list
  // number, 26.
  for (int code : kCodes)
    for (int list = -1; list <= 30; ++list) {
      bool known = false;
      for (const Case& c : cases) known = known || (c.code == code && c.list == list);
      known =
          known || (code == 12 && list == 26) || (code == 35 && list == 1) || (code == 52 && (list == 2 || list == 20));
      if (!known) {
        EXPECT_EQ(StaticListSize(code, list), 0) << code << "/" << list;
      }
    }
  EXPECT_EQ(StaticListSize(5, 1), 0);

  StaticListAddTexture(2, &tex);
  StaticListAddTexture(20, &tex);
  StaticListAddTexture(20, &tex);
  // Only the list number decides here: the class codes 0 and 99 still give the texture lists,
  // while list 3 gives null even with the proper code 52.
  EXPECT_EQ(StaticTextureListPtr(0, 2), &Texture::tex_list);
  EXPECT_EQ(StaticTextureListPtr(99, 20), &Texture::tex_list_all);
  EXPECT_EQ(StaticTextureListPtr(52, 3), nullptr);
  // The texture is in list 20 twice, so starting at 1 reads the second entry. One removal below
  // then takes out both, bringing the size from 2 to 0.
  int cursor = 1;
  EXPECT_EQ(StaticListNextTexture(52, 20, &cursor), &tex);
  EXPECT_EQ(StaticListSize(52, 20), 2);
  StaticListRemoveTexture(20, &tex);
  StaticListRemoveTexture(2, &tex);
  EXPECT_EQ(StaticListSize(52, 20), 0);
  EXPECT_EQ(StaticListSize(52, 2), 0);

  StaticListRemoveCamera(1, cam);
  EXPECT_EQ(StaticListSize(6, 1), 0);
  // The camera is put back as CreateCamera left it before being freed at the end. The following
  // call names list 2, which is no camera registry, so the size must stay 1.
  StaticListAddCamera(1, cam);
  StaticListAddCamera(2, cam);
  EXPECT_EQ(StaticListSize(6, 1), 1);

  // action is a local object, so its entry has to go before the test ends or the static list would
  // keep a dangling pointer. The terrain needs no such step, as FreeEntity takes it off its own
  // list.
  Action::action_list.clear();
  terrain->FreeEntity();
  EXPECT_EQ(StaticListSize(51, 1), 0);
  brush->FreeBrush();
  light->FreeEntity();
  cam->FreeEntity();
}

TEST(Accessors, MemberLists) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Pivot* a = Pivot::CreatePivot(p);
  Pivot* c = Pivot::NewRoot();
  EXPECT_EQ(EntityFieldListSize(p, 2), 1);
  // Adding to the child list does more than append: it also makes p the parent of c, and removal
  // below clears that again. The list and the parent pointer must stay in step.
  EntityFieldListAdd(p, 2, c);
  EntityFieldListAdd(p, 2, c);  // listed already: once is all
  EXPECT_EQ(c->parent, p);
  int cursor = 0;
  EXPECT_EQ(EntityFieldListNext(p, 2, &cursor), a);
  EXPECT_EQ(EntityFieldListNext(p, 2, &cursor), c);
  EXPECT_EQ(EntityFieldListNext(p, 3, &cursor), nullptr);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(EntityFieldListSize(p, 3), 0);
  EntityFieldListRemove(p, 2, c);
  EXPECT_EQ(EntityFieldListSize(p, 2), 1);
  EXPECT_EQ(c->parent, nullptr);
  // c has left p and no longer has a parent, so freeing p at the end would not reach it. The pivot
  // a is still a child and goes with p.
  c->FreeEntity();

  Mesh* mesh = Mesh::CreateCube(nullptr);
  Surface* extra = NewSurface_();
  EXPECT_EQ(MeshFieldListSize(mesh, 2), 1);
  MeshFieldListAddSurface(mesh, 3, extra);
  MeshFieldListAddSurface(mesh, 3, extra);  // the mesh's already
  EXPECT_EQ(MeshFieldListSize(mesh, 3), 1);
  cursor = 0;
  EXPECT_EQ(MeshFieldListNextSurface(mesh, 2, &cursor), mesh->surf_list[0]);
  cursor = 0;
  EXPECT_EQ(MeshFieldListNextSurface(mesh, 3, &cursor), extra);
  EXPECT_EQ(MeshFieldListNextSurface(mesh, 4, &cursor), nullptr);
  // The mesh must give up the surface before FreeSurface_ destroys it, otherwise its list would
  // keep a pointer to freed memory.
  MeshFieldListRemoveSurface(mesh, 3, extra);
  EXPECT_EQ(MeshFieldListSize(mesh, 3), 0);
  FreeSurface_(extra);

  Bone* b1 = Bone::NewBone();
  Bone* b2 = Bone::NewBone();
  MeshFieldListAddBone(mesh, 4, b1);
  MeshFieldListAddBone(mesh, 4, b2);
  // Unlike children and surfaces, a bone may be listed more than once, so the count becomes 3 and
  // the order is b1, b2, b1. Removing b1 then leaves b2, b1.
  MeshFieldListAddBone(mesh, 4, b1);
  MeshFieldListAddBone(mesh, 2, b1);  // not the bone list
  EXPECT_EQ(MeshFieldListSize(mesh, 4), 3);
  MeshFieldListRemoveBone(mesh, 4, b1);  // its first entry; the later ones move up
  EXPECT_EQ(mesh->bones, (std::vector<Bone*>{b2, b1}));
  cursor = 1;
  EXPECT_EQ(MeshFieldListNextBone(mesh, 4, &cursor), b1);
  EXPECT_EQ(MeshFieldBoneVectorPtr(mesh, 4), &mesh->bones);
  EXPECT_EQ(MeshFieldBoneVectorPtr(mesh, 3), nullptr);

  mesh->bones = {b1};
  // Growing the bone array keeps b1 and fills the new places with null, so a caller has to set
  // them before using them. Setting works only inside the array: with three entries, 3 and -1 are
  // ignored.
  EXPECT_EQ(MeshFieldBoneArrayResize(mesh, 4, 3), &mesh->bones);
  EXPECT_EQ(mesh->bones, (std::vector<Bone*>{b1, nullptr, nullptr}));
  MeshFieldBoneArraySet(mesh, 4, 2, b2);
  MeshFieldBoneArraySet(mesh, 4, 3, b2);  // no such entry
  MeshFieldBoneArraySet(mesh, 4, -1, b2);
  EXPECT_EQ(mesh->bones, (std::vector<Bone*>{b1, nullptr, b2}));
  EXPECT_EQ(MeshFieldBoneArrayResize(mesh, 4, -2), nullptr);
  EXPECT_EQ(mesh->bones.size(), 3u);
  // The array still names both bones and has a null between them. It is emptied before the bones
  // are freed so that the mesh does not go through such entries when it is freed itself.
  mesh->bones.clear();
  b1->FreeEntity();
  b2->FreeEntity();
  mesh->FreeEntity();
  p->FreeEntity();
}

TEST(Accessors, SurfaceArrays) {
  Surface s;
  s.AddVertex(1, 2, 3);
  s.AddVertex(4, 5, 6);
  // Two vertices gave this array the six values 1 to 6. Shrinking to 0 drops them, so the growth
  // to 6 that follows yields only zeros; growing without that step keeps the old values, as
  // vert_col shows below.
  float* coords = SurfaceFieldFloatArrayResize(&s, 3, 0);
  EXPECT_TRUE(s.vert_coords.empty());
  coords = SurfaceFieldFloatArrayResize(&s, 3, 6);
  ASSERT_NE(coords, nullptr);
  EXPECT_EQ(s.vert_coords, std::vector<float>(6, 0.0f));  // zeros, whatever it held before
  EXPECT_EQ(SurfaceFieldFloatPtr(&s, 3), coords);

  s.vert_col = {1, 2};
  SurfaceFieldFloatArrayResize(&s, 7, 3);
  EXPECT_EQ(s.vert_col, (std::vector<float>{1, 2, 0}));  // existing values kept
  EXPECT_NE(SurfaceFieldFloatArrayResize(&s, 16, 2), nullptr);
  EXPECT_EQ(s.vert_weight4.size(), 2u);
  EXPECT_EQ(SurfaceFieldFloatArrayResize(&s, 8, 2), nullptr);   // the indices are not floats
  EXPECT_EQ(SurfaceFieldFloatArrayResize(&s, 9, 2), nullptr);   // the bone numbers neither
  EXPECT_EQ(SurfaceFieldFloatArrayResize(&s, 3, -1), nullptr);  // no negative sizes
  EXPECT_EQ(s.vert_coords.size(), 6u);

  int* bones = SurfaceFieldIntArrayResize(&s, 11, 4);
  EXPECT_EQ(bones, s.vert_bone3_no.data());
  EXPECT_EQ(s.vert_bone3_no, std::vector<int>(4, 0));
  EXPECT_EQ(SurfaceFieldIntArrayResize(&s, 13, 4), nullptr);

  SurfaceFieldFloatArrayAdd(&s, 4, 0.5f);
  SurfaceFieldFloatArrayAdd(&s, 16, 7);
  SurfaceFieldFloatArrayAdd(&s, 8, 1);  // nothing
  EXPECT_EQ(s.vert_norm.back(), 0.5f);
  // The two zeros come from resizing id 16 to 2 above, and the 7 was appended behind them. The
  // calls with id 8 changed nothing, because the triangle indices are not floats.
  EXPECT_EQ(s.vert_weight4, (std::vector<float>{0, 0, 7}));

  Surface other;
  other.vert_tex_coords0 = {9, 8, 7};
  s.vert_tex_coords0 = {1};
  // Copying appends to the target and does not replace it: 1 followed by 9, 8, 7. The returned
  // pointer is the start of the whole joined array, not of the part just added.
  float* joined = SurfaceFieldFloatArrayCopy(&s, 5, &other);
  EXPECT_EQ(joined, s.vert_tex_coords0.data());
  EXPECT_EQ(s.vert_tex_coords0, (std::vector<float>{1, 9, 8, 7}));
  // Source and target are the same array, so growing it may move the very elements being read. The
  // four values must still come out exactly once more, giving eight.
  SurfaceFieldFloatArrayCopy(&s, 5, &s);  // onto itself: a copy of what it held
  EXPECT_EQ(s.vert_tex_coords0, (std::vector<float>{1, 9, 8, 7, 1, 9, 8, 7}));
  EXPECT_EQ(SurfaceFieldFloatArrayCopy(&s, 13, &other), nullptr);  // weights are not copied
  EXPECT_EQ(SurfaceFieldFloatArrayCopy(&s, 5, nullptr), nullptr);
  EXPECT_EQ(s.no_verts, 2);  // the counts are the caller's business
}

// The writing accessors find no member for ids far outside the tables and change nothing.
TEST(Accessors, FarIdsWriteNothing) {
  Surface s, other;
  s.AddVertex(1, 2, 3);
  other.AddVertex(4, 5, 6);
  const VertexArray coords = s.vert_coords, norms = s.vert_norm;
  const WeightArray weights = s.vert_weight1;
  const BoneArray bones = s.vert_bone1_no;
  // Keys made without a bone have no owner, so the test frees them itself.
  std::unique_ptr<AnimationKeys> keys(NewAnimationKeys(nullptr));
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->name = "kept";
  Brush brush;
  brush.name = "kept";
  Texture tex;
  tex.file = "kept";
  // Every other argument is valid: the size 4, the existing source surface and the non-null text.
  // A null result or an unchanged value can then only be due to the id.
  for (int id : kFarIds) {
    EXPECT_EQ(SurfaceFieldFloatArrayResize(&s, id, 4), nullptr) << id;
    EXPECT_EQ(SurfaceFieldIntArrayResize(&s, id, 4), nullptr) << id;
    SurfaceFieldFloatArrayAdd(&s, id, 9);
    EXPECT_EQ(SurfaceFieldFloatArrayCopy(&s, id, &other), nullptr) << id;
    EXPECT_EQ(AnimationKeysFieldFloatArrayResize(keys.get(), id, 4), nullptr) << id;
    EXPECT_EQ(TextureFieldUIntArrayAlloc(&tex, id, 4), nullptr) << id;
    EntityFieldStringSet(e, id, "changed");
    BrushFieldStringSet(&brush, id, "changed");
    TextureFieldStringSet(&tex, id, "changed");
  }
  EXPECT_EQ(s.vert_coords, coords);
  EXPECT_EQ(s.vert_norm, norms);
  EXPECT_EQ(s.vert_bone1_no, bones);
  EXPECT_EQ(s.vert_weight1, weights);
  EXPECT_TRUE(keys->px.empty());
  EXPECT_TRUE(tex.frames.empty());
  EXPECT_EQ(e->name, "kept");
  EXPECT_EQ(brush.name, "kept");
  EXPECT_EQ(tex.file, "kept");
  e->FreeEntity();
}

TEST(Accessors, MathsObjectsAndVectorOperations) {
  std::unique_ptr<Matrix> m(NewMatrix());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m->grid[i][j], i == j ? 1 : 0);
  std::unique_ptr<Quaternion> q(NewQuaternion());
  // A new quaternion is all zero in w and so is not the identity rotation, which would need w = 1.
  // A new matrix, by contrast, starts as the identity.
  EXPECT_EQ(q->w, 0);
  std::unique_ptr<AnimationKeys> loose(NewAnimationKeys(nullptr));
  EXPECT_EQ(loose->frames, 0);
  EXPECT_TRUE(loose->qz.empty());

  auto vec = [](float x, float y, float z) {
    std::unique_ptr<Vector> v(NewVector());
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
  };
  // All expected values below come from a = (0, 1, -2) and b = (3, -4, 5). Only a has a zero
  // component, so dividing a by b component by component has no zero divisor.
  auto a = vec(0, 1, -2), b = vec(3, -4, 5);
  auto check = [](Vector* got, float x, float y, float z, const char* what) {
    // Takes ownership before the checks, because each operation returns a new vector that the
    // caller must free, and a failed ASSERT would leave the lambda early.
    std::unique_ptr<Vector> owned(got);
    ASSERT_NE(got, nullptr) << what;
    EXPECT_FLOAT_EQ(got->x, x) << what;
    EXPECT_FLOAT_EQ(got->y, y) << what;
    EXPECT_FLOAT_EQ(got->z, z) << what;
  };
  check(VectorCopy(a.get()), 0, 1, -2, "copy");
  check(VectorAdd(a.get(), b.get()), 3, -3, 3, "add");
  check(VectorSubtract(a.get(), b.get()), -3, 5, -7, "subtract");
  check(VectorMultiply(b.get(), 2), 6, -8, 10, "multiply");
  check(VectorMultiply2(a.get(), b.get()), 0, -4, -10, "multiply2");
  check(VectorDivide(b.get(), 4), 0.75f, -1, 1.25f, "divide");
  check(VectorDivide2(a.get(), b.get()), 0, -0.25f, -0.4f, "divide2");
  // Works out to (5 - 8, -6 - 0, 0 - 3) = (-3, -6, -3). Swapping the operands would flip every
  // sign, so the order is tested too.
  check(VectorCross(a.get(), b.get()), 1 * 5 - (-4) * (-2), 3 * (-2) - 0 * 5, 0 * (-4) - 1 * 3, "cross");
  // 0 * 3 + 1 * -4 + -2 * 5 = -14. The length of b is the root of 9 + 16 + 25 = 50, and the
  // distance is the root of 9 + 25 + 49 = 83, from the differences -3, 5 and -7.
  EXPECT_FLOAT_EQ(VectorDot(a.get(), b.get()), -14);
  EXPECT_FLOAT_EQ(VectorLength(b.get()), std::sqrt(50.0f));
  EXPECT_FLOAT_EQ(VectorDistance(a.get(), b.get()), std::sqrt(83.0f));

  std::unique_ptr<Vector> negated(VectorNegate(a.get()));
  // Needs signbit because -0 and 0 compare equal, so EXPECT_EQ could not tell a true negation from
  // a zero that was left as it was.
  EXPECT_TRUE(std::signbit(negated->x));  // 0 becomes -0
  EXPECT_EQ(negated->y, -1);
  EXPECT_EQ(negated->z, 2);

  std::unique_ptr<Vector> unit(VectorNormalized(b.get()));
  EXPECT_NEAR(unit->x, 3 / std::sqrt(50.0f), 1e-5);  // the fast estimate: close, not exact
  EXPECT_NEAR(unit->z, 5 / std::sqrt(50.0f), 1e-5);
  EXPECT_EQ(b->x, 3);  // the source is unchanged
  // Changes the vector in place, whereas VectorNormalized above returned a new one and left b
  // alone. That is why the check of b->x has to come first.
  VectorNormalize(b.get());
  EXPECT_NEAR(VectorLength(b.get()), 1, 1e-5);

  auto zero = vec(0, 0, 0);
  std::unique_ptr<Vector> zero_unit(VectorNormalized(zero.get()));
  EXPECT_EQ(zero_unit->x, 0);  // no direction: stays zero
  EXPECT_EQ(zero_unit->z, 0);
  VectorNormalize(zero.get());
  // Dividing by a length of zero would make every component 0 / 0, which is NaN. The in-place form
  // must avoid this just like the copying one.
  EXPECT_FALSE(std::isnan(zero->y));
  VectorClear(a.get());
  EXPECT_EQ(a->z, 0);
  // A missing operand gives null from operations that return a vector and 0 from those that return
  // a number, so nothing was allocated here that would need freeing.
  EXPECT_EQ(VectorAdd(a.get(), nullptr), nullptr);
  EXPECT_EQ(VectorLength(nullptr), 0);
}

}  // namespace
