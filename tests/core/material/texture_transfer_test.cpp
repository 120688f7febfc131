// Texture transfers, done for real and read back: buffers in and out (bounded by the record's size),
// the back buffer in both copy modes, a camera's view and the depth buffer.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/texture.h"
#include "tests/support/gl_context.h"
#include "tests/support/gl_readback.h"

namespace {

// Bytes added behind a buffer and filled with a value that the test colours don't use, so a write
// past the end shows up as a changed byte.
constexpr int kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

std::vector<std::uint8_t> pattern(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  // The step 37 is odd, so 256 bytes in a row are all different (11, 48, 85, 122 and so on). In
  // the 8 x 4 image's 128 bytes each value occurs once, so swapped channels, rows or pixels cannot
  // go unnoticed.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
  return px;
}

std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = 255;
  }
  return px;
}

// Levels straight from GL, for checks that do not go through TexToBuffer.
using gltest::Texel;
using gltest::TextureLevel;

// Runs each test with the global window size set to the test window's and keeps a list of the
// textures it makes, so that they are released even when an ASSERT ends the test early.
class TextureTransfer : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    saved_width = Global::width;
    saved_height = Global::height;
    // The size is set before GraphicsInit so that the set-up already sees the test window's.
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
  }
  void TearDown() override {
    for (Texture* t : made) {
      Texture::tex_list.push_back(t);  // listed, so that freeing releases its GL names too
      t->FreeTexture();
    }
    Global::ClearWorld(1, 1, 0);
    // A test that stops halfway may leave a framebuffer bound or the scissor test on, and either
    // would change what the next test draws and reads.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    Global::width = saved_width;
    Global::height = saved_height;
  }
  // Textures for these tests are made through here, because CreateTexture lists them nowhere and
  // TearDown frees only what is in made.
  Texture* make(int w, int h, int flags) {
    Texture* t = Texture::CreateTexture(w, h, flags);
    made.push_back(t);
    return t;
  }
  // A camera whose viewport is a size x size texture's: a full-bright red cube in the middle of a
  // green clear. The cube wears a white texture, so that the render binds one.
  Camera* red_cube_scene(int size) {
    Camera* cam = Camera::CreateCamera(nullptr);
    cam->CameraViewport(0, 0, size, size);
    cam->CameraClsColor(0, 255, 0);
    Mesh* cube = Mesh::CreateCube(nullptr);
    // Five units straight ahead of the camera, so the cube covers the centre pixel and leaves the
    // corners to the clear colour; the tests look at exactly those two places.
    cube->PositionEntity(0, 0, 5, 0);
    cube->EntityColor(255, 0, 0, 0);
    cube->EntityFX(1, 0);
    Texture* white = make(2, 2, 0);
    const std::vector<std::uint8_t> px = solid(2, 2, 255, 255, 255);
    white->BufferToTex(px.data(), 0);
    cube->EntityTexture(white, 0, 0, 0);
    return cam;
  }

  std::vector<Texture*> made;
  int saved_width = 0, saved_height = 0;
};

TEST_F(TextureTransfer, BufferInReadsBackTheSameBytes) {
  Texture* tex = make(8, 4, 0);
  const std::vector<std::uint8_t> in = pattern(8, 4);
  tex->BufferToTex(in.data(), 0);
  std::vector<std::uint8_t> out(in.size(), 0);
  tex->TexToBuffer(out.data(), 0);
  EXPECT_EQ(out, in);
  // The level is also read without TexToBuffer. An upload and a read that made the same mistake,
  // such as both flipping the rows, would cancel out in the first check.
  EXPECT_EQ(TextureLevel(tex->texture, 0, 8, 4), in);
}

// GL may hold level 0 at another size than the record says (GLU resamples to powers of two, or the
// record was resized): the read fills exactly width x height pixels and not a byte more.
TEST_F(TextureTransfer, ReadBackNeverWritesPastTheBuffer) {
  struct Case {
    const char* name;
    int upload_w, upload_h;  // the record's size at upload
    int read_w, read_h;      // the record's size at the read
  };
  // In the second row GL holds 16 x 16 pixels, or 1024 bytes, while the record asks for 4 x 4, or
  // 64. Copying the whole level would run 960 bytes too far.
  const Case cases[] = {
      {"same size", 4, 4, 4, 4},
      {"held larger than the record", 16, 16, 4, 4},
      {"held smaller: not a power of two", 6, 3, 6, 3},
      {"wide 1920-like", 30, 17, 30, 17},
  };
  for (const Case& c : cases) {
    Texture* tex = make(c.upload_w, c.upload_h, 0);
    const std::vector<std::uint8_t> in = solid(c.upload_w, c.upload_h, 200, 100, 50);
    tex->BufferToTex(in.data(), 0);
    // Only the record changes here; the level that GL holds keeps the size it was uploaded with.
    tex->width = c.read_w;
    tex->height = c.read_h;
    const std::size_t bytes = static_cast<std::size_t>(c.read_w) * c.read_h * 4;
    std::vector<std::uint8_t> out(bytes + kGuard, kGuardByte);
    tex->TexToBuffer(out.data(), 0);
    for (std::size_t i = bytes; i < out.size(); ++i) ASSERT_EQ(out[i], kGuardByte) << c.name << " byte " << i;
    // The image is one plain colour, so resampling may change it by rounding only, hence the
    // tolerance of 2. The first and the last pixel together show that the whole rectangle was
    // filled.
    EXPECT_TRUE(gltest::ColorNear(Texel(out, c.read_w, 0, 0), 200, 100, 50, 2)) << c.name;
    EXPECT_TRUE(gltest::ColorNear(Texel(out, c.read_w, c.read_w - 1, c.read_h - 1), 200, 100, 50, 2)) << c.name;
  }
}

