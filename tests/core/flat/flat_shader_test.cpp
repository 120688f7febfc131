// The flat shader functions: shader objects of the right kind from files and texts, attaching as
// a separate step, materials built in one call that come back even when a step fails, values
// reaching the uniform they name, and materials given to meshes, terrains and the world.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/render/camera.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/terrain.h"
#include "engine/core/material/texture.h"
#include "tests/support/gl_context.h"

namespace {

using FlatShaders = gltest::GLTest;

// Both uniforms feed the shader's output, here and in the fragment text below. A linker may drop
// an unused uniform, and glGetUniformLocation would then give -1 and the value tests would have
// nothing to read.
const char* const kVertex = "uniform float scale;\nvoid main() { gl_Position = gl_Vertex * scale; }\n";
const char* const kFragment = "uniform ivec2 pick;\nvoid main() { gl_FragColor = vec4(float(pick.x)); }\n";
// The words in the body are not GLSL statements, so the compile fails while the text itself is
// neither null nor empty.
const char* const kBroken = "void main() { this is not a shader }\n";

// The three version 150 texts belong together: geometry shaders with layout qualifiers are part of
// GLSL from 1.50 on, and the neighbouring stages use the same version to link with them.
const char* const kVertex150 = "#version 150\nin vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n";
// Takes one point and emits the same point, the smallest geometry stage that links.
const char* const kGeometry150 =
    "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
    "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); EndPrimitive(); }\n";
const char* const kFragment150 = "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
// closed before the path is handed back. Binary mode keeps the text byte for byte. The caller
// removes the file.
std::string temp_file(const std::string& name, const std::string& text) {
  auto path = std::filesystem::temp_directory_path() / ("tarnel_flat_shader_test_" + name);
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// Asks GL itself what was created. Type starts at 0, which is no shader kind, so a query that
// fails cannot pass for a match.
GLint shader_type(const ShaderObject* obj) {
  GLint type = 0;
  glGetShaderiv(obj->shader, GL_SHADER_TYPE, &type);
  return type;
}

// Counts what GL has attached to the program, independently of the vert_list, geom_list and
// frag_list kept beside it.
GLint attached(const Shader* material) {
  GLint n = 0;
  glGetProgramiv(material->program->program, GL_ATTACHED_SHADERS, &n);
  return n;
}

// A terrain of the test's own: the terrain code that creates real ones comes later.
class TestTerrain : public Terrain {};

// Follows shader objects through separate steps: create, attach, link, delete. The count from GL
// is checked between steps, so a step that does the next one's work too early is caught.
TEST_F(FlatShaders, ShaderObjectsOfTheirKindAndNotAttached) {
  Shader* material = CreateShaderMaterial_("objects");
  const std::string frag_file = temp_file("objects.frag", kFragment);

  EXPECT_EQ(CreateFragShader_(material, ""), nullptr);  // no file name
  ShaderObject* from_file = CreateFragShader_(material, frag_file.c_str());
  ASSERT_NE(from_file, nullptr);
  EXPECT_EQ(shader_type(from_file), GL_FRAGMENT_SHADER);
  ShaderObject* vert = CreateVertShaderString_(material, kVertex);
  ASSERT_NE(vert, nullptr);
  EXPECT_EQ(shader_type(vert), GL_VERTEX_SHADER);
  ShaderObject* frag = CreateFragShaderString_(material, kFragment);
  ASSERT_NE(frag, nullptr);
  EXPECT_EQ(shader_type(frag), GL_FRAGMENT_SHADER);
  EXPECT_EQ(attached(material), 0);  // making an object does not attach it

  EXPECT_EQ(CreateVertShaderString_(material, ""), nullptr);
  EXPECT_EQ(CreateFragShaderString_(material, ""), nullptr);  // handed on, and turned down there
  EXPECT_EQ(CreateFragShaderString_(material, kBroken), nullptr);

  AttachVertShader_(material, vert);
  AttachFragShader_(material, frag);
  AttachFragShader_(material, nullptr);
  // Two, for vert and frag: from_file was never attached, and attaching null added nothing.
  EXPECT_EQ(attached(material), 2);
  EXPECT_EQ(material->program->vert_list.size(), 1u);
  EXPECT_EQ(material->program->frag_list.size(), 1u);
  EXPECT_EQ(LinkShader_(material), 1);
  EXPECT_EQ(GetShaderProgram_(material), static_cast<int>(material->program->program));

  DeleteVertShader_(vert);
  // GL only marks a shader for deletion while it is still attached, so the drop from 2 to 1 shows
  // that deleting the object also detached it.
  EXPECT_EQ(attached(material), 1);
  DeleteFragShader_(from_file);
  FreeShader_(material);
  std::filesystem::remove(frag_file);
}

TEST_F(FlatShaders, MaterialsInOneCallPutEachStageInPlace) {
  Shader* texts = CreateShader_("texts", kVertex, kFragment);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->name, "texts");
  // The sizes are asserted first because the lines below index element 0.
  ASSERT_EQ(texts->program->vert_list.size(), 1u);
  ASSERT_EQ(texts->program->frag_list.size(), 1u);
  EXPECT_EQ(shader_type(texts->program->vert_list[0]), GL_VERTEX_SHADER);
  EXPECT_EQ(shader_type(texts->program->frag_list[0]), GL_FRAGMENT_SHADER);
  EXPECT_NE(GetShaderProgram_(texts), 0);  // linked

  const std::string vert_file = temp_file("stages.vert", kVertex);
  const std::string frag_file = temp_file("stages.frag", kFragment);
  Shader* files = LoadShader_("files", vert_file.c_str(), frag_file.c_str());
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->program->frag_list.size(), 1u);
  EXPECT_EQ(shader_type(files->program->frag_list[0]), GL_FRAGMENT_SHADER);
  EXPECT_NE(GetShaderProgram_(files), 0);

