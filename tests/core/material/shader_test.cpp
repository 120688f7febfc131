// Shader materials: building, set-functions uploaded once, bindings read again at every
// activation (variables, entity and camera matrices, surface arrays, callbacks), sampler slots
// and their per-unit state, the ambient program, and freeing with everything that held it.
#include "engine/core/material/shader.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"
#include "tests/support/freed_record.h"
#include "tests/support/gl_context.h"

namespace {

const char* const kVertex = R"(#version 120
attribute vec3 tangent;
attribute float bend;
uniform float gain;
uniform vec2 offset;
uniform vec3 dir;
uniform vec4 tint;
uniform int mode;
uniform ivec2 mode2;
uniform ivec3 mode3;
uniform ivec4 mode4;
uniform mat4 model;
uniform mat4 model_inv;
uniform mat4 drawn;
uniform mat4 view;
uniform mat4 proj;
uniform mat4 view_drawn;
varying vec4 colour;
void main() {
  mat4 m = proj * view * view_drawn * drawn * model * model_inv;
  float f = gain + offset.x + dir.y + float(mode + mode2.x + mode3.y + mode4.z);
  colour = tint * f + vec4(tangent * bend, 0.0);
  gl_Position = m * gl_Vertex;
}
)";
// There is no tex2 on purpose of the slot test: slots 0, 1 and 3 are filled there and slot 2 stays
// empty. The three lookups are multiplied together so that none of the samplers is dropped.
const char* const kFragment = R"(#version 120
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex3;
varying vec4 colour;
void main() {
  gl_FragColor = colour * texture2D(tex0, vec2(0.5)) * texture2D(tex1, vec2(0.5)) * texture2D(tex3, vec2(0.5));
}
)";
// Paints the whole quad in one uniform colour.
const char* const kPaintVertex = "void main() { gl_Position = gl_Vertex; }\n";
const char* const kPaintFragment = "uniform vec4 paint;\nvoid main() { gl_FragColor = paint; }\n";
// Declares f without defining it, so the compile succeeds and the link is where it fails.
const char* const kUnlinkable = "vec4 f();\nvoid main() { gl_FragColor = f(); }\n";

// Linking comes last because the table of active names is filled by the link, and float names
// missing from it are ignored by the set and use functions. The material stays in
// Shader::shader_list, from which TearDown frees it.
Shader* build(const std::string& name, const char* vertex, const char* fragment) {
  Shader* s = Shader::CreateShaderMaterial(name);
  s->AddShaderFromString(vertex, ShaderObject::kVertex);
  s->AddShaderFromString(fragment, ShaderObject::kFragment);
  s->LinkShader();
  return s;
}

// The material must have a program record; after a failed link the record is still there and this
// gives 0.
GLuint gl_name(const Shader* s) { return s->program->program; }

// Reads the value back from GL's own store for the program, which works whether or not the program
// is bound. Index picks a component: 1 of a vec2 is its y. Sixteen floats leave room for a mat4.
float uniform_float(const Shader* s, const char* var, int index = 0) {
  float v[16] = {};
  glGetUniformfv(gl_name(s), glGetUniformLocation(gl_name(s), var), v);
  return v[index];
}

// Four ints are enough for the largest integer uniform used here, an ivec4.
int uniform_int(const Shader* s, const char* var, int index = 0) {
  int v[4] = {};
  glGetUniformiv(gl_name(s), glGetUniformLocation(gl_name(s), var), v);
  return v[index];
}

void uniform_matrix(const Shader* s, const char* var, float out[16]) {
  glGetUniformfv(gl_name(s), glGetUniformLocation(gl_name(s), var), out);
}

void expect_matrix(const float* got, const float* want, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " element " << i;
}

GLint current_program() {
  GLint p = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

// Integer state such as a texture binding belongs to the selected unit, so the unit is chosen
// first. Unit 0 is selected again afterwards, since the tests call GL directly and expect to be on
// it.
GLint unit_state(int unit, GLenum what) {
  glActiveTexture(GL_TEXTURE0 + unit);
  GLint v = 0;
  glGetIntegerv(what, &v);
  glActiveTexture(GL_TEXTURE0);
  return v;
}

// Target and coordinate generation switches are kept per unit too, so a check on unit 1 says
// nothing about unit 0.
bool unit_enabled(int unit, GLenum what) {
  glActiveTexture(GL_TEXTURE0 + unit);
  bool on = glIsEnabled(what) == GL_TRUE;
  glActiveTexture(GL_TEXTURE0);
  return on;
}

GLint unit_env(int unit, GLenum what) {
  glActiveTexture(GL_TEXTURE0 + unit);
  GLint v = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, what, &v);
  glActiveTexture(GL_TEXTURE0);
  return v;
}

// The variable must be an active attribute: a location of -1 would turn into a huge index, GL
// would raise an error and the result would stay 0.
GLint attrib_state(const Shader* s, const char* var, GLenum what) {
  GLint v = 0;
  glGetVertexAttribiv(static_cast<GLuint>(glGetAttribLocation(gl_name(s), var)), what, &v);
  return v;
}

// What GL returns is an address for a client array but a byte offset when a buffer was bound as
// the pointer was set, so null there means the start of the buffer.
void* attrib_pointer(const Shader* s, const char* var) {
  void* p = nullptr;
  glGetVertexAttribPointerv(static_cast<GLuint>(glGetAttribLocation(gl_name(s), var)), GL_VERTEX_ATTRIB_ARRAY_POINTER,
                            &p);
  return p;
}