TEST_F(TextureTransfer, CubeMapsTransferTheirCurrentFaceOnly) {
  Texture* tex = make(4, 4, Texture::kCubeMap);
  const std::vector<std::uint8_t> in = solid(4, 4, 10, 20, 30);
  tex->cube_face = 4;
  tex->BufferToTex(in.data(), 0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex->texture);
  GLint w = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_TEXTURE_WIDTH, &w);
  EXPECT_EQ(w, 4) << "face 4 is -Y";
  // A level that was never specified reports a width of 0, so this tells an untouched face from an
  // uploaded one.
  glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_TEXTURE_WIDTH, &w);
  EXPECT_EQ(w, 0) << "+Y is face 5, not 4";
  std::vector<std::uint8_t> out(in.size() + kGuard, kGuardByte);
  tex->TexToBuffer(out.data(), 0);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(out[in.size()], kGuardByte);

  // A face outside 0 to 5 uploads nothing and reads nothing.
  Texture* other = make(4, 4, Texture::kCubeMap);
  other->cube_face = 6;
  other->BufferToTex(in.data(), 0);
  // The queries below read whatever is bound to the cube map target, so the second texture has to
  // be bound first; otherwise they would report on the first.
  glBindTexture(GL_TEXTURE_CUBE_MAP, other->texture);
  const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
  for (GLenum f : faces) {
    glGetTexLevelParameteriv(f, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 0);
  }
  std::vector<std::uint8_t> untouched(16 * 4, kGuardByte);
  other->TexToBuffer(untouched.data(), 0);
  // The buffer keeps its fill: a refused read leaves the caller's bytes as they were and does not
  // clear them.
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(16 * 4, kGuardByte));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The window's top-left 64 x 64 pixels: its own top-left 32 x 32 red, the rest blue.
TEST_F(TextureTransfer, BackBufferCopiesTheTopLeftCornerUprightInBothModes) {
  const int h = Global::height;
  // A clear obeys the scissor box, so the test must be off for the blue to reach the whole window.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so the top 32 rows start at h - 32; in a window 480 high they
  // would be rows 448 to 479.
  glScissor(0, h - 32, 32, 32);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  Texture* read = make(64, 64, 0);
  // With the last argument 0 the rows are stored top first, so the texture needs no flip and both
  // scales stay 1.
  read->BackBufferToTex(0, 0, 0);
  EXPECT_EQ(read->u_scale, 1);
  EXPECT_EQ(read->v_scale, 1);
  const std::vector<std::uint8_t> upright = TextureLevel(read->texture, 0, 64, 64);
  EXPECT_TRUE(gltest::ColorNear(Texel(upright, 64, 0, 0), 255, 0, 0, 0)) << "first row is the window's top";
  EXPECT_TRUE(gltest::ColorNear(Texel(upright, 64, 0, 63), 0, 0, 255, 0));
  EXPECT_TRUE(gltest::ColorNear(Texel(upright, 64, 63, 0), 0, 0, 255, 0));

  Texture* copied = make(64, 64, 0);
  // With the last argument 1 the rows stay in GL's order, bottom first. The red square therefore
  // ends at row 63 and v_scale becomes -1 to make up for it.
  copied->BackBufferToTex(0, 0, 1);
  EXPECT_EQ(copied->u_scale, 1);
  EXPECT_EQ(copied->v_scale, -1) << "drawn flipped back upright";
  const std::vector<std::uint8_t> flipped = TextureLevel(copied->texture, 0, 64, 64);
  EXPECT_TRUE(gltest::ColorNear(Texel(flipped, 64, 0, 0), 0, 0, 255, 0)) << "first row is the corner's bottom";
  EXPECT_TRUE(gltest::ColorNear(Texel(flipped, 64, 0, 63), 255, 0, 0, 0));

  Texture* cube = make(64, 64, Texture::kCubeMap);
  cube->cube_face = 2;
  cube->BackBufferToTex(0, 0, 0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube->texture);
  std::vector<std::uint8_t> face(64 * 64 * 4);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
  // A cube face is stored bottom row first even in mode 0, so the window's red top-left corner is
  // in the last row here.
  EXPECT_TRUE(gltest::ColorNear(Texel(face, 64, 0, 63), 255, 0, 0, 0)) << "face 2 is +X";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTransfer, CameraRendersIntoTheTextureAndItsMipmaps) {
  Camera* cam = red_cube_scene(64);
  Texture* tex = make(64, 64, 0);
  tex->CameraToTex(cam);
  EXPECT_EQ(Global::camera_in_use, cam);
  ASSERT_EQ(tex->framebuffer.size(), 2u);
  // A copy, not a reference, so that the comparison after the second render is with the names from
  // the first.
  const std::vector<unsigned int> names = tex->framebuffer;

  const std::vector<std::uint8_t> level0 = TextureLevel(tex->texture, 0, 64, 64);
  EXPECT_TRUE(gltest::ColorNear(Texel(level0, 64, 32, 32), 255, 0, 0, 2));
  EXPECT_TRUE(gltest::ColorNear(Texel(level0, 64, 1, 1), 0, 255, 0, 2));
  // The mipmaps are built from this render, not from some other texture's.
  const std::vector<std::uint8_t> level1 = TextureLevel(tex->texture, 1, 32, 32);
  EXPECT_TRUE(gltest::ColorNear(Texel(level1, 32, 16, 16), 255, 0, 0, 2));
  EXPECT_TRUE(gltest::ColorNear(Texel(level1, 32, 0, 0), 0, 255, 0, 2));

  // Starts at -1 so that a query that wrote nothing would not pass for the window's framebuffer,
  // 0.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);

  // A new clear colour proves that the second call really renders: the corner must turn from green
  // to blue while the framebuffer names stay the same.
  cam->CameraClsColor(0, 0, 255);
  tex->CameraToTex(cam);
  EXPECT_EQ(tex->framebuffer, names) << "the first call's framebuffer and renderbuffer are kept";
  EXPECT_TRUE(gltest::ColorNear(Texel(TextureLevel(tex->texture, 0, 64, 64), 64, 1, 1), 0, 0, 255, 2));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTransfer, CameraIntoACubeFace) {
  Camera* cam = red_cube_scene(32);
  Texture* tex = make(32, 32, Texture::kCubeMap);
  // Face 3 is read back as -Z below; the face number is the engine's own order, not GL's order of
  // targets.
  tex->cube_face = 3;
  tex->CameraToTex(cam);
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex->texture);
  std::vector<std::uint8_t> face(32 * 32 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
  EXPECT_TRUE(gltest::ColorNear(Texel(face, 32, 16, 16), 255, 0, 0, 2)) << "face 3 is -Z";
  EXPECT_TRUE(gltest::ColorNear(Texel(face, 32, 0, 0), 0, 255, 0, 2));
}

