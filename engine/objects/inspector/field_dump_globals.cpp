// The static dumps: the world statics with the root and the camera in use, the light counters,
// the last pick's results and the shadow settings.
#include "engine/objects/render/camera.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/render/shadow.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/special/terrain.h"

namespace {

// Turns a handle into the address of its core object. An unset handle gives null, so the callers
// can pass a static that may be empty straight to ref(), which then prints 0.
template <typename H>
const void* core_address(const std::shared_ptr<H>& h) {
  return h ? static_cast<const void*>(h->instance) : nullptr;
}

// The reference line is printed in every case; the nested dump follows only when descend() agrees.
// An object that this call has already dumped therefore shows up again as an address alone.
template <typename H>
void ref_and_dump(FieldDump& d, const char* label, const std::shared_ptr<H>& h) {
  d.ref(label, core_address(h));
  if (h && d.descend(core_address(h))) h->DebugFields(d.next_sub(), d.next_base());
}

}  // namespace

// A dump of statics has no instance, so the heading takes no address and nothing here depends on a
// handle being alive.
int TGlobal3D::DebugGlobals(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Global: ");
  // The table holds the pointers, not the numbers: value() reads through each one and prints Null
  // where it is null. The order of the rows is the order of the lines in the log.
  const std::pair<const char*, const int*> ints[] = {
      {"width", width},         {"height", height},
      {"Mode", Mode},           {"depth", depth},
      {"rate", rate},           {"vbo_enabled", vbo_enabled},
      {"vbo_min_tris", vbo_min_tris}, {"Shadows_enabled", Shadows_enabled},
      {"fog_enabled", fog_enabled},   {"alpha_enable", alpha_enable},
      {"blend_mode", blend_mode},     {"fx1", fx1},
      {"fx2", fx2}};
  for (const auto& [label, v] : ints) d.value(label, v);
  const std::pair<const char*, const float*> floats[] = {{"ambient_red", ambient_red},
                                                          {"ambient_green", ambient_green},
                                                          {"ambient_blue", ambient_blue},
                                                          {"anim_speed", anim_speed}};
  for (const auto& [label, v] : floats) d.value(label, v);
  // The root goes first, so a camera that its dump already reached gets only its address on the
  // next line.
  ref_and_dump(d, "root_ent", root_ent);
  ref_and_dump(d, "camera_in_use", camera_in_use);
  d.ref("ambient_shader", core_address(ambient_shader));
  d.end();
  return 0;
}

// No handle is followed here; gl_light is printed as an address and its contents are not read.
int TLight::DebugGlobals(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Light: ");
  d.value("light_no", light_no);
  d.value("no_lights", no_lights);
  d.value("max_lights", max_lights);
  d.ref("gl_light", gl_light);
  d.end();
  return 0;
}

int TPick::DebugGlobals(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Pick: ");
  const std::pair<const char*, const float*> floats[] = {
      {"picked_x", picked_x},   {"picked_y", picked_y},   {"picked_z", picked_z},      {"picked_nx", picked_nx},
      {"picked_ny", picked_ny}, {"picked_nz", picked_nz}, {"picked_time", picked_time}};
  for (const auto& [label, v] : floats) d.value(label, v);
  d.value("picked_triangle", picked_triangle);
  // The entity is dumped before the surface. When the entity is a mesh whose dump walks surf_list,
  // the picked surface is normally met there, and its own line below then carries only the
  // address.
  ref_and_dump(d, "picked_ent", picked_ent);
  ref_and_dump(d, "picked_surface", picked_surface);
  d.end();
  return 0;
}

int TTerrain::DebugGlobals(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Terrain: ");
  d.value("Roam_Detail", Roam_Detail);
  d.end();
  return 0;
}

int TShadowObject::DebugGlobals(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" ShadowObject: ");
  // top_caps points to a char type, so it needs byte(); value() has no overload for it.
  d.byte("top_caps", top_caps);
  d.value("parallel", parallel);
  d.value("midStencilVal", midStencilVal);
  const std::pair<const char*, const float*> floats[] = {
      {"VolumeLength", VolumeLength}, {"light_x", light_x},         {"light_y", light_y},
      {"light_z", light_z},           {"ShadowRed", ShadowRed},     {"ShadowGreen", ShadowGreen},
      {"ShadowBlue", ShadowBlue},     {"ShadowAlpha", ShadowAlpha}};
  for (const auto& [label, v] : floats) d.value(label, v);
  d.end();
  return 0;
}
