// The wrappers of pending_commands.h: a Null handle does nothing and gives 0 or Null.
#include "demos/common/pending_commands.h"

#include "engine/core/mesh/mesh.h"

// Forwards plain function calls to the static and member methods of the engine's handle classes,
// checking the handles it is about to call through. Where something is made, measured or linked,
// the method's own result comes back. The uniform setters, the two attach calls and ShadeEntity
// give 0 whether or not the call went through, so their result says nothing about success.
// LoadAnimMesh and SetDisplaySize do more than forward: one wraps a raw engine mesh in a handle,
// the other writes the engine's global display size.
std::shared_ptr<TShader> CreateShaderMaterial(const std::string& name) { return TShader::CreateShaderMaterial(name); }
std::shared_ptr<TShader> LoadShader(const std::string& name, const std::string& vert_file,
                                    const std::string& frag_file) {
  return TShader::LoadShader(name, vert_file, frag_file);
}
// A 0 for a Null shader looks the same as a 0 from the method itself, so a caller that must tell
// them apart has to test the handle first.
int LinkShader(const std::shared_ptr<TShader>& shader) { return shader ? shader->LinkShader() : 0; }
std::shared_ptr<TShaderObject> CreateVertShaderString(const std::shared_ptr<TShader>& shader,
                                                      const std::string& source) {
  return shader ? TShaderObject::CreateVertShaderString(shader, source) : nullptr;
}
std::shared_ptr<TShaderObject> CreateFragShaderString(const std::shared_ptr<TShader>& shader,
                                                      const std::string& source) {
  return shader ? TShaderObject::CreateFragShaderString(shader, source) : nullptr;
}
// The call runs from the shader object to the shader, the reverse of the parameter order here,
// which is why both handles are tested.
int AttachVertShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& object) {
  if (shader && object) object->AttachVertShader(shader);
  return 0;
}
int AttachFragShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& object) {
  if (shader && object) object->AttachFragShader(shader);
  return 0;
}
int ShadeEntity(const Ent& ent, const std::shared_ptr<TShader>& shader) {
  if (ent && shader) shader->ShadeEntity(ent);
  return 0;
}
// The shader is the one handle tested; a Null texture is passed on to the method as it is.
Tex ShaderTexture(const std::shared_ptr<TShader>& shader, const Tex& tex, const std::string& name, int unit) {
  return shader ? shader->ShaderTexture(tex, name, unit) : nullptr;
}
int SetFloat(const std::shared_ptr<TShader>& shader, const std::string& name, float v1) {
  if (shader) shader->SetFloat(name, v1);
  return 0;
}
int SetFloat2(const std::shared_ptr<TShader>& shader, const std::string& name, float v1, float v2) {
  if (shader) shader->SetFloat2(name, v1, v2);
  return 0;
}
int SetFloat3(const std::shared_ptr<TShader>& shader, const std::string& name, float v1, float v2, float v3) {
  if (shader) shader->SetFloat3(name, v1, v2, v3);
  return 0;
}
int SetInteger(const std::shared_ptr<TShader>& shader, const std::string& name, int v1) {
  if (shader) shader->SetInteger(name, v1);
  return 0;
}
// The reference is handed on without a copy, so the shader is given the caller's own variable and
// not a temporary of this wrapper.
int UseFloat(const std::shared_ptr<TShader>& shader, const std::string& name, float& v1) {
  if (shader) shader->UseFloat(name, v1);
  return 0;
}
int UseInteger(const std::shared_ptr<TShader>& shader, const std::string& name, int& v1) {
  if (shader) shader->UseInteger(name, v1);
  return 0;
}

Tex CreateTexture(int width, int height, int flags, int frames) {
  return TTexture::CreateTexture(width, height, flags, frames);
}
int TextureWidth(const Tex& tex) { return tex ? tex->TextureWidth() : 0; }
int TextureHeight(const Tex& tex) { return tex ? tex->TextureHeight() : 0; }
int TexToBuffer(const Tex& tex, unsigned char* buffer, int frame) { return tex ? tex->TexToBuffer(buffer, frame) : 0; }

std::shared_ptr<TMesh> CreateCube(const Ent& parent) { return TMesh::CreateCube(parent); }
std::shared_ptr<TSprite> CreateSprite(const Ent& parent) { return TSprite::CreateSprite(parent); }
std::shared_ptr<TMesh> CopyMesh(const std::shared_ptr<TMesh>& mesh, const Ent& parent) {
  return mesh ? mesh->CopyMesh(parent) : nullptr;
}
int FitMesh(const std::shared_ptr<TMesh>& mesh, float x, float y, float z, float width, float height, float depth,
            int uniform) {
  return mesh ? mesh->FitMesh(x, y, z, width, height, depth, uniform) : 0;
}
// A Null parent becomes a null pointer without going through GetInstance. A failed load leaves
// before a handle is made, and CreateAllChildren runs on the new handle before any caller sees it.
std::shared_ptr<TMesh> LoadAnimMesh(const std::string& file, const Ent& parent) {
  Mesh* mesh = Mesh::LoadAnimMesh(file, parent ? TEntity::GetInstance(parent) : nullptr);
  if (!mesh) return nullptr;
  std::shared_ptr<TMesh> handle = TMesh::CreateObject(mesh);
  handle->CreateAllChildren();
  return handle;
}

// The globals are pointers to the size, not the size itself. Each is tested separately, so with
// one of them null the other is still written.
int SetDisplaySize(int width, int height) {
  if (TGlobal3D::width) *TGlobal3D::width = width;
  if (TGlobal3D::height) *TGlobal3D::height = height;
  return 0;
}