  // A missing file or a stage that does not compile still gives the material.
  Shader* missing = LoadShader_("missing", "no/such.vert", frag_file.c_str());
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->program->vert_list.empty());
  Shader* broken = CreateShader_("broken", kVertex, kBroken);
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->program->frag_list.empty());

  // The arguments run vertex, geometry, fragment; the type checks below would catch two stages
  // being swapped.
  Shader* staged = CreateShaderVGF_("staged", kVertex150, kGeometry150, kFragment150);
  ASSERT_NE(staged, nullptr);
  ASSERT_EQ(staged->program->geom_list.size(), 1u);
  EXPECT_EQ(shader_type(staged->program->vert_list[0]), GL_VERTEX_SHADER);
  EXPECT_EQ(shader_type(staged->program->geom_list[0]), GL_GEOMETRY_SHADER);
  EXPECT_EQ(shader_type(staged->program->frag_list[0]), GL_FRAGMENT_SHADER);
  EXPECT_NE(GetShaderProgram_(staged), 0);

  for (Shader* m : {texts, files, missing, broken, staged}) FreeShader_(m);
  // Removed only now, since the fragment file is read twice: for "files" and again for "missing".
  std::filesystem::remove(vert_file);
  std::filesystem::remove(frag_file);
}

// Covers the three ways a value gets to a material: set at once, bound by address, and given as a
// texture in a numbered slot.
TEST_F(FlatShaders, ValuesReachTheUniformTheyName) {
  Shader* material = CreateShader_("values", kVertex, kFragment);
  const GLuint program = material->program->program;
  SetFloat_(material, "scale", 2.5f);
  // Two different values, one of them negative, show that both components arrive in order and keep
  // their sign.
  SetInteger2_(material, "pick", 7, -3);
  GLfloat scale = 0;
  GLint pick[2] = {};
  // Reads the value back from the program object, which needs no draw and does not need the
  // program to be in use.
  glGetUniformfv(program, glGetUniformLocation(program, "scale"), &scale);
  glGetUniformiv(program, glGetUniformLocation(program, "pick"), pick);
  EXPECT_EQ(scale, 2.5f);
  EXPECT_EQ(pick[0], 7);
  EXPECT_EQ(pick[1], -3);

  float bound = 1;
  UseFloat_(material, "scale", &bound);
  UseFloat_(material, "scale", nullptr);  // nothing to read: not bound
  ASSERT_EQ(material->bindings.size(), 1u);
  // The binding keeps the variable's address, not its value, so the variable has to live as long
  // as the binding is used.
  EXPECT_EQ(material->bindings[0].values[0], &bound);

  Texture tex;
  EXPECT_EQ(ShaderTexture_(material, &tex, "colorMap", 3), &tex);
  ASSERT_NE(material->slots[3], nullptr);
  // The call decides the kind, not the texture: the same one is marked 0 through ShaderTexture_
  // and 1 through ShaderMaterial_.
  EXPECT_EQ(material->slots[3]->is3D, 0);
  ShaderMaterial_(material, &tex, "volume", 4);
  ASSERT_NE(material->slots[4], nullptr);
  EXPECT_EQ(material->slots[4]->is3D, 1);
  FreeShader_(material);
}

