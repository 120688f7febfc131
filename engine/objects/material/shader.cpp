// TShader and TShaderObject: their maps, the creators with their file checks, and the material
// methods that hand their strings and handles to the flat functions.
#include "engine/objects/material/shader.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/world/free_after_draw.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"

namespace {

// The file is still handed on: the core then fails to read it, and the material lacks that stage.
void check_shader_file(const std::string& file) {
  // Anything but a plain file is logged, so a directory's path is reported just like a missing
  // one. Nothing is returned, so the creators cannot branch on the outcome.
  if (platform::FileType(file) != platform::FILETYPE_FILE) platform::DebugLog(" Invalid shader file: " + file);
}

// What the core kept of the stages and links that failed in the call (GL's logs) goes on the debug
// log; the call's result passes through.
template <typename T>
T logged(T result) {
  // The core call is this function's argument, so it has finished before the lines are taken;
  // taking them after each call keeps one material's messages from turning up under the next.
  for (const std::string& line : shader_log::take()) platform::DebugLog(line);
  return result;
}

}  // namespace

// Looks the address up before making a handle, so that repeated calls for one core material share
// a handle. Null gives Null, which lets the creators pass a failed core result straight in.
std::shared_ptr<TShader> TShader::CreateObject(Shader* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TShader>();
  HandleRegistry::shader_map[address] = h;
  h->instance = address;
  // Has to follow the assignment of instance: exists is worked out from it, and with exists at 0
  // the material methods would do nothing.
  h->InitFields();
  return h;
}

void TShader::FreeObject(Shader* address) { HandleRegistry::shader_map.erase(address); }
std::shared_ptr<TShader> TShader::GetObject(Shader* address) {
  return find_handle<TShader>(HandleRegistry::shader_map, address);
}
Shader* TShader::GetInstance(const std::shared_ptr<TShader>& h) { return core_of(h); }
void TShader::InitFields() { exists = instance ? 1 : 0; }

// Takes a name and no stages, so there is no file to check and no log to pass on. Stages come from
// TShaderObject's creators and attach methods, and LinkShader links them.
std::shared_ptr<TShader> TShader::CreateShaderMaterial(const std::string& name) {
  return CreateObject(CreateShaderMaterial_(name.c_str()));
}

std::shared_ptr<TShader> TShader::LoadShader(const std::string& name, const std::string& vert_file,
                                             const std::string& frag_file) {
  check_shader_file(vert_file);
  check_shader_file(frag_file);
  // Runs from the inside out: the core loads, its messages are logged, then the result is wrapped.
  // The messages are therefore written even when the result is null and the caller gets Null.
  return CreateObject(logged(LoadShader_(name.c_str(), vert_file.c_str(), frag_file.c_str())));
}

std::shared_ptr<TShader> TShader::LoadShaderVGF(const std::string& name, const std::string& vert_file,
                                                const std::string& geom_file, const std::string& frag_file) {
  check_shader_file(vert_file);
  check_shader_file(geom_file);
  check_shader_file(frag_file);
  // Each of the three files is checked on its own above, so one call can log up to three invalid
  // paths before the core's own messages.
  return CreateObject(logged(LoadShaderVGF_(name.c_str(), vert_file.c_str(), geom_file.c_str(), frag_file.c_str())));
}

// The strings are the shader text itself, so no path is checked. They go on as C strings, so a
// zero character inside one would end the text there.
std::shared_ptr<TShader> TShader::CreateShader(const std::string& name, const std::string& vert_source,
                                               const std::string& frag_source) {
  return CreateObject(logged(CreateShader_(name.c_str(), vert_source.c_str(), frag_source.c_str())));
}

std::shared_ptr<TShader> TShader::CreateShaderVGF(const std::string& name, const std::string& vert_source,
                                                  const std::string& geom_source, const std::string& frag_source) {
  return CreateObject(
      logged(CreateShaderVGF_(name.c_str(), vert_source.c_str(), geom_source.c_str(), frag_source.c_str())));
}

// The core's free reaches the handle side through the freed-object notice too, which also takes
// the handles of the material's shader objects out of their map.
void TShader::FreeShader() {
  // A handle already freed stops at the first test and is never put off. When free_after_draw
  // returns true, exists is still 1, so a later call of this same method gets past that test.
  if (exists != 1 || free_after_draw(this, &TShader::FreeShader)) return;
  // Kept in a local because the map entry is erased by this address after the core's free, when
  // the handle's own instance may no longer hold it.
  Shader* address = core_of(this);
  // Dropped before the core's free, so that a method called on this handle while the free runs
  // finds it dead and leaves the core alone.
  exists = 0;
  FreeShader_(address);
  // Stays last: the map's entry may hold the last reference to this handle, so no member is read
  // after it.
  FreeObject(address);
}

