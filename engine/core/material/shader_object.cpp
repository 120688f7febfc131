// Shader objects and programs: compiling, attaching and detaching, linking, the active-variable
// table and the thin GL wrappers. Nothing here writes a message: GL's info logs are kept as the
// reasons of the failures, for the object layer's debug log.
#include "engine/core/material/shader_object.h"

#include <GL/glew.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/material/shader.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/files/file.h"

// Compiles GLSL sources into GL shader objects, attaches them to GL programs, links those and
// records which uniforms and attributes the link left active. Both kinds of record live on the
// heap and are listed in the static vectors below from creation until they are freed, and
// attachments are noted on both sides, in the program's list for the stage and in the shader
// object's program_list. The usual order is to create the objects, attach them, link, and only
// then use the program or look up variables. Failures come back as null or 0 with the reason left
// in a failure string, which shader_log can cut into lines and keep until they are taken.
std::vector<ShaderObject*> ShaderObject::shader_obj_list;
std::string ShaderObject::failure;
std::vector<ProgramObject*> ProgramObject::program_list;

namespace shader_log {

namespace {
// A function-local static is built on first use, so a line can be put even while other files'
// static objects are still being constructed.
std::vector<std::string>& lines() {
  static std::vector<std::string> kept;
  return kept;
}
}  // namespace

// Taken after every call of the object layer's; a program of the flat interface alone never takes
// them, and only the latest are kept for it.
constexpr std::size_t kKeptLines = 256;

// Splits why at its newlines and gives each non-blank piece the same head, so that a line still
// names its material and stage when read alone.
void put(const std::string& material, const std::string& stage, const std::string& why) {
  // At 256 kept lines the oldest 128 go in one erase, so the shifting cost is paid once per 128
  // lines instead of at each put.
  if (lines().size() >= kKeptLines) lines().erase(lines().begin(), lines().begin() + kKeptLines / 2);
  const std::string head = " Shader " + material + ", " + stage + ": ";
  std::size_t from = 0, put_lines = 0;
  while (from < why.size()) {
    std::size_t end = why.find('\n', from);
    if (end == std::string::npos) end = why.size();
    // A piece loses its trailing carriage returns, spaces and NULs; logs arrive with NULs because
    // their buffers include room for GL's terminator.
    std::string line = why.substr(from, end - from);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0')) line.pop_back();
    if (!line.empty()) {
      lines().push_back(head + line);
      ++put_lines;
    }
    // Steps over the newline; after the last piece, where end is why.size(), this passes the size
    // and ends the loop.
    from = end + 1;
  }
  // An empty or blank reason still leaves one line. Cutting the last two characters drops the ":
  // ", giving for example " Shader glass, fragment stage".
  if (put_lines == 0) lines().push_back(head.substr(0, head.size() - 2));
}

std::string stage_name(int kind, const std::string& file) {
  std::string name = kind == ShaderObject::kVertex     ? "vertex stage"
                     : kind == ShaderObject::kFragment ? "fragment stage"
                     : kind == ShaderObject::kGeometry ? "geometry stage"
                                                       : "stage of kind " + std::to_string(kind);
  return file.empty() ? name : name + " " + file;
}

std::string with_log(const std::string& what, const std::string& log) {
  // The explicit length 4 keeps the NUL in the set of blanks, since a plain literal would stop
  // before it. A log of only blanks and terminators therefore adds nothing to what.
  const bool says = log.find_first_not_of(std::string(" \n\r\0", 4)) != std::string::npos;
  return says ? what + ": " + log : what;
}

// Hands the lines over and leaves an empty vector behind, so no line is returned twice.
std::vector<std::string> take() { return std::exchange(lines(), {}); }

}  // namespace shader_log

namespace {

// Shorter sources cannot hold a shader; GL is not asked about them.
constexpr std::size_t kShortestSource = 13;

// The whole file, read no further than the size measured when it was opened.
std::optional<std::string> read_source_file(const std::string& path) {
  File* file = File::ReadFile(path);
  if (!file) return std::nullopt;
  const int size = File::FileSize(file);
  std::optional<std::string> text;
  if (size >= static_cast<int>(kShortestSource)) {
    text.emplace(static_cast<std::size_t>(size), '\0');
    // ReadBlock's count sets the final length, so a read that falls short leaves no NUL padding at
    // the end of the source.
    text->resize(static_cast<std::size_t>(File::ReadBlock(file, text->data(), 1, size)));
  }
  File::CloseFile(file);
  return text;
}

// Takes every entry of value out of list.
template <typename T>
void unlink(std::vector<T*>& list, const T* value) {
  // Removes duplicates too, which matters because an object attached twice is listed twice; a
  // value that isn't in the list is no error.
  std::erase(list, value);
}

}  // namespace

