// Shader objects and programs: compiling from files and text with the length thresholds, compile
// and link failures, attaching, detaching and deleting across programs, and the table of active
// uniforms and attributes a link fills.
#include "engine/core/material/shader_object.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/gl_context.h"

namespace {

using ShaderObjects = gltest::GLTest;

// Each attribute and uniform feeds an output, because a GLSL linker may drop unused ones and the
// table of active names would then lack them. All of ramp's elements are read for the same reason.
const char* const kVertex = R"(
attribute vec3 position;
attribute float weight;
uniform float scale;
uniform vec4 tint;
uniform float ramp[3];
varying vec4 colour;
void main() {
  colour = tint * (ramp[0] + ramp[1] + ramp[2]) * weight;
  gl_Position = vec4(position * scale, 1.0);
}
)";
const char* const kFragment = "varying vec4 colour;\nvoid main() { gl_FragColor = colour; }\n";
// Compiles, but names a function nothing defines: the link fails.
const char* const kUnlinkable = "vec4 f();\nvoid main() { gl_FragColor = f(); }\n";
const char* const kShortest = "void main(){}";  // 13 characters, a valid shader

int create_shader_calls = 0;
PFNGLCREATESHADERPROC saved_create_shader = nullptr;
// Goes in place of GLEW's function pointer and passes the call on, so saved_create_shader must be
// filled before this is installed.
GLuint GLAPIENTRY counting_create_shader(GLenum kind) {
  ++create_shader_calls;
  return saved_create_shader(kind);
}

// glGetError hands back one recorded error and clears it, so several calls may be needed before a
// test can tie a later error to its own steps.
void drain_gl_errors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

// Binary mode keeps the byte count equal to the text's length, which the twelve and thirteen byte
// cases depend on. The stream is a temporary, so the file is closed and complete before the path
// is returned; the caller removes it.
std::string temp_file(const std::string& name, const std::string& text) {
  auto path = std::filesystem::temp_directory_path() / ("tarnel_shader_object_test_" + name);
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// Asks GL and not the engine's lists, so a test can tell when the two disagree.
int attached_count(const ProgramObject* prog) {
  GLint n = 0;
  glGetProgramiv(prog->program, GL_ATTACHED_SHADERS, &n);
  return n;
}

int count_in(const std::vector<ShaderObject*>& list, const ShaderObject* obj) {
  return static_cast<int>(std::count(list.begin(), list.end(), obj));
}

TEST_F(ShaderObjects, TextOfTwelveCharactersIsRefusedWithoutAskingGL) {
  // The list is static and may hold objects from elsewhere, so the tests compare its length with
  // the length at their start.
  const size_t listed = ShaderObject::shader_obj_list.size();
  saved_create_shader = __glewCreateShader;
  // GLEW's glCreateShader resolves to this pointer, so swapping it catches the engine's own calls;
  // a count of zero shows that the length check comes before GL is asked.
  __glewCreateShader = counting_create_shader;
  create_shader_calls = 0;
  EXPECT_EQ(ShaderObject::CreateFromString("void main(){", ShaderObject::kVertex), nullptr);
  EXPECT_EQ(ShaderObject::CreateFromString("", ShaderObject::kVertex), nullptr);
  EXPECT_EQ(create_shader_calls, 0);
  ShaderObject* obj = ShaderObject::CreateFromString(kShortest, ShaderObject::kVertex);
  // Put back before the ASSERT below, which returns from the test on failure and would leave the
  // counter installed for later tests.
  __glewCreateShader = saved_create_shader;
  EXPECT_EQ(create_shader_calls, 1);
  ASSERT_NE(obj, nullptr);
  EXPECT_NE(obj->shader, 0u);
  EXPECT_TRUE(obj->name.empty());
  EXPECT_EQ(ShaderObject::shader_obj_list.size(), listed + 1);
  EXPECT_EQ(ShaderObject::shader_obj_list.back(), obj);
  obj->DeleteShader(ShaderObject::kVertex);
  EXPECT_EQ(ShaderObject::shader_obj_list.size(), listed);
}

TEST_F(ShaderObjects, FileOfTwelveBytesIsRefusedAndThirteenCompile) {
  const std::string short_file = temp_file("short.vert", "void main(){");
  const std::string file = temp_file("ok.vert", kShortest);
  EXPECT_EQ(ShaderObject::CreateFromFile(short_file, ShaderObject::kVertex), nullptr);
  EXPECT_EQ(ShaderObject::CreateFromFile(file + ".missing", ShaderObject::kVertex), nullptr);
  ShaderObject* obj = ShaderObject::CreateFromFile(file, ShaderObject::kVertex);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->name, file);
  GLint kind = 0;
  glGetShaderiv(obj->shader, GL_SHADER_TYPE, &kind);
  EXPECT_EQ(kind, GL_VERTEX_SHADER);
  obj->DeleteShader(ShaderObject::kVertex);
  std::remove(short_file.c_str());
  std::remove(file.c_str());
}

