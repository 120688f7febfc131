// GLSL shader objects and programs: compiled vertex, fragment and geometry shaders, the GL
// programs they are attached to, the active variables of a linked program, and thin GL wrappers.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class ProgramObject;
class Surface;
class Terrain;

// Why shader stages did not compile and programs did not link, in GL's own words (its info logs):
// lines kept here, the core writing no message itself, until the object layer takes them for the
// debug log. Each names the material and the stage: " Shader glass, fragment stage: does not
// compile: 0:3(12): error: ..." (a log of several lines gives a line each).
namespace shader_log {
void put(const std::string& material, const std::string& stage, const std::string& why);
// The stage's name in the lines: "vertex stage", "fragment stage", "geometry stage", with the file
// of a stage read from one.
std::string stage_name(int kind, const std::string& file = {});
// what, followed by GL's log when the log says anything: "does not compile: 0:3(12): error: ...".
std::string with_log(const std::string& what, const std::string& log);
// The lines put since the last take, oldest first.
std::vector<std::string> take();
}  // namespace shader_log

class ShaderObject {
 public:
  static constexpr int kVertex = 35633;    // GL_VERTEX_SHADER
  static constexpr int kFragment = 35632;  // GL_FRAGMENT_SHADER
  static constexpr int kGeometry = 36313;  // GL_GEOMETRY_SHADER

  unsigned int shader = 0;
  // One entry per attachment made through the engine.
  std::vector<ProgramObject*> program_list;
  std::string name;  // the path of an object made from a file

  static std::vector<ShaderObject*> shader_obj_list;
  // Why the last CreateFromFile or CreateFromString gave null (GL's compile log for a source that
  // does not compile); empty after one that made an object.
  static std::string failure;

  // Null when the file cannot be read, holds under 13 bytes or does not compile.
  static ShaderObject* CreateFromFile(const std::string& path, int kind);
  // Null for text of 12 characters or fewer (without any GL call) or text that does not compile.
  static ShaderObject* CreateFromString(const std::string& source, int kind);

  // Detaches the object from every program that holds it, deletes it and frees it.
  void DeleteShader(int kind);

 private:
  ShaderObject() = default;
  static ShaderObject* Compile(const std::string& source, int kind);
};

class ProgramObject {
 public:
  static constexpr int kUniform = 1;
  static constexpr int kAttribute = 2;

  unsigned int program = 0;  // 0 once a failed link has deleted the GL program
  // Whether a link has made the program usable: GL refuses to use or query one that is not.
  bool linked = false;
  std::string name;
  std::vector<ShaderObject*> vert_list, frag_list, geom_list;
  // Kind (kUniform or kAttribute) of every active variable, by the name GL reports.
  std::map<std::string, int> active;

  static std::vector<ProgramObject*> program_list;

  // A new program in program_list; null (and nothing listed) when GL makes no program.
  static ProgramObject* NewProgram(const std::string& program_name);
  // Deletes the GL program and frees the record; the attached objects are the caller's.
  void FreeProgram();

  void AttachShader(ShaderObject* obj, int kind);
  void DetachShader(ShaderObject* obj, int kind);
  void ReadActiveVariables();
  // 1 on success; on failure the GL program is deleted and the record can no longer be used, and
  // failure holds GL's link log.
  int Link();
  // Deletes the GL program as a failed link does, so that the record can no longer be used.
  void Discard();
  std::string failure;

  // The kind of an active variable, 0 for none. An array element or an array's bare name also
  // finds the array, which GL reports under its first element's name.
  int VariableKind(const std::string& var) const;

  // The list a kind files into; null for other kinds.
  std::vector<ShaderObject*>* ListOfKind(int kind);

  void Use();
  void Unuse();
  int GetUniformLocation(const std::string& var);
  int GetAttribLocation(const std::string& var);

  void VertexAttribShort1(int location, float v1);
  void VertexAttribShort2(int location, float v1, float v2);
  void VertexAttribShort3(int location, float v1, float v2, float v3);
  void VertexAttribShort4(int location, float v1, float v2, float v3, float v4);
  void VertexAttribDouble1(int location, double v1);
  void VertexAttribDouble2(int location, double v1, double v2);
  void VertexAttribDouble3(int location, double v1, double v2, double v3);
  void VertexAttribDouble4(int location, double v1, double v2, double v3, double v4);
  void UniformInt1(int location, int v1);
  void UniformInt2(int location, int v1, int v2);
  void UniformInt3(int location, int v1, int v2, int v3);
  void UniformInt4(int location, int v1, int v2, int v3, int v4);
  void UniformIntArray1(int location, const int* values);
  void UniformIntArray2(int location, const int* values);
  void UniformIntArray3(int location, const int* values);
  void UniformIntArray4(int location, const int* values);
  void UniformFloatArray1(int location, const float* values);
  void UniformFloatArray2(int location, const float* values);
  void UniformFloatArray3(int location, const float* values);
  void UniformFloatArray4(int location, const float* values);
  // selector kUniform: glUniform*f; kAttribute: glVertexAttrib*f; other selectors nothing.
  void Float1(int location, float v1, int selector);
  void Float2(int location, float v1, float v2, int selector);
  void Float3(int location, float v1, float v2, float v3, int selector);
  void Float4(int location, float v1, float v2, float v3, float v4, int selector);
  void UniformMatrix2(int location, const float* m);
  void UniformMatrix3(int location, const float* m);
  void UniformMatrix4(int location, const float* m);
  // Points the attribute at one of the surface's or terrain's vertex arrays and enables it;
  // false (nothing enabled) for an unknown array kind, location -1, or a surface that holds fewer
  // than the vertices_read the draw reads the attribute for.
  bool BindSurfaceArray(int location, Surface* surf, int array_kind, std::size_t vertices_read);
  bool BindTerrainArray(int location, Terrain* terr, int array_kind);

 private:
  ProgramObject() = default;
};