// Shared last step of both Create functions, which clear failure beforehand; this sets it only
// when something goes wrong. An object is recorded only after it compiles, so shader_obj_list
// never receives one that failed.
ShaderObject* ShaderObject::Compile(const std::string& source, int kind) {
  GLuint shader = glCreateShader(static_cast<GLenum>(kind));
  if (shader == 0) {  // an unknown kind or no context
    failure = "GL made no shader of this kind";
    return nullptr;
  }
  const char* text = source.c_str();
  // With null for the lengths GL reads the text up to its first NUL, which c_str() guarantees.
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == 0) {
    GLint length = 0;
    // GL's length counts the terminating NUL, so the log string ends in one; shader_log trims it
    // later.
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log;
    if (length > 0) {
      log.assign(static_cast<std::size_t>(length), '\0');
      glGetShaderInfoLog(shader, length, nullptr, log.data());
    }
    failure = shader_log::with_log("does not compile", log);
    // The log has to be fetched before this, as it goes away with the GL shader.
    glDeleteShader(shader);
    return nullptr;
  }
  auto* obj = new ShaderObject;
  obj->shader = shader;
  shader_obj_list.push_back(obj);
  return obj;
}

ShaderObject* ShaderObject::CreateFromFile(const std::string& path, int kind) {
  failure.clear();
  std::optional<std::string> source = read_source_file(path);
  if (!source) {
    failure = "cannot be read, or holds under 13 bytes";
    return nullptr;
  }
  ShaderObject* obj = Compile(*source, kind);
  // Only objects read from a file get a name; those made from a string keep it empty.
  if (obj) obj->name = path;
  return obj;
}

ShaderObject* ShaderObject::CreateFromString(const std::string& source, int kind) {
  failure.clear();
  if (source.size() < kShortestSource) {
    failure = "a source of under 13 characters";
    return nullptr;
  }
  return Compile(source, kind);
}

// Searches every kind's list, not only the given one, so no program keeps the freed object.
void ShaderObject::DeleteShader(int) {
  // The notice goes out first, while the object and its attachments are still intact for whoever
  // listens.
  freed_notice::shader_object_freed(this);
  unlink(shader_obj_list, this);
  // Walks the global list of programs, not this object's own program_list, which shrinks inside
  // the loop.
  for (ProgramObject* prog : ProgramObject::program_list) {
    bool held = false;
    for (int k : {kVertex, kFragment, kGeometry}) {
      auto* list = prog->ListOfKind(k);
      if (std::find(list->begin(), list->end(), this) == list->end()) continue;
      held = true;
      unlink(*list, this);
    }
    if (!held) continue;
    // One detach per program is enough however often the object was listed, because AttachShader
    // asks GL to attach it only once.
    if (prog->program != 0) glDetachShader(prog->program, shader);
    // Here program_list is this object's member, not the static ProgramObject::program_list being
    // iterated, so the loop's iterators stay valid.
    unlink(program_list, prog);
  }
  glDeleteShader(shader);
  // The record frees itself, so it must have come from Compile's new, and the caller's pointer is
  // dangling afterwards.
  delete this;
}

ProgramObject* ProgramObject::NewProgram(const std::string& program_name) {
  GLuint program = glCreateProgram();
  if (program == 0) return nullptr;
  auto* prog = new ProgramObject;
  prog->program = program;
  prog->name = program_name;
  program_list.push_back(prog);
  return prog;
}

// Also valid after a failed link: program is 0 by then, and only the record remains to be unlisted
// and freed.
void ProgramObject::FreeProgram() {
  if (program != 0) glDeleteProgram(program);
  unlink(program_list, this);
  delete this;
}

std::vector<ShaderObject*>* ProgramObject::ListOfKind(int kind) {
  switch (kind) {
    case ShaderObject::kVertex:
      return &vert_list;
    case ShaderObject::kFragment:
      return &frag_list;
    case ShaderObject::kGeometry:
      return &geom_list;
    default:
      return nullptr;
  }
}

void ProgramObject::AttachShader(ShaderObject* obj, int kind) {
  if (!obj) return;
  // A second attachment is listed again, but GL, which holds each object once, is not asked.
  const bool attached = std::find(obj->program_list.begin(), obj->program_list.end(), this) != obj->program_list.end();
  // Attaching the same object twice yields two entries in each list but a single glAttachShader;
  // GL reports an error for a repeated attachment.
  if (program != 0 && !attached) glAttachShader(program, obj->shader);
  if (auto* list = ListOfKind(kind)) list->push_back(obj);
  obj->program_list.push_back(this);
}