// Counts the program and uniform calls a material makes while it is installed.
int gl_calls = 0;
PFNGLUSEPROGRAMPROC real_use_program;
PFNGLGETUNIFORMLOCATIONPROC real_get_uniform_location;
PFNGLGETATTRIBLOCATIONPROC real_get_attrib_location;
PFNGLUNIFORM1FPROC real_uniform1f;
PFNGLUNIFORM1IPROC real_uniform1i;
// Like the other counters, it passes the call on, so the material under test still changes real GL
// state while it is being counted.
void GLAPIENTRY count_use_program(GLuint p) {
  ++gl_calls;
  real_use_program(p);
}
GLint GLAPIENTRY count_get_uniform_location(GLuint p, const GLchar* n) {
  ++gl_calls;
  return real_get_uniform_location(p, n);
}
GLint GLAPIENTRY count_get_attrib_location(GLuint p, const GLchar* n) {
  ++gl_calls;
  return real_get_attrib_location(p, n);
}
void GLAPIENTRY count_uniform1f(GLint l, GLfloat v) {
  ++gl_calls;
  real_uniform1f(l, v);
}
// Keeps the location and not just the count, because an integer set under an unknown name does
// reach GL, with location -1.
GLint last_uniform1i_location = 0;
void GLAPIENTRY count_uniform1i(GLint l, GLint v) {
  ++gl_calls;
  last_uniform1i_location = l;
  real_uniform1i(l, v);
}
// Installs the counters for one scope and puts GLEW's pointers back at its end, also when an
// ASSERT leaves early. Two must not be alive at once: the second would save the counters as the
// real functions, and each would then call itself without end. Helpers such as uniform_float look
// up locations and would be counted too.
struct CountGLCalls {
  CountGLCalls() {
    gl_calls = 0;
    real_use_program = __glewUseProgram;
    real_get_uniform_location = __glewGetUniformLocation;
    real_get_attrib_location = __glewGetAttribLocation;
    real_uniform1f = __glewUniform1f;
    real_uniform1i = __glewUniform1i;
    __glewUseProgram = count_use_program;
    __glewGetUniformLocation = count_get_uniform_location;
    __glewGetAttribLocation = count_get_attrib_location;
    __glewUniform1f = count_uniform1f;
    __glewUniform1i = count_uniform1i;
  }
  ~CountGLCalls() {
    __glewUseProgram = real_use_program;
    __glewGetUniformLocation = real_get_uniform_location;
    __glewGetAttribLocation = real_get_attrib_location;
    __glewUniform1f = real_uniform1f;
    __glewUniform1i = real_uniform1i;
  }
};

GLuint GLAPIENTRY no_program() { return 0; }

int activations = 0, deactivations = 0;
void count_activation() { ++activations; }
void count_deactivation() { ++deactivations; }

// Every test frees its materials, surfaces and textures, and leaves fixed function bound.
class Materials : public gltest::GLTest {
 protected:
  // The base class goes first because the rest needs its GL context. The lists are static, so
  // their lengths are noted here, and old GL errors are cleared so that a test's final error check
  // covers its own calls.
  void SetUp() override {
    gltest::GLTest::SetUp();
    materials_ = Shader::shader_list.size();
    objects_ = ShaderObject::shader_obj_list.size();
    programs_ = ProgramObject::program_list.size();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    for (Surface* s : surfaces_) delete s;
    for (Texture* t : textures_) {
      glDeleteTextures(1, &t->texture);
      delete t;
    }
    while (Shader::shader_list.size() > materials_) Shader::shader_list.back()->FreeShader();
    // The globals and GL are reset together. Shader::current_program is the engine's note of what
    // is bound; if it kept a name while GL had 0, the next activation of that program could skip
    // the bind.
    Global::ambient_shader = nullptr;
    Global::camera_in_use = nullptr;
    Shader::current_program = 0;
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    // Freeing the materials must also have freed their shader objects and programs, so both lists
    // are back at the lengths SetUp noted.
    EXPECT_EQ(ShaderObject::shader_obj_list.size(), objects_);
    EXPECT_EQ(ProgramObject::program_list.size(), programs_);
  }
  // The fixture owns the surface and deletes it in TearDown, so tests must not delete it
  // themselves. Its three vertices are the count that a draw with no explicit vertex count is
  // measured against.
  Surface* NewTriangle() {
    Surface* s = Surface::NewSurface();
    s->AddVertex(0, 0, 0);
    s->AddVertex(1, 0, 0);
    s->AddVertex(0, 1, 0);
    s->AddTriangle(0, 1, 2);
    surfaces_.push_back(s);
    return s;
  }
  // The fixture owns both the record and its GL texture. The flags choose the behaviour tested
  // below: 8 mipmaps, 64 sphere mapping, 128 a cube map.
  Texture* NewTexture(int flags) {
    Texture* t = Texture::CreateTexture(4, 4, flags);
    textures_.push_back(t);
    return t;
  }
  size_t materials_ = 0, objects_ = 0, programs_ = 0;
  std::vector<Surface*> surfaces_;
  std::vector<Texture*> textures_;
};

// An empty name becomes "NoName", and the id is appended for the program's name, so a material
// "metal" with id 7 has the program "metal7" and materials of one name stay apart. Ids rise by one
// per material.
TEST_F(Materials, NamesIdsAndProgramNames) {
  Shader* a = Shader::CreateShaderMaterial("");
  Shader* b = Shader::CreateShaderMaterial("metal");
  EXPECT_EQ(a->name, "NoName");
  EXPECT_EQ(b->name, "metal");
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_EQ(a->program->name, "NoName" + std::to_string(a->id));
  EXPECT_EQ(b->program->name, "metal" + std::to_string(b->id));
  EXPECT_EQ(Shader::shader_list.back(), b);
}

TEST_F(Materials, ShaderFromFileAndFromText) {
  const auto path = (std::filesystem::temp_directory_path() / "tarnel_shader_test_paint.frag").string();
  std::ofstream(path) << kPaintFragment;
  Shader* s = Shader::CreateShaderMaterial("paint");
  // An empty path gives 0 and attaches nothing, which is why the fragment list below holds one
  // entry and not two.
  EXPECT_EQ(s->AddShaderFromFile("", ShaderObject::kFragment), 0);
  const int frag = s->AddShaderFromFile(path, ShaderObject::kFragment);
  const int vert = s->AddShaderFromString(kPaintVertex, ShaderObject::kVertex);
  EXPECT_NE(frag, 0);
  EXPECT_NE(vert, 0);
  ASSERT_EQ(s->program->frag_list.size(), 1u);
  // The add functions return the GL name of the shader, so 0 can stand for failure.
  EXPECT_EQ(static_cast<int>(s->program->frag_list[0]->shader), frag);
  EXPECT_EQ(s->program->frag_list[0]->name, path);
  EXPECT_EQ(s->LinkShader(), 1);
  EXPECT_EQ(s->program->active["paint"], ProgramObject::kUniform);
  std::remove(path.c_str());
}

// A set-function writes straight into the program's uniform store, where GL keeps the value across
// unbinding. It leaves no binding behind, so activation has nothing to repeat.
TEST_F(Materials, SetValueIsUploadedOnceWhenSet) {
  Shader* s = build("set", kVertex, kFragment);
  s->SetFloat("gain", 2.5f);
  s->SetFloat2("offset", 1, 2);
  s->SetFloat3("dir", 3, 4, 5);
  s->SetFloat4("tint", 0.1f, 0.2f, 0.3f, 0.4f);
  s->SetInteger("mode", 7);
  s->SetInteger4("mode4", 1, 2, 3, 4);
  EXPECT_FLOAT_EQ(uniform_float(s, "gain"), 2.5f);
  EXPECT_FLOAT_EQ(uniform_float(s, "offset", 1), 2);
  EXPECT_FLOAT_EQ(uniform_float(s, "dir", 2), 5);
  EXPECT_FLOAT_EQ(uniform_float(s, "tint", 3), 0.4f);
  EXPECT_EQ(uniform_int(s, "mode"), 7);
  EXPECT_EQ(uniform_int(s, "mode4", 2), 3);
  EXPECT_EQ(current_program(), 0) << "a set-function leaves the ambient program (none) bound";

  // Activation does not upload set values again: what GL holds stays.
  glUseProgram(gl_name(s));
  // Changes gain behind the material's back. If activation sent set values again, 2.5 would return
  // and the check for 9 below would fail.
  glUniform1f(glGetUniformLocation(gl_name(s), "gain"), 9);
  glUseProgram(0);
  s->Activate(nullptr, nullptr, nullptr);
  s->Deactivate();
  EXPECT_FLOAT_EQ(uniform_float(s, "gain"), 9);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Float names are looked up in the table of active names first, so an unknown one stops before GL.
// Integer names go on to glUniform1i with location -1, which GL ignores without an error.
TEST_F(Materials, NameTheProgramLacksIsIgnored) {
  Shader* s = build("lacks", kVertex, kFragment);
  float variable = 1;
  {
    CountGLCalls counter;
    s->SetFloat("nowhere", 1);
    s->UseFloat("nowhere", &variable);
    EXPECT_EQ(gl_calls, 0) << "a float name that is not active makes no GL call";
    s->SetInteger("nowhere", 3);
    EXPECT_EQ(last_uniform1i_location, -1) << "an int name that is not active goes to location -1";
  }
  // Unknown names must leave no binding, or each later activation would work on a variable that
  // has nowhere to go.
  EXPECT_TRUE(s->bindings.empty());
  s->Activate(nullptr, nullptr, nullptr);
  s->Deactivate();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The use-functions keep the addresses of the variables and not their values, so the variables
// must live as long as the material may be activated.
TEST_F(Materials, BoundVariablesAreReadAtEveryActivation) {
  Shader* s = build("use", kVertex, kFragment);
  float gain = 1, ox = 2, oy = 3, dx = 4, dy = 5, dz = 6, r = 0.1f, g = 0.2f, b = 0.3f, a = 0.4f, bend = 0.5f;
  int mode = 1, m2a = 2, m2b = 3, m3a = 4, m3b = 5, m3c = 6, m4[4] = {7, 8, 9, 10};
  s->UseFloat("gain", &gain);
  s->UseFloat2("offset", &ox, &oy);
  s->UseFloat3("dir", &dx, &dy, &dz);
  s->UseFloat4("tint", &r, &g, &b, &a);
  s->UseFloat("bend", &bend);  // an attribute
  s->UseInteger("mode", &mode);
  s->UseInteger2("mode2", &m2a, &m2b);
  s->UseInteger3("mode3", &m3a, &m3b, &m3c);
  s->UseInteger4("mode4", &m4[0], &m4[1], &m4[2], &m4[3]);
  ASSERT_EQ(s->bindings.size(), 9u);
  // Bindings keep the order of the calls, so index 4 is the fifth one, bend.
  EXPECT_EQ(s->bindings[4].kind, 4) << "a float attribute takes the attribute kind";

  // The first round sees the starting values, the second the ones changed at the end of the loop:
  // gain is 1 and then 10. A binding that copied its value would pass the first round and fail the
  // second.
  for (int frame = 0; frame < 2; ++frame) {
    s->Activate(nullptr, nullptr, nullptr);
    EXPECT_EQ(current_program(), static_cast<GLint>(gl_name(s)));
    EXPECT_FLOAT_EQ(uniform_float(s, "gain"), gain) << frame;
    EXPECT_FLOAT_EQ(uniform_float(s, "offset", 1), oy) << frame;
    EXPECT_FLOAT_EQ(uniform_float(s, "dir", 2), dz) << frame;
    EXPECT_FLOAT_EQ(uniform_float(s, "tint", 0), r) << frame;
    EXPECT_EQ(uniform_int(s, "mode"), mode) << frame;
    EXPECT_EQ(uniform_int(s, "mode2", 1), m2b) << frame;
    EXPECT_EQ(uniform_int(s, "mode3", 2), m3c) << frame;
    EXPECT_EQ(uniform_int(s, "mode4", 3), m4[3]) << frame;
    // An attribute bound to a float sets the current value of that attribute, which is context
    // state and not part of the program. It reads back as four floats with bend in the first.
    float current[4] = {};
    glGetVertexAttribfv(static_cast<GLuint>(glGetAttribLocation(gl_name(s), "bend")), GL_CURRENT_VERTEX_ATTRIB,
                        current);
    EXPECT_FLOAT_EQ(current[0], bend) << frame;
    s->Deactivate();
    EXPECT_EQ(current_program(), 0);
    // Between frames the program changes its variables.
    gain = 10;
    oy = 30;
    dz = 60;
    r = 0.9f;
    bend = 0.75f;
    mode = 11;
    m2b = 33;
    m3c = 66;
    m4[3] = 100;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Materials, PaintedQuadFollowsTheBoundColour) {
  Shader* s = build("paint", kPaintVertex, kPaintFragment);
  float paint[4] = {1, 0, 0, 1};
  s->UseFloat4("paint", &paint[0], &paint[1], &paint[2], &paint[3]);
  // The viewport and scissor cover the whole target, and depth and culling are off, so a wrong
  // pixel can be put down to the shader or its uniform. The vertex shader passes positions
  // through, so corners at -1 and 1 fill the view.
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  glScissor(0, 0, gltest::kWidth, gltest::kHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  auto draw = [&] {
    // Clearing to black each time means a draw that fails gives black and not the colour left from
    // the previous call.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    s->Activate(nullptr, nullptr, nullptr);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    s->Deactivate();
    glFinish();
    return gltest::ReadPixel(128, 128);
  };
  EXPECT_TRUE(gltest::ColorNear(draw(), 255, 0, 0, 2));
  // Only the variables change here; no material function is called between the two draws.
  paint[0] = 0;
  paint[2] = 1;
  EXPECT_TRUE(gltest::ColorNear(draw(), 0, 0, 255, 2));
}

// Mode 0 passes the entity's world matrix and mode 1 its inverse. Other modes and a null entity
// add no binding, so four calls leave two.
TEST_F(Materials, EntityMatricesAreReadAtEveryActivation) {
  Shader* s = build("entity", kVertex, kFragment);
  Pivot* p = Pivot::CreatePivot(nullptr);
  s->UseEntity("model", p, 0);
  s->UseEntity("model_inv", p, 1);
  s->UseEntity("model", p, 2);        // no such mode: nothing added
  s->UseEntity("model", nullptr, 0);  // no entity: nothing added
  ASSERT_EQ(s->bindings.size(), 2u);

  struct Place {
    float x, y, z, pitch, yaw, roll;
  };
  for (const Place& at : {Place{1, 2, 3, 0, 0, 0}, Place{-4, 5, 6, 30, 45, 10}}) {
    p->PositionEntity(at.x, at.y, at.z, 0);
    p->RotateEntity(at.pitch, at.yaw, at.roll, 0);
    s->Activate(nullptr, nullptr, nullptr);
    float model[16], inverse[16];
    uniform_matrix(s, "model", model);
    uniform_matrix(s, "model_inv", inverse);
    s->Deactivate();
    expect_matrix(model, &p->mat.grid[0][0], "world matrix");
    EXPECT_NEAR(model[12], at.x, 1e-4);
    // The engine's z points the other way from GL's: an entity placed at z = 3 has -3 in element
    // 14.
    EXPECT_NEAR(model[14], -at.z, 1e-4);
    // The inverse undoes the world matrix: their product is the identity.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        // Multiplies the two matrices in storage order. Reading both as rows or both as columns
        // swaps the factors, but a matrix and its inverse give the identity either way round.
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += model[4 * i + k] * inverse[4 * k + j];
        EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-4) << i << j;
      }
  }
  p->FreeEntity();
}

// The modes are 0 for the drawn object's matrix, 1 for the view, 2 for the projection and 3 for
// view times drawn. Mode 4 adds nothing, so five calls leave four bindings.
TEST_F(Materials, CameraAndDrawnMatrices) {
  Shader* s = build("matrices", kVertex, kFragment);
  s->UseMatrix("drawn", 0);
  s->UseMatrix("view", 1);
  s->UseMatrix("proj", 2);
  s->UseMatrix("view_drawn", 3);
  s->UseMatrix("view", 4);  // no such mode
  ASSERT_EQ(s->bindings.size(), 4u);

  Camera* cam = Camera::CreateCamera(nullptr);
  Pivot* thing = Pivot::CreatePivot(nullptr);
  thing->PositionEntity(1, 2, 3, 0);
  thing->RotateEntity(10, 20, 30, 0);
  // Activate gets no camera argument; the view and projection come from this global, so it has to
  // be set before a material with such bindings is activated.
  Global::camera_in_use = cam;
  cam->Update();

  // A camera at the origin without rotation: view times drawn is the drawn matrix itself.
  s->Activate(&thing->mat, nullptr, nullptr);
  float drawn[16], view[16], proj[16], product[16];
  uniform_matrix(s, "drawn", drawn);
  uniform_matrix(s, "view", view);
  uniform_matrix(s, "proj", proj);
  uniform_matrix(s, "view_drawn", product);
  s->Deactivate();
  expect_matrix(drawn, &thing->mat.grid[0][0], "drawn");
  expect_matrix(product, &thing->mat.grid[0][0], "view x drawn, camera at the origin");
  expect_matrix(view, cam->mod_mat, "view");
  expect_matrix(proj, cam->proj_mat, "projection");

  // A moved and turned camera: the product is what GL makes of the view times the drawn matrix.
  cam->PositionEntity(-3, 1, 8, 0);
  cam->RotateEntity(15, -40, 5, 0);
  cam->Update();
  // GL's own matrix stack serves as an independent calculator: loading the view and multiplying by
  // the drawn matrix leaves view times drawn on top. The identity goes back afterwards so that the
  // result does not affect later drawing.
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(cam->mod_mat);
  glMultMatrixf(&thing->mat.grid[0][0]);
  float want[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, want);
  glLoadIdentity();
  s->Activate(&thing->mat, nullptr, nullptr);
  uniform_matrix(s, "view_drawn", product);
  uniform_matrix(s, "view", view);
  s->Deactivate();
  expect_matrix(product, want, "view x drawn");
  expect_matrix(view, cam->mod_mat, "moved view");
  thing->FreeEntity();
  cam->FreeEntity();
}

// The member pointer lets one loop compare any of the surface's arrays. The kind is the number
// given to UseSurface, and buffer is the index into vbo_id of the buffer holding the same data.
struct ArrayCase {
  int kind;
  int size, stride;
  VertexArray Surface::*array;
  int buffer;
};
// Kinds 5 and 6 share the colour array. Kind 6 reads all four floats, tightly packed; kind 5 reads
// three and needs a stride of 16 bytes, four floats of 4 bytes, to step over the alpha.
const ArrayCase kArrays[] = {
    {1, 3, 0, &Surface::vert_coords, 0},      {2, 2, 0, &Surface::vert_tex_coords0, 1},
    {3, 2, 0, &Surface::vert_tex_coords1, 2}, {4, 3, 0, &Surface::vert_norm, 3},
    {5, 3, 16, &Surface::vert_col, 4},        {6, 4, 0, &Surface::vert_col, 4},
};

// A binding with a surface keeps to that surface; one with null follows whichever surface the
// activation is given, so tangent and bend must point into different arrays here.
TEST_F(Materials, SurfaceArraysFollowTheSurfaceAtEveryActivation) {
  for (const ArrayCase& c : kArrays) {
    Shader* s = build("arrays", kVertex, kFragment);
    Surface* own = NewTriangle();
    Surface* drawn = NewTriangle();
    s->UseSurface("tangent", own, c.kind);
    s->UseSurface("bend", nullptr, c.kind);  // the surface being drawn
    const std::string what = "array kind " + std::to_string(c.kind);

    s->Activate(nullptr, drawn, nullptr);
    EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1) << what;
    EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_SIZE), c.size) << what;
    EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_STRIDE), c.stride) << what;
    // With no buffer bound, the attribute pointer is a plain memory address and can be compared
    // with the array's data.
    EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), 0) << what;
    EXPECT_EQ(attrib_pointer(s, "tangent"), (own->*c.array).data()) << what;
    EXPECT_EQ(attrib_pointer(s, "bend"), (drawn->*c.array).data()) << what;
    s->Deactivate();
    EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0) << what;

    // The arrays move as the surface grows; the next activation points at where they are now.
    for (int i = 0; i < 40; ++i) own->AddVertex(i, 0, 0);
    // Growing by 40 vertices makes the vectors reallocate, so an address kept from the first
    // activation would point at freed memory. The binding has to ask for it again each time.
    s->Activate(nullptr, drawn, nullptr);
    EXPECT_EQ(attrib_pointer(s, "tangent"), (own->*c.array).data()) << what;
    s->Deactivate();

    // Drawn from buffer objects, the attribute reads the matching buffer.
    own->UpdateVBO();
    s->Activate(nullptr, drawn, nullptr);
    EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
              static_cast<GLint>(own->vbo_id[c.buffer]))
        << what;
    // With a buffer the pointer is an offset, so null means that reading starts at its first byte.
    EXPECT_EQ(attrib_pointer(s, "tangent"), nullptr) << what;
    GLint array_buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    EXPECT_EQ(array_buffer, 0) << "activation leaves no array buffer bound for client arrays";
    s->Deactivate();
    // Frees the material before the next kind, so each round starts with a program that has no
    // array bindings from the last.
    s->FreeShader();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A binding is enabled only when its surface holds every vertex the draw reads the attribute for.
struct CoverCase {
  // The rule is that vertices held must be at least vertices read. With read at -1 the drawn
  // triangle's 3 count, so 1 held is too few and 3 are just enough; 3 held against 4 read leaves
  // the attribute off, while 40 against 3 turns it on.
  int bound_vertices;
  int read;  // -1: as many as the drawn surface of 3 vertices holds
  bool buffers;
  bool enabled;
};
const CoverCase kCovers[] = {
    {1, -1, false, false}, {1, -1, true, false},  // one vertex under a drawn triangle
    {3, -1, false, true},  {3, -1, true, true},   // exactly the drawn surface's count
    {3, 4, false, false},  {3, 4, true, false},   // the draw reaches past the drawn surface's own vertices
    {4, 4, true, true},    {40, 3, false, true},
};

// The last argument of Activate is the number of vertices the draw will read. Enabling a shorter
// array would let GL read past its end; with the array off, the attribute takes its constant
// current value for each vertex.
TEST_F(Materials, ArrayBindingMustCoverTheVerticesTheDrawReads) {
  for (const CoverCase& c : kCovers) {
    Shader* s = build("cover", kVertex, kFragment);
    Surface* bound = Surface::NewSurface();
    // Built by hand and not with NewTriangle, because the vertex count varies by case; adding it
    // to the list makes TearDown delete it.
    surfaces_.push_back(bound);
    for (int i = 0; i < c.bound_vertices; ++i) bound->AddVertex(static_cast<float>(i), 0, 0);
    if (c.buffers) bound->UpdateVBO();
    s->UseSurface("tangent", bound, 1);
    const std::string what = std::to_string(c.bound_vertices) + " held, " + std::to_string(c.read) + " read" +
                             (c.buffers ? ", buffers" : ", client arrays");
    s->Activate(nullptr, NewTriangle(), nullptr, c.read);
    EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_ENABLED), c.enabled ? 1 : 0) << what;
    if (c.enabled) {
      EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
                c.buffers ? static_cast<GLint>(bound->vbo_id[0]) : 0)
          << what;
    }
    s->Deactivate();
    s->FreeShader();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A buffer filled before the surface grew holds fewer vertices than the surface has: the array
