// The field dumps of the handles that are not entities: surfaces, textures, brushes, key records,
// matrices and shadow objects. Array previews read no further than the core arrays reach.
#include <string>

#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/render/shadow.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"

namespace {

// Null for an empty handle, which ref() prints as 0 and ref_and_dump never follows.
template <typename H>
const void* core_address(const std::shared_ptr<H>& h) {
  return h ? static_cast<const void*>(h->instance) : nullptr;
}

// The label is a std::string so that callers can build one per slot, such as "tex[3]"; the
// temporary lives until the call returns.
template <typename H>
void ref_and_dump(FieldDump& d, const std::string& label, const std::shared_ptr<H>& h) {
  d.ref(label, core_address(h));
  if (h && d.descend(core_address(h))) h->DebugFields(d.next_sub(), d.next_base());
}

// Accepts a null array, which is how a freed handle is passed on: it becomes null data of size 0
// and prints as Null. Callers can thus list each array without testing it.
template <typename Array>
void preview(FieldDump& d, const char* name, const Array* array, int n) {
  d.preview(name, array ? array->data() : nullptr, array ? array->size() : 0, n);
}

// Builds the start of an element line, leading space included: indexed("vbo_id", 2) gives "
// vbo_id[2] = ".
std::string indexed(const char* name, int i) { return " " + std::string(name) + "[" + std::to_string(i) + "] = "; }

}  // namespace

// Scalars come through the binding table, while arrays are read from the core surface, because
// their sizes are known only there. Every array address is formed behind a test of s, since a
// freed surface has no members to point at.
int TSurface::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Surface instance: ", core_of(this));
  // A surface handle outlives its core surface, whose arrays are then gone.
  const Surface* s = exists ? instance : nullptr;
  preview(d, "tris", s ? &s->tris : nullptr, 3);
  // The int table is printed in two ranges of field ids, here up to no_tris and further down from
  // vert_array_size, so that the bone previews fall between them.
  d.values(*this, kSurfaceIntFields, 0, kSurface_no_tris);
  // Matched with bone_names by index, so both lists must keep the same order and length.
  const BoneArray* bones[] = {s ? &s->vert_bone1_no : nullptr, s ? &s->vert_bone2_no : nullptr,
                                    s ? &s->vert_bone3_no : nullptr, s ? &s->vert_bone4_no : nullptr};
  const char* bone_names[] = {"vert_bone1_no", "vert_bone2_no", "vert_bone3_no", "vert_bone4_no"};
  for (int i = 0; i < 4; ++i) preview(d, bone_names[i], bones[i], 2);
  d.values(*this, kSurfaceIntFields, kSurface_vert_array_size);
  d.ref("vbo_id", vbo_id);
  // ref() copes with a missing object by itself, but this loop reads through the pointer, so it
  // needs both tests: a live surface and a pointer that is not null. It reads exactly six
  // elements.
  if (d.live() && vbo_id)
    for (int i = 0; i < 6; ++i) d.line(indexed("vbo_id", i) + std::to_string(vbo_id[i]));
  preview(d, "vert_coords", s ? &s->vert_coords : nullptr, 3);
  preview(d, "vert_norm", s ? &s->vert_norm : nullptr, 3);
  preview(d, "vert_col", s ? &s->vert_col : nullptr, 3);
  preview(d, "vert_tex_coords0", s ? &s->vert_tex_coords0 : nullptr, 2);
  preview(d, "vert_tex_coords1", s ? &s->vert_tex_coords1 : nullptr, 2);
  const WeightArray* weights[] = {s ? &s->vert_weight1 : nullptr, s ? &s->vert_weight2 : nullptr,
                                  s ? &s->vert_weight3 : nullptr, s ? &s->vert_weight4 : nullptr};
  const char* weight_names[] = {"vert_weight1", "vert_weight2", "vert_weight3", "vert_weight4"};
  for (int i = 0; i < 4; ++i) preview(d, weight_names[i], weights[i], 2);
  ref_and_dump(d, "brush", brush);
  // The shader is given by address only, unlike the brush above, which can get a dump of its own.
  d.ref("ShaderMat", core_address(ShaderMat));
  d.end();
  return 0;
}

