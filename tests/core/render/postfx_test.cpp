// Post-processing effects, rendered and read back: render targets, a camera drawn into pass 0's
// targets, passes chaining their shaders in order into the window, inputs, uniforms and callbacks,
// and effects dropped (never used) once their camera or shader is freed.
#include "engine/core/render/postfx.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/collision/pick.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "tests/support/freed_record.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;

const char* const kVertex =
    "#version 120\n"
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
const char* const kInvert =
    "#version 120\n"
    "uniform sampler2D src;\n"
    "void main() { gl_FragColor = vec4(1.0 - texture2D(src, gl_TexCoord[0].st).rgb, 1.0); }\n";
// Red from the first input, green from the second's red.
const char* const kMix =
    "#version 120\n"
    "uniform sampler2D first; uniform sampler2D second;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(first, gl_TexCoord[0].st).r, texture2D(second, gl_TexCoord[0].st).r, 0.0, 1.0);\n"
    "}\n";
const char* const kLevel =
    "#version 120\n"
    "uniform int level;\n"
    "void main() { gl_FragColor = vec4(float(level) / 4.0, 0.0, 0.0, 1.0); }\n";

Shader* material(const char* fragment) {
  Shader* s = Shader::CreateShaderMaterial("");
  s->AddShaderFromString(kVertex, ShaderObject::kVertex);
  s->AddShaderFromString(fragment, ShaderObject::kFragment);
  EXPECT_EQ(s->LinkShader(), 1);
  return s;
}

std::vector<std::string> events;
void pass0_done() { events.push_back("pass 0"); }
void pass1_done() { events.push_back("pass 1"); }
void activated() { events.push_back("activate"); }
void deactivated() { events.push_back("deactivate"); }

GLint internal_format(GLuint name) {
  GLint f = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &f);
  return f;
}
GLint level_width(GLuint name) {
  GLint w = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  return w;
}

// A hidden camera (RenderWorld draws nothing of it into the window; the effects still render it)
// sees a full-bright red cube in the middle of a green clear.
class PostEffects : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    saved_width = Global::width;
    saved_height = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
    cam = Camera::CreateCamera(nullptr);
    cam->CameraClsColor(0, 255, 0);
    cam->HideEntity();
    Mesh* cube = Mesh::CreateCube(nullptr);
    cube->PositionEntity(0, 0, 5, 0);
    cube->EntityColor(255, 0, 0, 0);
    cube->EntityFX(1, 0);
    events.clear();
  }
  void TearDown() override {
    Global::ClearWorld(1, 1, 0);
    Global::width = saved_width;
    Global::height = saved_height;
  }
  // The window cleared to a colour no pass writes, so that a pass that draws nothing shows.
  void clear_window() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
  }
  gltest::Rgba centre() { return gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2); }
  gltest::Rgba corner() { return gltest::ReadPixel(4, 4); }

  Camera* cam = nullptr;
  int saved_width = 0, saved_height = 0;
};

TEST_F(PostEffects, CreationNeedsACameraAndAPass) {
  EXPECT_EQ(PostFX::CreatePostFX(nullptr, 1), nullptr);
  EXPECT_EQ(PostFX::CreatePostFX(cam, 0), nullptr);
  EXPECT_TRUE(PostFX::postfx_list.empty());
  cam->CameraViewport(10, 20, 100, 50);
  PostFX* fx = PostFX::CreatePostFX(cam, 3);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(PostFX::postfx_list, std::vector<PostFX*>{fx});
  EXPECT_EQ(fx->camera, cam);
  EXPECT_EQ(fx->no_passes, 3);
  EXPECT_EQ(fx->passes.size(), 3u);
  EXPECT_EQ(fx->framebuffers.size(), 3u);
  EXPECT_NE(fx->renderbuffer, 0u);
  const int want[4] = {10, gltest::kHeight - 50 - 20, 100, 50};
  EXPECT_TRUE(std::equal(want, want + 4, fx->viewport));
  EXPECT_EQ(fx->passes[1].uniform_location, -1);
  EXPECT_EQ(fx->passes[1].shader, nullptr);
}

