// Member accessors: the address of each numbered member of the core classes, the objects that
// object members hold, string members, the entity's and mesh's member lists, and array resizing.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/accessors_lists.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/render/light.h"
#include "engine/core/scene/maths.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/terrain.h"
#include "engine/core/material/texture.h"

using accessors::array_at;
using accessors::Member;
using accessors::member_at;

namespace {

constexpr Member<Entity, int> kEntityInts[] = {
    {20, &Entity::order},         {22, &Entity::hide},        {27, &Entity::anim},       {28, &Entity::anim_render},
    {29, &Entity::anim_mode},     {32, &Entity::anim_seq},    {33, &Entity::anim_trans}, {34, &Entity::anim_dir},
    {37, &Entity::no_seqs},       {38, &Entity::anim_update}, {39, &Entity::anim_list},  {40, &Entity::collision_type},
    {49, &Entity::no_collisions}, {60, &Entity::new_hit},     {62, &Entity::dynamic},    {69, &Entity::pick_mode},
    {70, &Entity::obscurer},
};
constexpr Member<Entity, std::vector<int>> kEntityIntArrays[] = {
    {35, &Entity::anim_seqs_first},
    {36, &Entity::anim_seqs_last},
};
constexpr Member<Entity, float> kEntityFloats[] = {
    {6, &Entity::px},
    {7, &Entity::py},
    {8, &Entity::pz},
    {9, &Entity::sx},
    {10, &Entity::sy},
    {11, &Entity::sz},
    {12, &Entity::rx},
    {13, &Entity::ry},
    {14, &Entity::rz},
    {15, &Entity::qw},
    {16, &Entity::qx},
    {17, &Entity::qy},
    {18, &Entity::qz},
    {21, &Entity::alpha_order},
    {23, &Entity::cull_radius},
    {30, &Entity::anim_time},
    {31, &Entity::anim_speed},
    {41, &Entity::radius_x},
    {42, &Entity::radius_y},
    {43, &Entity::box_x},
    {44, &Entity::box_y},
    {45, &Entity::box_z},
    {46, &Entity::box_w},
    {47, &Entity::box_h},
    {48, &Entity::box_d},
    {51, &Entity::old_x},
    {52, &Entity::old_y},
    {53, &Entity::old_z},
    {54, &Entity::new_x},
    {55, &Entity::new_y},
    {56, &Entity::new_z},
    {57, &Entity::new_no},
    {58, &Entity::new_mx},
    {59, &Entity::new_my},
    {63, &Entity::dynamic_x},
    {64, &Entity::dynamic_y},
    {65, &Entity::dynamic_z},
    {66, &Entity::dynamic_yaw},
    {67, &Entity::dynamic_pitch},
    {68, &Entity::dynamic_roll},
};
constexpr Member<Entity, Matrix> kEntityMatrices[] = {{4, &Entity::mat}, {5, &Entity::rotmat}, {61, &Entity::old_mat}};
constexpr Member<Entity, std::string> kEntityStrings[] = {{24, &Entity::name}, {25, &Entity::class_name}};

constexpr Member<Camera, int> kCameraInts[] = {
    {3, &Camera::vx},         {4, &Camera::vy},        {5, &Camera::vwidth},           {6, &Camera::vheight},
    {15, &Camera::proj_mode}, {16, &Camera::fog_mode}, {22, &Camera::project_enabled},
};
constexpr Member<Camera, float> kCameraFloats[] = {
    {7, &Camera::cls_r},      {8, &Camera::cls_g},           {9, &Camera::cls_b},          {12, &Camera::range_near},
    {13, &Camera::range_far}, {14, &Camera::zoom},           {17, &Camera::fog_r},         {18, &Camera::fog_g},
    {19, &Camera::fog_b},     {20, &Camera::fog_range_near}, {21, &Camera::fog_range_far},
};
constexpr Member<Camera, char> kCameraChars[] = {{10, &Camera::cls_color}, {11, &Camera::cls_zbuffer}};

constexpr Member<Light, char> kLightChars[] = {{6, &Light::cast_shadow}, {7, &Light::light_type}};
constexpr Member<Light, float> kLightFloats[] = {
    {8, &Light::Range}, {9, &Light::red},        {10, &Light::green},
    {11, &Light::blue}, {12, &Light::inner_ang}, {13, &Light::outer_ang},
};

constexpr Member<Mesh, int> kMeshInts[] = {
    {1, &Mesh::no_surfs},     {7, &Mesh::reset_col_tree},    {8, &Mesh::reset_bounds},
    {15, &Mesh::shared_surf}, {16, &Mesh::shared_anim_surf},
};
constexpr Member<Mesh, float> kMeshFloats[] = {
    {9, &Mesh::min_x},  {10, &Mesh::min_y}, {11, &Mesh::min_z},
    {12, &Mesh::max_x}, {13, &Mesh::max_y}, {14, &Mesh::max_z},
};

constexpr Member<Surface, int> kSurfaceInts[] = {
    {1, &Surface::no_verts},        {2, &Surface::no_tris},    {20, &Surface::vert_array_size},
    {21, &Surface::tri_array_size}, {22, &Surface::vmin},      {23, &Surface::vmax},
    {24, &Surface::vbo_enabled},    {25, &Surface::reset_vbo}, {26, &Surface::alpha_enable},
};
// The per-vertex arrays that may be copied from another surface.
constexpr Member<Surface, VertexArray> kSurfaceVertexArrays[] = {
    {3, &Surface::vert_coords},      {4, &Surface::vert_norm}, {5, &Surface::vert_tex_coords0},
    {6, &Surface::vert_tex_coords1}, {7, &Surface::vert_col},
};
constexpr Member<Surface, std::vector<int>> kSurfaceIntArrays[] = {
    {9, &Surface::vert_bone1_no},
    {10, &Surface::vert_bone2_no},
    {11, &Surface::vert_bone3_no},
    {12, &Surface::vert_bone4_no},
};
constexpr Member<Surface, VertexArray> kSurfaceFloatArrays[] = {
    {3, &Surface::vert_coords},      {4, &Surface::vert_norm},     {5, &Surface::vert_tex_coords0},
    {6, &Surface::vert_tex_coords1}, {7, &Surface::vert_col},      {13, &Surface::vert_weight1},
    {14, &Surface::vert_weight2},    {15, &Surface::vert_weight3}, {16, &Surface::vert_weight4},
};

constexpr Member<Texture, int> kTextureInts[] = {
    {5, &Texture::flags},      {6, &Texture::blend},      {7, &Texture::coords},
    {14, &Texture::width},     {15, &Texture::height},    {16, &Texture::no_frames},
    {18, &Texture::cube_face}, {19, &Texture::cube_mode}, {21, &Texture::format},
};
constexpr Member<Texture, float> kTextureFloats[] = {
    {8, &Texture::u_scale}, {9, &Texture::v_scale}, {10, &Texture::u_pos}, {11, &Texture::v_pos}, {12, &Texture::angle},
};
constexpr Member<Texture, std::string> kTextureStrings[] = {{3, &Texture::file}, {13, &Texture::file_abs}};
constexpr Member<Texture, std::vector<unsigned int>> kTextureNameArrays[] = {
    {4, &Texture::frames},
    {17, &Texture::framebuffer},
};

constexpr Member<Brush, int> kBrushInts[] = {{1, &Brush::no_texs}, {8, &Brush::blend}, {9, &Brush::fx}};
constexpr Member<Brush, float> kBrushFloats[] = {
    {3, &Brush::red}, {4, &Brush::green}, {5, &Brush::blue}, {6, &Brush::alpha}, {7, &Brush::shine},
};
constexpr Member<Brush, std::string> kBrushStrings[] = {{2, &Brush::name}};

constexpr Member<Bone, float> kBoneFloats[] = {
    {1, &Bone::n_px},  {2, &Bone::n_py},  {3, &Bone::n_pz},  {4, &Bone::n_sx}, {5, &Bone::n_sy},
    {6, &Bone::n_sz},  {7, &Bone::n_rx},  {8, &Bone::n_ry},  {9, &Bone::n_rz}, {10, &Bone::n_qw},
    {11, &Bone::n_qx}, {12, &Bone::n_qy}, {13, &Bone::n_qz}, {18, &Bone::kx},  {19, &Bone::ky},
    {20, &Bone::kz},   {21, &Bone::kqw},  {22, &Bone::kqx},  {23, &Bone::kqy}, {24, &Bone::kqz},
};
constexpr Member<Bone, Matrix> kBoneMatrices[] = {{15, &Bone::mat2}, {16, &Bone::inv_mat}, {17, &Bone::tform_mat}};

constexpr Member<AnimationKeys, std::vector<float>> kKeyFloatArrays[] = {
    {3, &AnimationKeys::px},  {4, &AnimationKeys::py},  {5, &AnimationKeys::pz}, {6, &AnimationKeys::sx},
    {7, &AnimationKeys::sy},  {8, &AnimationKeys::sz},  {9, &AnimationKeys::qw}, {10, &AnimationKeys::qx},
    {11, &AnimationKeys::qy}, {12, &AnimationKeys::qz},
};

constexpr Member<Sprite, float> kSpriteFloats[] = {
    {1, &Sprite::angle}, {2, &Sprite::scale_x}, {3, &Sprite::scale_y}, {4, &Sprite::handle_x}, {5, &Sprite::handle_y},
};
constexpr Member<Sprite, int> kSpriteInts[] = {{6, &Sprite::view_mode}, {7, &Sprite::render_mode}};

constexpr Member<ShadowObject, char> kShadowChars[] = {
    {6, &ShadowObject::Render}, {7, &ShadowObject::Static}, {8, &ShadowObject::VCreated}};

constexpr Member<Terrain, int> kTerrainInts[] = {{2, &Terrain::triangleindex}, {14, &Terrain::vertexindex}};
constexpr Member<Terrain, float> kTerrainFloats[] = {{5, &Terrain::size}, {6, &Terrain::vsize}};
constexpr Member<Terrain, std::vector<float>> kTerrainFloatArrays[] = {{8, &Terrain::HeightMap},
                                                                   {13, &Terrain::NormalsMap}};

constexpr Member<Action, int> kActionInts[] = {{2, &Action::act}, {11, &Action::endact}, {12, &Action::lifetime}};
constexpr Member<Action, float> kActionFloats[] = {{5, &Action::rate}, {6, &Action::a}, {7, &Action::b}, {8, &Action::c}};

constexpr Member<Vector, float> kVectorFloats[] = {{1, &Vector::x}, {2, &Vector::y}, {3, &Vector::z}};
constexpr Member<Quaternion, float> kQuaternionFloats[] = {
    {1, &Quaternion::x}, {2, &Quaternion::y}, {3, &Quaternion::z}, {4, &Quaternion::w}};

// Each index gives every id the member its table gives it, and nothing to an id the table lacks.
static_assert(accessors::index_matches_table<kEntityInts>());
static_assert(accessors::index_matches_table<kEntityIntArrays>());
static_assert(accessors::index_matches_table<kEntityFloats>());
static_assert(accessors::index_matches_table<kEntityMatrices>());
static_assert(accessors::index_matches_table<kEntityStrings>());
static_assert(accessors::index_matches_table<kCameraInts>());
static_assert(accessors::index_matches_table<kCameraFloats>());
static_assert(accessors::index_matches_table<kCameraChars>());
static_assert(accessors::index_matches_table<kLightChars>());
static_assert(accessors::index_matches_table<kLightFloats>());
static_assert(accessors::index_matches_table<kMeshInts>());
static_assert(accessors::index_matches_table<kMeshFloats>());
static_assert(accessors::index_matches_table<kSurfaceInts>());
static_assert(accessors::index_matches_table<kSurfaceVertexArrays>());
static_assert(accessors::index_matches_table<kSurfaceIntArrays>());
static_assert(accessors::index_matches_table<kSurfaceFloatArrays>());
static_assert(accessors::index_matches_table<kTextureInts>());
static_assert(accessors::index_matches_table<kTextureFloats>());
static_assert(accessors::index_matches_table<kTextureStrings>());
static_assert(accessors::index_matches_table<kTextureNameArrays>());
static_assert(accessors::index_matches_table<kBrushInts>());
static_assert(accessors::index_matches_table<kBrushFloats>());
static_assert(accessors::index_matches_table<kBrushStrings>());
static_assert(accessors::index_matches_table<kBoneFloats>());
static_assert(accessors::index_matches_table<kBoneMatrices>());
static_assert(accessors::index_matches_table<kKeyFloatArrays>());
static_assert(accessors::index_matches_table<kSpriteFloats>());
static_assert(accessors::index_matches_table<kSpriteInts>());
static_assert(accessors::index_matches_table<kShadowChars>());
static_assert(accessors::index_matches_table<kTerrainInts>());
static_assert(accessors::index_matches_table<kTerrainFloats>());
static_assert(accessors::index_matches_table<kTerrainFloatArrays>());
static_assert(accessors::index_matches_table<kActionInts>());
static_assert(accessors::index_matches_table<kActionFloats>());
static_assert(accessors::index_matches_table<kVectorFloats>());
static_assert(accessors::index_matches_table<kQuaternionFloats>());

template <const auto& Table>
const char* string_at(typename accessors::IndexOf<Table>::Object* object, int id) {
  const std::string* s = member_at<Table>(object, id);
  return s ? s->c_str() : nullptr;
}

template <const auto& Table>
void set_string(typename accessors::IndexOf<Table>::Object* object, int id, const char* text) {
  if (!text) return;
  if (std::string* s = member_at<Table>(object, id)) *s = text;
}

template <typename E, typename A>
E* resized(std::vector<E, A>* array, int n) {
  if (!array || n < 0) return nullptr;
  array->resize(static_cast<std::size_t>(n), E{});
  return array->data();
}

std::vector<Surface*>* surface_list(Mesh* mesh, int id) {
  if (!mesh) return nullptr;
  if (id == 2) return &mesh->surf_list;
  if (id == 3) return &mesh->anim_surf_list;
  return nullptr;
}

std::vector<Bone*>* bone_list(Mesh* mesh, int id) { return mesh && id == 4 ? &mesh->bones : nullptr; }

EntityRegistry* child_list(Entity* ent, int id) { return ent && id == 2 ? &ent->child_list : nullptr; }

// A pointer into an entity's placement, hidden mark or bounds handed to the program: anything
// may change through it unseen, so the camera pass stops trusting the marks.
template <typename T>
T* raw_field(Entity* ent, T* field) {
  if (field && !ent->fields_shared) ent->ShareFields();  // once: the later calls find it told
  return field;
}

}  // namespace