// A failed compile shows in the shader's compile status and raises no GL error, while an unknown
// kind makes glCreateShader raise one. Draining first lets the last check tell the two apart.
TEST_F(ShaderObjects, CompileErrorYieldsNullAndListsNothing) {
  drain_gl_errors();
  const size_t listed = ShaderObject::shader_obj_list.size();
  EXPECT_EQ(ShaderObject::CreateFromString("void main() { this is not glsl; }", ShaderObject::kFragment), nullptr);
  // An unknown kind makes no GL shader at all.
  EXPECT_EQ(ShaderObject::CreateFromString(kShortest, 12345), nullptr);
  EXPECT_EQ(ShaderObject::shader_obj_list.size(), listed);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));  // from the unknown kind only
}

// Three programs matter because detaching shrinks program_list: a walk by index that removes entry
// 0 and steps on to entry 1 would skip the middle program and leave it holding the shader.
TEST_F(ShaderObjects, OneObjectInThreeProgramsIsDeletedFromAll) {
  ShaderObject* obj = ShaderObject::CreateFromString(kVertex, ShaderObject::kVertex);
  ASSERT_NE(obj, nullptr);
  ProgramObject* progs[3];
  for (auto& p : progs) {
    p = ProgramObject::NewProgram("p");
    ASSERT_NE(p, nullptr);
    p->AttachShader(obj, ShaderObject::kVertex);
    EXPECT_EQ(attached_count(p), 1);
  }
  EXPECT_EQ(obj->program_list.size(), 3u);
  obj->DeleteShader(ShaderObject::kVertex);
  for (auto* p : progs) {
    EXPECT_TRUE(p->vert_list.empty());
    EXPECT_EQ(attached_count(p), 0);
    p->FreeProgram();
  }
}

// DeleteShader has to clear the object from the fragment list although it is told the vertex kind.
// DetachShader is stricter: with the wrong kind it does nothing.
TEST_F(ShaderObjects, DeletingUnderTheWrongKindStillLeavesNoProgramHoldingIt) {
  ShaderObject* obj = ShaderObject::CreateFromString(kFragment, ShaderObject::kFragment);
  ProgramObject* prog = ProgramObject::NewProgram("p");
  prog->AttachShader(obj, ShaderObject::kFragment);
  obj->DeleteShader(ShaderObject::kVertex);
  EXPECT_TRUE(prog->frag_list.empty());
  EXPECT_EQ(attached_count(prog), 0);
  prog->FreeProgram();
}

// An attachment is recorded in three places: the program's list for that kind, the object's
// program_list and GL's own attachments. The test checks them at each step, since one left behind
// would outlive the others.
TEST_F(ShaderObjects, AttachAndDetachKeepBothSidesInStep) {
  ShaderObject* vert = ShaderObject::CreateFromString(kVertex, ShaderObject::kVertex);
  ShaderObject* frag = ShaderObject::CreateFromString(kFragment, ShaderObject::kFragment);
  ProgramObject* prog = ProgramObject::NewProgram("p");
  prog->AttachShader(nullptr, ShaderObject::kVertex);  // ignored
  prog->AttachShader(vert, ShaderObject::kVertex);
  prog->AttachShader(frag, ShaderObject::kFragment);
  EXPECT_EQ(count_in(prog->vert_list, vert), 1);
  EXPECT_EQ(count_in(prog->frag_list, frag), 1);
  EXPECT_EQ(attached_count(prog), 2);

  prog->DetachShader(frag, ShaderObject::kVertex);  // not in that list: nothing
  EXPECT_EQ(attached_count(prog), 2);
  prog->DetachShader(frag, ShaderObject::kFragment);
  EXPECT_TRUE(prog->frag_list.empty());
  EXPECT_TRUE(frag->program_list.empty());
  EXPECT_EQ(attached_count(prog), 1);
  frag->DeleteShader(ShaderObject::kFragment);
  vert->DeleteShader(ShaderObject::kVertex);
  prog->FreeProgram();
}

