// The field dumps of the entity handles: the entity part, each subtype's own fields, and the
// descent into matrices, brushes, surfaces, bones and children.
#include "engine/core/scene/entity.h"
#include "engine/core/special/terrain.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/render/sprite.h"
#include "engine/objects/special/terrain.h"
#include "engine/objects/mesh/surface.h"

namespace {

template <typename H>
const void* core_address(const std::shared_ptr<H>& h) {
  return h ? static_cast<const void*>(h->instance) : nullptr;
}

// A reference line, followed by the referred object's own dump when the dump descends into it.
template <typename H>
void ref_and_dump(FieldDump& d, const char* label, const std::shared_ptr<H>& h) {
  d.ref(label, core_address(h));
  if (h && d.descend(core_address(h))) h->DebugFields(d.next_sub(), d.next_base());
}

// The first element of a core array; null when there is none.
const int* first_of(const std::vector<int>* array) { return array && !array->empty() ? array->data() : nullptr; }

}  // namespace

int TEntity::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Entity instance: ", core_of(this));
  // The ints in field id order, the two sequence arrays among them.
  d.values(*this, kEntityIntFields, 0, kEntity_anim_seqs_first - 1);
  d.value("anim_seqs_first", first_of(exists ? &instance->anim_seqs_first : nullptr));
  d.value("anim_seqs_last", first_of(exists ? &instance->anim_seqs_last : nullptr));
  d.values(*this, kEntityIntFields, kEntity_anim_seqs_last + 1);
  d.values(*this, kEntityFloatFields);
  d.text("name", exists ? name() : nullptr);
  d.text("class_name", exists ? class_name() : nullptr);

  // The parent is a reference only: descending both ways would walk a hierarchy for ever.
  d.ref("parent", core_address(parent));
  ref_and_dump(d, "mat", mat.handle());
  ref_and_dump(d, "rotmat", rotmat.handle());
  ref_and_dump(d, "brush", brush.handle());
  for (const auto& child : child_list)
    if (child) ref_and_dump(d, "child_list", child);
  d.end();
  return 0;
}

int TPivot::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Pivot instance: ", core_of(this));
  d.end();
  if (d.base_wanted()) TEntity::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TTerrain::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  // A freed terrain's members, and a freed camera, are gone: they print as Null and 0. The maps
  // are read through the core terrain, so that an empty one prints as Null too.
  const Terrain* t = exists ? terrain() : nullptr;
  d.heading(" Terrain instance: ", t);
  d.values(*this, kTerrainFloatFields, 0, kTerrain_level2dzsize);
  d.value("HeightMap", t && !t->HeightMap.empty() ? t->HeightMap.data() : nullptr);
  if (t && t->NormalsMap.size() >= 3) {
    const float* n = t->NormalsMap.data();
    d.line(" NormalsMap 0: " + float_text(n[0]) + " 1: " + float_text(n[1]) + " 2: " + float_text(n[2]));
  } else {
    d.line(" NormalsMap: Null");
  }
  ref_and_dump(d, "eyepoint", t && eyepoint && eyepoint->exists ? eyepoint : nullptr);
  d.ref("ShaderMat", t && ShaderMat && ShaderMat->exists ? core_address(ShaderMat) : nullptr);
  d.end();
  if (d.base_wanted() && t) TEntity::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TCamera::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Camera instance: ", core_of(this));
  d.values(*this, kCameraCharFields);
  d.values(*this, kCameraIntFields);
  d.ref("Viewport", Viewport);
  if (Viewport)
    for (int i = 0; i < 4 && d.live(); ++i) d.line(" Viewport[" + std::to_string(i) + "] = " + std::to_string(Viewport[i]));
  d.values(*this, kCameraFloatFields);
  d.ref("mod_mat", mod_mat);
  d.ref("proj_mat", proj_mat);
  d.ref("frustum", frustum);
  d.end();
  if (d.base_wanted()) TEntity::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TLight::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Light instance: ", core_of(this));
  d.values(*this, kLightCharFields);
  d.values(*this, kLightFloatFields);
  d.end();
  if (d.base_wanted()) TEntity::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TMesh::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Mesh instance: ", core_of(this));
  d.values(*this, kMeshIntFields, 0, kMesh_reset_bounds);
  d.values(*this, kMeshFloatFields);
  ref_and_dump(d, "mat_sp", mat_sp);
  for (const auto& s : surf_list)
    if (s) ref_and_dump(d, "surf_list", s);
  for (const auto& s : anim_surf_list)
    if (s) ref_and_dump(d, "anim_surf_list", s);
  for (const auto& b : bones)
    if (b) ref_and_dump(d, "bones list", b);
  d.end();
  if (d.base_wanted()) TEntity::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TSprite::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Sprite instance: ", core_of(this));
  d.values(*this, kSpriteIntFields);
  d.values(*this, kSpriteFloatFields);
  d.end();
  if (d.base_wanted()) TMesh::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TBone::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Bone instance: ", core_of(this));
  d.values(*this, kBoneFloatFields);
  ref_and_dump(d, "keys", keys);
  ref_and_dump(d, "mat2", mat2.handle());
  ref_and_dump(d, "inv_mat", inv_mat.handle());
  ref_and_dump(d, "tform_mat", tform_mat.handle());
  d.end();
  return 0;
}
