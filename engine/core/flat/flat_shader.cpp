// Flat functions of shader materials and shader objects: building materials from files and texts,
// sampler slots, uniform values and bindings, and the world's ambient material.
#include <string>

#include "engine/core/scene/entity.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/special/terrain.h"

namespace {

// Tests the pointer only. A program object whose own id is 0 still passes, which is why
// build_material checks the id as well.
bool has_program(const Shader* material) { return material && material->program; }

// A stage that fails says why, naming the material it was made for.
ShaderObject* logged(Shader* material, ShaderObject* obj, int kind, const char* file) {
  // material is read without a test, so callers must have passed has_program first. failure
  // belongs to the class, since a failed creation leaves no object to ask, and it is read here
  // directly after the attempt, before another one can replace it. Stages made from a string have
  // no file and pass null.
  if (!obj) shader_log::put(material->name, shader_log::stage_name(kind, file ? file : ""), ShaderObject::failure);
  return obj;
}

ShaderObject* object_from_file(Shader* material, const char* file, int kind) {
  // These refusals return before anything is created, so they leave no entry in the log; only a
  // stage that was tried and failed gets one.
  if (!has_program(material) || !file || !*file) return nullptr;
  return logged(material, ShaderObject::CreateFromFile(file, kind), kind, file);
}

void attach(Shader* material, ShaderObject* obj, int kind) {
  // A null obj is ignored, so the result of a failed creation can be passed straight to the attach
  // functions.
  if (has_program(material) && obj) material->program->AttachShader(obj, kind);
}

// Each stage is added in the order given and the program linked; the material is returned even
// when a stage or the link failed. A stage that failed leaves the program unlinked, as a failed
// link does: linked without it, the program would draw as if it were whole.
Shader* build_material(const char* name, const char* const* stages, const int* kinds, int count, bool from_files) {
  if (!name) return nullptr;
  // All the texts are checked before the material is created, so a missing stage gives null and
  // leaves no half-built material behind.
  for (int i = 0; i < count; ++i)
    if (!stages[i]) return nullptr;
  Shader* material = Shader::CreateShaderMaterial(name);
  bool whole = true;
  for (int i = 0; i < count && material->program && material->program->program != 0; ++i) {
    // The result is kept in its own statement so that the stage is added whatever whole already
    // says. Written inside the && below, the call would be skipped after the first failure.
    const int added = from_files ? material->AddShaderFromFile(stages[i], kinds[i])
                                 : material->AddShaderFromString(stages[i], kinds[i]);
    // One failure is enough and later successes do not undo it: results of 1, 0 and 1 turn whole
    // into true, false and false.
    whole = whole && added != 0;
  }
  if (whole) {
    material->LinkShader();
  } else {
    // program needs no test here: whole can only become false inside the loop, whose condition has
    // already found a program.
    material->program->Discard();
    shader_log::put(material->name, "program", "not linked, a stage failed");
  }
  return material;
}

}  // namespace

