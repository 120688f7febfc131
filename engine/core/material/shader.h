// Shader materials: a GL program, sampler texture slots and the uniform bindings that are read
// again and uploaded at every activation.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class Entity;
class MaterialSlot;
class Matrix;
class ProgramObject;
class Surface;
class Terrain;
class Texture;

struct SamplerSlot {
  Texture* texture = nullptr;  // not owned; null once the texture is freed
  int unit = 0;
  int is3D = 0;
};

// One value read and uploaded at every activation. What it reads depends on the kind (0 to 19):
// 0-3 float uniforms, 4-7 float attributes, 8-11 int uniforms (values), 12 and 13 an entity's
// matrix or its inverse (entity), 14 a vertex array (surface, array_kind), 15-18 the drawn
// matrix, the camera's view, its projection and view times drawn matrix, 19 callbacks.
struct UniformBinding {
  int location = -1;
  int kind = 0;
  void* values[4] = {};  // not owned: the variables must outlive the material
  Entity* entity = nullptr;
  Surface* surface = nullptr;  // null: the surface being drawn
  int array_kind = 0;
  void (*on_activate)() = nullptr;
  void (*on_deactivate)() = nullptr;
  // Set when the bound entity or surface is freed; the binding then uploads nothing.
  bool released = false;
};

class Shader {
 public:
  static constexpr int kSlots = 255;

  std::array<std::unique_ptr<SamplerSlot>, kSlots> slots;
  ProgramObject* program = nullptr;  // owned; null when GL made no program
  int id = 0;
  std::string name;
  std::vector<UniformBinding> bindings;

  static std::vector<Shader*> shader_list;
  static int next_id;
  // The GL program last bound for the ambient shader; what every material rebinds afterwards.
  static unsigned int current_program;

  static Shader* CreateShaderMaterial(const std::string& material_name);
  // The GL shader name of the object compiled and attached; 0 when nothing was.
  int AddShaderFromFile(const std::string& path, int kind);
  int AddShaderFromString(const std::string& source, int kind);
  // 1 when the program linked; 0 otherwise, and then the material has no working program.
  int LinkShader();

  // Puts the texture in slot unit and points the sampler at that unit; returns the slot's
  // texture. A null texture leaves the slot as it is; a unit outside 0-254 does nothing.
  Texture* ShaderTexture(const std::string& sampler, int unit, Texture* tex, int is3D);

  // Uploaded once, now.
  void SetInteger(const std::string& var, int v1);
  void SetInteger2(const std::string& var, int v1, int v2);
  void SetInteger3(const std::string& var, int v1, int v2, int v3);
  void SetInteger4(const std::string& var, int v1, int v2, int v3, int v4);
  void SetFloat(const std::string& var, float v1);
  void SetFloat2(const std::string& var, float v1, float v2);
  void SetFloat3(const std::string& var, float v1, float v2, float v3);
  void SetFloat4(const std::string& var, float v1, float v2, float v3, float v4);

  // Read through the addresses and uploaded at every activation.
  void UseFloat(const std::string& var, float* v1);
  void UseFloat2(const std::string& var, float* v1, float* v2);
  void UseFloat3(const std::string& var, float* v1, float* v2, float* v3);
  void UseFloat4(const std::string& var, float* v1, float* v2, float* v3, float* v4);
  void UseInteger(const std::string& var, int* v1);
  void UseInteger2(const std::string& var, int* v1, int* v2);
  void UseInteger3(const std::string& var, int* v1, int* v2, int* v3);
  void UseInteger4(const std::string& var, int* v1, int* v2, int* v3, int* v4);
  // Mode 0 the entity's world matrix, 1 its inverse; other modes add nothing.
  void UseEntity(const std::string& var, Entity* ent, int mode);
  // Mode 0 the drawn matrix, 1 the camera's view, 2 its projection, 3 view times drawn matrix;
  // other modes add nothing.
  void UseMatrix(const std::string& var, int mode);
  // Array kinds: 1 positions, 2 and 3 texture sets 0 and 1, 4 normals, 5 colours as RGB, 6 RGBA.
  void UseSurface(const std::string& var, Surface* surf, int array_kind);
  void ShaderFunction(void (*on_activate)(), void (*on_deactivate)());

  void BindProgram();
  void RestoreProgram();
  // Before a draw: binds the program, uploads every binding and, with a surface or a terrain,
  // binds the texture slots. matrix is the drawn entity's world matrix (null: identity).
  // vertices_read is how many vertices the draw reads its arrays for; below 0, as many as surf
  // holds (none without a surface). No array shorter than that is enabled.
  void Activate(const Matrix* matrix, Surface* surf, Terrain* terr, int vertices_read = -1);
  // Activate in its two steps, for a draw that reads the surface between them: the first binds the
  // program and uploads the bindings in order, the activation callbacks among them, but for the
  // vertex arrays; the second points those and binds the slots, for the surface as the callbacks
  // left it (a callback may add to it, clear it, or move its arrays).
  void UploadBindings(const Matrix* matrix);
  void BindArrays(Surface* surf, Terrain* terr, int vertices_read = -1);
  void Deactivate();
  // Frees the material, its program and every shader object attached to it, and takes it out
  // of every surface, terrain and world slot that holds it.
  void FreeShader();

  // Subscribed to the freed-object notice: an entity, surface or texture being freed is forgotten
  // in every material.
  static void ReleaseEntity(Entity* ent);
  static void ReleaseSurface(Surface* surf);
  static void ReleaseTexture(Texture* tex);

 private:
  friend class MaterialSlot;
  Shader() = default;
  // Every slot naming this material; FreeShader empties them all.
  std::unordered_set<MaterialSlot*> holders;
  // A GL program to attach stages to; a working one has also linked, so that it can be used.
  bool HasProgram() const;
  bool HasWorkingProgram() const;
  void AddBinding(UniformBinding binding);
  // The set-function frame: bind, upload, restore.
  template <typename Upload>
  void SetValue(Upload upload);
  template <typename UniformCall, typename AttribCall>
  void SetFloatValue(const std::string& var, UniformCall to_uniform, AttribCall to_attribute);
  void BindSlots(Surface* surf, Terrain* terr, std::size_t reads);
};
