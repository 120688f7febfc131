// TShader and TShaderObject: the handles over a core shader material and a core shader object, and
// the material commands that forward to the flat functions.
#pragma once

#include <memory>
#include <string>

class Shader;
class ShaderObject;
class TEntity;
class TSurface;
class TTexture;

class TShader {
 public:
  Shader* instance = nullptr;
  int exists = 0;  // 1 from InitFields until the material is freed

  TShader() = default;
  TShader(const TShader&) = delete;
  TShader& operator=(const TShader&) = delete;

  static std::shared_ptr<TShader> CreateObject(Shader* instance);
  static void FreeObject(Shader* instance);
  static std::shared_ptr<TShader> GetObject(Shader* instance);
  // Null for the Null handle and for a handle whose material was freed, so that nothing reaches
  // the core through a dead handle.
  static Shader* GetInstance(const std::shared_ptr<TShader>& h);
  void InitFields();

  // Creators; Null when the core makes no material. The file forms write " Invalid shader file: "
  // for each file that is not there, and still make the material.
  static std::shared_ptr<TShader> CreateShaderMaterial(const std::string& name);
  static std::shared_ptr<TShader> LoadShader(const std::string& name, const std::string& vert_file,
                                             const std::string& frag_file);
  static std::shared_ptr<TShader> LoadShaderVGF(const std::string& name, const std::string& vert_file,
                                                const std::string& geom_file, const std::string& frag_file);
  static std::shared_ptr<TShader> CreateShader(const std::string& name, const std::string& vert_source,
                                               const std::string& frag_source);
  static std::shared_ptr<TShader> CreateShaderVGF(const std::string& name, const std::string& vert_source,
                                                  const std::string& geom_source, const std::string& frag_source);

  // Frees the material with its program and attached shader objects; a second call does nothing.
  void FreeShader();
  int LinkShader();
  void ShadeSurface(const std::shared_ptr<TSurface>& surf);
  // Every surface of the mesh, not its children.
  void ShadeMesh(const std::shared_ptr<TEntity>& mesh);
  // A terrain keeps the material, a mesh hands it to its surfaces, other entities ignore it.
  void ShadeEntity(const std::shared_ptr<TEntity>& ent);
  // A 2D sampler slot; the handle of the texture now in the slot (a new one when it had none),
  // Null for an empty slot.
  std::shared_ptr<TTexture> ShaderTexture(const std::shared_ptr<TTexture>& tex, const std::string& name, int unit);
  // A 3D sampler slot.
  int ShaderMaterial(const std::shared_ptr<TTexture>& tex, const std::string& name, int unit);

  // Uploaded once, now.
  void SetFloat(const std::string& name, float v1);
  void SetFloat2(const std::string& name, float v1, float v2);
  void SetFloat3(const std::string& name, float v1, float v2, float v3);
  void SetFloat4(const std::string& name, float v1, float v2, float v3, float v4);
  void SetInteger(const std::string& name, int v1);
  void SetInteger2(const std::string& name, int v1, int v2);
  void SetInteger3(const std::string& name, int v1, int v2, int v3);
  void SetInteger4(const std::string& name, int v1, int v2, int v3, int v4);

  // Bound by address and read at every draw: the variables must live as long as the material
  // (globals or members, never locals of a function that returns).
  void UseFloat(const std::string& name, float& v1);
  void UseFloat2(const std::string& name, float& v1, float& v2);
  void UseFloat3(const std::string& name, float& v1, float& v2, float& v3);
  void UseFloat4(const std::string& name, float& v1, float& v2, float& v3, float& v4);
  void UseInteger(const std::string& name, int& v1);
  void UseInteger2(const std::string& name, int& v1, int& v2);
  void UseInteger3(const std::string& name, int& v1, int& v2, int& v3);
  void UseInteger4(const std::string& name, int& v1, int& v2, int& v3, int& v4);
  // A vertex array of the surface (Null: the drawn surface's); kinds as the core's UseSurface.
  void UseSurface(const std::string& name, const std::shared_ptr<TSurface>& surf, int array_kind);
  void UseMatrix(const std::string& name, int mode);
  void UseEntity(const std::string& name, const std::shared_ptr<TEntity>& ent, int mode);
  void ShaderFunction(void (*on_activate)(), void (*on_deactivate)());
  // Makes this the world's material and TGlobal3D::ambient_shader its handle.
  void AmbientShader();
  int GetShaderProgram();
};

class TShaderObject {
 public:
  // Null once the core object is gone (deleted, or freed with a material), so a kept handle
  // passes null to the core and is ignored there.
  ShaderObject* instance = nullptr;

  TShaderObject() = default;
  TShaderObject(const TShaderObject&) = delete;
  TShaderObject& operator=(const TShaderObject&) = delete;

  static std::shared_ptr<TShaderObject> CreateObject(ShaderObject* instance);
  static void FreeObject(ShaderObject* instance);
  static std::shared_ptr<TShaderObject> GetObject(ShaderObject* instance);
  static ShaderObject* GetInstance(const std::shared_ptr<TShaderObject>& h);

  // Compiled for the material (which must have a program) but not attached to it; Null when the
  // file is missing or the source does not compile. The file forms write " Invalid shader file: "
  // for a file that is not there.
  static std::shared_ptr<TShaderObject> CreateVertShader(const std::shared_ptr<TShader>& material,
                                                         const std::string& file);
  static std::shared_ptr<TShaderObject> CreateFragShader(const std::shared_ptr<TShader>& material,
                                                         const std::string& file);
  static std::shared_ptr<TShaderObject> CreateVertShaderString(const std::shared_ptr<TShader>& material,
                                                               const std::string& source);
  static std::shared_ptr<TShaderObject> CreateFragShaderString(const std::shared_ptr<TShader>& material,
                                                               const std::string& source);

  void AttachVertShader(const std::shared_ptr<TShader>& material);
  void AttachFragShader(const std::shared_ptr<TShader>& material);
  // Detach from every program and delete the object.
  void DeleteVertShader();
  void DeleteFragShader();
};