// t is null once the texture is freed, and the later steps use it to avoid reading the buffers or
// asking for the file names.
int TTexture::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Texture instance: ", core_of(this));
  const Texture* t = exists ? instance : nullptr;
  d.values(*this, kTextureIntFields, 0, kTexture_cube_mode);
  d.value("no_mipmaps", no_mipmaps);
  d.value("texture", texture);
  // Frames exist only for textures of several frames; the count never leads past the array.
  const unsigned int* frame_names = frames();
  d.ref("frames", frame_names);
  if (frame_names && no_frames)
    for (int i = 0; i < *no_frames && static_cast<std::size_t>(i) < t->frames.size(); ++i)
      d.line(indexed("frames", i) + std::to_string(frame_names[i]));
  // Emptiness is tested first because data() of an empty array need not be null, and the reference
  // line would then show a meaningless address.
  const unsigned int* buffers = t && !t->framebuffer.empty() ? t->framebuffer.data() : nullptr;
  d.ref("framebuffer", buffers);
  if (buffers) {
    // Both names share one line, as in " framebuffer[0] = 5 [1] = 6"; the second is added only
    // when the array has it.
    std::string text = indexed("framebuffer", 0) + std::to_string(buffers[0]);
    if (t->framebuffer.size() > 1) text += " [1] = " + std::to_string(buffers[1]);
    d.line(text);
  }
  const unsigned int* names = gltex();
  // The label appears twice on purpose: first with the address of the names, then with the first
  // name itself.
  d.ref("gltex", names);
  d.value("gltex", names);
  d.values(*this, kTextureFloatFields);
  d.text("file", t ? file() : nullptr);
  d.text("file_abs", t ? file_abs() : nullptr);
  d.end();
  return 0;
}

int TBrush::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Brush instance: ", core_of(this));
  d.values(*this, kBrushIntFields);
  d.ref("cache_frame", cache_frame);
  // The elements are read only for a live brush with a pointer set, one line for each of the
  // kSlots slots.
  if (d.live() && cache_frame)
    for (int i = 0; i < kSlots; ++i) d.line(indexed("cache_frame", i) + std::to_string(cache_frame[i]));
  d.values(*this, kBrushFloatFields);
  d.text("name", exists ? name() : nullptr);
  // Empty slots are skipped, and the index in the label shows which ones are in use. A texture set
  // in two slots is dumped under the first, and the second shows its address only.
  for (int i = 0; i < kSlots; ++i)
    if (tex[i]) ref_and_dump(d, "tex[" + std::to_string(i) + "]", tex[i]);
  d.end();
  return 0;
}

int TAnimationKeys::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" AnimationKeys instance: ", core_of(this));
  d.value("frames", frames);
  // core_of gives null for a freed handle, and each array below is then passed as null and prints
  // as Null.
  const AnimationKeys* k = core_of(this);
  preview(d, "flags", k ? &k->flags : nullptr, 2);
  const std::pair<const char*, const SharedArray<float>*> arrays[] = {
      {"px", k ? &k->px : nullptr}, {"py", k ? &k->py : nullptr}, {"pz", k ? &k->pz : nullptr},
      {"sx", k ? &k->sx : nullptr}, {"sy", k ? &k->sy : nullptr}, {"sz", k ? &k->sz : nullptr},
      {"qw", k ? &k->qw : nullptr}, {"qx", k ? &k->qx : nullptr}, {"qy", k ? &k->qy : nullptr},
      {"qz", k ? &k->qz : nullptr}};
  for (const auto& [name, array] : arrays) preview(d, name, array, 2);
  d.end();
  return 0;
}

int TMatPtr::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Matrix instance: ", core_of(this));
  // The grid is read as 16 floats in a flat array, four to a printed line: row 2, column 1 is
  // grid[9]. For an identity matrix the first line is " grid[0,0] = 1 [0,1] = 0 [0,2] = 0 [0,3] =
  // 0".
  if (d.live() && grid) {
    for (int row = 0; row < 4; ++row) {
      std::string text = " grid";
      for (int column = 0; column < 4; ++column)
        text += (column ? " [" : "[") + std::to_string(row) + "," + std::to_string(column) +
                "] = " + float_text(grid[row * 4 + column]);
      d.line(text);
    }
  }
  d.end();
  return 0;
}

int TShadowObject::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" ShadowObject instance: ", core_of(this));
  d.values(*this, kShadowObjectCharFields);
  d.value("cnt_tris", cnt_tris);
  // Parent may be followed here, while an entity's dump gives its parent by address only. Objects
  // that refer back to each other do not loop, since descend() refuses an object already dumped in
  // this call.
  ref_and_dump(d, "Parent", Parent);
  ref_and_dump(d, "ShadowMesh", ShadowMesh);
  d.end();
  return 0;
}
