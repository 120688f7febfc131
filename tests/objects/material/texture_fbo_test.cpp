// A camera's view and depth rendered into a texture handle: below GL 2.1 through the EXT framebuffer
// entry points (the storage formats, the stencil attachment, the camera in use), and the core's road
// from 2.1 on. Pixels are read back from the texture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/objects/world/hardware_info.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/support/gl_readback.h"

namespace {

// Renders a small scene through a camera into texture handles, then checks both the pixels and the
// GL objects behind them. Each test sets TGlobal3D::GL_Version, and some
// THardwareInfo::DepthStencil, to steer which framebuffer road the render takes, calls CameraToTex
// or DepthBufferToTex, and reads the result back. The fixture saves those globals before a test
// changes them and restores them afterwards, frees the textures the tests recorded, and fails a
// test that leaves a GL error pending. The free functions query storage formats and attachments
// straight from GL, independently of the handle.
constexpr int kSize = 64;

using gltest::Texel;
using gltest::TextureLevel;

// Answers for level 0 of a 2D texture only, and leaves that texture bound. The cube map test
// therefore makes its own query on a face target.
GLint texture_format(GLuint name) {
  GLint format = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  return format;
}

// What the texture's framebuffer has as its stencil attachment: GL_NONE or GL_RENDERBUFFER.
GLint stencil_attachment(GLuint fbo, GLint* name) {
  GLint type = GL_NONE;
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
  glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
  // With nothing attached, asking for the object's name is itself a GL error, which TearDown would
  // report.
  if (type != GL_NONE && name)
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, name);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  return type;
}

GLint renderbuffer_bits(GLuint rbo, GLenum which) {
  // Starts at -1 so that a query that writes nothing cannot pass for a buffer with 0 bits.
  GLint bits = -1;
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbo);
  glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, which, &bits);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  return bits;
}

class TextureFramebuffers : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    if (!GLEW_EXT_framebuffer_object) GTEST_SKIP() << "the driver has no EXT framebuffer entry points";
    ObjectsTest::SetUp();
    saved_version_ = TGlobal3D::GL_Version;
    saved_depth_stencil_ = THardwareInfo::DepthStencil;
    saved_width_ = Global::width;
    saved_height_ = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
    // glGetError hands back one recorded error per call, so the loop drains them all. Otherwise
    // TearDown would blame the test for an error raised during setup.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    // A skipped SetUp returned before saving anything, so restoring here would write the members'
    // zero defaults over the real globals.
    if (IsSkipped()) return;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (auto& t : made_) FreeTexture(t);
    ClearWorld(1, 1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    TGlobal3D::GL_Version = saved_version_;
    THardwareInfo::DepthStencil = saved_depth_stencil_;
    Global::width = saved_width_;
    Global::height = saved_height_;
    ObjectsTest::TearDown();
  }
  // Records the handle so that TearDown frees it. A texture created directly must be pushed to
  // made_ or freed by the test itself.
  Tex Make(int w, int h) {
    Tex t = CreateTexture(w, h, 0);
    made_.push_back(t);
    return t;
  }
  // A camera whose viewport is the texture's size: a full-bright red cube in the middle of a green
  // clear. The cube wears a white texture, so that the render binds one.
  std::shared_ptr<TCamera> RedCubeScene() {
    auto cam = CreateCamera();
    CameraViewport(cam, 0, 0, kSize, kSize);
    CameraClsColor(cam, 0, 255, 0);
    auto cube = CreateCube();
    PositionEntity(cube, 0, 0, 5);
    EntityColor(cube, 255, 0, 0);
    EntityFX(cube, 1);
    // White leaves the cube's red unchanged when the two are multiplied, so the tests can still
    // expect (255, 0, 0).
    Tex white = Make(2, 2);
    std::vector<unsigned char> px(2 * 2 * 4, 255);
    BufferToTex(white, px.data());
    EntityTexture(cube, white);
    return cam;
  }
  // Index 0 is the framebuffer and index 1 the renderbuffer, if there is one. The result refers to
  // the texture's own vector, so a test comparing before and after must take a copy.
  static const std::vector<unsigned int>& Names(const Tex& t) { return t->instance->framebuffer; }

  std::vector<Tex> made_;
  float saved_version_ = 0;
  int saved_depth_stencil_ = 0, saved_width_ = 0, saved_height_ = 0;
};