TEST_F(ShaderObjects, LinkRecordsActiveUniformsAndAttributes) {
  ShaderObject* vert = ShaderObject::CreateFromString(kVertex, ShaderObject::kVertex);
  ShaderObject* frag = ShaderObject::CreateFromString(kFragment, ShaderObject::kFragment);
  ProgramObject* prog = ProgramObject::NewProgram("lit");
  prog->AttachShader(vert, ShaderObject::kVertex);
  prog->AttachShader(frag, ShaderObject::kFragment);
  EXPECT_TRUE(prog->active.empty());
  ASSERT_EQ(prog->Link(), 1);
  // The table maps a name to 1 for a uniform and 2 for an attribute; VariableKind gives 0 for a
  // name that is not active.
  EXPECT_EQ(prog->active["scale"], 1);
  EXPECT_EQ(prog->active["tint"], 1);
  EXPECT_EQ(prog->active["position"], 2);
  EXPECT_EQ(prog->active["weight"], 2);
  EXPECT_EQ(prog->VariableKind("scale"), 1);
  EXPECT_EQ(prog->VariableKind("weight"), 2);
  // The array is reported under its first element; the bare name and other elements find it.
  EXPECT_EQ(prog->VariableKind("ramp"), 1);
  EXPECT_EQ(prog->VariableKind("ramp[0]"), 1);
  EXPECT_EQ(prog->VariableKind("ramp[2]"), 1);
  EXPECT_EQ(prog->VariableKind("missing"), 0);
  // Dropping the subscript to find an array must not turn an unknown name into a match.
  EXPECT_EQ(prog->VariableKind("missing[1]"), 0);
  EXPECT_EQ(prog->GetUniformLocation("scale"), glGetUniformLocation(prog->program, "scale"));
  EXPECT_GE(prog->GetAttribLocation("position"), 0);
  vert->DeleteShader(ShaderObject::kVertex);
  frag->DeleteShader(ShaderObject::kFragment);
  prog->FreeProgram();
}

TEST_F(ShaderObjects, LinkFailureDeletesTheProgram) {
  drain_gl_errors();
  ShaderObject* vert = ShaderObject::CreateFromString(kVertex, ShaderObject::kVertex);
  ShaderObject* frag = ShaderObject::CreateFromString(kFragment, ShaderObject::kFragment);
  ShaderObject* bad = ShaderObject::CreateFromString(kUnlinkable, ShaderObject::kFragment);
  ASSERT_NE(bad, nullptr) << "the unlinkable source must still compile";

  ProgramObject* first = ProgramObject::NewProgram("fails at once");
  first->AttachShader(vert, ShaderObject::kVertex);
  first->AttachShader(bad, ShaderObject::kFragment);
  // The GL name is copied first because a failed Link sets program to 0, and glIsProgram needs the
  // old name to show that GL let go of it.
  const GLuint name = first->program;
  EXPECT_EQ(first->Link(), 0);
  EXPECT_FALSE(glIsProgram(name));
  EXPECT_EQ(first->program, 0u);
  EXPECT_TRUE(first->active.empty());
  EXPECT_EQ(first->Link(), 0);  // nothing left to link

  // A program that linked once and then fails keeps no table of a program that is gone.
  ProgramObject* later = ProgramObject::NewProgram("fails later");
  later->AttachShader(vert, ShaderObject::kVertex);
  later->AttachShader(frag, ShaderObject::kFragment);
  ASSERT_EQ(later->Link(), 1);
  EXPECT_FALSE(later->active.empty());
  // The working fragment shader comes off before the bad one goes on, so the link fails on the
  // undefined function and not on two definitions of main.
  later->DetachShader(frag, ShaderObject::kFragment);
  later->AttachShader(bad, ShaderObject::kFragment);
  EXPECT_EQ(later->Link(), 0);
  EXPECT_TRUE(later->active.empty());
  EXPECT_EQ(later->program, 0u);

  // The vertex kind is passed for the fragment shaders too, and the lists still have to empty. By
  // now both records hold program 0, so the clean-up must also avoid GL errors on a program that
  // is gone.
  for (ShaderObject* obj : {vert, frag, bad}) obj->DeleteShader(ShaderObject::kVertex);
  EXPECT_TRUE(first->frag_list.empty());
  EXPECT_TRUE(later->vert_list.empty());
  first->FreeProgram();
  later->FreeProgram();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Returns 0, which is how glCreateProgram reports failure.
GLuint GLAPIENTRY no_program() { return 0; }

TEST_F(ShaderObjects, NoGLProgramGivesNoRecord) {
  const size_t listed = ProgramObject::program_list.size();
  PFNGLCREATEPROGRAMPROC saved = __glewCreateProgram;
  __glewCreateProgram = no_program;
  ProgramObject* prog = ProgramObject::NewProgram("none");
  // Restored before the checks, so that a failing one cannot leave later tests unable to create
  // programs.
  __glewCreateProgram = saved;
  EXPECT_EQ(prog, nullptr);
  EXPECT_EQ(ProgramObject::program_list.size(), listed);
}

}  // namespace
