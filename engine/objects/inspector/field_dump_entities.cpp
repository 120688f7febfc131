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
  const std::pair<const char*, const int*> ints[] = {
      {"order", order},
      {"hide", hide},
      {"anim", anim},
      {"anim_render", anim_render},
      {"anim_mode", anim_mode},
      {"anim_seq", anim_seq},
      {"anim_trans", anim_trans},
      {"anim_dir", anim_dir},
      {"anim_seqs_first", first_of(exists ? &instance->anim_seqs_first : nullptr)},
      {"anim_seqs_last", first_of(exists ? &instance->anim_seqs_last : nullptr)},
      {"no_seqs", no_seqs},
      {"anim_update", anim_update},
      {"anim_list", anim_list},
      {"collision_type", collision_type},
      {"no_collisions", no_collisions},
      {"pick_mode", pick_mode},
      {"obscurer", obscurer}};
  for (const auto& [label, v] : ints) d.value(label, v);
  const std::pair<const char*, const float*> floats[] = {
      {"px", px},           {"py", py},
      {"pz", pz},           {"sx", sx},
      {"sy", sy},           {"sz", sz},
      {"rx", rx},           {"ry", ry},
      {"rz", rz},           {"qw", qw},
      {"qx", qx},           {"qy", qy},
      {"qz", qz},           {"alpha_order", alpha_order},
      {"cull_radius", cull_radius}, {"anim_time", anim_time},
      {"anim_speed", anim_speed},   {"radius_x", radius_x},
      {"radius_y", radius_y},       {"box_x", box_x},
      {"box_y", box_y},             {"box_z", box_z},
      {"box_w", box_w},             {"box_h", box_h},
      {"box_d", box_d}};
  for (const auto& [label, v] : floats) d.value(label, v);
  d.text("name", exists ? name() : nullptr);
  d.text("class_name", exists ? class_name() : nullptr);

  // The parent is a reference only: descending both ways would walk a hierarchy for ever.
  d.ref("parent", core_address(parent));
  ref_and_dump(d, "mat", mat);
  ref_and_dump(d, "rotmat", rotmat);
  ref_and_dump(d, "brush", brush);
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
  d.value("size", t ? size : nullptr);
  d.value("vsize", t ? vsize : nullptr);
  d.value("level2dzsize", t ? level2dzsize : nullptr);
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
  d.byte("cls_color", cls_color);
  d.byte("cls_zbuffer", cls_zbuffer);
  const std::pair<const char*, const int*> ints[] = {{"vx", vx},
                                                      {"vy", vy},
                                                      {"vwidth", vwidth},
                                                      {"vheight", vheight},
                                                      {"proj_mode", proj_mode},
                                                      {"fog_mode", fog_mode},
                                                      {"project_enabled", project_enabled}};
  for (const auto& [label, v] : ints) d.value(label, v);
  d.ref("Viewport", Viewport);
  if (Viewport)
    for (int i = 0; i < 4 && d.live(); ++i) d.line(" Viewport[" + std::to_string(i) + "] = " + std::to_string(Viewport[i]));
  const std::pair<const char*, const float*> floats[] = {
      {"cls_r", cls_r}, {"cls_g", cls_g}, {"cls_b", cls_b},       {"range_near", range_near},
      {"range_far", range_far}, {"zoom", zoom}, {"fog_r", fog_r}, {"fog_g", fog_g},
      {"fog_b", fog_b}, {"fog_range_near", fog_range_near},       {"fog_range_far", fog_range_far}};
  for (const auto& [label, v] : floats) d.value(label, v);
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
  d.byte("cast_shadow", cast_shadow);
  d.byte("light_type", light_type);
  const std::pair<const char*, const float*> floats[] = {{"Range", Range}, {"red", red},
                                                          {"green", green}, {"blue", blue},
                                                          {"inner_ang", inner_ang}, {"outer_ang", outer_ang}};
  for (const auto& [label, v] : floats) d.value(label, v);
  d.end();
  if (d.base_wanted()) TEntity::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TMesh::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Mesh instance: ", core_of(this));
  d.value("no_surfs", no_surfs);
  d.value("reset_col_tree", reset_col_tree);
  d.value("reset_bounds", reset_bounds);
  const std::pair<const char*, const float*> floats[] = {{"min_x", min_x}, {"min_y", min_y}, {"min_z", min_z},
                                                          {"max_x", max_x}, {"max_y", max_y}, {"max_z", max_z}};
  for (const auto& [label, v] : floats) d.value(label, v);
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
  d.value("view_mode", view_mode);
  d.value("render_mode", render_mode);
  const std::pair<const char*, const float*> floats[] = {{"angle", angle},       {"scale_x", scale_x},
                                                          {"scale_y", scale_y},   {"handle_x", handle_x},
                                                          {"handle_y", handle_y}};
  for (const auto& [label, v] : floats) d.value(label, v);
  d.end();
  if (d.base_wanted()) TMesh::DebugFields(d.next_sub(), d.next_base());
  return 0;
}

int TBone::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Bone instance: ", core_of(this));
  const std::pair<const char*, const float*> floats[] = {
      {"n_px", n_px}, {"n_py", n_py}, {"n_pz", n_pz}, {"n_sx", n_sx}, {"n_sy", n_sy},
      {"n_sz", n_sz}, {"n_rx", n_rx}, {"n_ry", n_ry}, {"n_rz", n_rz}, {"n_qx", n_qx},
      {"n_qy", n_qy}, {"n_qz", n_qz}, {"n_qw", n_qw}, {"kx", kx},     {"ky", ky},
      {"kz", kz},     {"kqx", kqx},   {"kqy", kqy},   {"kqz", kqz},   {"kqw", kqw}};
  for (const auto& [label, v] : floats) d.value(label, v);
  ref_and_dump(d, "keys", keys);
  ref_and_dump(d, "mat2", mat2);
  ref_and_dump(d, "inv_mat", inv_mat);
  ref_and_dump(d, "tform_mat", tform_mat);
  d.end();
  return 0;
}