TEST_F(TextureTransfer, NoCameraRendersNothing) {
  Texture* tex = make(16, 16, 0);
  // Emptied first, so that the check at the end is not decided by a camera an earlier test left in
  // use.
  Global::camera_in_use = nullptr;
  tex->CameraToTex(nullptr);
  EXPECT_TRUE(tex->framebuffer.empty());
  EXPECT_EQ(Global::camera_in_use, nullptr);
}

TEST_F(TextureTransfer, DepthOfACameraAndOfTheDepthBuffer) {
  Camera* cam = red_cube_scene(64);
  Texture* tex = make(64, 64, 0);
  tex->DepthBufferToTex(cam);
  EXPECT_EQ(Global::camera_in_use, cam);
  // A depth render keeps one name where a colour render keeps two, so the length of this list
  // tells which kind of render set the texture up.
  ASSERT_EQ(tex->framebuffer.size(), 1u);
  const std::vector<float> depth = gltest::DepthLevel(tex->texture, 64, 64);
  // Index 32 * 64 + 32 is the centre pixel. The cube is nearer than the far plane there, so its
  // depth must be below the cleared 1.0 that pixel (1, 1) still has.
  EXPECT_LT(depth[32 * 64 + 32], 0.99f) << "the cube";
  EXPECT_FLOAT_EQ(depth[1 * 64 + 1], 1.0f) << "the cleared far depth";

  // A texture that a camera render set up keeps its two names: the depth render refuses it.
  Texture* colour = make(64, 64, 0);
  colour->CameraToTex(cam);
  const std::vector<unsigned int> names = colour->framebuffer;
  colour->DepthBufferToTex(cam);
  EXPECT_EQ(colour->framebuffer, names);
  // The refusal works the other way round too: a texture set up for depth does not gain a
  // renderbuffer from a colour render.
  tex->CameraToTex(cam);
  EXPECT_EQ(tex->framebuffer.size(), 1u);

  // Without a camera: the window's depth buffer, top-left corner.
  gltest::ClearWindowDepth(0.25);
  Texture* copy = make(16, 16, 0);
  copy->DepthBufferToTex(nullptr);
  const std::vector<float> copied = gltest::DepthLevel(copy->texture, 16, 16);
  // The first and last of the 256 values are opposite corners of the copy; the tolerance leaves
  // room for the precision of the depth format.
  EXPECT_NEAR(copied[0], 0.25f, 1e-3);
  EXPECT_NEAR(copied[255], 0.25f, 1e-3);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