TEST_F(PostEffects, RenderTargetsBySizeFormatAndDepth) {
  PostFX* fx = PostFX::CreatePostFX(cam, 2);
  fx->AddRenderTarget(0, 2, 1, 16, 0.5f);
  const PostFXPass& p = fx->passes[0];
  ASSERT_EQ(p.textures.size(), 3u);
  EXPECT_EQ(p.no_targets, 2);
  EXPECT_EQ(p.depth_index, 2);
  EXPECT_EQ(p.width, 128);
  EXPECT_EQ(p.height, 128);
  EXPECT_EQ(internal_format(p.textures[0]), GL_RGBA16F);
  EXPECT_EQ(internal_format(p.textures[1]), GL_RGBA16F);
  EXPECT_EQ(level_width(p.textures[2]), 128);
  glBindFramebuffer(GL_FRAMEBUFFER, fx->framebuffers[0]);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const std::vector<unsigned int> old = p.textures;
  fx->AddRenderTarget(0, 1, 0, 32, 1);
  EXPECT_EQ(p.depth_index, 0);
  EXPECT_EQ(internal_format(p.textures[0]), GL_RGBA32F);
  EXPECT_EQ(level_width(p.textures[0]), 256);
  for (unsigned int name : old) EXPECT_FALSE(glIsTexture(name)) << "the earlier targets are let go";
  glBindFramebuffer(GL_FRAMEBUFFER, fx->framebuffers[0]);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE))
      << "with the shared renderbuffer";
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  fx->AddRenderTarget(1, 1, 0, 8, 1);
  EXPECT_EQ(internal_format(fx->passes[1].textures[0]), GL_RGBA8);
  fx->AddRenderTarget(1, 100, 0, 8, 1);
  GLint max_draw = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max_draw);
  EXPECT_LE(fx->passes[1].no_targets, max_draw);
  fx->AddRenderTarget(2, 1, 0, 8, 1);  // no such pass
  fx->AddRenderTarget(-1, 1, 0, 8, 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PostEffects, OnePassReadsTheSceneAndDrawsIntoTheWindow) {
  PostFX* fx = PostFX::CreatePostFX(cam, 1);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->PostFXBuffer(0, 0, 1, 0);
  fx->PostFXShader(0, material(kInvert));
  clear_window();
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(centre(), 0, 255, 255, kTolerance)) << "red inverted";
  EXPECT_TRUE(gltest::ColorNear(corner(), 255, 0, 255, kTolerance)) << "green inverted";
  EXPECT_EQ(Global::camera_in_use, cam);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  glClientActiveTexture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An effect draws its camera into targets of half the window's size; once it has drawn, the
// camera projects and picks in its own viewport again, as it did before the effect.
TEST_F(PostEffects, TheCameraProjectsAndPicksInItsOwnViewportAfterAnEffect) {
  cam->ShowEntity();
  Mesh* cube = nullptr;
  for (Entity* e : Entity::entity_list)
    if (auto* m = dynamic_cast<Mesh*>(e)) cube = m;
  ASSERT_NE(cube, nullptr);
  cube->EntityPickMode(2, 1);
  auto check = [&](const char* when) {
    cam->CameraProject(0, 0, 5);
    EXPECT_NEAR(Camera::ProjectedX(), 128, 0.5f) << when;
    EXPECT_NEAR(Camera::ProjectedY(), 128, 0.5f) << when;
    EXPECT_EQ(Pick::CameraPick(cam, 140, 120), cube) << when;
  };
  Global::RenderWorld();
  check("before");
  PostFX* fx = PostFX::CreatePostFX(cam, 1);
  fx->AddRenderTarget(0, 1, 0, 8, 0.5f);
  fx->PostFXBuffer(0, 0, 1, 0);
  Global::RenderWorld();
  check("after");
}

// Pass 0 inverts the scene into pass 1's target; pass 1 takes red from that (its own target) and
// green from the scene's red. Red scene: inverted (0, 1, 1), so (0, 1, 0); green: (1, 0, 0).
TEST_F(PostEffects, PassesChainTheirShadersInOrder) {
  PostFX* fx = PostFX::CreatePostFX(cam, 2);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->AddRenderTarget(1, 1, 0, 8, 1);
  fx->PostFXBuffer(0, 0, 1, 0);
  fx->PostFXShader(0, material(kInvert));
  fx->PostFXBuffer(1, 1, 1, 0);
  fx->PostFXBuffer(1, 0, 1, 1);
  Shader* mix = material(kMix);
  mix->SetInteger("second", 1);
  fx->PostFXShader(1, mix);
  fx->PostFXFunction(0, pass0_done);
  fx->PostFXFunction(1, pass1_done);
  clear_window();
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(centre(), 0, 255, 0, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(corner(), 255, 0, 0, kTolerance));
  EXPECT_EQ(events, (std::vector<std::string>{"pass 0", "pass 1"}));
}