TEST_F(FlatShaders, ShadeEntityGivesMeshesAndTerrainsTheMaterialAndNoChildren) {
  Shader* material = CreateShaderMaterial_("shade");
  Pivot* pivot = Pivot::CreatePivot(nullptr);
  Camera* cam = Camera::CreateCamera(nullptr);
  Mesh* cube = Mesh::CreateCube(nullptr);
  Mesh* child = Mesh::CreateCube(cube);
  Sprite* sprite = Sprite::CreateSprite(nullptr);
  auto* terrain = new TestTerrain;

  // The list type is spelled out because the pointers have different types, from which none could
  // be deduced. The pivot and camera are in it to show that entities of other kinds are accepted
  // too.
  for (Entity* e : std::initializer_list<Entity*>{pivot, cam, cube, sprite, terrain}) ShadeEntity_(e, material);
  EXPECT_EQ(GetSurface_(cube, 1)->ShaderMat, material);
  EXPECT_NE(GetSurface_(child, 1)->ShaderMat, material);  // children are not visited
  EXPECT_EQ(GetSurface_(sprite, 1)->ShaderMat, material);
  EXPECT_EQ(terrain->ShaderMat, material);
  ShadeEntity_(nullptr, material);

  // This surface belongs to no mesh, so the test frees it itself further down.
  Surface* loose = NewSurface_();
  ShadeSurface_(loose, material);
  EXPECT_EQ(loose->ShaderMat, material);

  AmbientShader_(material);
  EXPECT_EQ(Global::ambient_shader, material);
  FreeShader_(material);  // takes itself out of every place that holds it
  EXPECT_EQ(Global::ambient_shader, nullptr);
  EXPECT_EQ(GetSurface_(cube, 1)->ShaderMat, nullptr);

  FreeSurface_(loose);
  terrain->FreeEntity();
  for (Entity* e : std::initializer_list<Entity*>{pivot, cam, cube, sprite}) FreeEntity_(e);
}

// A mesh can be in the scene without being in the entity registry; freeing its material must still
// empty its surfaces, and the next frame draws them without one.
TEST_F(FlatShaders, FreeingAMaterialEmptiesTheSurfacesOfAnUnlistedMesh) {
  // The size is global and shared with other tests, so it is saved here and put back at the end.
  const int saved_width = Global::width, saved_height = Global::height;
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::GraphicsInit();
  Camera* cam = CreateCamera_(nullptr);
  Mesh* mesh = NewMesh_();
  // Null parent means the root, which puts the bare mesh in the scene so that RenderWorld_ reaches
  // it.
  AddParent_(mesh, nullptr);
  Surface* quad = CreateSurface_(mesh, nullptr);
  AddVertex_(quad, -1, -1, 0, 0, 1, 0);
  AddVertex_(quad, -1, 1, 0, 0, 0, 0);
  AddVertex_(quad, 1, 1, 0, 1, 0, 0);
  AddVertex_(quad, 1, -1, 0, 1, 1, 0);
  // The two triangles share the diagonal from corner 0 to corner 2 and together fill the square
  // from -1 to 1.
  AddTriangle_(quad, 0, 1, 2);
  AddTriangle_(quad, 0, 2, 3);
  // Two units ahead of the camera, so the quad covers the centre pixel that is read below.
  PositionEntity_(mesh, 0, 0, 2, 0);
  EntityFX_(mesh, 1);  // full-bright: drawn white without a material

  // ftransform uses the fixed-function matrices, so the quad lands in the same place with and
  // without the material and only its colour differs.
  const std::string vert = temp_file("red.vert", "void main() { gl_Position = ftransform(); }\n");
  const std::string frag = temp_file("red.frag", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  Shader* red = LoadShader_("red", vert.c_str(), frag.c_str());
  std::filesystem::remove(vert);
  std::filesystem::remove(frag);
  ShadeMesh_(mesh, red);
  RenderWorld_();
  // Red proves the material was really drawing before it is freed; without this the white check
  // below could pass for a mesh that never had it.
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2), 255, 0, 0, 8));

  FreeShader_(red);
  EXPECT_EQ(quad->ShaderMat, nullptr);
  // Drawing again matters as much as the pointer check: a reference left anywhere on the drawing
  // path would be used in this frame.
  RenderWorld_();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2), 255, 255, 255, 8));

  FreeEntity_(mesh);
  FreeEntity_(cam);
  Global::width = saved_width;
  Global::height = saved_height;
  // Rendering leaves its own matrices behind, so both stacks go back to identity, with modelview
  // as the current mode.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace
