// The demos' shaders under Mesa: they compile and link without a word from the compiler, every
// name the demos set resolves, and each switch of the material changes what is drawn.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/scene/global.h"
#include "tests/core/render/render_scene.h"
#include "tests/demo_data/demo_paths.h"
#include "tests/support/gl_context.h"

namespace {

using demodata::data_path;
using demodata::read_file;

std::string shader_log(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log.c_str();
}

std::string program_log(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
  return log.c_str();
}

// A program built straight with GL, so that the compiler's and linker's own logs can be read.
struct RawProgram {
  GLuint program = 0, vertex = 0, fragment = 0;
  ~RawProgram() {
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
  }
};

void build(RawProgram& p, const std::string& vert_file, const std::string& frag_file) {
  const struct {
    GLuint* name;
    GLenum kind;
    std::string file;
  } stages[] = {{&p.vertex, GL_VERTEX_SHADER, vert_file}, {&p.fragment, GL_FRAGMENT_SHADER, frag_file}};
  p.program = glCreateProgram();
  for (const auto& s : stages) {
    const std::string source = read_file(data_path("shader/" + s.file));
    ASSERT_FALSE(source.empty()) << s.file;
    const char* text = source.c_str();
    *s.name = glCreateShader(s.kind);
    glShaderSource(*s.name, 1, &text, nullptr);
    glCompileShader(*s.name);
    GLint ok = 0;
    glGetShaderiv(*s.name, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE) << s.file;
    EXPECT_EQ(shader_log(*s.name), "") << s.file;
    glAttachShader(p.program, *s.name);
  }
  glLinkProgram(p.program);
  GLint linked = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  EXPECT_EQ(program_log(p.program), "");
}

std::vector<std::string> pbr_uniforms() {
  std::vector<std::string> names = {"colorMap", "normalMap", "propMap", "emissionMap", "envMap", "texAL", "texNM",
                                    "texPR", "texEM", "levelscale", "gamma", "isMetal", "setENV", "POmulti",
                                    "texscale", "texoffset", "A", "B", "flagPB", "flagPM", "flagEN", "flagEM",
                                    "flagTM", "timer"};
  for (int i = 0; i < 8; ++i) names.push_back("lightradius[" + std::to_string(i) + "].Float");
  return names;
}

class DemoShaderSource : public gltest::GLTest {};

TEST_F(DemoShaderSource, PbrCompilesAndLinksSilentlyAndEveryNameResolves) {
  RawProgram p;
  build(p, "pbr.vert", "pbr.frag");
  for (const std::string& name : pbr_uniforms())
    EXPECT_GE(glGetUniformLocation(p.program, name.c_str()), 0) << name;
  GLint type = 0;
  GLint count = 0;
  glGetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[64] = {};
    GLint size = 0;
    GLenum kind = 0;
    glGetActiveUniform(p.program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &kind, name);
    if (std::string(name) == "envMap") type = static_cast<GLint>(kind);
  }
  EXPECT_EQ(type, GL_SAMPLER_CUBE);  // the engine binds the environment as a cube map
}

TEST_F(DemoShaderSource, CampfireCompilesAndLinksSilentlyAndEveryNameResolves) {
  RawProgram p;
  build(p, "2d.vert", "campfire.frag");
  for (const char* name : {"iTime", "iFade", "iFrameRate", "iResolution", "iMouse"})
    EXPECT_GE(glGetUniformLocation(p.program, name), 0) << name;
}

// The engine drops a float it is asked to set unless GL lists the name as active; the eight radii
// are set by their member names.
TEST_F(DemoShaderSource, EngineMaterialListsEveryFloatTheDemosSet) {
  Shader* shader = Shader::CreateShaderMaterial("");
  ASSERT_NE(shader->AddShaderFromString(read_file(data_path("shader/pbr.frag")), ShaderObject::kFragment), 0);
  ASSERT_NE(shader->AddShaderFromString(read_file(data_path("shader/pbr.vert")), ShaderObject::kVertex), 0);
  ASSERT_EQ(shader->LinkShader(), 1);
  ASSERT_NE(shader->program, nullptr);
  std::vector<std::string> floats = {"levelscale", "gamma", "POmulti", "texscale", "texoffset", "A", "B"};
  for (int i = 0; i < 8; ++i) floats.push_back("lightradius[" + std::to_string(i) + "].Float");
  for (const std::string& name : floats) EXPECT_EQ(shader->program->active.count(name), 1u) << name;
  shader->FreeShader();
}

// A sphere in front of the camera with the demo material, lit by two point lights; the switches
// are bound by address the way the demos bind them.
class DemoMaterial : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    Global::TextureFrames(0, 1, 2, 3, 4, 5);
    Global::TextureFaces(0, 1, 2, 3, 4, 5);
    Global::AmbientLight(32, 32, 32);
    cam->CameraClsColor(0, 0, 0);
    const float spots[2][3] = {{-3, 3, 0}, {3, 1, 1}};
    for (const auto& s : spots) {
      Light* light = Light::CreateLight(2, nullptr);
      light->PositionEntity(s[0], s[1], s[2], 0);
    }
    sphere = Mesh::CreateSphere(24, nullptr);
    sphere->PositionEntity(0, 0, 2.6f, 0);
  }
  void TearDown() override {
    // Blank textures are in no registry, so nothing else frees them.
    for (Texture* t : blanks) {
      Shader::ReleaseTexture(t);
      glDeleteTextures(1, &t->texture);
      delete t;
    }
    RenderScene::TearDown();
  }

  // What the demos' set-up does with one family; isMetal and setENV are given, not probed.
  Shader* Material(const std::string& family, int metal) {
    Shader* shader = Shader::CreateShaderMaterial("");
    shader->AddShaderFromString(read_file(data_path("shader/pbr.frag")), ShaderObject::kFragment);
    shader->AddShaderFromString(read_file(data_path("shader/pbr.vert")), ShaderObject::kVertex);
    EXPECT_EQ(shader->LinkShader(), 1);
    const struct {
      const char* suffix;
      const char* present;
      const char* sampler;
    } kMaps[] = {{"", "texAL", "colorMap"},
                 {"_NRM", "texNM", "normalMap"},
                 {"_PBR", "texPR", "propMap"},
                 {"_EMI", "texEM", "emissionMap"}};
    for (int unit = 0; unit < 4; ++unit) {
      Texture* tex = family.empty() ? nullptr
                                    : Texture::LoadTexture(data_path("textures/" + family + kMaps[unit].suffix + ".tga"), 1);
      if (tex)
        shader->SetInteger(kMaps[unit].present, 1);
      else
        blanks.push_back(tex = Texture::CreateTexture(32, 32, 9));
      shader->ShaderTexture(kMaps[unit].sampler, unit, tex, 0);
    }
    Texture* env = Texture::LoadAnimTexture(data_path("fx/env.tga"), 129, 256, 256, 0, 0);
    EXPECT_NE(env, nullptr);
    shader->ShaderTexture("envMap", 4, env, 0);
    shader->SetFloat("levelscale", 128);
    shader->SetFloat("gamma", 1);
    shader->SetInteger("isMetal", metal);
    shader->SetInteger("setENV", metal);
    shader->SetFloat("POmulti", 1);
    shader->SetFloat2("texscale", 2, -2);
    shader->SetFloat2("texoffset", 0, 0);
    for (int i = 0; i < 8; ++i) shader->SetFloat("lightradius[" + std::to_string(i) + "].Float", 1);
    shader->SetFloat("A", 1);
    shader->SetFloat("B", 10);
    const char* kFlags[] = {"flagPB", "flagPM", "flagEN", "flagEM", "flagTM"};
    for (int i = 0; i < 5; ++i) shader->UseInteger(kFlags[i], &flags[i]);
    shader->UseInteger("timer", &timer);
    sphere->ShadeMesh(shader);
    return shader;
  }

  std::vector<std::uint8_t> Frame() {
    cam->Render();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(gltest::kWidth) * gltest::kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gltest::kWidth, gltest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // Pixels where some colour channel differs by more than the tolerance.
  static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance = 6) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
      for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(a[i + c] - b[i + c]) > tolerance) {
          ++n;
          break;
        }
    return n;
  }

  // Pixels of b darker than a in some channel by more than rounding.
  static int Darker(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
      for (std::size_t c = 0; c < 3; ++c)
        if (b[i + c] + 2 < a[i + c]) {
          ++n;
          break;
        }
    return n;
  }

  Mesh* sphere = nullptr;
  std::vector<Texture*> blanks;
  int flags[5] = {1, 1, 1, 1, 1};  // PBR, parallax, environment, emission, tone-map index
  int timer = 0;
};

enum Flag { kPB, kPM, kEN, kEM };

struct SwitchCase {
  Flag flag;
  const char* family;
  int metal;
  bool only_adds;  // the effect adds light: turning it on darkens nothing
};
const SwitchCase kSwitches[] = {
    {kPB, "gold", 1, false},
    {kPM, "normals", 0, false},
    {kPM, "rock", 0, false},
    {kEN, "gold", 1, true},
    {kEM, "panel", 0, true},
    {kEM, "rock", 0, true},
};

TEST_F(DemoMaterial, EachSwitchChangesTheImageAndTurningItBackRestoresIt) {
  for (const SwitchCase& c : kSwitches) {
    Shader* shader = Material(c.family, c.metal);
    for (int& f : flags) f = 1;
    const std::vector<std::uint8_t> on = Frame();
    flags[c.flag] = 0;
    const std::vector<std::uint8_t> off = Frame();
    flags[c.flag] = 1;
    const std::vector<std::uint8_t> again = Frame();
    EXPECT_GT(Differing(on, off), 200) << "switch " << c.flag << " on " << c.family;
    EXPECT_EQ(Differing(on, again, 0), 0) << "switch " << c.flag << " on " << c.family;
    if (c.only_adds) {
      EXPECT_EQ(Darker(off, on), 0) << "switch " << c.flag << " on " << c.family;
    }
    shader->FreeShader();
  }
}

// The reflection follows the engine's cube order: the upper half of a mirror ball shows the sky,
// the lower half the ground. A plain metal (no colour or property map) reflects without a tint.
TEST_F(DemoMaterial, ReflectionShowsSkyAboveAndGroundBelow) {
  Shader* shader = Material("", 1);
  flags[kEM] = 0;
  const std::vector<std::uint8_t> with = Frame();
  flags[kEN] = 0;
  const std::vector<std::uint8_t> without = Frame();
  auto added = [&](int x, int y, int c) {
    const std::size_t i = (static_cast<std::size_t>(y) * gltest::kWidth + x) * 4 + c;
    return static_cast<int>(with[i]) - static_cast<int>(without[i]);
  };
  // The sphere's centre projects to the middle of the view; its radius to about 49 pixels.
  const int mid = gltest::kWidth / 2;
  const int top = gltest::kHeight / 2 + 30, bottom = gltest::kHeight / 2 - 30;
  EXPECT_GT(added(mid, top, 2), added(mid, top, 0) + 10) << "blue over red above";
  EXPECT_GT(added(mid, bottom, 0), added(mid, bottom, 2) + 5) << "red over blue below";
  shader->FreeShader();
}

TEST_F(DemoMaterial, EveryToneMapCurveGivesItsOwnImage) {
  Shader* shader = Material("gold", 1);
  std::vector<std::vector<std::uint8_t>> images;
  for (int curve = 0; curve < 6; ++curve) {
    flags[4] = curve;
    images.push_back(Frame());
  }
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b) EXPECT_GT(Differing(images[a], images[b]), 200) << "curves " << a << " and " << b;
  shader->FreeShader();
}

}  // namespace