// The scene fills pass 0's targets whatever the camera's place in the window or the targets' scale;
// the last pass draws over the camera's viewport.
TEST_F(PostEffects, TheSceneFillsPassZerosTargets) {
  struct Case {
    const char* name;
    int x, y, w, h;  // camera viewport, y from the top
    float scale;
  };
  const Case cases[] = {
      {"half-size targets", 0, 0, 256, 256, 0.5f},
      {"a camera in the top right quarter", 128, 0, 128, 128, 1},
  };
  for (const Case& c : cases) {
    cam->CameraViewport(c.x, c.y, c.w, c.h);
    PostFX* fx = PostFX::CreatePostFX(cam, 1);
    fx->AddRenderTarget(0, 1, 0, 8, c.scale);
    fx->PostFXBuffer(0, 0, 1, 0);
    fx->PostFXShader(0, material(kInvert));
    clear_window();
    Global::RenderWorld();
    const int gx = c.x, gy = gltest::kHeight - c.y - c.h;  // GL window coordinates
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(gx + c.w / 2, gy + c.h / 2), 0, 255, 255, kTolerance)) << c.name;
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(gx + 2, gy + 2), 255, 0, 255, kTolerance)) << c.name;
    EXPECT_EQ(cam->vwidth, c.w) << c.name << ": the camera's viewport is its own again";
    EXPECT_EQ(cam->vx, c.x) << c.name;
    if (c.w < gltest::kWidth) {
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(4, 4), 0, 0, 255, kTolerance)) << c.name << ": outside it";
    }
    PostFX::DropAll();
  }
}

TEST_F(PostEffects, APassWithoutInputsRunsItsShaderAndCallbackButDrawsNothing) {
  PostFX* fx = PostFX::CreatePostFX(cam, 1);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  Shader* s = material(kInvert);
  s->ShaderFunction(activated, deactivated);
  fx->PostFXShader(0, s);
  fx->PostFXFunction(0, pass0_done);
  clear_window();
  Global::RenderWorld();
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "pass 0", "deactivate"}));
  EXPECT_TRUE(gltest::ColorNear(centre(), 0, 0, 255, kTolerance));
}

TEST_F(PostEffects, APassSetsItsIntegerUniform) {
  PostFX* fx = PostFX::CreatePostFX(cam, 1);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->PostFXBuffer(0, 0, 1, 0);
  fx->PostFXShaderPass(0, "level", 2);  // no shader yet: nothing to look up
  EXPECT_EQ(fx->passes[0].uniform_location, -1);
  fx->PostFXShader(0, material(kLevel));
  fx->PostFXShaderPass(0, "level", 2);
  EXPECT_NE(fx->passes[0].uniform_location, -1);
  clear_window();
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(centre(), 128, 0, 0, kTolerance));
}

TEST_F(PostEffects, InputsFromTargetsAndTextures) {
  PostFX* fx = PostFX::CreatePostFX(cam, 2);
  fx->AddRenderTarget(0, 2, 1, 8, 1);
  fx->AddRenderTarget(1, 1, 0, 8, 1);
  const auto& t0 = fx->passes[0].textures;
  const auto& t1 = fx->passes[1].textures;
  fx->PostFXBuffer(1, 0, 0, 3);  // pass 0's depth target
  fx->PostFXBuffer(1, 0, 2, 4);  // its second colour target
  fx->PostFXBuffer(1, 1, 0, 5);  // pass 1 has no depth target: its first colour target
  fx->PostFXBuffer(1, 0, 3, 6);  // no third colour target
  fx->PostFXBuffer(1, 2, 1, 6);  // no pass 2
  fx->PostFXBuffer(2, 0, 1, 6);
  fx->PostFXBuffer(1, 0, -1, 6);
  const std::vector<std::pair<int, unsigned int>> want = {{3, t0[2]}, {4, t0[1]}, {5, t1[0]}};
  EXPECT_EQ(fx->passes[1].inputs, want);

  // Any strip shows the frame asked for, two frames included; a frame it lacks binds nothing.
  Texture* strip = Texture::NewTexture();
  strip->frames = {101, 102};
  strip->texture = 101;
  strip->no_frames = 2;
  Texture* plain = Texture::NewTexture();
  plain->texture = 200;
  fx->PostFXTexture(0, strip, 1, 1);
  fx->PostFXTexture(0, strip, 1, 2);
  fx->PostFXTexture(0, strip, 1, -1);
  fx->PostFXTexture(0, plain, 2, 5);
  fx->PostFXTexture(0, nullptr, 2, 0);
  fx->PostFXTexture(4, plain, 2, 0);
  const std::vector<std::pair<int, unsigned int>> want0 = {{1, 102}, {2, 200}};
  EXPECT_EQ(fx->passes[0].inputs, want0);
  delete strip;
  delete plain;
}