// A freed handle gives 0 without reaching the core; otherwise the core's result comes back once
// the link messages are logged.
int TShader::LinkShader() { return exists ? logged(LinkShader_(core_of(this))) : 0; }

void TShader::ShadeSurface(const std::shared_ptr<TSurface>& surf) {
  if (exists) ShadeSurface_(TSurface::GetInstance(surf), core_of(this));
}

void TShader::ShadeMesh(const std::shared_ptr<TEntity>& mesh) {
  // An entity of another kind, such as a camera, becomes null in the cast instead of being taken
  // for a mesh.
  if (exists) ShadeMesh_(dynamic_cast<Mesh*>(core_of(mesh)), core_of(this));
}

void TShader::ShadeEntity(const std::shared_ptr<TEntity>& ent) {
  if (exists) ShadeEntity_(core_of(ent), core_of(this));
}

std::shared_ptr<TTexture> TShader::ShaderTexture(const std::shared_ptr<TTexture>& tex, const std::string& name,
                                                 int unit) {
  if (!exists) return nullptr;
  // The handle returned is that of the texture the core gives back, which is looked up or made
  // here and not assumed to be the one passed in.
  return TTexture::CreateObject(ShaderTexture_(instance, TTexture::GetInstance(tex), name.c_str(), unit));
}

// Returns 0 whether or not the core was called, so the result tells a caller nothing.
int TShader::ShaderMaterial(const std::shared_ptr<TTexture>& tex, const std::string& name, int unit) {
  if (exists) ShaderMaterial_(core_of(this), TTexture::GetInstance(tex), name.c_str(), unit);
  return 0;
}

// The Set methods hand over the values themselves, so the caller's variables are free to go
// afterwards; compare the Use methods below.
void TShader::SetFloat(const std::string& name, float v1) {
  if (exists) SetFloat_(core_of(this), name.c_str(), v1);
}
void TShader::SetFloat2(const std::string& name, float v1, float v2) {
  if (exists) SetFloat2_(core_of(this), name.c_str(), v1, v2);
}
void TShader::SetFloat3(const std::string& name, float v1, float v2, float v3) {
  if (exists) SetFloat3_(core_of(this), name.c_str(), v1, v2, v3);
}
void TShader::SetFloat4(const std::string& name, float v1, float v2, float v3, float v4) {
  if (exists) SetFloat4_(core_of(this), name.c_str(), v1, v2, v3, v4);
}
// A float argument is cut to an integer before the call: 2.7 arrives as 2.
void TShader::SetInteger(const std::string& name, int v1) {
  if (exists) SetInteger_(core_of(this), name.c_str(), v1);
}
void TShader::SetInteger2(const std::string& name, int v1, int v2) {
  if (exists) SetInteger2_(core_of(this), name.c_str(), v1, v2);
}
void TShader::SetInteger3(const std::string& name, int v1, int v2, int v3) {
  if (exists) SetInteger3_(core_of(this), name.c_str(), v1, v2, v3);
}
void TShader::SetInteger4(const std::string& name, int v1, int v2, int v3, int v4) {
  if (exists) SetInteger4_(core_of(this), name.c_str(), v1, v2, v3, v4);
}

// The core gets the variable's address, not its value, so the variable must stay alive and in
// place for as long as the core may read it. A local that goes out of scope, or an element of a
// vector that grows, would leave a dangling pointer. A literal does not compile here.
void TShader::UseFloat(const std::string& name, float& v1) {
  if (exists) UseFloat_(core_of(this), name.c_str(), &v1);
}
void TShader::UseFloat2(const std::string& name, float& v1, float& v2) {
  // Each component has its own address, so the two need not lie side by side in memory; both must
  // live long enough.
  if (exists) UseFloat2_(core_of(this), name.c_str(), &v1, &v2);
}
void TShader::UseFloat3(const std::string& name, float& v1, float& v2, float& v3) {
  if (exists) UseFloat3_(core_of(this), name.c_str(), &v1, &v2, &v3);
}
void TShader::UseFloat4(const std::string& name, float& v1, float& v2, float& v3, float& v4) {
  if (exists) UseFloat4_(core_of(this), name.c_str(), &v1, &v2, &v3, &v4);
}
// The same lifetime rule holds for the integer variables.
void TShader::UseInteger(const std::string& name, int& v1) {
  if (exists) UseInteger_(core_of(this), name.c_str(), &v1);
}
void TShader::UseInteger2(const std::string& name, int& v1, int& v2) {
  if (exists) UseInteger2_(core_of(this), name.c_str(), &v1, &v2);
}
void TShader::UseInteger3(const std::string& name, int& v1, int& v2, int& v3) {
  if (exists) UseInteger3_(core_of(this), name.c_str(), &v1, &v2, &v3);
}
void TShader::UseInteger4(const std::string& name, int& v1, int& v2, int& v3, int& v4) {
  if (exists) UseInteger4_(core_of(this), name.c_str(), &v1, &v2, &v3, &v4);
}

