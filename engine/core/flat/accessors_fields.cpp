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
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/scene/maths.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/terrain.h"
#include "engine/core/material/texture.h"

using accessors::MemberIndex;

namespace {

// Of a class's field list (accessors_fields.h): the slots its ids need, and its members of type M
// placed by id, built when the program is compiled.
#define TARNEL_FIELD_ID_OF(Class, id, member) id,
#define TARNEL_FIELD_PLACE(Class, id, member) index.place(id, &Class::member);
#define TARNEL_FIELD_INDEX(Class)                                                           \
  template <typename M>                                                                     \
  constexpr auto members_of(const Class*) {                                                 \
    MemberIndex<Class, M, 1 + std::max({TARNEL_FIELDS_##Class(TARNEL_FIELD_ID_OF)})> index; \
    TARNEL_FIELDS_##Class(TARNEL_FIELD_PLACE) return index;                                 \
  }
TARNEL_FIELD_CLASSES(TARNEL_FIELD_INDEX)
#undef TARNEL_FIELD_INDEX
#undef TARNEL_FIELD_PLACE
#undef TARNEL_FIELD_ID_OF

template <typename C, typename M>
constexpr auto index_of = members_of<M>(static_cast<const C*>(nullptr));

// The address of an object's member by field id: one bounds check and one load of the index.
template <typename M, typename C>
M* member_at(C* object, int id) {
  const auto member = index_of<C, M>[id];
  return object && member ? &(object->*member) : nullptr;
}

// The storage of a growable array member (null while it has never held an element).
template <typename Array, typename C>
auto* array_at(C* object, int id) {
  Array* array = member_at<Array>(object, id);
  return array ? array->data() : nullptr;
}

template <typename C>
const char* string_at(C* object, int id) {
  const std::string* s = member_at<std::string>(object, id);
  return s ? s->c_str() : nullptr;
}

template <typename C>
void set_string(C* object, int id, const char* text) {
  if (!text) return;
  if (std::string* s = member_at<std::string>(object, id)) *s = text;
}

template <typename Array>
auto* resized(Array* array, int n) {
  using E = typename Array::value_type;
  if (!array || n < 0) return static_cast<E*>(nullptr);
  array->resize(static_cast<std::size_t>(n), E{});
  return array->data();
}

std::vector<Surface*>* surface_list(Mesh* mesh, int id) {
  if (!mesh) return nullptr;
  if (id == kMesh_surf_list) return &mesh->surf_list;
  if (id == kMesh_anim_surf_list) return &mesh->anim_surf_list;
  return nullptr;
}

std::vector<Bone*>* bone_list(Mesh* mesh, int id) { return mesh && id == kMesh_bones ? &mesh->bones : nullptr; }

EntityRegistry* child_list(Entity* ent, int id) { return ent && id == kEntity_child_list ? &ent->child_list : nullptr; }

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
  if (int* member = member_at<int>(ent, id)) return raw_field(ent, member);
  return raw_field(ent, array_at<std::vector<int>>(ent, id));
}
float* EntityFieldFloatPtr(Entity* ent, int id) { return raw_field(ent, member_at<float>(ent, id)); }
Matrix* EntityFieldMatrixPtr(Entity* ent, int id) { return raw_field(ent, member_at<Matrix>(ent, id)); }
Brush* EntityFieldBrushPtr(Entity* ent, int id) { return ent && id == kEntity_brush ? &ent->brush : nullptr; }
Entity* EntityFieldEntityPtr(Entity* ent, int id) { return ent && id == kEntity_parent ? ent->parent : nullptr; }
const char* EntityFieldStringPtr(Entity* ent, int id) { return string_at(ent, id); }
void EntityFieldStringSet(Entity* ent, int id, const char* text) { set_string(ent, id, text); }
int EntityFieldListSize(Entity* ent, int id) {
  EntityRegistry* list = child_list(ent, id);
  return list ? accessors::size_of(list->size()) : 0;
}
Entity* EntityFieldListNext(Entity* ent, int id, int* cursor) {
  EntityRegistry* list = child_list(ent, id);
  return list ? accessors::next_at(*list, cursor) : nullptr;
}
// A child list holds the entities whose parent is its owner (the root's: those of no parent),
// each once, so that every free takes its entity out of the one list that names it.
void EntityFieldListAdd(Entity* ent, int id, Entity* child) {
  EntityRegistry* list = child_list(ent, id);
  if (!list || !child || child == Global::root_ent || list->holds(child)) return;
  Entity* owner = ent == Global::root_ent ? nullptr : ent;
  // An entity listed below itself or below one of its descendants would make the tree a loop.
  if (owner && owner->HasInLineage(child)) return;
  if (child->parent == owner)
    accessors::append(*list, child);  // a bare entity, in no list yet
  else
    child->EntityParent(owner, 0);  // linked in two lists it would be freed from one, named by both
}
void EntityFieldListRemove(Entity* ent, int id, Entity* child) {
  EntityRegistry* list = child_list(ent, id);
  if (!list || !child || !list->holds(child)) return;
  // A child taken out of its parent's list goes to the root: no entity names a parent that does
  // not list it. Taken out of the root's list, an entity of no parent is bare.
  if (ent != Global::root_ent && child->parent == ent)
    child->EntityParent(nullptr, 0);
  else
    accessors::remove_all(*list, child);
}

int* CameraFieldIntPtr(Camera* cam, int id) {
  if (cam && id == kCamera_Viewport) return cam->Viewport;
  return member_at<int>(cam, id);
}
float* CameraFieldFloatPtr(Camera* cam, int id) {
  if (cam && id == kCamera_mod_mat) return cam->mod_mat;
  if (cam && id == kCamera_proj_mat) return cam->proj_mat;
  if (cam && id == kCamera_frustum) return &cam->frustum[0][0];
  return member_at<float>(cam, id);
}
char* CameraFieldCharPtr(Camera* cam, int id) { return member_at<char>(cam, id); }
char* LightFieldCharPtr(Light* light, int id) { return member_at<char>(light, id); }
float* LightFieldFloatPtr(Light* light, int id) { return member_at<float>(light, id); }

int* MeshFieldIntPtr(Mesh* mesh, int id) { return raw_field(mesh, member_at<int>(mesh, id)); }
float* MeshFieldFloatPtr(Mesh* mesh, int id) { return raw_field(mesh, member_at<float>(mesh, id)); }
Matrix* MeshFieldMatrixPtr(Mesh* mesh, int id) { return mesh && id == kMesh_mat_sp ? &mesh->mat_sp : nullptr; }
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
  // Only a surface of no mesh is taken, and only into a list that the mesh frees: a surface held
  // by a mesh already (this one included) would be deleted by each of its holders.
  if (!surfaces || !surf || !surf->loose || !mesh->HoldsSurfaces(*surfaces)) return;
  accessors::append(*surfaces, surf);
  surf->loose = false;  // the mesh's from now on
  // Its edits mark this mesh's bounds from now on, and the mesh's bounds take it in.
  mesh->LinkSurface(surf);
  mesh->ResetBounds();
}
void MeshFieldListRemoveSurface(Mesh* mesh, int id, Surface* surf) {
  std::vector<Surface*>* surfaces = surface_list(mesh, id);
  if (!surfaces || !surf) return;
  const auto listed = [&](const std::vector<Surface*>& list) {
    return std::find(list.begin(), list.end(), surf) != list.end();
  };
  if (!listed(*surfaces)) return;
  accessors::remove_all(*surfaces, surf);
  // A borrowed list that was not counted leaves the surface its lender's.
  if (!mesh->HoldsSurfaces(*surfaces) || listed(mesh->surf_list) || listed(mesh->anim_surf_list)) return;
  // Let go of by this mesh: the copies that share it still hold it; without them it is a surface
  // of no mesh again.
  if (surf->holders > 1) {
    --surf->holders;
    return;
  }
  surf->holders = 0;
  surf->loose = true;
  surf->DropMeshLinks();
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

// Bone numbers and weights are handed out as long as the vertices, so that a write for any
// vertex stays within them.
int* SurfaceFieldIntPtr(Surface* surf, int id) {
  if (int* member = member_at<int>(surf, id)) return member;
  if (surf && member_at<BoneArray>(surf, id)) surf->KeepSkinInStep();
  return array_at<BoneArray>(surf, id);
}
float* SurfaceFieldFloatPtr(Surface* surf, int id) {
  if (surf && member_at<WeightArray>(surf, id)) surf->KeepSkinInStep();
  if (float* weights = array_at<WeightArray>(surf, id)) return weights;
  return array_at<VertexArray>(surf, id);
}
unsigned short* SurfaceFieldUShortPtr(Surface* surf, int id) {
  return surf && id == kSurface_tris ? surf->tris.data() : nullptr;
}
Brush* SurfaceFieldBrushPtr(Surface* surf, int id) { return surf && id == kSurface_brush ? surf->brush : nullptr; }
Shader* SurfaceFieldShaderPtr(Surface* surf, int id) {
  return surf && id == kSurface_ShaderMat ? surf->ShaderMat : nullptr;
}
unsigned int* SurfaceFieldUIntPtr(Surface* surf, int id) {
  return surf && id == kSurface_vbo_id ? surf->vbo_id : nullptr;
}

unsigned int* TextureFieldUIntPtr(Texture* tex, int id) {
  if (tex && id == kTexture_texture) return &tex->texture;
  return array_at<std::vector<unsigned int>>(tex, id);
}
const char* TextureFieldStringPtr(Texture* tex, int id) { return string_at(tex, id); }
void TextureFieldStringSet(Texture* tex, int id, const char* text) {
  const std::string old_file = tex && id == kTexture_file ? tex->file : std::string();
  set_string(tex, id, text);
  if (tex && id == kTexture_file) tex->FileChanged(old_file);
}
unsigned int* TextureFieldUIntArrayAlloc(Texture* tex, int id, int n) {
  // Zero-filled, so that no stray number reads as a GL name. The vector releases the array it
  // replaces; the GL names in it are the caller's.
  std::vector<unsigned int>* names = member_at<std::vector<unsigned int>>(tex, id);
  if (!names || n < 0) return nullptr;
  names->assign(static_cast<std::size_t>(n), 0u);
  return names->data();
}
int* TextureFieldIntPtr(Texture* tex, int id) { return member_at<int>(tex, id); }
float* TextureFieldFloatPtr(Texture* tex, int id) { return member_at<float>(tex, id); }

int* BrushFieldIntPtr(Brush* brush, int id) { return member_at<int>(brush, id); }
float* BrushFieldFloatPtr(Brush* brush, int id) { return member_at<float>(brush, id); }
const char* BrushFieldStringPtr(Brush* brush, int id) { return string_at(brush, id); }
void BrushFieldStringSet(Brush* brush, int id, const char* text) { set_string(brush, id, text); }
unsigned int* BrushFieldUIntPtr(Brush* brush, int id) {
  return brush && id == kBrush_cache_frame ? brush->cache_frame : nullptr;
}
Texture* BrushFieldTexturePtr(Brush* brush, int id, int slot) {
  if (!brush || id != kBrush_tex || slot < 0 || slot >= Brush::kSlots) return nullptr;
  return brush->tex[slot];
}

float* BoneFieldFloatPtr(Bone* bone, int id) { return member_at<float>(bone, id); }
AnimationKeys* BoneFieldAnimationKeysPtr(Bone* bone, int id) {
  return bone && id == kBone_keys ? bone->keys : nullptr;
}
Matrix* BoneFieldMatrixPtr(Bone* bone, int id) { return member_at<Matrix>(bone, id); }
int* AnimationKeysFieldIntPtr(AnimationKeys* keys, int id) {
  if (!keys) return nullptr;
  if (id == kAnimationKeys_frames) return &keys->frames;
  if (id == kAnimationKeys_flags) return keys->flags.data();
  return nullptr;
}
float* AnimationKeysFieldFloatPtr(AnimationKeys* keys, int id) { return array_at<SharedArray<float>>(keys, id); }

float* SpriteFieldFloatPtr(Sprite* sprite, int id) { return member_at<float>(sprite, id); }
int* SpriteFieldIntPtr(Sprite* sprite, int id) { return member_at<int>(sprite, id); }

Mesh* ShadowObjectFieldMeshPtr(ShadowObject* shadow, int id) {
  if (!shadow) return nullptr;
  if (id == kShadowObject_Parent) return shadow->Parent;
  if (id == kShadowObject_ShadowMesh) return shadow->ShadowMesh;
  return nullptr;
}
int* ShadowObjectFieldIntPtr(ShadowObject* shadow, int id) {
  return shadow && id == kShadowObject_cnt_tris ? &shadow->cnt_tris : nullptr;
}
Surface* ShadowObjectFieldSurfacePtr(ShadowObject* shadow, int id) {
  return shadow && id == kShadowObject_ShadowVolume ? shadow->ShadowVolume : nullptr;
}
char* ShadowObjectFieldCharPtr(ShadowObject* shadow, int id) { return member_at<char>(shadow, id); }

int* TerrainFieldIntPtr(Terrain* terr, int id) { return member_at<int>(terr, id); }
float* TerrainFieldFloatPtr(Terrain* terr, int id) {
  if (terr && id == kTerrain_level2dzsize) return terr->level2dzsize;
  if (float* member = member_at<float>(terr, id)) return member;
  return array_at<std::vector<float>>(terr, id);
}
Camera* TerrainFieldCameraPtr(Terrain* terr, int id) {
  return terr && id == kTerrain_eyepoint ? terr->eyepoint : nullptr;
}
Shader* TerrainFieldShaderPtr(Terrain* terr, int id) {
  return terr && id == kTerrain_ShaderMat ? terr->ShaderMat : nullptr;
}

int* ActionFieldIntPtr(Action* act, int id) { return member_at<int>(act, id); }
Entity* ActionFieldEntityPtr(Action* act, int id) {
  if (!act) return nullptr;
  if (id == kAction_ent) return act->ent;
  if (id == kAction_target) return act->target;
  return nullptr;
}
float* ActionFieldFloatPtr(Action* act, int id) { return member_at<float>(act, id); }

float* SurfaceFieldFloatArrayResize(Surface* surf, int id, int n) {
  if (WeightArray* weights = member_at<WeightArray>(surf, id)) return resized(weights, n);
  return resized(member_at<VertexArray>(surf, id), n);
}
int* SurfaceFieldIntArrayResize(Surface* surf, int id, int n) {
  return resized(member_at<BoneArray>(surf, id), n);
}
void SurfaceFieldFloatArrayAdd(Surface* surf, int id, float value) {
  if (VertexArray* array = member_at<VertexArray>(surf, id)) array->push_back(value);
  if (WeightArray* weights = member_at<WeightArray>(surf, id)) weights->push_back(value);
}
float* SurfaceFieldFloatArrayCopy(Surface* surf, int id, Surface* other) {
  // The per-vertex arrays may be copied; the weights may not.
  if (id < kSurface_vert_coords || id > kSurface_vert_col) return nullptr;
  VertexArray* array = member_at<VertexArray>(surf, id);
  VertexArray* source = member_at<VertexArray>(other, id);
  if (!array || !source) return nullptr;
  // Appending an array to itself reads what it writes; a copy of the source avoids that.
  const VertexArray elements = *source;
  array->insert(array->end(), elements.begin(), elements.end());
  return array->data();
}
float* AnimationKeysFieldFloatArrayResize(AnimationKeys* keys, int id, int n) {
  return resized(member_at<SharedArray<float>>(keys, id), n);
}
int* AnimationKeysFieldIntArrayResize(AnimationKeys* keys, int id, int n) {
  return resized(keys && id == kAnimationKeys_flags ? &keys->flags : nullptr, n);
}

float* MatrixFieldFloatPtr(Matrix* mat, int id) { return mat && id == kMatrix_grid ? &mat->grid[0][0] : nullptr; }
float* VectorFieldFloatPtr(Vector* vec, int id) { return member_at<float>(vec, id); }
float* QuaternionFieldFloatPtr(Quaternion* quat, int id) { return member_at<float>(quat, id); }

}  // extern "C"