TEST_F(TextureFramebuffers, BelowGL21TheCameraGoesThroughTheEXTRoad) {
  TGlobal3D::GL_Version = 2.0f;
  for (int depth_stencil : {0, 1}) {
    THardwareInfo::DepthStencil = depth_stencil;
    auto cam = RedCubeScene();
    // The newest camera becomes the one in use, so finding cam there after the render shows that
    // CameraToTex switched to it.
    auto other = CreateCamera();
    ASSERT_EQ(TGlobal3D::camera_in_use, other);
    Tex tex = Make(kSize, kSize);
    CameraToTex(tex, cam);
    EXPECT_EQ(TGlobal3D::camera_in_use, cam) << depth_stencil;
    EXPECT_EQ(static_cast<Entity*>(Global::camera_in_use), cam->instance) << depth_stencil;
    ASSERT_EQ(Names(tex).size(), 2u);
    const std::vector<unsigned int> names = Names(tex);

    const auto level0 = TextureLevel(*tex->texture, 0, kSize, kSize);
    EXPECT_TRUE(gltest::ColorNear(Texel(level0, kSize, 32, 32), 255, 0, 0, 2)) << depth_stencil;
    EXPECT_TRUE(gltest::ColorNear(Texel(level0, kSize, 1, 1), 0, 255, 0, 2)) << depth_stencil;
    // Level 1 is 32 texels wide, so its (16, 16) lies over (32, 32) of level 0, inside the cube.
    const auto level1 = TextureLevel(*tex->texture, 1, kSize / 2, kSize / 2);
    EXPECT_TRUE(gltest::ColorNear(Texel(level1, kSize / 2, 16, 16), 255, 0, 0, 2)) << "mipmaps of this render";
    EXPECT_EQ(texture_format(*tex->texture), GL_RGBA8);

    // Depth alone, or depth and stencil in one buffer that then stays attached as the stencil.
    EXPECT_GT(renderbuffer_bits(names[1], GL_RENDERBUFFER_DEPTH_SIZE_EXT), 0);
    EXPECT_EQ(renderbuffer_bits(names[1], GL_RENDERBUFFER_STENCIL_SIZE_EXT), depth_stencil ? 8 : 0);
    GLint attached = 0;
    EXPECT_EQ(stencil_attachment(names[0], &attached), depth_stencil ? GL_RENDERBUFFER_EXT : GL_NONE);
    if (depth_stencil) {
      EXPECT_EQ(attached, static_cast<GLint>(names[1]));
    }
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);

    // A new clear colour tells the second render from the first: blue at (1, 1) cannot be left
    // over from the green pass.
    CameraClsColor(cam, 0, 0, 255);
    CameraToTex(tex, cam);
    EXPECT_EQ(Names(tex), names) << "the first call's framebuffer and renderbuffer are kept";
    EXPECT_TRUE(gltest::ColorNear(Texel(TextureLevel(*tex->texture, 0, kSize, kSize), kSize, 1, 1), 0, 0, 255, 2));
    // Removes this pass's cameras and cube, so that the next depth_stencil value starts with a
    // scene of its own.
    ClearWorld(1, 0, 0);
  }
}