extern "C" {

Shader* CreateShaderMaterial_(const char* name) { return name ? Shader::CreateShaderMaterial(name) : nullptr; }
ShaderObject* CreateVertShader_(Shader* material, const char* file) {
  return object_from_file(material, file, ShaderObject::kVertex);
}
ShaderObject* CreateFragShader_(Shader* material, const char* file) {
  return object_from_file(material, file, ShaderObject::kFragment);
}
ShaderObject* CreateVertShaderString_(Shader* material, const char* source) {
  // Besides a missing program or text, an empty vertex source is refused here, without a log
  // entry.
  if (!has_program(material) || !source || !*source) return nullptr;
  return logged(material, ShaderObject::CreateFromString(source, ShaderObject::kVertex), ShaderObject::kVertex,
                nullptr);
}
ShaderObject* CreateFragShaderString_(Shader* material, const char* source) {
  // An empty fragment source is not refused here; the shader object itself turns it down.
  if (!has_program(material) || !source) return nullptr;
  return logged(material, ShaderObject::CreateFromString(source, ShaderObject::kFragment), ShaderObject::kFragment,
                nullptr);
}
void AttachVertShader_(Shader* material, ShaderObject* obj) { attach(material, obj, ShaderObject::kVertex); }
void AttachFragShader_(Shader* material, ShaderObject* obj) { attach(material, obj, ShaderObject::kFragment); }
void DeleteVertShader_(ShaderObject* obj) {
  // The kind is fixed inside the closure, as DeleteShader needs it and the call may come after
  // this function has returned.
  if (obj) draw_hold::free_later(obj, [obj] { obj->DeleteShader(ShaderObject::kVertex); });
}
void DeleteFragShader_(ShaderObject* obj) {
  if (obj) draw_hold::free_later(obj, [obj] { obj->DeleteShader(ShaderObject::kFragment); });
}
// Needed after attaching stages by hand; LoadShader_, CreateShader_ and their VGF forms link by
// themselves when every stage was added. A null material gives 0.
int LinkShader_(Shader* material) { return material ? material->LinkShader() : 0; }

Shader* LoadShader_(const char* name, const char* vert_file, const char* frag_file) {
  // stages and kinds run in parallel, so entry i of one must describe entry i of the other, and
  // the count passed below must match both. Neither file is optional: a null one gives a null
  // material.
  const char* stages[] = {vert_file, frag_file};
  const int kinds[] = {ShaderObject::kVertex, ShaderObject::kFragment};
  return build_material(name, stages, kinds, 2, true);
}
Shader* CreateShader_(const char* name, const char* vert_source, const char* frag_source) {
  const char* stages[] = {vert_source, frag_source};
  const int kinds[] = {ShaderObject::kVertex, ShaderObject::kFragment};
  // false makes build_material treat the stages as source text instead of file names; the rest of
  // the path is the same as for LoadShader_.
  return build_material(name, stages, kinds, 2, false);
}
Shader* LoadShaderVGF_(const char* name, const char* vert_file, const char* geom_file, const char* frag_file) {
  const char* stages[] = {vert_file, geom_file, frag_file};
  // The geometry stage sits between the other two in both arrays, and this is also the order in
  // which the stages are added.
  const int kinds[] = {ShaderObject::kVertex, ShaderObject::kGeometry, ShaderObject::kFragment};
  return build_material(name, stages, kinds, 3, true);
}
Shader* CreateShaderVGF_(const char* name, const char* vert_source, const char* geom_source, const char* frag_source) {
  const char* stages[] = {vert_source, geom_source, frag_source};
  const int kinds[] = {ShaderObject::kVertex, ShaderObject::kGeometry, ShaderObject::kFragment};
  return build_material(name, stages, kinds, 3, false);
}
void FreeShader_(Shader* material) {
  if (material) draw_hold::free_later(material, [material] { material->FreeShader(); });
}

void ShadeEntity_(Entity* ent, Shader* material) {
  // dynamic_cast gives null for a null entity, so that case and entities of other types fall
  // through both tests and nothing happens. The material is not tested: a null one is stored in
  // the terrain or handed to the mesh.
  if (auto* terr = dynamic_cast<Terrain*>(ent))
    terr->ShaderMat = material;
  else if (auto* mesh = dynamic_cast<Mesh*>(ent))
    mesh->ShadeMesh(material);
}

Texture* ShaderTexture_(Shader* material, Texture* tex, const char* name, int unit) {
  // ShaderTexture_ and ShaderMaterial_ share one method and differ in its last argument, 0 here
  // and 1 there. This one also returns the texture the method gives back. Note that name and unit
  // come before tex in the method.
  return material && name ? material->ShaderTexture(name, unit, tex, 0) : nullptr;
}
void ShaderMaterial_(Shader* material, Texture* tex, const char* name, int unit) {
  if (material && name) material->ShaderTexture(name, unit, tex, 1);
}

void SetFloat_(Shader* material, const char* name, float v1) {
  // Passes the value itself, so a later change of the caller's variable has no effect; the Use
  // functions pass its address instead. C linkage allows no overloads, so the number of components
  // is part of each name.
  if (material && name) material->SetFloat(name, v1);
}
void SetFloat2_(Shader* material, const char* name, float v1, float v2) {
  if (material && name) material->SetFloat2(name, v1, v2);
}
void SetFloat3_(Shader* material, const char* name, float v1, float v2, float v3) {
  if (material && name) material->SetFloat3(name, v1, v2, v3);
}
void SetFloat4_(Shader* material, const char* name, float v1, float v2, float v3, float v4) {
  if (material && name) material->SetFloat4(name, v1, v2, v3, v4);
}
void SetInteger_(Shader* material, const char* name, int v1) {
  if (material && name) material->SetInteger(name, v1);
}
void SetInteger2_(Shader* material, const char* name, int v1, int v2) {
  if (material && name) material->SetInteger2(name, v1, v2);
}
void SetInteger3_(Shader* material, const char* name, int v1, int v2, int v3) {
  if (material && name) material->SetInteger3(name, v1, v2, v3);
}
void SetInteger4_(Shader* material, const char* name, int v1, int v2, int v3, int v4) {
  if (material && name) material->SetInteger4(name, v1, v2, v3, v4);
}

// A bound address is read at every draw, so a null one is not bound at all.
void UseFloat_(Shader* material, const char* name, float* v1) {
  // The variable has to outlive the binding, because its address is kept and not its value. A
  // local variable of the caller would be gone by the next draw.
  if (material && name && v1) material->UseFloat(name, v1);
}
void UseFloat2_(Shader* material, const char* name, float* v1, float* v2) {
  // The components come from separate addresses and need not lie next to each other. One null
  // address refuses the whole binding, so no uniform is bound in part.
  if (material && name && v1 && v2) material->UseFloat2(name, v1, v2);
}
void UseFloat3_(Shader* material, const char* name, float* v1, float* v2, float* v3) {
  if (material && name && v1 && v2 && v3) material->UseFloat3(name, v1, v2, v3);
}
void UseFloat4_(Shader* material, const char* name, float* v1, float* v2, float* v3, float* v4) {
  if (material && name && v1 && v2 && v3 && v4) material->UseFloat4(name, v1, v2, v3, v4);
}
void UseInteger_(Shader* material, const char* name, int* v1) {
  if (material && name && v1) material->UseInteger(name, v1);
}
void UseInteger2_(Shader* material, const char* name, int* v1, int* v2) {
  if (material && name && v1 && v2) material->UseInteger2(name, v1, v2);
}
void UseInteger3_(Shader* material, const char* name, int* v1, int* v2, int* v3) {
  if (material && name && v1 && v2 && v3) material->UseInteger3(name, v1, v2, v3);
}
void UseInteger4_(Shader* material, const char* name, int* v1, int* v2, int* v3, int* v4) {
  if (material && name && v1 && v2 && v3 && v4) material->UseInteger4(name, v1, v2, v3, v4);
}
void UseSurface_(Shader* material, const char* name, Surface* surf, int array_kind) {
  if (material && name) material->UseSurface(name, surf, array_kind);
}
void UseMatrix_(Shader* material, const char* name, int kind) {
  if (material && name) material->UseMatrix(name, kind);
}
void UseEntity_(Shader* material, const char* name, Entity* ent, int kind) {
  if (material && name && ent) material->UseEntity(name, ent, kind);
}
void ShaderFunction_(Shader* material, ShaderCallback on_activate, ShaderCallback on_deactivate) {
  if (material) material->ShaderFunction(on_activate, on_deactivate);
}
// Only the pointer is stored, and it replaces the previous one. Null is accepted and leaves the
// world without an ambient material.
void AmbientShader_(Shader* material) { Global::ambient_shader = material; }
int GetShaderProgram_(Shader* material) {
  // 0 is the answer for a null material, for one without a program, and for a program whose own id
  // is 0.
  return has_program(material) ? static_cast<int>(material->program->program) : 0;
}

}  // extern "C"
