// Shader handles: materials built from texts and files, values set once and variables bound by
// address as GL holds them after each activation, shader objects attached and deleted, failed
// links, sampler slots, the ambient material, and dead handles after a free.
#include "engine/core/material/shader.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/global.h"
#include "tests/objects/objects_fixture.h"
#include "tests/platform/test_dir.h"
#include "tests/support/gl_context.h"

namespace {

// All three uniforms feed gl_Position, so the linker has to keep them. One that did not affect the
// output could be dropped, its location would be -1, and the reads in the tests would find
// nothing.
const char* const kVertex = R"(#version 120
uniform float gain;
uniform vec2 offset;
uniform int mode;
void main() { gl_Position = ftransform() * gain + vec4(offset, float(mode), 0.0); }
)";

// As in the vertex source, each uniform contributes to the output colour and so stays active.
// Together the two sources cover float, vec2, vec4, int, ivec2 and a sampler.
const char* const kFragment = R"(#version 120
uniform vec4 tint;
uniform int count;
uniform ivec2 pair;
uniform sampler2D tex;
void main() { gl_FragColor = tint * float(count + pair.x + pair.y) + texture2D(tex, vec2(0.5)); }
)";

// Compiles, but a program with it has no main to link.
const char* const kFragmentWithoutMain = R"(#version 120
uniform vec4 tint;
vec4 helper() { return tint; }
)";

// Starts from -1 because GL leaves the variable alone when the name has no location, so a missing
// uniform reads as -1. It asks the program object itself, which need not be the current program.
float uniform_float(GLuint program, const char* name) {
  float v = -1;
  glGetUniformfv(program, glGetUniformLocation(program, name), &v);
  return v;
}
// Four floats are room for the widest uniform used here. GL writes only as many as the uniform's
// type has, so a vec2 of 0.25 and -2 comes back as {0.25, -2, -1, -1}, and the trailing -1s show
// that nothing more was written.
std::vector<float> uniform_floats(GLuint program, const char* name) {
  std::vector<float> v(4, -1);
  glGetUniformfv(program, glGetUniformLocation(program, name), v.data());
  return v;
}
// The integer counterpart, with the same -1 padding. For a sampler uniform the first element is
// the texture unit it reads from.
std::vector<int> uniform_ints(GLuint program, const char* name) {
  std::vector<int> v(4, -1);
  glGetUniformiv(program, glGetUniformLocation(program, name), v.data());
  return v;
}

// Gives 0 for a valid program with no stages and stays -1 when GL rejects the program name, so an
// expected 0 also proves that the program exists.
int attached_shaders(GLuint program) {
  GLint n = -1;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &n);
  return n;
}

int link_status(GLuint program) {
  GLint status = -1;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status;
}

// One draw's worth of the material: its activation and deactivation, as the mesh renderer runs them.
void activate(const std::shared_ptr<TShader>& m) {
  // Uniform values belong to the program object and outlast Deactivate, which is why the tests can
  // read them back after this helper returns.
  m->instance->Activate(nullptr, nullptr, nullptr);
  m->instance->Deactivate();
}

// Fixture that compares the sizes of the two core lists before and after each test, so a test must
// free every material it makes, and shader objects must go with their material or by their own
// delete.
class ShaderHandle : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test makes GL calls without a
    // context.
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
    // The counts are a baseline, not an expected zero: whatever is already listed after the base
    // SetUp is allowed to stay.
    materials_before_ = Shader::shader_list.size();
    objects_before_ = ShaderObject::shader_obj_list.size();
  }
  void TearDown() override {
    // GL puts off deleting a program while it is current, so none is left bound for the next test.
    glUseProgram(0);
    // Both counts are checked before the base TearDown, so nothing it does can hide what the test
    // left behind.
    EXPECT_EQ(Shader::shader_list.size(), materials_before_) << "a test left materials behind";
    EXPECT_EQ(ShaderObject::shader_obj_list.size(), objects_before_) << "a test left shader objects behind";
    ObjectsTest::TearDown();
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = dir_.File(name);
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the path is returned. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  ptest::TempDir dir_;
  std::size_t materials_before_ = 0, objects_before_ = 0;
};