void ProgramObject::DetachShader(ShaderObject* obj, int kind) {
  auto* list = ListOfKind(kind);
  // Does nothing unless the object is filed under this very kind, so GL is not asked to detach
  // something that was never attached that way.
  if (!obj || !list || std::find(list->begin(), list->end(), obj) == list->end()) return;
  if (program != 0) glDetachShader(program, obj->shader);
  // Both unlinks drop duplicates as well, so one detach undoes any number of attachments of the
  // object under this kind.
  unlink(*list, obj);
  unlink(obj->program_list, this);
}

// Rebuilds the table from nothing, uniforms first and then attributes, through one loop driven by
// the two queries. The program must have linked, because only then does GL know its active
// variables.
void ProgramObject::ReadActiveVariables() {
  active.clear();
  struct Query {
    GLenum max_length, count;
    int kind;
  };
  const Query queries[2] = {{GL_ACTIVE_UNIFORM_MAX_LENGTH, GL_ACTIVE_UNIFORMS, kUniform},
                            {GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, GL_ACTIVE_ATTRIBUTES, kAttribute}};
  for (const Query& q : queries) {
    GLint max_length = 0, count = 0;
    glGetProgramiv(program, q.max_length, &max_length);
    glGetProgramiv(program, q.count, &count);
    // One extra byte keeps the buffer non-empty even when GL reports a longest name of 0.
    std::string buffer(static_cast<std::size_t>(std::max(max_length, 0)) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
      GLint size = 0;
      GLenum type = 0;
      GLsizei length = 0;
      if (q.kind == kUniform)
        glGetActiveUniform(program, static_cast<GLuint>(i), max_length, &length, &size, &type, buffer.data());
      else
        glGetActiveAttrib(program, static_cast<GLuint>(i), max_length, &length, &size, &type, buffer.data());
      // length leaves out the terminator, so the key is exactly the name, without remains of a
      // longer one from an earlier pass.
      active[std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)))] = q.kind;
    }
  }
}

// Tries the link and either fills the active table or discards the GL program. After a failure
// program is 0, so a further call returns 0 at once.
int ProgramObject::Link() {
  if (program == 0) return 0;
  glLinkProgram(program);
  // The link's log is read before the validation, which puts its own in its place.
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  glValidateProgram(program);
  // Success is judged by the link status alone; the validation's verdict is not consulted.
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != 0) {
    linked = true;
    ReadActiveVariables();
    return 1;
  }
  // The log was copied earlier, so it survives Discard deleting the program. It may end in NULs,
  // which shader_log strips.
  failure = log;
  Discard();
  return 0;
}

// Unlike FreeProgram this keeps the record, its lists and its place in program_list; just the GL
// side is given up.
void ProgramObject::Discard() {
  if (program != 0) glDeleteProgram(program);
  linked = false;
  // GL may hand the deleted name to the next program, which this record must never bind.
  program = 0;
  active.clear();
}

// Tries the exact name first, then the first element of the array. With "lights[0]" in the table,
// both "lights" and "lights[3]" find it: the second is cut at its last bracket to "lights", and
// "[0]" is added. The index itself isn't checked against the array's size.
int ProgramObject::VariableKind(const std::string& var) const {
  if (auto it = active.find(var); it != active.end()) return it->second;
  std::string base = var;
  if (!base.empty() && base.back() == ']') {
    auto open = base.rfind('[');
    // A closing bracket without an opening one is no array element, so it counts as not found.
    if (open == std::string::npos) return 0;
    base.resize(open);
  }
  if (auto it = active.find(base + "[0]"); it != active.end()) return it->second;
  return 0;
}

void ProgramObject::Use() { glUseProgram(program); }
// Goes back to the program in Shader::current_program instead of to none, so an ambient shader
// stays in force after a material is done.
void ProgramObject::Unuse() { glUseProgram(Shader::current_program); }
// Both lookups name the program explicitly, so it needs to be linked but not bound; -1 means no
// such active variable.
int ProgramObject::GetUniformLocation(const std::string& var) { return glGetUniformLocation(program, var.c_str()); }
int ProgramObject::GetAttribLocation(const std::string& var) { return glGetAttribLocation(program, var.c_str()); }

namespace {
// Drops the fraction towards zero, 2.9 to 2 and -2.9 to -2. Going through int makes values beyond
// a short wrap: 40000 becomes -25536.
GLshort to_short(float v) { return static_cast<GLshort>(static_cast<int>(v)); }
}  // namespace