// A pass whose successor has no targets is passed over rather than drawn into an incomplete
// framebuffer; the last pass still draws.
TEST_F(PostEffects, APassWithNowhereToDrawIsPassedOver) {
  PostFX* fx = PostFX::CreatePostFX(cam, 2);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->PostFXBuffer(0, 0, 1, 0);
  fx->PostFXFunction(0, pass0_done);
  fx->PostFXBuffer(1, 0, 1, 0);
  fx->PostFXShader(1, material(kInvert));
  fx->PostFXFunction(1, pass1_done);
  clear_window();
  Global::RenderWorld();
  EXPECT_EQ(events, std::vector<std::string>{"pass 1"});
  EXPECT_TRUE(gltest::ColorNear(centre(), 0, 255, 255, kTolerance));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An effect whose camera or one of whose materials is freed is dropped (the freed-object notice
// hears of it) and never rendered again; clearing the world drops them all.
TEST_F(PostEffects, FreedCamerasAndShadersDropTheirEffects) {
  freed_record::Listener listener;
  const std::vector<PostFX*>& heard = freed_record::heard<PostFX>();
  Light::CreateLight(2, nullptr);

  Camera* other = Camera::CreateCamera(nullptr);
  PostFX* by_camera = PostFX::CreatePostFX(other, 1);
  by_camera->AddRenderTarget(0, 1, 0, 8, 1);
  by_camera->PostFXBuffer(0, 0, 1, 0);
  Shader* s = material(kInvert);
  PostFX* by_shader = PostFX::CreatePostFX(cam, 2);
  by_shader->PostFXShader(1, s);
  PostFX* kept = PostFX::CreatePostFX(cam, 1);
  kept->PostFXFunction(0, pass0_done);

  other->FreeEntity();
  EXPECT_EQ(heard, std::vector<PostFX*>{by_camera});
  s->FreeShader();
  EXPECT_EQ(heard, (std::vector<PostFX*>{by_camera, by_shader}));
  EXPECT_EQ(PostFX::postfx_list, std::vector<PostFX*>{kept});
  Global::RenderWorld();
  EXPECT_EQ(events, std::vector<std::string>{"pass 0"});
  // The effect's lights-off state is what the cache says.
  EXPECT_EQ(Global::fx1, 1);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));

  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(PostFX::postfx_list.empty());
  EXPECT_EQ(heard.back(), kept);
  Global::RenderWorld();
  EXPECT_EQ(events.size(), 1u);
}

}  // namespace

namespace {

// After a scene whose meshes left texture units set up, a pass reads an input on the first unit
// past the fixed-function ones (GL takes no texturing switch there) as well as on unit 0.
TEST_F(PostEffects, APassAfterATexturedSceneReadsInputsOnEveryUnitGLOffers) {
  Texture* tex = Texture::CreateTexture(1, 1, 0);
  tex->flags = 0;
  const unsigned char white[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, tex->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glBindTexture(GL_TEXTURE_2D, 0);
  Mesh* textured = Mesh::CreateCube(nullptr);
  textured->PositionEntity(3, 0, 5, 0);
  textured->EntityTexture(tex, 0, 0, 0);

  const gl_state::UnitLimits& limits = gl_state::unit_limits();
  const int unit = limits.fixed_units;
  ASSERT_LT(unit, limits.image_units) << "GL offers no unit past the fixed-function ones";
  PostFX* fx = PostFX::CreatePostFX(cam, 1);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->PostFXBuffer(0, 0, 1, 0);
  fx->PostFXBuffer(0, 0, 1, unit);
  Shader* mix = material(kMix);
  glUseProgram(mix->program->program);
  glUniform1i(glGetUniformLocation(mix->program->program, "first"), 0);
  glUniform1i(glGetUniformLocation(mix->program->program, "second"), unit);
  glUseProgram(0);
  fx->PostFXShader(0, mix);
  clear_window();
  Global::RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(centre(), 255, 255, 0, kTolerance)) << "red from both units: " << centre();
  EXPECT_TRUE(gltest::ColorNear(corner(), 0, 0, 0, kTolerance)) << "green has no red: " << corner();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (int u = 0; u < limits.fixed_units; ++u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << u << " left on";
  }
  glActiveTexture(GL_TEXTURE0);
  textured->FreeEntity();
  glDeleteTextures(1, &tex->texture);
  delete tex;
}

}  // namespace