extern "C" {

int* EntityFieldIntPtr(Entity* ent, int id) {
  if (int* member = member_at<kEntityInts>(ent, id)) return raw_field(ent, member);
  return raw_field(ent, array_at<kEntityIntArrays>(ent, id));
}
float* EntityFieldFloatPtr(Entity* ent, int id) { return raw_field(ent, member_at<kEntityFloats>(ent, id)); }
Matrix* EntityFieldMatrixPtr(Entity* ent, int id) { return raw_field(ent, member_at<kEntityMatrices>(ent, id)); }
Brush* EntityFieldBrushPtr(Entity* ent, int id) { return ent && id == 19 ? &ent->brush : nullptr; }
Entity* EntityFieldEntityPtr(Entity* ent, int id) { return ent && id == 3 ? ent->parent : nullptr; }
const char* EntityFieldStringPtr(Entity* ent, int id) { return string_at<kEntityStrings>(ent, id); }
void EntityFieldStringSet(Entity* ent, int id, const char* text) { set_string<kEntityStrings>(ent, id, text); }
int EntityFieldListSize(Entity* ent, int id) {
  EntityRegistry* list = child_list(ent, id);
  return list ? accessors::size_of(list->size()) : 0;
}
Entity* EntityFieldListNext(Entity* ent, int id, int* cursor) {
  EntityRegistry* list = child_list(ent, id);
  return list ? accessors::next_at(*list, cursor) : nullptr;
}
void EntityFieldListAdd(Entity* ent, int id, Entity* child) {
  // An entity listed below itself or below one of its descendants would make the tree a loop.
  if (child && ent && ent->HasInLineage(child)) return;
  if (EntityRegistry* list = child_list(ent, id)) accessors::append(*list, child);
}
void EntityFieldListRemove(Entity* ent, int id, Entity* child) {
  if (EntityRegistry* list = child_list(ent, id)) accessors::remove_all(*list, child);
}

int* CameraFieldIntPtr(Camera* cam, int id) {
  if (cam && id == 25) return cam->Viewport;
  return member_at<kCameraInts>(cam, id);
}
float* CameraFieldFloatPtr(Camera* cam, int id) {
  if (cam && id == 23) return cam->mod_mat;
  if (cam && id == 24) return cam->proj_mat;
  if (cam && id == 29) return &cam->frustum[0][0];
  return member_at<kCameraFloats>(cam, id);
}
char* CameraFieldCharPtr(Camera* cam, int id) { return member_at<kCameraChars>(cam, id); }
char* LightFieldCharPtr(Light* light, int id) { return member_at<kLightChars>(light, id); }
float* LightFieldFloatPtr(Light* light, int id) { return member_at<kLightFloats>(light, id); }

int* MeshFieldIntPtr(Mesh* mesh, int id) { return raw_field(mesh, member_at<kMeshInts>(mesh, id)); }
float* MeshFieldFloatPtr(Mesh* mesh, int id) { return raw_field(mesh, member_at<kMeshFloats>(mesh, id)); }
Matrix* MeshFieldMatrixPtr(Mesh* mesh, int id) { return mesh && id == 5 ? &mesh->mat_sp : nullptr; }
int MeshFieldListSize(Mesh* mesh, int id) {
  if (std::vector<Surface*>* surfaces = surface_list(mesh, id)) return accessors::size_of(surfaces->size());
  if (std::vector<Bone*>* bones = bone_list(mesh, id)) return accessors::size_of(bones->size());
  return 0;
}
Surface* MeshFieldListNextSurface(Mesh* mesh, int id, int* cursor) {
  std::vector<Surface*>* surfaces = surface_list(mesh, id);
  return surfaces ? accessors::next_at(*surfaces, cursor) : nullptr;
}
Bone* MeshFieldListNextBone(Mesh* mesh, int id, int* cursor) {
  std::vector<Bone*>* bones = bone_list(mesh, id);
  return bones ? accessors::next_at(*bones, cursor) : nullptr;
}
void MeshFieldListAddSurface(Mesh* mesh, int id, Surface* surf) {
  std::vector<Surface*>* surfaces = surface_list(mesh, id);
  if (!surfaces) return;
  accessors::append(*surfaces, surf);
  if (surf) surf->loose = false;  // the mesh's from now on
}
void MeshFieldListRemoveSurface(Mesh* mesh, int id, Surface* surf) {
  std::vector<Surface*>* surfaces = surface_list(mesh, id);
  if (!surfaces) return;
  accessors::remove_all(*surfaces, surf);
  // Let go of by its mesh, it is a surface of no mesh again.
  const auto listed = [&](const std::vector<Surface*>& list) {
    return std::find(list.begin(), list.end(), surf) != list.end();
  };
  if (surf && !listed(mesh->surf_list) && !listed(mesh->anim_surf_list)) surf->loose = true;
}
void MeshFieldListAddBone(Mesh* mesh, int id, Bone* bone) {
  if (bone_list(mesh, id) && bone) mesh->ListBone(bone);
}
void MeshFieldListRemoveBone(Mesh* mesh, int id, Bone* bone) {
  if (bone_list(mesh, id)) mesh->UnlistBone(bone);
}
void* MeshFieldBoneVectorPtr(Mesh* mesh, int id) { return bone_list(mesh, id) ? &mesh->HandOutBones() : nullptr; }
void* MeshFieldBoneArrayResize(Mesh* mesh, int id, int n) {
  if (!bone_list(mesh, id) || n < 0) return nullptr;
  std::vector<Bone*>& bones = mesh->HandOutBones();
  bones.resize(static_cast<std::size_t>(n), nullptr);
  return &bones;
}
void MeshFieldBoneArraySet(Mesh* mesh, int id, int index, Bone* bone) {
  if (bone_list(mesh, id) && index >= 0) mesh->SetBoneAt(static_cast<std::size_t>(index), bone);
}

int* SurfaceFieldIntPtr(Surface* surf, int id) {
  if (int* member = member_at<kSurfaceInts>(surf, id)) return member;
  return array_at<kSurfaceIntArrays>(surf, id);
}
float* SurfaceFieldFloatPtr(Surface* surf, int id) { return array_at<kSurfaceFloatArrays>(surf, id); }
unsigned short* SurfaceFieldUShortPtr(Surface* surf, int id) { return surf && id == 8 ? surf->tris.data() : nullptr; }
Brush* SurfaceFieldBrushPtr(Surface* surf, int id) { return surf && id == 17 ? surf->brush : nullptr; }
Shader* SurfaceFieldShaderPtr(Surface* surf, int id) { return surf && id == 18 ? surf->ShaderMat : nullptr; }
unsigned int* SurfaceFieldUIntPtr(Surface* surf, int id) { return surf && id == 19 ? surf->vbo_id : nullptr; }

unsigned int* TextureFieldUIntPtr(Texture* tex, int id) {
  if (tex && id == 1) return &tex->texture;
  return array_at<kTextureNameArrays>(tex, id);
}
const char* TextureFieldStringPtr(Texture* tex, int id) { return string_at<kTextureStrings>(tex, id); }
void TextureFieldStringSet(Texture* tex, int id, const char* text) { set_string<kTextureStrings>(tex, id, text); }
unsigned int* TextureFieldUIntArrayAlloc(Texture* tex, int id, int n) {
  // Zero-filled, so that no stray number reads as a GL name. The vector releases the array it
  // replaces; the GL names in it are the caller's.
  std::vector<unsigned int>* names = member_at<kTextureNameArrays>(tex, id);
  if (!names || n < 0) return nullptr;
  names->assign(static_cast<std::size_t>(n), 0u);
  return names->data();
}
int* TextureFieldIntPtr(Texture* tex, int id) { return member_at<kTextureInts>(tex, id); }
float* TextureFieldFloatPtr(Texture* tex, int id) { return member_at<kTextureFloats>(tex, id); }

int* BrushFieldIntPtr(Brush* brush, int id) { return member_at<kBrushInts>(brush, id); }
float* BrushFieldFloatPtr(Brush* brush, int id) { return member_at<kBrushFloats>(brush, id); }
const char* BrushFieldStringPtr(Brush* brush, int id) { return string_at<kBrushStrings>(brush, id); }
void BrushFieldStringSet(Brush* brush, int id, const char* text) { set_string<kBrushStrings>(brush, id, text); }
unsigned int* BrushFieldUIntPtr(Brush* brush, int id) { return brush && id == 10 ? brush->cache_frame : nullptr; }
Texture* BrushFieldTexturePtr(Brush* brush, int id, int slot) {
  if (!brush || id != 11 || slot < 0 || slot >= Brush::kSlots) return nullptr;
  return brush->tex[slot];
}

float* BoneFieldFloatPtr(Bone* bone, int id) { return member_at<kBoneFloats>(bone, id); }
AnimationKeys* BoneFieldAnimationKeysPtr(Bone* bone, int id) { return bone && id == 14 ? bone->keys : nullptr; }
Matrix* BoneFieldMatrixPtr(Bone* bone, int id) { return member_at<kBoneMatrices>(bone, id); }
int* AnimationKeysFieldIntPtr(AnimationKeys* keys, int id) {
  if (!keys) return nullptr;
  if (id == 1) return &keys->frames;
  if (id == 2) return keys->flags.data();
  return nullptr;
}
float* AnimationKeysFieldFloatPtr(AnimationKeys* keys, int id) { return array_at<kKeyFloatArrays>(keys, id); }

float* SpriteFieldFloatPtr(Sprite* sprite, int id) { return member_at<kSpriteFloats>(sprite, id); }
int* SpriteFieldIntPtr(Sprite* sprite, int id) { return member_at<kSpriteInts>(sprite, id); }

Mesh* ShadowObjectFieldMeshPtr(ShadowObject* shadow, int id) {
  if (!shadow) return nullptr;
  if (id == 2) return shadow->Parent;
  if (id == 4) return shadow->ShadowMesh;
  return nullptr;
}
int* ShadowObjectFieldIntPtr(ShadowObject* shadow, int id) { return shadow && id == 3 ? &shadow->cnt_tris : nullptr; }
Surface* ShadowObjectFieldSurfacePtr(ShadowObject* shadow, int id) {
  return shadow && id == 5 ? shadow->ShadowVolume : nullptr;
}
char* ShadowObjectFieldCharPtr(ShadowObject* shadow, int id) { return member_at<kShadowChars>(shadow, id); }

int* TerrainFieldIntPtr(Terrain* terr, int id) { return member_at<kTerrainInts>(terr, id); }
float* TerrainFieldFloatPtr(Terrain* terr, int id) {
  if (terr && id == 7) return terr->level2dzsize;
  if (float* member = member_at<kTerrainFloats>(terr, id)) return member;
  return array_at<kTerrainFloatArrays>(terr, id);
}
Camera* TerrainFieldCameraPtr(Terrain* terr, int id) { return terr && id == 10 ? terr->eyepoint : nullptr; }
Shader* TerrainFieldShaderPtr(Terrain* terr, int id) { return terr && id == 11 ? terr->ShaderMat : nullptr; }

int* ActionFieldIntPtr(Action* act, int id) { return member_at<kActionInts>(act, id); }
Entity* ActionFieldEntityPtr(Action* act, int id) {
  if (!act) return nullptr;
  if (id == 3) return act->ent;
  if (id == 4) return act->target;
  return nullptr;
}
float* ActionFieldFloatPtr(Action* act, int id) { return member_at<kActionFloats>(act, id); }

float* SurfaceFieldFloatArrayResize(Surface* surf, int id, int n) {
  return resized(member_at<kSurfaceFloatArrays>(surf, id), n);
}
int* SurfaceFieldIntArrayResize(Surface* surf, int id, int n) {
  return resized(member_at<kSurfaceIntArrays>(surf, id), n);
}
void SurfaceFieldFloatArrayAdd(Surface* surf, int id, float value) {
  if (VertexArray* array = member_at<kSurfaceFloatArrays>(surf, id)) array->push_back(value);
}
float* SurfaceFieldFloatArrayCopy(Surface* surf, int id, Surface* other) {
  VertexArray* array = member_at<kSurfaceVertexArrays>(surf, id);
  VertexArray* source = member_at<kSurfaceVertexArrays>(other, id);
  if (!array || !source) return nullptr;
  // Appending an array to itself reads what it writes; a copy of the source avoids that.
  const VertexArray elements = *source;
  array->insert(array->end(), elements.begin(), elements.end());
  return array->data();
}
float* AnimationKeysFieldFloatArrayResize(AnimationKeys* keys, int id, int n) {
  return resized(member_at<kKeyFloatArrays>(keys, id), n);
}
int* AnimationKeysFieldIntArrayResize(AnimationKeys* keys, int id, int n) {
  return resized(keys && id == 2 ? &keys->flags : nullptr, n);
}

float* MatrixFieldFloatPtr(Matrix* mat, int id) { return mat && id == 1 ? &mat->grid[0][0] : nullptr; }
float* VectorFieldFloatPtr(Vector* vec, int id) { return member_at<kVectorFloats>(vec, id); }
float* QuaternionFieldFloatPtr(Quaternion* quat, int id) { return member_at<kQuaternionFloats>(quat, id); }

}  // extern "C"