// itself is read until the buffer is filled again.
TEST_F(Materials, ArrayBindingReadsTheArrayWhileItsBufferIsStale) {
  Shader* s = build("stale", kVertex, kFragment);
  Surface* bound = NewTriangle();
  bound->UpdateVBO();
  s->UseSurface("tangent", bound, 1);
  for (int i = 0; i < 40; ++i) bound->AddVertex(static_cast<float>(i), 0, 0);
  // The buffer still holds 3 vertices while the surface has 3 + 40 = 43. A draw that reads 40 is
  // covered by the array but not by the buffer, so the client array must be chosen and no buffer
  // bound.
  s->Activate(nullptr, nullptr, nullptr, 40);
  EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(attrib_pointer(s, "tangent"), bound->vert_coords.data());
  s->Deactivate();
  // Marks all the surface's arrays as changed so that UpdateVBO fills the buffers again. With 43
  // vertices in them, the next activation can return to the buffer.
  bound->reset_vbo = Surface::kAll;
  bound->UpdateVBO();
  s->Activate(nullptr, nullptr, nullptr, 40);
  EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(bound->vbo_id[0]));
  s->Deactivate();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// All three bindings lack something: a surface, a known array kind, or an attribute of that name.
// Each must be skipped before GL is called, since an attribute index made from -1 would raise an
// error that the last check catches.
TEST_F(Materials, ArrayBindingWithoutAnArrayStaysOff) {
  Shader* s = build("no array", kVertex, kFragment);
  Surface* surf = NewTriangle();
  s->UseSurface("tangent", nullptr, 1);  // nothing drawn: a post-processing pass
  s->UseSurface("bend", surf, 9);        // no such array kind
  s->UseSurface("missing", surf, 1);     // location -1
  s->Activate(nullptr, nullptr, nullptr);
  EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  EXPECT_EQ(attrib_state(s, "bend", GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  s->Deactivate();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Materials, CallbacksRunAtEveryActivationAlsoWithoutAProgram) {
  PFNGLCREATEPROGRAMPROC saved = __glewCreateProgram;
  __glewCreateProgram = no_program;
  Shader* bare = Shader::CreateShaderMaterial("bare");
  // The real function returns as soon as the material exists, since the swap is needed for its
  // creation alone. What follows runs on a material whose program is null.
  __glewCreateProgram = saved;
  ASSERT_EQ(bare->program, nullptr);
  EXPECT_EQ(bare->AddShaderFromString(kPaintVertex, ShaderObject::kVertex), 0);
  float v = 0;
  bare->UseFloat("paint", &v);
  bare->UseMatrix("paint", 0);
  bare->ShaderFunction(count_activation, count_deactivation);
  // The pair of null callbacks must be harmless: the loop below would crash if activation called
  // through them.
  bare->ShaderFunction(nullptr, nullptr);
  ASSERT_EQ(bare->bindings.size(), 2u);
  Texture* tex = NewTexture(0);
  EXPECT_EQ(bare->ShaderTexture("tex0", 0, tex, 0), tex) << "the slot fills without a program";

  // The counters are globals, so they start from zero here; three rounds must give three calls of
  // each callback.
  activations = deactivations = 0;
  for (int frame = 0; frame < 3; ++frame) {
    bare->Activate(nullptr, nullptr, nullptr);
    bare->Deactivate();
  }
  EXPECT_EQ(activations, 3);
  EXPECT_EQ(deactivations, 3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// After a failed link the program record stays but its GL name is 0. Unlike a null program, the
// pointer can still be followed, so the functions must look at the name as well.
TEST_F(Materials, FailedLinkLeavesAMaterialThatUploadsNothing) {
  Shader* s = Shader::CreateShaderMaterial("broken");
  s->AddShaderFromString(kPaintVertex, ShaderObject::kVertex);
  s->AddShaderFromString(kUnlinkable, ShaderObject::kFragment);
  // Taken before LinkShader, which sets the name to 0 when the link fails.
  const GLuint name = gl_name(s);
  EXPECT_EQ(s->LinkShader(), 0);
  EXPECT_FALSE(glIsProgram(name)) << "the failed program is deleted";
  EXPECT_EQ(s->program->program, 0u);
  EXPECT_EQ(s->AddShaderFromString(kPaintFragment, ShaderObject::kFragment), 0);
  int mode = 1;
  {
    CountGLCalls counter;
    s->SetInteger("mode", 2);
    s->UseInteger("mode", &mode);
    s->Activate(nullptr, nullptr, nullptr);
    s->Deactivate();
    // Even the integer functions make no GL call here, whereas on a linked program an unknown
    // integer name is sent to location -1.
    EXPECT_EQ(gl_calls, 0);
  }
  EXPECT_TRUE(s->bindings.empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Materials, SamplerSlotsBindUpToTheFirstEmptyOne) {
  Shader* s = build("slots", kVertex, kFragment);
  Texture* t0 = NewTexture(0);
  Texture* t1 = NewTexture(8);
  Texture* t3 = NewTexture(0);
  EXPECT_EQ(s->ShaderTexture("tex0", 0, t0, 0), t0);
  EXPECT_EQ(s->ShaderTexture("tex1", 1, t1, 0), t1);
  EXPECT_EQ(s->ShaderTexture("tex3", 3, t3, 0), t3);
  EXPECT_EQ(s->ShaderTexture("tex1", 1, nullptr, 0), t1) << "a null texture reads the slot";
  // Asking for a slot with a null texture gives what is in it and changes nothing, so the empty
  // slot 2 gives null. Slots 255 and -1 are out of range and refused even with a texture.
  EXPECT_EQ(s->ShaderTexture("tex1", 2, nullptr, 0), nullptr);
  EXPECT_EQ(s->ShaderTexture("tex1", 255, t1, 0), nullptr);
  EXPECT_EQ(s->ShaderTexture("tex1", -1, t1, 0), nullptr);
  // The slot number is written to the sampler uniform at once, before any activation, and it is
  // also the texture unit: tex3 samples unit 3.
  EXPECT_EQ(uniform_int(s, "tex0"), 0);
  EXPECT_EQ(uniform_int(s, "tex1"), 1);
  EXPECT_EQ(uniform_int(s, "tex3"), 3);

  // A post-processing pass binds no units.
  for (int u = 0; u < 4; ++u) {
    // Clears the bindings first, so any texture found on these units later was bound by the
    // activation under test.
    glActiveTexture(GL_TEXTURE0 + u);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  s->Activate(nullptr, nullptr, nullptr);
  EXPECT_EQ(unit_state(0, GL_TEXTURE_BINDING_2D), 0);
  s->Deactivate();

  Surface* surf = NewTriangle();
  // With a surface the units are bound from slot 0 upward and the walk stops at the first empty
  // slot. Slot 3 is filled but lies behind empty slot 2, so unit 3 keeps binding 0.
  s->Activate(nullptr, surf, nullptr);
  EXPECT_EQ(unit_state(0, GL_TEXTURE_BINDING_2D), static_cast<GLint>(t0->texture));
  EXPECT_EQ(unit_state(1, GL_TEXTURE_BINDING_2D), static_cast<GLint>(t1->texture));
  EXPECT_EQ(unit_state(3, GL_TEXTURE_BINDING_2D), 0) << "the empty slot 2 ends the walk";
  EXPECT_TRUE(unit_enabled(0, GL_TEXTURE_2D));
  // Filter settings belong to the texture object and are read through the unit it is bound to, so
  // unit 1 has to be selected to see t1's.
  glActiveTexture(GL_TEXTURE1);
  GLint min_filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR) << "flag 8 mipmaps";
  // Loading a texture matrix needs GL_TEXTURE as the matrix mode. It must be back at modelview
  // afterwards, or matrix calls that follow would change a texture matrix.
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  // Coordinate arrays have their own unit selector, separate from glActiveTexture, so this one is
  // moved and put back as well.
  glClientActiveTexture(GL_TEXTURE1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  void* coords = nullptr;
  glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &coords);
  glClientActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(coords, surf->vert_tex_coords0.data());
  s->Deactivate();
  EXPECT_FALSE(unit_enabled(0, GL_TEXTURE_2D));
  EXPECT_FALSE(unit_enabled(1, GL_TEXTURE_2D));
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Fixed-function units have coordinate arrays and texture matrices; the units past them can only
// be sampled. Setting fixed-function state on those would raise GL errors, yet their textures must
// still be bound.
TEST_F(Materials, UnitsBeyondTheFixedFunctionOnesAreStillBoundForSamplers) {
  GLint fixed = 0, image = 0;
  glGetIntegerv(GL_MAX_TEXTURE_COORDS, &fixed);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &image);
  if (image <= fixed) GTEST_SKIP() << "the driver has no sampler units beyond the fixed-function ones";
  Shader* s = build("many", kVertex, kFragment);
  // With 8 fixed-function units this fills slots 0 to 9, so the last two are reachable by samplers
  // alone.
  const int count = fixed + 2;
  std::vector<Texture*> texs;
  for (int u = 0; u < count; ++u) {
    texs.push_back(NewTexture(0));
    // The name is the same for each slot because the test looks at what is bound to the units, not
    // at which one tex0 samples.
    s->ShaderTexture("tex0", u, texs.back(), 0);
  }
  s->Activate(nullptr, NewTriangle(), nullptr);
  for (int u = 0; u < count; ++u)
    EXPECT_EQ(unit_state(u, GL_TEXTURE_BINDING_2D), static_cast<GLint>(texs[u]->texture)) << "unit " << u;
  s->Deactivate();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int u = 0; u < count; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
}

// Flag 128 makes the slot use the cube target, and cube_mode 2 selects normal-map coordinates. A
// GL texture is tied to the target it was first bound to, so binding it as 2D as well would raise
// an error.
TEST_F(Materials, CubeMapSlotUsesTheCubeTargetWithNormalMapGeneration) {
  Shader* s = build("cube", kVertex, kFragment);
  Texture* cube = NewTexture(128);
  cube->cube_mode = 2;
  s->ShaderTexture("tex0", 0, cube, 0);
  s->Activate(nullptr, NewTriangle(), nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a cube map is never bound as a 2D texture";
  EXPECT_EQ(unit_state(0, GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLint>(cube->texture));
  EXPECT_EQ(unit_state(0, GL_TEXTURE_BINDING_2D), 0);
  EXPECT_TRUE(unit_enabled(0, GL_TEXTURE_CUBE_MAP));
  EXPECT_TRUE(unit_enabled(0, GL_TEXTURE_GEN_R));
  GLint gen = 0, min_filter = 0, mag_filter = 0;
  glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &gen);
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &min_filter);
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &mag_filter);
  EXPECT_EQ(gen, GL_NORMAL_MAP);
  // Without flag 8 there are no mipmaps, and both filters are nearest.
  EXPECT_EQ(min_filter, GL_NEAREST);
  EXPECT_EQ(mag_filter, GL_NEAREST);
  // Generation must go off again along with the target, or the next object drawn with plain
  // coordinates on this unit would have them replaced.
  s->Deactivate();
  EXPECT_FALSE(unit_enabled(0, GL_TEXTURE_CUBE_MAP));
  EXPECT_FALSE(unit_enabled(0, GL_TEXTURE_GEN_S));
}

TEST_F(Materials, PlainUnitAfterASphereMapTurnsGenerationOff) {
  Shader* s = build("sphere", kVertex, kFragment);
  s->ShaderTexture("tex0", 0, NewTexture(64), 0);
  s->ShaderTexture("tex1", 1, NewTexture(0), 0);
  // Left on by something drawn before.
  glActiveTexture(GL_TEXTURE1);
  // Unit 1 is left dirty on purpose of the check: GL prefers an enabled cube target to a 2D one,
  // and generated coordinates replace those of the array, so a plain 2D slot has to switch both
  // off itself.
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_CUBE_MAP);
  glActiveTexture(GL_TEXTURE0);
  s->Activate(nullptr, NewTriangle(), nullptr);
  EXPECT_TRUE(unit_enabled(0, GL_TEXTURE_GEN_S));
  GLint gen = 0;
  // Unit 0 is selected at this point, so this reads the sphere-mapped slot's setting.
  glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &gen);
  EXPECT_EQ(gen, GL_SPHERE_MAP);
  EXPECT_FALSE(unit_enabled(1, GL_TEXTURE_GEN_S));
  EXPECT_FALSE(unit_enabled(1, GL_TEXTURE_CUBE_MAP));
  s->Deactivate();
  EXPECT_FALSE(unit_enabled(0, GL_TEXTURE_GEN_S));
}

// A 0 in combine_rgb or rgb_scale means that the value is not checked, since GL ignores both
// unless the mode is GL_COMBINE.
struct BlendCase {
  int blend;
  GLint mode, combine_rgb, rgb_scale;
};
// Blends 4 and 5 are the combined ones: a dot product, and a modulate whose result is doubled.
// From 6 on, and for an unknown number such as 42, the expected mode is plain modulate.
const BlendCase kBlends[] = {
    {0, GL_REPLACE, 0, 0},
    {1, GL_DECAL, 0, 0},
    {2, GL_MODULATE, 0, 0},
    {3, GL_ADD, 0, 0},
    {4, GL_COMBINE, GL_DOT3_RGB_EXT, 0},
    {5, GL_COMBINE, GL_MODULATE, 2},
    {6, GL_MODULATE, 0, 0},
    {7, GL_MODULATE, 0, 0},
    {8, GL_MODULATE, 0, 0},
    {9, GL_MODULATE, 0, 0},
    {42, GL_MODULATE, 0, 0},
};

TEST_F(Materials, TextureEnvironmentByBlend) {
  Shader* s = build("blend", kVertex, kFragment);
  Texture* tex = NewTexture(0);
  s->ShaderTexture("tex0", 0, tex, 0);
  Surface* surf = NewTriangle();
  for (const BlendCase& c : kBlends) {
    // The blend changes on the texture itself after it went into the slot, so each activation has
    // to read it from the texture again.
    tex->blend = c.blend;
    s->Activate(nullptr, surf, nullptr);
    EXPECT_EQ(unit_env(0, GL_TEXTURE_ENV_MODE), c.mode) << "blend " << c.blend;
    if (c.combine_rgb) {
      EXPECT_EQ(unit_env(0, GL_COMBINE_RGB), c.combine_rgb) << "blend " << c.blend;
    }
    if (c.rgb_scale) {
      EXPECT_EQ(unit_env(0, GL_RGB_SCALE), c.rgb_scale) << "blend " << c.blend;
    }
    s->Deactivate();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A scale of 2 is stored as its inverse and a position with its sign turned, because the matrix
// moves coordinates and not the image. With the stored values, (1, 1) goes to (0.5 - 0.5, 0.25) =
// (0, 0.25).
TEST_F(Materials, TextureMatrixFollowsTheTexturesTransform) {
  Shader* s = build("transform", kVertex, kFragment);
  Texture* tex = NewTexture(0);
  tex->ScaleTexture(2, 4);        // stored as 0.5, 0.25
  tex->PositionTexture(0.5f, 0);  // stored as -0.5
  s->ShaderTexture("tex0", 0, tex, 0);
  s->Activate(nullptr, NewTriangle(), nullptr);
  float m[16];
  glActiveTexture(GL_TEXTURE0);
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  // Translate, then scale: (u, v) goes to (0.5 u - 0.5, 0.25 v).
  const float want[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1};
  expect_matrix(m, want, "texture matrix");
  s->Deactivate();
  // The matrix has to return to the identity, since GL keeps it on the unit and later draws would
  // have their coordinates shifted.
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  expect_matrix(m, identity, "after deactivation");
}

// The ambient program is the one that deactivation returns to. Shader::current_program notes what
// is bound, so activating the ambient material a second time needs no GL call at all.
TEST_F(Materials, AmbientProgramIsBoundOnceAndRestoredAfterOthers) {
  Shader* ambient = build("ambient", kPaintVertex, kPaintFragment);
  Shader* other = build("other", kPaintVertex, kPaintFragment);
  Global::ambient_shader = ambient;
  ambient->Activate(nullptr, nullptr, nullptr);
  EXPECT_EQ(Shader::current_program, gl_name(ambient));
  ambient->Deactivate();
  EXPECT_EQ(current_program(), static_cast<GLint>(gl_name(ambient)));
  {
    CountGLCalls counter;
    ambient->Activate(nullptr, nullptr, nullptr);
    ambient->Deactivate();
    EXPECT_EQ(gl_calls, 0) << "the ambient program is already current";
  }
  other->Activate(nullptr, nullptr, nullptr);
  EXPECT_EQ(current_program(), static_cast<GLint>(gl_name(other)));
  other->Deactivate();
  EXPECT_EQ(current_program(), static_cast<GLint>(gl_name(ambient)));
  // A set-function has to bind its own program to write the uniform; afterwards it returns to the
  // ambient one, not to 0.
  other->SetFloat4("paint", 1, 1, 1, 1);
  EXPECT_EQ(current_program(), static_cast<GLint>(gl_name(ambient)));

  // GL keeps a deleted program alive while it is current, so freeing the ambient material must
  // unbind it and also clear both the global and the noted name. Otherwise the next Deactivate
  // would bind a name that no longer exists.
  ambient->FreeShader();
  EXPECT_EQ(Global::ambient_shader, nullptr);
  EXPECT_EQ(Shader::current_program, 0u);
  EXPECT_EQ(current_program(), 0);
  other->Activate(nullptr, nullptr, nullptr);
  other->Deactivate();
  EXPECT_EQ(current_program(), 0) << "no material rebinds the freed program";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Materials, FreeingLeavesNothingPointingAtTheMaterial) {
  Shader* s = build("freed", kPaintVertex, kPaintFragment);
  Shader* kept = build("kept", kPaintVertex, kPaintFragment);
  Global::ambient_shader = s;
  Mesh* mesh = Mesh::CreateMesh(nullptr);
  Surface* a = mesh->CreateSurface();
  Surface* b = mesh->CreateSurface();
  EXPECT_EQ(a->ShaderMat, s) << "new surfaces take the ambient shader";
  // One surface keeps the ambient shader and the other gets a different one, to show that freeing
  // clears the matching pointers and leaves the rest alone.
  b->ShaderMat = kept;
  std::vector<Shader*> hooked;
  {
    freed_record::Listener listener;
    s->FreeShader();
    // Copied while the listener is still alive, so the list can be checked after the scope ends.
    // The freed pointer is compared with s but not followed.
    hooked = freed_record::heard<Shader>();
  }
  EXPECT_EQ(a->ShaderMat, nullptr);
  EXPECT_EQ(b->ShaderMat, kept);
  EXPECT_EQ(Global::ambient_shader, nullptr);
  EXPECT_EQ(std::count(Shader::shader_list.begin(), Shader::shader_list.end(), s), 0);
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0], s);
  // With the ambient shader cleared, a surface made afterwards starts without a material and not
  // with the freed one.
  EXPECT_EQ(mesh->CreateSurface()->ShaderMat, nullptr);
  mesh->FreeEntity();
}

// Freeing one material deletes its shader objects even though two others share them. Those can
// still draw, because a linked program keeps its own executable and no longer needs the shaders it
// was built from.
TEST_F(Materials, FreeingOneOfThreeSharersKeepsTheOthersDrawing) {
  ShaderObject* vert = ShaderObject::CreateFromString(kPaintVertex, ShaderObject::kVertex);
  ShaderObject* frag = ShaderObject::CreateFromString(kPaintFragment, ShaderObject::kFragment);
  Shader* m[3];
  for (auto& s : m) {
    s = Shader::CreateShaderMaterial("shared");
    s->program->AttachShader(vert, ShaderObject::kVertex);
    s->program->AttachShader(frag, ShaderObject::kFragment);
    s->program->AttachShader(frag, ShaderObject::kFragment);  // twice: freed once all the same
    ASSERT_EQ(s->LinkShader(), 1);
  }
  m[0]->FreeShader();
  EXPECT_EQ(std::count(ShaderObject::shader_obj_list.begin(), ShaderObject::shader_obj_list.end(), vert), 0);
  EXPECT_EQ(std::count(ShaderObject::shader_obj_list.begin(), ShaderObject::shader_obj_list.end(), frag), 0);
  // The other programs' lists must be empty as well, or freeing those materials at the end would
  // delete the same shader objects again.
  for (int i = 1; i < 3; ++i) {
    EXPECT_TRUE(m[i]->program->vert_list.empty());
    EXPECT_TRUE(m[i]->program->frag_list.empty());
  }

  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  glScissor(0, 0, gltest::kWidth, gltest::kHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  for (int i = 1; i < 3; ++i) {
    // Material 1 paints green and material 2 blue, so a draw that used the other's program would
    // show the wrong colour.
    m[i]->SetFloat4("paint", 0, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    m[i]->Activate(nullptr, nullptr, nullptr);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    m[i]->Deactivate();
    glFinish();
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(100, 100), 0, i == 1 ? 255 : 0, i == 2 ? 255 : 0, 2)) << i;
  }
  m[1]->FreeShader();
  m[2]->FreeShader();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Materials, FreedEntitiesSurfacesAndTexturesAreForgotten) {
  Shader* s = build("forget", kVertex, kFragment);
  Camera* cam = Camera::CreateCamera(nullptr);
  Surface* surf = NewTriangle();
  Texture* tex = NewTexture(0);
  s->UseEntity("model", cam, 0);
  s->UseSurface("tangent", surf, 1);
  s->ShaderTexture("tex0", 0, tex, 0);
  cam->FreeEntity();  // a freed camera forgets itself in every material
  // The surface and texture still exist until TearDown, so these calls alone have to make the
  // material drop them. The activation below then finds no array to enable and an empty slot 0.
  Shader::ReleaseSurface(surf);
  Shader::ReleaseTexture(tex);
  s->Activate(nullptr, NewTriangle(), nullptr);
  EXPECT_EQ(attrib_state(s, "tangent", GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  EXPECT_EQ(unit_state(0, GL_TEXTURE_BINDING_2D), 0);
  s->Deactivate();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