TEST_F(ShaderHandle, MaterialsFromTextsAndFilesLinkAndTakeValuesSetOnce) {
  const std::string vert = WriteFile("m.vert", kVertex), frag = WriteFile("m.frag", kFragment);
  // Capturing starts before both builds, so the empty log covers the one from texts and the one
  // from files.
  objtest::LogCapture log;
  auto from_texts = TShader::CreateShader("texts", kVertex, kFragment);
  auto from_files = TShader::LoadShader("files", vert, frag);
  EXPECT_TRUE(log.lines.empty());
  for (const auto& m : {from_texts, from_files}) {
    ASSERT_TRUE(m);
    EXPECT_EQ(m->exists, 1);
    // The lookup by core address must return this same handle, not a second one for the same
    // material.
    EXPECT_EQ(TShader::GetObject(m->instance), m);
    const GLuint program = static_cast<GLuint>(m->GetShaderProgram());
    ASSERT_NE(program, 0u);
    EXPECT_EQ(link_status(program), GL_TRUE);
    EXPECT_EQ(attached_shaders(program), 2);

    m->SetFloat("gain", 0.5f);
    m->SetFloat2("offset", 0.25f, -2.0f);
    m->SetFloat4("tint", 1, 2, 3, 4);
    m->SetInteger("count", 7);
    m->SetInteger2("pair", -3, 9);
    activate(m);
    EXPECT_FLOAT_EQ(uniform_float(program, "gain"), 0.5f);
    EXPECT_EQ(uniform_floats(program, "offset"), (std::vector<float>{0.25f, -2.0f, -1, -1}));
    EXPECT_EQ(uniform_floats(program, "tint"), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(uniform_ints(program, "count")[0], 7);
    EXPECT_EQ(uniform_ints(program, "pair"), (std::vector<int>{-3, 9, -1, -1}));
    // A name the program does not use changes nothing.
    m->SetFloat("nowhere", 9);
    EXPECT_FLOAT_EQ(uniform_float(program, "gain"), 0.5f);
    m->FreeShader();
  }
}

TEST_F(ShaderHandle, VariablesBoundByAddressAreReadAtEachActivation) {
  auto m = TShader::CreateShader("bound", kVertex, kFragment);
  ASSERT_TRUE(m);
  const GLuint program = static_cast<GLuint>(m->GetShaderProgram());
  // The material keeps the addresses of these locals, so they must outlive the last activation.
  // The material is freed at the end of the test, before they go out of scope.
  float gain = 1.5f, x = 0.5f, y = 0.25f;
  float r = 0.1f, g = 0.2f, b = 0.3f, a = 0.4f;
  int count = 1, p = 2, q = 3;
  m->UseFloat("gain", gain);
  m->UseFloat2("offset", x, y);
  m->UseFloat4("tint", r, g, b, a);
  m->UseInteger("count", count);
  m->UseInteger2("pair", p, q);

  activate(m);
  EXPECT_FLOAT_EQ(uniform_float(program, "gain"), 1.5f);
  EXPECT_EQ(uniform_floats(program, "offset"), (std::vector<float>{0.5f, 0.25f, -1, -1}));
  EXPECT_EQ(uniform_floats(program, "tint"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(uniform_ints(program, "count")[0], 1);
  EXPECT_EQ(uniform_ints(program, "pair"), (std::vector<int>{2, 3, -1, -1}));

  // Changed between two draws: the second draw uploads the new values.
  gain = -4;
  // Only one part of each vector changes, so the check shows that every component is read through
  // its own address: offset goes from {0.5, 0.25} to {0.5, 8}, and pair from {2, 3} to {2, -5}.
  y = 8;
  a = 1;
  ++count;
  q = -5;
  // No Use call is repeated here; the addresses given before the first draw still serve.
  activate(m);
  EXPECT_FLOAT_EQ(uniform_float(program, "gain"), -4.0f);
  EXPECT_EQ(uniform_floats(program, "offset"), (std::vector<float>{0.5f, 8.0f, -1, -1}));
  EXPECT_EQ(uniform_floats(program, "tint"), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(uniform_ints(program, "count")[0], 2);
  EXPECT_EQ(uniform_ints(program, "pair"), (std::vector<int>{2, -5, -1, -1}));
  m->FreeShader();
}

TEST_F(ShaderHandle, ObjectsAreAttachedToABuiltMaterialAndDeletedFromIt) {
  const std::string frag_file = WriteFile("o.frag", kFragment);
  auto m = TShader::CreateShaderMaterial("built");
  ASSERT_TRUE(m);
  const GLuint program = static_cast<GLuint>(m->GetShaderProgram());
  auto vert = TShaderObject::CreateVertShaderString(m, kVertex);
  auto frag = TShaderObject::CreateFragShader(m, frag_file);
  ASSERT_TRUE(vert);
  ASSERT_TRUE(frag);
  EXPECT_EQ(TShaderObject::GetObject(vert->instance), vert);
  // An object loaded from a file takes the path as its name.
  EXPECT_EQ(frag->instance->name, frag_file);
  EXPECT_EQ(attached_shaders(program), 0) << "made for the material, not attached to it";

  vert->AttachVertShader(m);
  frag->AttachFragShader(m);
  EXPECT_EQ(attached_shaders(program), 2);
  EXPECT_EQ(m->LinkShader(), 1);
  // Set only after the link, since uniforms have no locations before it. The value is read back
  // without an activation, so here the setter alone reaches the program.
  m->SetInteger("count", 5);
  EXPECT_EQ(uniform_ints(program, "count")[0], 5);

  // Kept because the delete nulls the handle's instance. Afterwards the address serves only as a
  // lookup key and must not be dereferenced.
  ShaderObject* vert_address = vert->instance;
  vert->DeleteVertShader();
  // GL only marks a shader for deletion while it is attached, so a count falling from 2 to 1 means
  // that it was detached as well.
  EXPECT_EQ(attached_shaders(program), 1);
  EXPECT_EQ(vert->instance, nullptr);
  EXPECT_EQ(TShaderObject::GetObject(vert_address), nullptr);
  // The kept handle of the deleted object reaches the core as null, which ignores it.
  vert->AttachVertShader(m);
  vert->DeleteVertShader();
  EXPECT_EQ(attached_shaders(program), 1);

  // Freeing the material takes the object still attached to it, and that handle dies too.
  ShaderObject* frag_address = frag->instance;
  m->FreeShader();
  EXPECT_EQ(frag->instance, nullptr);
  EXPECT_EQ(TShaderObject::GetObject(frag_address), nullptr);
}

// A missing file is said first, as it stands; the material is made, but without the stage it is not
// linked (linked with only its vertex stage it would draw as if whole).
TEST_F(ShaderHandle, MissingFilesAreLoggedAndGiveNoStage) {
  const std::string vert = WriteFile("ok.vert", kVertex);
  const std::string missing = dir_.File("missing.frag");
  objtest::LogCapture log;
  auto m = TShader::LoadShader("half", vert, missing);
  ASSERT_TRUE(m) << "the material is made all the same";
  // Fatal, because the next lines index the log up to element 2.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], " Invalid shader file: " + missing);
  // Searching backwards from position 0 and expecting 0 is a prefix test; whatever follows "cannot
  // be read" is left open.
  EXPECT_EQ(log.lines[1].rfind(" Shader half, fragment stage " + missing + ": cannot be read", 0), 0u) << log.lines[1];
  EXPECT_EQ(log.lines[2], " Shader half, program: not linked, a stage failed");
  EXPECT_EQ(m->GetShaderProgram(), 0);
  m->FreeShader();

  auto bare = TShader::CreateShaderMaterial("bare");
  // Drops what was logged so far, so the two lines expected below come from the folder attempt
  // alone.
  log.lines.clear();
  EXPECT_EQ(TShaderObject::CreateFragShader(bare, dir_.path()), nullptr) << "a folder is no shader file";
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], " Invalid shader file: " + dir_.path());
  EXPECT_NE(log.lines[1].find("Shader bare, fragment stage " + dir_.path()), std::string::npos) << log.lines[1];
  bare->FreeShader();
}

// Every stage that does not compile and every link that fails says why on the debug log, GL's own
// log among the lines, naming the material and the stage; the material does not link (GetShaderProgram
// and LinkShader 0), and the program goes on.
TEST_F(ShaderHandle, FailuresSayWhyAndAreReportedAsFailures) {
  const char* const kUndefined = "void main() { gl_FragColor = vec4(undefined_thing, 1.0); }";
  const char* const kBadVertex = "void main() { gl_Position = no_such_thing; }";
  const std::string bad_file = WriteFile("bad.frag", kUndefined);
  // The makers are std::function because some capture locals by reference; the table must not
  // outlive this test body.
  struct Case {
    const char* what;
    std::function<std::shared_ptr<TShader>()> make;
    std::vector<std::string> said;  // the lines hold these, in this order
  };
  const std::vector<Case> cases = {
      {"a fragment stage that does not compile",
       [&] { return TShader::CreateShader("broken", kVertex, kUndefined); },
       {" Shader broken, fragment stage: does not compile: ", "undefined_thing",
        " Shader broken, program: not linked, a stage failed"}},
      {"a vertex stage that does not compile",
       [&] { return TShader::CreateShader("bent", kBadVertex, kFragment); },
       {" Shader bent, vertex stage: does not compile: ", "no_such_thing",
        " Shader bent, program: not linked, a stage failed"}},
      {"a file that does not compile",
       [&] { return TShader::LoadShader("filed", WriteFile("ok.vert", kVertex), bad_file); },
       {" Shader filed, fragment stage " + bad_file + ": does not compile: ", "undefined_thing",
        " Shader filed, program: not linked, a stage failed"}},
      {"a geometry stage that does not compile",
       [&] { return TShader::CreateShaderVGF("shaped", kVertex, "void main() { EmitNothing(); }", kFragment); },
       {" Shader shaped, geometry stage: ", " Shader shaped, program: not linked, a stage failed"}},
      {"a program that does not link",
       [&] { return TShader::CreateShader("unlinked", kVertex, kFragmentWithoutMain); },
       {" Shader unlinked, program: does not link: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh capture for each case keeps one case's messages out of the next.
    objtest::LogCapture log;
    auto m = c.make();
    ASSERT_TRUE(m) << "the material is made all the same";
    std::string all;
    // The lines are joined because GL's own log varies by driver and may span several of them; the
    // parts can then be found wherever the breaks fall.
    for (const std::string& line : log.lines) all += line + "\n";
    std::size_t at = 0;
    for (const std::string& part : c.said) {
      const std::size_t found = all.find(part, at);
      EXPECT_NE(found, std::string::npos) << "\"" << part << "\" in:\n" << all;
      // Moving past each match enforces the order: "undefined_thing" counts only after "does not
      // compile: ". A part that is not found leaves the position alone, so the later parts are
      // still checked.
      if (found != std::string::npos) at = found + part.size();
    }
    EXPECT_EQ(m->GetShaderProgram(), 0);
    // Cleared so that the single line counted below can only come from the LinkShader call.
    log.lines.clear();
    EXPECT_EQ(m->LinkShader(), 0);
    EXPECT_EQ(log.lines.size(), 1u) << "a link of no program says so";
    m->FreeShader();
  }

  // A stage made on its own says why it gave no object.
  auto m = TShader::CreateShaderMaterial("parts");
  objtest::LogCapture log;
  EXPECT_EQ(TShaderObject::CreateFragShaderString(m, kUndefined), nullptr);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].rfind(" Shader parts, fragment stage: does not compile: ", 0), 0u) << log.lines[0];
  m->FreeShader();
}

TEST_F(ShaderHandle, AFailedLinkGivesZero) {
  auto m = TShader::CreateShaderMaterial("broken");
  ASSERT_TRUE(m);
  auto vert = TShaderObject::CreateVertShaderString(m, kVertex);
  auto frag = TShaderObject::CreateFragShaderString(m, kFragmentWithoutMain);
  ASSERT_TRUE(vert);
  ASSERT_TRUE(frag) << "a source without main compiles";
  vert->AttachVertShader(m);
  frag->AttachFragShader(m);
  EXPECT_EQ(m->LinkShader(), 0);
  m->SetFloat("gain", 1);  // nothing is active: ignored
  m->FreeShader();

  // The builders link too, and still hand back the material.
  auto built = TShader::CreateShader("broken too", kVertex, kFragmentWithoutMain);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->LinkShader(), 0);
  built->FreeShader();

  // A source that does not compile gives no object.
  auto none = TShader::CreateShaderMaterial("none");
  EXPECT_EQ(TShaderObject::CreateVertShaderString(none, "#version 120\nvoid main() { nonsense }\n"), nullptr);
  none->FreeShader();
}

// A material with no linked program (never linked, or its link failed) is drawn without one and
// leaves GL as clean as it was.
TEST_F(ShaderHandle, DrawingWithAMaterialWithoutALinkedProgramLeavesNoGLError) {
  // A plain function pointer is enough, as the makers capture nothing: the sources they use are at
  // namespace scope.
  struct Case {
    const char* what;
    ShaderH (*make)();
  };
  const Case cases[] = {
      {"a failed link", [] { return CreateShader("broken", kVertex, kFragmentWithoutMain); }},
      {"never linked", [] { return CreateShaderMaterial("bare"); }},
      {"stages attached, not linked",
       [] {
         // The object handles are temporaries. The objects stay attached to the material and go
         // when the loop frees it, which the fixture's count relies on.
         ShaderH m = CreateShaderMaterial("unlinked");
         TShaderObject::CreateVertShaderString(m, kVertex)->AttachVertShader(m);
         TShaderObject::CreateFragShaderString(m, kFragment)->AttachFragShader(m);
         return m;
       }},
  };
  auto camera = CreateCamera();
  auto cube = CreateCube();
  // Puts the cube in front of the camera, so that it is really drawn with the material.
  PositionEntity(cube, 0, 0, 5);
  for (const Case& c : cases) {
    ShaderH material = c.make();
    ASSERT_TRUE(material) << c.what;
    ShadeEntity(cube, material);
    // GL can hold several error flags and returns one for each call. Errors left from building the
    // material are drained here, so that the check below sees only those of the render.
    while (glGetError() != GL_NO_ERROR) {
    }
    RenderWorld();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    // The cube still wears the material when it is freed; the next round gives it a new one before
    // drawing.
    FreeShader(material);
  }
  FreeEntity(cube);
  FreeEntity(camera);
}

TEST_F(ShaderHandle, FreeingTwiceFreesOnceAndADeadHandleDoesNothing) {
  auto m = TShader::CreateShader("once", kVertex, kFragment);
  ASSERT_TRUE(m);
  Shader* address = m->instance;
  // Taken while the material is listed: the first free must bring the count to one less, and the
  // second must leave it there.
  const std::size_t listed = Shader::shader_list.size();
  m->FreeShader();
  EXPECT_EQ(m->exists, 0);
  EXPECT_EQ(Shader::shader_list.size(), listed - 1);
  EXPECT_EQ(TShader::GetObject(address), nullptr);
  EXPECT_EQ(TShader::GetInstance(m), nullptr);
  m->FreeShader();
  EXPECT_EQ(Shader::shader_list.size(), listed - 1);
  float v = 1;
  // The setters and the ambient call return nothing to check; they pass by not touching the freed
  // core object.
  m->SetFloat("gain", 1);
  m->UseFloat("gain", v);
  m->AmbientShader();
  EXPECT_EQ(m->GetShaderProgram(), 0);
  EXPECT_EQ(m->LinkShader(), 0);
  EXPECT_EQ(TShaderObject::CreateVertShaderString(m, kVertex), nullptr);
}

// A 2 x 2 uncompressed 32-bit TGA.
std::string write_tga(const std::string& path) {
  // An 18-byte header followed by 2 * 2 pixels of 4 bytes, hence the 16 bytes appended. Width and
  // height are little-endian pairs, so setting the low bytes at 12 and 14 to 2 is enough.
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = 2;
  bytes[14] = 2;
  bytes[16] = 32;
  bytes[17] = 8;
  bytes += std::string(16, '\x7f');
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(ShaderHandle, SamplerSlotsGiveTheTexturesHandle) {
  auto m = TShader::CreateShader("slots", kVertex, kFragment);
  ASSERT_TRUE(m);
  Texture* wrapped_core = LoadTexture_(write_tga(dir_.File("a.tga")).c_str(), 0, nullptr);
  Texture* bare_core = LoadTexture_(write_tga(dir_.File("b.tga")).c_str(), 0, nullptr);
  ASSERT_NE(wrapped_core, nullptr);
  ASSERT_NE(bare_core, nullptr);
  auto wrapped = TTexture::CreateObject(wrapped_core);

  EXPECT_EQ(m->ShaderTexture(wrapped, "tex", 0), wrapped);
  EXPECT_EQ(m->ShaderTexture(nullptr, "tex", 0), wrapped) << "a Null texture leaves the slot";
  EXPECT_EQ(m->ShaderTexture(nullptr, "tex", 1), nullptr) << "an empty slot";
  EXPECT_EQ(TTexture::GetObject(bare_core), nullptr);
  // The core texture is given through a handle made only for the call, which the map then drops.
  auto temporary = std::make_shared<TTexture>();
  // Filled in by hand instead of through CreateObject, so the lookup by core address does not know
  // this texture until ShaderTexture is called.
  temporary->instance = bare_core;
  temporary->exists = 1;
  auto made = m->ShaderTexture(temporary, "tex", 2);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->instance, bare_core);
  EXPECT_EQ(TTexture::GetObject(bare_core), made);
  // The same sampler name was given with several slots; the uniform holds the index of the last
  // texture set, 2, so the slot number is also the texture unit.
  EXPECT_EQ(uniform_ints(static_cast<GLuint>(m->GetShaderProgram()), "tex")[0], 2);
  EXPECT_EQ(m->ShaderMaterial(wrapped, "tex", 3), 0);
  EXPECT_EQ(m->instance->slots[3]->is3D, 1);

  // The material does not take its textures with it: they are freed separately afterwards, and
  // freeing each core texture is what ends its handle.
  m->FreeShader();
  FreeTexture_(wrapped_core);
  FreeTexture_(bare_core);
  EXPECT_EQ(wrapped->exists, 0);
  EXPECT_EQ(made->exists, 0);
}

TEST_F(ShaderHandle, TheAmbientMaterialIsTheWorldsAndGoesWithItsFree) {
  // The ambient material is held twice, as a core pointer and as a handle. Both are saved and
  // later restored together, so that they keep naming the same material.
  Shader* previous_core = Global::ambient_shader;
  auto previous = TGlobal3D::ambient_shader;
  auto m = TShader::CreateShader("ambient", kVertex, kFragment);
  ASSERT_TRUE(m);
  m->AmbientShader();
  EXPECT_EQ(TGlobal3D::ambient_shader, m);
  EXPECT_EQ(Global::ambient_shader, m->instance);
  // Made after AmbientShader, because the surface takes the ambient material when it is created.
  Mesh* mesh = CreateMesh_(nullptr);
  Surface* surf = CreateSurface_(mesh, nullptr);
  ASSERT_NE(surf, nullptr);
  EXPECT_EQ(surf->ShaderMat, m->instance) << "a new surface takes the world's material";

  // The surface's own material, then the mesh's, then the entity's: each reaches the surface.
  auto other = TShader::CreateShader("other", kVertex, kFragment);
  ASSERT_TRUE(other);
  // The two materials alternate, from m to other, back to m and to other again, so each call must
  // change the surface and none can pass on a value left by the one before.
  other->ShadeSurface(TSurface::CreateObject(surf));
  EXPECT_EQ(surf->ShaderMat, other->instance);
  auto mesh_handle = create_entity_handle<TPivot>(static_cast<Entity*>(mesh));
  m->ShadeMesh(mesh_handle);
  EXPECT_EQ(surf->ShaderMat, m->instance);
  other->ShadeEntity(mesh_handle);
  EXPECT_EQ(surf->ShaderMat, other->instance);
  // Freed while the surface still wears it, to show that the surface's pointer is cleared and not
  // left dangling.
  other->FreeShader();
  EXPECT_EQ(surf->ShaderMat, nullptr) << "a freed material leaves the surface";
  FreeEntity_(mesh);
  EXPECT_EQ(mesh_handle->exists, 0);

  // Must come before the globals are restored, since the checks below are about this free clearing
  // both of them.
  m->FreeShader();
  EXPECT_EQ(TGlobal3D::ambient_shader, nullptr);
  EXPECT_EQ(Global::ambient_shader, nullptr);
  Global::ambient_shader = previous_core;
  TGlobal3D::ambient_shader = previous;
}

}  // namespace
