// The shader commands: the material and shader object creators, forwards to their handles, and
// the flat functions that put a material on surfaces, meshes and entities.
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/tarnel.h"

using commands::call;
using commands::live;
using commands::set;

// There is no handle yet when a material is made, so the creators call static functions of TShader
// directly. The commands further down take the handle that comes back and reach its object through
// set, call or live.
ShaderH CreateShaderMaterial(const std::string& name) { return TShader::CreateShaderMaterial(name); }
// The two strings are the shader texts themselves; LoadShader has the same parameter types but
// takes file names. The compiler cannot tell the two apart, nor a swapped vertex and fragment
// argument.
ShaderH CreateShader(const std::string& name, const std::string& vert_source, const std::string& frag_source) {
  return TShader::CreateShader(name, vert_source, frag_source);
}
ShaderH CreateShaderVGF(const std::string& name, const std::string& vert_source, const std::string& geom_source,
                        const std::string& frag_source) {
  // The geometry stage goes between vertex and fragment. All four arguments are strings, so a
  // change of order here would still compile.
  return TShader::CreateShaderVGF(name, vert_source, geom_source, frag_source);
}
ShaderH LoadShader(const std::string& name, const std::string& vert_file, const std::string& frag_file) {
  return TShader::LoadShader(name, vert_file, frag_file);
}
ShaderH LoadShaderVGF(const std::string& name, const std::string& vert_file, const std::string& geom_file,
                      const std::string& frag_file) {
  return TShader::LoadShaderVGF(name, vert_file, geom_file, frag_file);
}
// The handle comes in by const reference, so freeing does not reset the caller's variable: it
// still refers to the object, and later commands can be given a freed handle.
int FreeShader(const ShaderH& shader) { return set(shader, &TShader::FreeShader); }
int LinkShader(const ShaderH& shader) { return call(shader, &TShader::LinkShader); }
// This goes through call because the method's result is the answer; the setters below go through
// set.
int GetShaderProgram(const ShaderH& shader) { return call(shader, &TShader::GetShaderProgram); }

ShaderObjectH CreateVertShader(const ShaderH& shader, const std::string& file) {
  // The shader is an argument here, not the receiver, so it is passed on as a handle and a Null
  // one is not stopped in this command.
  return TShaderObject::CreateVertShader(shader, file);
}
ShaderObjectH CreateFragShader(const ShaderH& shader, const std::string& file) {
  return TShaderObject::CreateFragShader(shader, file);
}
ShaderObjectH CreateVertShaderString(const ShaderH& shader, const std::string& source) {
  return TShaderObject::CreateVertShaderString(shader, source);
}
ShaderObjectH CreateFragShaderString(const ShaderH& shader, const std::string& source) {
  return TShaderObject::CreateFragShaderString(shader, source);
}
// The shader object is the receiver of these two, though it comes second.
int AttachVertShader(const ShaderH& shader, const ShaderObjectH& object) {
  // Only the object decides which instance the method runs on; the shader travels behind it as a
  // plain argument.
  return set(object, &TShaderObject::AttachVertShader, shader);
}
int AttachFragShader(const ShaderH& shader, const ShaderObjectH& object) {
  return set(object, &TShaderObject::AttachFragShader, shader);
}
int DeleteVertShader(const ShaderObjectH& object) { return set(object, &TShaderObject::DeleteVertShader); }
int DeleteFragShader(const ShaderObjectH& object) { return set(object, &TShaderObject::DeleteFragShader); }

// A Null or freed handle passes null: no surface is changed, or the material is taken off.
int ShadeSurface(const SurfH& surf, const ShaderH& shader) {
  ShadeSurface_(live(surf), live(shader));
  return 0;
}
int ShadeMesh(const MeshH& mesh, const ShaderH& shader) {
  // The flat function wants a Mesh, so the core pointer is cast down. A dynamic_cast gives null
  // both for a null pointer and for an entity that is not a Mesh, so ShadeMesh_ gets null in
  // either case.
  ShadeMesh_(dynamic_cast<Mesh*>(live(mesh)), live(shader));
  return 0;
}
int ShadeEntity(const Ent& ent, const ShaderH& shader) {
  // Any kind of entity is accepted, so no cast is needed as in ShadeMesh.
  ShadeEntity_(live(ent), live(shader));
  return 0;
}

// The handle is kept before the core hears of it; a Null shader takes the world's material away.
int AmbientShader(const ShaderH& shader) {
  // The static is a shared owner: the material stays in existence even if the caller drops its
  // handle, and the share in the previous material is given up here.
  TGlobal3D::ambient_shader = shader;
  // A Null handle has no object to call the method on, so that case goes straight to the flat
  // function with null.
  if (shader)
    shader->AmbientShader();
  else
    AmbientShader_(nullptr);
  return 0;
}