// The attribute wrappers set a constant value for the attribute, used while no array is enabled
// for it. The cast to unsigned means location must be a real index, not -1.
void ProgramObject::VertexAttribShort1(int location, float v1) {
  glVertexAttrib1s(static_cast<GLuint>(location), to_short(v1));
}
void ProgramObject::VertexAttribShort2(int location, float v1, float v2) {
  glVertexAttrib2s(static_cast<GLuint>(location), to_short(v1), to_short(v2));
}
void ProgramObject::VertexAttribShort3(int location, float v1, float v2, float v3) {
  glVertexAttrib3s(static_cast<GLuint>(location), to_short(v1), to_short(v2), to_short(v3));
}
void ProgramObject::VertexAttribShort4(int location, float v1, float v2, float v3, float v4) {
  glVertexAttrib4s(static_cast<GLuint>(location), to_short(v1), to_short(v2), to_short(v3), to_short(v4));
}
void ProgramObject::VertexAttribDouble1(int location, double v1) {
  glVertexAttrib1d(static_cast<GLuint>(location), v1);
}
void ProgramObject::VertexAttribDouble2(int location, double v1, double v2) {
  glVertexAttrib2d(static_cast<GLuint>(location), v1, v2);
}
void ProgramObject::VertexAttribDouble3(int location, double v1, double v2, double v3) {
  glVertexAttrib3d(static_cast<GLuint>(location), v1, v2, v3);
}
void ProgramObject::VertexAttribDouble4(int location, double v1, double v2, double v3, double v4) {
  glVertexAttrib4d(static_cast<GLuint>(location), v1, v2, v3, v4);
}
// The uniform wrappers write to whichever program is bound, not to this record's, so Use has to
// come first. GL silently ignores a location of -1 here.
void ProgramObject::UniformInt1(int location, int v1) { glUniform1i(location, v1); }
void ProgramObject::UniformInt2(int location, int v1, int v2) { glUniform2i(location, v1, v2); }
void ProgramObject::UniformInt3(int location, int v1, int v2, int v3) { glUniform3i(location, v1, v2, v3); }
void ProgramObject::UniformInt4(int location, int v1, int v2, int v3, int v4) { glUniform4i(location, v1, v2, v3, v4); }
// The count of 1 means one vector: the array forms read as many values as their name says, so
// UniformIntArray3 reads three ints.
void ProgramObject::UniformIntArray1(int location, const int* values) { glUniform1iv(location, 1, values); }
void ProgramObject::UniformIntArray2(int location, const int* values) { glUniform2iv(location, 1, values); }
void ProgramObject::UniformIntArray3(int location, const int* values) { glUniform3iv(location, 1, values); }
void ProgramObject::UniformIntArray4(int location, const int* values) { glUniform4iv(location, 1, values); }
void ProgramObject::UniformFloatArray1(int location, const float* values) { glUniform1fv(location, 1, values); }
void ProgramObject::UniformFloatArray2(int location, const float* values) { glUniform2fv(location, 1, values); }
void ProgramObject::UniformFloatArray3(int location, const float* values) { glUniform3fv(location, 1, values); }
void ProgramObject::UniformFloatArray4(int location, const float* values) { glUniform4fv(location, 1, values); }

// The selector has the same values as VariableKind's result, so that can be passed straight in;
// its 0 for an inactive variable matches neither branch and uploads nothing.
void ProgramObject::Float1(int location, float v1, int selector) {
  if (selector == kUniform) glUniform1f(location, v1);
  if (selector == kAttribute) glVertexAttrib1f(static_cast<GLuint>(location), v1);
}
void ProgramObject::Float2(int location, float v1, float v2, int selector) {
  if (selector == kUniform) glUniform2f(location, v1, v2);
  if (selector == kAttribute) glVertexAttrib2f(static_cast<GLuint>(location), v1, v2);
}
void ProgramObject::Float3(int location, float v1, float v2, float v3, int selector) {
  if (selector == kUniform) glUniform3f(location, v1, v2, v3);
  if (selector == kAttribute) glVertexAttrib3f(static_cast<GLuint>(location), v1, v2, v3);
}
void ProgramObject::Float4(int location, float v1, float v2, float v3, float v4, int selector) {
  if (selector == kUniform) glUniform4f(location, v1, v2, v3, v4);
  if (selector == kAttribute) glVertexAttrib4f(static_cast<GLuint>(location), v1, v2, v3, v4);
}

// GL_FALSE means no transposing: m must be column by column, here 4 floats, and 9 and 16 for the
// next two.
void ProgramObject::UniformMatrix2(int location, const float* m) { glUniformMatrix2fv(location, 1, GL_FALSE, m); }
void ProgramObject::UniformMatrix3(int location, const float* m) { glUniformMatrix3fv(location, 1, GL_FALSE, m); }
void ProgramObject::UniformMatrix4(int location, const float* m) { glUniformMatrix4fv(location, 1, GL_FALSE, m); }