void TShader::UseSurface(const std::string& name, const std::shared_ptr<TSurface>& surf, int array_kind) {
  if (exists) UseSurface_(core_of(this), name.c_str(), TSurface::GetInstance(surf), array_kind);
}
void TShader::UseMatrix(const std::string& name, int mode) {
  if (exists) UseMatrix_(core_of(this), name.c_str(), mode);
}
void TShader::UseEntity(const std::string& name, const std::shared_ptr<TEntity>& ent, int mode) {
  if (exists) UseEntity_(core_of(this), name.c_str(), core_of(ent), mode);
}
// Plain function pointers, so a lambda fits only if it captures nothing.
void TShader::ShaderFunction(void (*on_activate)(), void (*on_deactivate)()) {
  if (exists) ShaderFunction_(core_of(this), on_activate, on_deactivate);
}

void TShader::AmbientShader() {
  if (!exists) return;
  AmbientShader_(core_of(this));
  // Read back from the core instead of storing this handle, so the object layer's global follows
  // what the core really holds, and becomes Null if that is null.
  TGlobal3D::ambient_shader = CreateObject(StaticShaderPtr(kClassGlobal, kGlobalVar_ambient_shader));
}

// 0 stands for a freed handle; GL gives no program that name.
int TShader::GetShaderProgram() { return exists ? GetShaderProgram_(core_of(this)) : 0; }

std::shared_ptr<TShaderObject> TShaderObject::CreateObject(ShaderObject* address) {
  if (!address) return nullptr;
  auto h = std::make_shared<TShaderObject>();
  // The address is the key by which GetObject finds this handle and FreeObject drops it.
  HandleRegistry::shaderobject_map[address] = h;
  h->instance = address;
  return h;
}

void TShaderObject::FreeObject(ShaderObject* address) { HandleRegistry::shaderobject_map.erase(address); }
std::shared_ptr<TShaderObject> TShaderObject::GetObject(ShaderObject* address) {
  return find_handle<TShaderObject>(HandleRegistry::shaderobject_map, address);
}
ShaderObject* TShaderObject::GetInstance(const std::shared_ptr<TShaderObject>& h) { return core_of(h); }

std::shared_ptr<TShaderObject> TShaderObject::CreateVertShader(const std::shared_ptr<TShader>& material,
                                                               const std::string& file) {
  check_shader_file(file);
  // The file check only logs, so the core still tries to compile; a null result comes out as a
  // Null handle after its messages are logged.
  return CreateObject(logged(CreateVertShader_(TShader::GetInstance(material), file.c_str())));
}
std::shared_ptr<TShaderObject> TShaderObject::CreateFragShader(const std::shared_ptr<TShader>& material,
                                                               const std::string& file) {
  check_shader_file(file);
  return CreateObject(logged(CreateFragShader_(TShader::GetInstance(material), file.c_str())));
}
std::shared_ptr<TShaderObject> TShaderObject::CreateVertShaderString(const std::shared_ptr<TShader>& material,
                                                                     const std::string& source) {
  // Source text in place of a path, hence no file check.
  return CreateObject(logged(CreateVertShaderString_(TShader::GetInstance(material), source.c_str())));
}
std::shared_ptr<TShaderObject> TShaderObject::CreateFragShaderString(const std::shared_ptr<TShader>& material,
                                                                     const std::string& source) {
  return CreateObject(logged(CreateFragShaderString_(TShader::GetInstance(material), source.c_str())));
}

void TShaderObject::AttachVertShader(const std::shared_ptr<TShader>& material) {
  // The core takes the material first and the shader object second.
  AttachVertShader_(TShader::GetInstance(material), core_of(this));
}
void TShaderObject::AttachFragShader(const std::shared_ptr<TShader>& material) {
  AttachFragShader_(TShader::GetInstance(material), core_of(this));
}
void TShaderObject::DeleteVertShader() {
  // The delete reaches the core only when free_after_draw declines it; otherwise this method ends
  // with nothing deleted yet.
  if (!free_after_draw(this, &TShaderObject::DeleteVertShader)) DeleteVertShader_(core_of(this));
}
void TShaderObject::DeleteFragShader() {
  if (!free_after_draw(this, &TShaderObject::DeleteFragShader)) DeleteFragShader_(core_of(this));
}