// The result is a texture handle, not a status, so this uses call; ShaderMaterial takes the same
// arguments but returns an int through set.
Tex ShaderTexture(const ShaderH& shader, const Tex& tex, const std::string& name, int unit) {
  return call(shader, &TShader::ShaderTexture, tex, name, unit);
}
int ShaderMaterial(const ShaderH& shader, const Tex& tex, const std::string& name, int unit) {
  return set(shader, &TShader::ShaderMaterial, tex, name, unit);
}
// The command's name fixes the number type, not the argument: SetFloat with 1 sends 1.0f, while
// SetInteger with 1.9f sends 1 by the usual C++ conversion.
int SetFloat(const ShaderH& shader, const std::string& name, float v1) { return set(shader, &TShader::SetFloat, name, v1); }
int SetFloat2(const ShaderH& shader, const std::string& name, float v1, float v2) {
  return set(shader, &TShader::SetFloat2, name, v1, v2);
}
int SetFloat3(const ShaderH& shader, const std::string& name, float v1, float v2, float v3) {
  return set(shader, &TShader::SetFloat3, name, v1, v2, v3);
}
int SetFloat4(const ShaderH& shader, const std::string& name, float v1, float v2, float v3, float v4) {
  return set(shader, &TShader::SetFloat4, name, v1, v2, v3, v4);
}
int SetInteger(const ShaderH& shader, const std::string& name, int v1) {
  return set(shader, &TShader::SetInteger, name, v1);
}
int SetInteger2(const ShaderH& shader, const std::string& name, int v1, int v2) {
  return set(shader, &TShader::SetInteger2, name, v1, v2);
}
int SetInteger3(const ShaderH& shader, const std::string& name, int v1, int v2, int v3) {
  return set(shader, &TShader::SetInteger3, name, v1, v2, v3);
}
int SetInteger4(const ShaderH& shader, const std::string& name, int v1, int v2, int v3, int v4) {
  return set(shader, &TShader::SetInteger4, name, v1, v2, v3, v4);
}
// Unlike SetFloat, the value comes as a non-const reference, so the caller must give a float
// variable and not a literal. Keep it a reference: a by-value parameter would hand
// TShader::UseFloat a local that is gone once this command returns.
int UseFloat(const ShaderH& shader, const std::string& name, float& v1) {
  return set(shader, &TShader::UseFloat, name, v1);
}
int UseFloat2(const ShaderH& shader, const std::string& name, float& v1, float& v2) {
  return set(shader, &TShader::UseFloat2, name, v1, v2);
}
int UseFloat3(const ShaderH& shader, const std::string& name, float& v1, float& v2, float& v3) {
  return set(shader, &TShader::UseFloat3, name, v1, v2, v3);
}
// The four variables are separate references, so they need not lie next to each other in memory.
int UseFloat4(const ShaderH& shader, const std::string& name, float& v1, float& v2, float& v3, float& v4) {
  return set(shader, &TShader::UseFloat4, name, v1, v2, v3, v4);
}
// An int reference does not bind to a float variable, so a mismatch that SetInteger would convert
// is a compile error here.
int UseInteger(const ShaderH& shader, const std::string& name, int& v1) {
  return set(shader, &TShader::UseInteger, name, v1);
}
int UseInteger2(const ShaderH& shader, const std::string& name, int& v1, int& v2) {
  return set(shader, &TShader::UseInteger2, name, v1, v2);
}
int UseInteger3(const ShaderH& shader, const std::string& name, int& v1, int& v2, int& v3) {
  return set(shader, &TShader::UseInteger3, name, v1, v2, v3);
}
int UseInteger4(const ShaderH& shader, const std::string& name, int& v1, int& v2, int& v3, int& v4) {
  return set(shader, &TShader::UseInteger4, name, v1, v2, v3, v4);
}
// The surface is passed as a handle, not as a core pointer from live, and array_kind goes on
// without a range check.
int UseSurface(const ShaderH& shader, const std::string& name, const SurfH& surf, int array_kind) {
  return set(shader, &TShader::UseSurface, name, surf, array_kind);
}
int UseMatrix(const ShaderH& shader, const std::string& name, int mode) {
  return set(shader, &TShader::UseMatrix, name, mode);
}
int UseEntity(const ShaderH& shader, const std::string& name, const Ent& ent, int mode) {
  return set(shader, &TShader::UseEntity, name, ent, mode);
}
// These are plain function pointers: a free function or a lambda without captures fits, but one
// that captures does not, so any state must be reached some other way.
int ShaderFunction(const ShaderH& shader, void (*on_activate)(), void (*on_deactivate)()) {
  return set(shader, &TShader::ShaderFunction, on_activate, on_deactivate);
}