TEST_F(TextureFramebuffers, BelowGL21ACubeMapTakesTheCameraOnItsCurrentFace) {
  TGlobal3D::GL_Version = 2.0f;
  auto cam = RedCubeScene();
  Tex cube = CreateTexture(kSize, kSize, 128);
  made_.push_back(cube);
  SetCubeFace(cube, 3);
  CameraToTex(cube, cam);
  glBindTexture(GL_TEXTURE_CUBE_MAP, *cube->texture);
  std::vector<std::uint8_t> face(kSize * kSize * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
  EXPECT_TRUE(gltest::ColorNear(Texel(face, kSize, 32, 32), 255, 0, 0, 2)) << "face 3 is -Z";
  EXPECT_TRUE(gltest::ColorNear(Texel(face, kSize, 1, 1), 0, 255, 0, 2));
  GLint format = 0;
  // The camera drew only into -Z, so the format of +Y shows that faces not rendered to were
  // allocated too.
  glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA8) << "every face has its storage";
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(TextureFramebuffers, FromGL21OnTheCoreRoadIsTaken) {
  // With this setting the EXT road leaves a stencil attached, so finding GL_NONE below tells the
  // two roads apart.
  THardwareInfo::DepthStencil = 1;
  auto cam = RedCubeScene();
  for (float version : {2.1f, 3.3f}) {
    TGlobal3D::GL_Version = version;
    Tex tex = Make(kSize, kSize);
    CameraToTex(tex, cam);
    ASSERT_EQ(Names(tex).size(), 2u);
    EXPECT_TRUE(gltest::ColorNear(Texel(TextureLevel(*tex->texture, 0, kSize, kSize), kSize, 32, 32), 255, 0, 0, 2));
    // The core detaches its stencil after the render.
    EXPECT_EQ(stencil_attachment(Names(tex)[0], nullptr), GL_NONE) << version;
  }
}

TEST_F(TextureFramebuffers, NoCameraOrAFreedOneRendersNothing) {
  TGlobal3D::GL_Version = 1.5f;
  auto cam = RedCubeScene();
  // Created last, so it is the camera in use. It must still be so after each refused call.
  auto in_use = CreateCamera();
  Tex tex = Make(16, 16);
  CameraToTex(tex, nullptr);
  FreeEntity(cam);
  CameraToTex(tex, cam);
  EXPECT_TRUE(Names(tex).empty());
  EXPECT_EQ(TGlobal3D::camera_in_use, in_use);
  // A dead texture does nothing either.
  Tex gone = CreateTexture(16, 16, 0);
  FreeTexture(gone);
  EXPECT_EQ(CameraToTex(gone, in_use), 0);
  EXPECT_EQ(TGlobal3D::camera_in_use, in_use);
}

TEST_F(TextureFramebuffers, BelowGL21DepthGoesThroughTheEXTRoad) {
  TGlobal3D::GL_Version = 2.0f;
  auto cam = RedCubeScene();
  Tex tex = Make(kSize, kSize);
  // Takes over as the camera in use, so that the check after the depth render has a change to
  // detect.
  CreateCamera();
  DepthBufferToTex(tex, cam);
  EXPECT_EQ(TGlobal3D::camera_in_use, cam);
  ASSERT_EQ(Names(tex).size(), 1u);
  const std::vector<float> depth = gltest::DepthLevel(*tex->texture, kSize, kSize);
  // Texels are indexed row * kSize + column: 32 * 64 + 32 = 2080 is the centre, and 64 + 1 = 65 is
  // near a corner, outside the cube.
  EXPECT_LT(depth[32 * kSize + 32], 0.99f) << "the cube";
  EXPECT_FLOAT_EQ(depth[1 * kSize + 1], 1.0f) << "the cleared far depth";

  // A texture that a camera render set up keeps its two names: the depth render refuses it, and
  // the camera render refuses a depth texture's one name.
  Tex colour = Make(kSize, kSize);
  CameraToTex(colour, cam);
  const std::vector<unsigned int> names = Names(colour);
  DepthBufferToTex(colour, cam);
  EXPECT_EQ(Names(colour), names);
  CameraToTex(tex, cam);
  EXPECT_EQ(Names(tex).size(), 1u);

  // Without a camera: the window's depth buffer, top-left corner, with mipmaps generated from then on.
  gltest::ClearWindowDepth(0.25);
  Tex copy = Make(16, 16);
  DepthBufferToTex(copy);
  const std::vector<float> copied = gltest::DepthLevel(*copy->texture, 16, 16);
  EXPECT_NEAR(copied[0], 0.25f, 1e-3);
  EXPECT_NEAR(copied[255], 0.25f, 1e-3);
  GLint generate = 0;
  // Reads from whichever texture is bound to GL_TEXTURE_2D, so this relies on copy still being
  // bound after the calls above.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &generate);
  EXPECT_EQ(generate, GL_TRUE);
  // The window's depth is copied without giving the texture a framebuffer of its own.
  EXPECT_TRUE(Names(copy).empty());
}

}  // namespace
