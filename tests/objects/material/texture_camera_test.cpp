// A camera rendered into a texture as a program sees it: the viewport counted from the texture's
// top, the picture upright in a plain texture, each cube face seen in its direction and filled
// alike by a turned camera, a strip and the transfers; and frees asked for during the render.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/objects/registry/core_object.h"
#include "engine/objects/world/hardware_info.h"
#include "platform/pixmap.h"
#include "platform/pixmap_loaders.h"
#include "tests/objects/render/once_callback.h"
#include "tests/objects/render/render_handles_fixture.h"
#include "tests/support/gl_readback.h"

namespace {

using gltest::Rgba;

using once_callback::callback;
using once_callback::calls;
using once_callback::on_call;

// The GL face of each SetCubeFace index.
constexpr GLenum kFaceTarget[6] = {
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
};

struct Vec {
  float x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Each face as a program sees it: the world direction it shows, the up and right of the picture,
// and the turn of a camera at the centre that renders it.
struct Face {
  Vec look, up, right;
  float pitch, yaw;
};
const Face kFaces[6] = {
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 90},    // 0: left
    {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 0, 0},      // 1: forward
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 0, -90},   // 2: right
    {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, 0, 180},  // 3: back
    {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}, -90, 0},   // 4: up
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, 90, 0},    // 5: down
};

// The picture of face k: its colour in the upper half, half as bright in the lower half, and blue
// 255 in the left half. A face's rows go bottom row first, as GL looks cube faces up.
const int kFaceColour[6][2] = {{240, 0}, {0, 240}, {240, 240}, {240, 120}, {120, 240}, {180, 180}};
Rgba pattern(int face, bool upper, bool left) {
  const int scale = upper ? 2 : 1;
  return {static_cast<std::uint8_t>(kFaceColour[face][0] * scale / 2),
          static_cast<std::uint8_t>(kFaceColour[face][1] * scale / 2), static_cast<std::uint8_t>(left ? 255 : 0), 255};
}
std::vector<unsigned char> face_buffer(int face, int size) {
  std::vector<unsigned char> px(static_cast<std::size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      const Rgba c = pattern(face, row >= size / 2, col < size / 2);
      unsigned char* p = &px[(static_cast<std::size_t>(row) * size + col) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  return px;
}

std::vector<std::uint8_t> face_pixels(const Tex& cube, int face, int size) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
  glBindTexture(GL_TEXTURE_CUBE_MAP, *cube->texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(kFaceTarget[face], 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return px;
}

// The face holds the pattern of face `as` at the middle of each quarter.
void expect_pattern(const std::vector<std::uint8_t>& px, int size, int as, const std::string& what) {
  for (int row : {size / 4, 3 * size / 4})
    for (int col : {size / 4, 3 * size / 4}) {
      const Rgba want = pattern(as, row >= size / 2, col < size / 2);
      EXPECT_TRUE(gltest::ColorNear(gltest::Texel(px, size, col, row), want.r, want.g, want.b, 3))
          << what << " at column " << col << ", row " << row;
    }
}

class CameraTexture : public objtest::RenderHandlesTest {
 protected:
  void SetUp() override {
    RenderHandlesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_version_ = TGlobal3D::GL_Version;
    saved_depth_stencil_ = THardwareInfo::DepthStencil;
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    on_call = nullptr;
    TGlobal3D::GL_Version = saved_version_;
    THardwareInfo::DepthStencil = saved_depth_stencil_;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ClearWorld(1, 1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    cam = CreateCamera();
    RenderHandlesTest::TearDown();
  }
  static MeshH box(Vec at, Vec half, int r, int g, int b) {
    MeshH m = CreateCube();
    PositionEntity(m, at.x, at.y, at.z);
    ScaleEntity(m, half.x, half.y, half.z);
    EntityColor(m, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    EntityFX(m, 1);
    return m;
  }
  float saved_version_ = 0;
  int saved_depth_stencil_ = 0;
};

// The roads before GL 2.1 (the EXT entry points) and from it on (the core's).
const float kVersions[] = {2.0f, 3.3f};

// A material's callback during the render frees the texture rendered into, or the camera, with
// stencil shadows on (they are updated with the camera after its render): both stay until
// CameraToTex is done with them. Under the sanitizers a read of either after its free fails.
TEST_F(CameraTexture, AFreeFromACallbackWaitsUntilTheRenderIsDone) {
  struct Case {
    const char* name;
    bool free_camera;
  };
  for (float version : kVersions)
    for (const Case c : {Case{"the texture", false}, Case{"the camera", true}}) {
      SCOPED_TRACE(std::string(c.name) + " freed, GL " + std::to_string(version));
      TGlobal3D::GL_Version = version;
      auto eye = CreateCamera();
      CameraViewport(eye, 0, 0, 32, 32);
      MeshH cube = box({0, 0, 5}, {1, 1, 1}, 255, 0, 0);
      ShaderH material = CreateShader("drawn", "void main() { gl_Position = ftransform(); }\n",
                                      "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
      ASSERT_TRUE(material);
      ShaderFunction(material, &callback, nullptr);
      ShadeEntity(cube, material);
      auto light = CreateLight();
      RotateEntity(light, 30, 20, 0);
      ASSERT_TRUE(CreateShadow(cube));
      Tex tex = CreateTexture(32, 32, 0);

      bool gone_inside = true;
      on_call = [&] {
        if (c.free_camera)
          FreeEntity(eye);
        else
          FreeTexture(tex);
        gone_inside = c.free_camera ? !alive(eye) : !alive(tex);
      };
      calls = 0;
      CameraToTex(tex, eye);
      EXPECT_GT(calls, 0) << "the callback ran";
      EXPECT_FALSE(gone_inside) << "the free waits while the render is under way";
      EXPECT_FALSE(c.free_camera ? alive(eye) : alive(tex)) << "and has happened once CameraToTex returns";
      FreeTexture(tex);  // made textures are in no list that ClearWorld frees
      ClearWorld(1, 1, 1);
    }
}

// With the viewport the texture's size at the top left, the view fills the texture the right way
// up, as a loaded image is: row 0 is the top. Single-sided triangles show the faces' winding kept,
// one drawn by the fixed functions, one by a shader through the camera's projection.
TEST_F(CameraTexture, TheViewportOfTheTextureSizeFillsItUpright) {
  constexpr int kSize = 64;
  for (float version : kVersions) {
    SCOPED_TRACE("GL " + std::to_string(version));
    TGlobal3D::GL_Version = version;
    auto eye = CreateCamera();
    CameraViewport(eye, 0, 0, kSize, kSize);
    CameraClsColor(eye, 0, 255, 0);
    // At 5 ahead the view spans -5 to 5 each way: red above the middle, blue below, white left.
    box({0, 2, 5}, {1, 1, 0.1f}, 255, 0, 0);
    box({0, -2, 5}, {1, 1, 0.1f}, 0, 0, 255);
    MeshH left = CreateMesh();
    SurfH tri = CreateSurface(left);
    AddVertex(tri, -3.5f, -1, 5);
    AddVertex(tri, -3.5f, 1, 5);
    AddVertex(tri, -1.5f, 0, 5);
    AddTriangle(tri, 0, 1, 2);
    EntityFX(left, 1);
    MeshH right = CreateMesh();
    SurfH shaded = CreateSurface(right);
    AddVertex(shaded, 1.5f, 0.5f, 5);
    AddVertex(shaded, 1.5f, 2.5f, 5);
    AddVertex(shaded, 3.5f, 1.5f, 5);
    AddTriangle(shaded, 0, 1, 2);
    ShaderH yellow = CreateShader("projected",
                                  "uniform mat4 proj;\nuniform mat4 view_drawn;\n"
                                  "void main() { gl_Position = proj * view_drawn * gl_Vertex; }\n",
                                  "void main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n");
    ASSERT_TRUE(yellow);
    UseMatrix(yellow, "proj", 2);
    UseMatrix(yellow, "view_drawn", 3);
    ShadeEntity(right, yellow);
    Tex tex = CreateTexture(kSize, kSize, 0);
    // The triangle faces the camera: the window shows it where the texture must.
    RenderWorld();
    ASSERT_TRUE(gltest::ColorNear(gltest::ReadPixel(kSize / 4, gltest::kHeight - 1 - kSize / 2), 255, 255, 255, 2))
        << "the triangle faces the camera";
    ASSERT_TRUE(gltest::ColorNear(gltest::ReadPixel(46, gltest::kHeight - 1 - 22), 255, 255, 0, 2))
        << "so does the shaded one";

    EXPECT_EQ(CameraToTex(tex, eye), 0);
    const auto px = gltest::TextureLevel(*tex->texture, 0, kSize, kSize);
    EXPECT_TRUE(gltest::ColorNear(gltest::Texel(px, kSize, 32, 19), 255, 0, 0, 2)) << "red in the upper half";
    EXPECT_TRUE(gltest::ColorNear(gltest::Texel(px, kSize, 32, 45), 0, 0, 255, 2)) << "blue in the lower half";
    EXPECT_TRUE(gltest::ColorNear(gltest::Texel(px, kSize, 16, 32), 255, 255, 255, 2)) << "the triangle, left";
    EXPECT_TRUE(gltest::ColorNear(gltest::Texel(px, kSize, 46, 22), 255, 255, 0, 2)) << "the shaded one, up right";
    for (int corner : {1, kSize - 2}) {
      EXPECT_TRUE(gltest::ColorNear(gltest::Texel(px, kSize, corner, corner), 0, 255, 0, 2)) << corner;
      EXPECT_TRUE(gltest::ColorNear(gltest::Texel(px, kSize, kSize - 1 - corner, corner), 0, 255, 0, 2)) << corner;
    }
    FreeTexture(tex);
    ClearWorld(1, 1, 1);
  }
}

// The texture holds what the window shows for the same viewport, row for row from the top: lit
// faces, a stencil shadow (its volumes counted by the faces' winding, its quad over the view) and
// a face turned away, culled. Rasterising mirrored may move an edge by a pixel.
TEST_F(CameraTexture, TheTextureHoldsWhatTheWindowShows) {
  constexpr int kSize = 64;
  THardwareInfo::DepthStencil = 1;
  for (float version : kVersions) {
    SCOPED_TRACE("GL " + std::to_string(version));
    TGlobal3D::GL_Version = version;
    auto eye = CreateCamera();
    CameraViewport(eye, 0, 0, kSize, kSize);
    CameraClsColor(eye, 40, 40, 90);
    PositionEntity(eye, 0, 6, -4);
    RotateEntity(eye, 50, 0, 0);
    MeshH floor = CreateCube();
    ScaleEntity(floor, 6, 0.1f, 6);
    EntityColor(floor, 200, 200, 200);
    MeshH caster = CreateCube();
    PositionEntity(caster, 1, 2, 1);
    RotateEntity(caster, 20, 30, 0);
    EntityColor(caster, 220, 60, 30);
    MeshH away = CreateMesh();
    SurfH tri = CreateSurface(away);
    AddVertex(tri, -4, 0.5f, 0);
    AddVertex(tri, -2, 0.5f, 0);
    AddVertex(tri, -3, 2.5f, 0);
    AddTriangle(tri, 0, 1, 2);
    EntityColor(away, 0, 255, 0);
    EntityFX(away, 1);
    auto light = CreateLight(2);
    PositionEntity(light, 3, 8, 2);
    ASSERT_TRUE(CreateShadow(caster));
    ShadowColor(0, 0, 0, 160);

    RenderWorld();
    std::vector<Rgba> window;
    for (int row = 0; row < kSize; ++row)
      for (int col = 0; col < kSize; ++col) window.push_back(gltest::ReadPixel(col, gltest::kHeight - 1 - row));
    Tex tex = CreateTexture(kSize, kSize, 0);
    CameraToTex(tex, eye);
    const auto px = gltest::TextureLevel(*tex->texture, 0, kSize, kSize);
    int differ = 0, shadowed = 0;
    for (int row = 0; row < kSize; ++row)
      for (int col = 0; col < kSize; ++col) {
        const Rgba w = window[static_cast<std::size_t>(row) * kSize + col];
        if (!gltest::ColorNear(gltest::Texel(px, kSize, col, row), w.r, w.g, w.b, 3)) ++differ;
        if (w.r < 100 && w.r > 10) ++shadowed;
      }
    EXPECT_LT(differ, kSize * kSize / 50) << "pixels that differ";
    EXPECT_GT(shadowed, 20) << "the shadow is in the picture";
    FreeTexture(tex);
    ClearWorld(1, 1, 1);
  }
}

// Any other viewport is a rectangle of the texture's pixels, y from its top, holding the view of
// that size; the rest of the texture keeps what it held. The whole window's viewport thus shows
// the view's top-left corner the texture's size.
TEST_F(CameraTexture, AnotherViewportIsARectangleOfTheTexture) {
  constexpr int kSize = 64;
  for (float version : kVersions) {
    SCOPED_TRACE("GL " + std::to_string(version));
    TGlobal3D::GL_Version = version;
    auto eye = CreateCamera();
    CameraClsColor(eye, 0, 0, 255);
    CameraViewport(eye, 0, 0, kSize, kSize);
    Tex tex = CreateTexture(kSize, kSize, 0);
    CameraToTex(tex, eye);
    CameraClsColor(eye, 0, 255, 0);
    CameraViewport(eye, 16, 8, 32, 16);
    CameraToTex(tex, eye);
    const auto part = gltest::TextureLevel(*tex->texture, 0, kSize, kSize);
    for (const auto& [x, y, inside] : {std::tuple{17, 9, true}, {46, 22, true}, {15, 9, false}, {17, 7, false},
                                       {48, 22, false}, {46, 24, false}, {40, 50, false}})
      EXPECT_TRUE(gltest::ColorNear(gltest::Texel(part, kSize, x, y), 0, inside ? 255 : 0, inside ? 0 : 255, 2))
          << x << ", " << y;

    // The view of the whole window, 256 wide: a red box in its top-left quarter's middle.
    CameraViewport(eye, 0, 0, gltest::kWidth, gltest::kHeight);
    box({-3.75f, 3.75f, 5}, {0.4f, 0.4f, 0.1f}, 255, 0, 0);
    CameraToTex(tex, eye);
    const auto corner = gltest::TextureLevel(*tex->texture, 0, kSize, kSize);
    EXPECT_TRUE(gltest::ColorNear(gltest::Texel(corner, kSize, 32, 32), 255, 0, 0, 2));
    EXPECT_TRUE(gltest::ColorNear(gltest::Texel(corner, kSize, 2, 2), 0, 255, 0, 2));
    EXPECT_TRUE(gltest::ColorNear(gltest::Texel(corner, kSize, 61, 61), 0, 255, 0, 2));
    FreeTexture(tex);
    ClearWorld(1, 1, 1);
  }
}

// Faces filled by BufferToTex after SetCubeFace, on a reflecting sphere: each face is seen in its
// direction, the upper half of its picture above, its left half on the mirror's left.
TEST_F(CameraTexture, EachCubeFaceIsSeenInItsDirection) {
  constexpr int kSize = 32;
  Tex env = CreateTexture(kSize, kSize, 128);
  for (int face = 0; face < 6; ++face) {
    SetCubeFace(env, face);
    std::vector<unsigned char> px = face_buffer(face, kSize);
    BufferToTex(env, px.data());
  }
  SetCubeMode(env, 1);
  MeshH ball = CreateSphere(48);
  PositionEntity(ball, 0, 0, 3);
  EntityTexture(ball, env);
  EntityFX(ball, 1);
  CameraClsColor(cam, 0, 0, 0);

  // A point of the sphere by its normal's tilts from the viewer (degrees right and up); where the
  // reflection there points is the face seen and the part of its picture.
  struct Probe {
    bool from_behind;  // seen from +z looking back at the sphere
    float right, up;
    int face;
    bool upper, left;
  };
  const Probe probes[] = {
      // Behind the viewer, as in a mirror: right of the middle is the left of a camera turned back.
      {false, 8, 12, 3, true, true}, {false, -8, -12, 3, false, false}, {false, -8, 12, 3, true, false},
      // Left and right: their forward halves, the right of face 0 and the left of face 2.
      {false, -45, 10, 0, true, false}, {false, -45, -10, 0, false, false},
      {false, 45, 10, 2, true, true}, {false, 45, -10, 2, false, true},
      // Up: the top of its picture is the viewer's side; down: the bottom is.
      {false, 12, 25, 4, true, false}, {false, -12, 25, 4, true, true}, {false, 12, 45, 4, false, false},
      {false, 12, -25, 5, false, false}, {false, -12, -25, 5, false, true}, {false, -12, -45, 5, true, true},
      // Forward, seen from beyond the sphere looking back.
      {true, 8, 12, 1, true, true}, {true, -8, -12, 1, false, false},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE("face " + std::to_string(p.face) + " probe " + std::to_string(p.right) + ", " +
                 std::to_string(p.up));
    // The camera 3 from the sphere, looking at it.
    PositionEntity(cam, 0, 0, p.from_behind ? 6.0f : 0.0f);
    RotateEntity(cam, 0, p.from_behind ? 180.0f : 0.0f, 0);
    const Vec right = p.from_behind ? Vec{-1, 0, 0} : Vec{1, 0, 0};
    const Vec toward = p.from_behind ? Vec{0, 0, 1} : Vec{0, 0, -1};
    const float deg = 3.14159265f / 180;
    const Vec n = toward * (std::cos(p.right * deg) * std::cos(p.up * deg)) +
                  right * (std::sin(p.right * deg) * std::cos(p.up * deg)) + Vec{0, 1, 0} * std::sin(p.up * deg);
    const float depth = 3 - dot(n, toward);
    const int x = static_cast<int>(std::lround(128 + 128 * dot(n, right) / depth));
    const int y = static_cast<int>(std::lround(128 + 128 * n.y / depth));  // from the bottom
    RenderWorld();
    const Rgba want = pattern(p.face, p.upper, p.left);
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(x, y), want.r, want.g, want.b, 3)) << x << ", " << y;
  }
  FreeTexture(env);
}

// A camera at the centre turned as the face table says renders into each face the picture that
// BufferToTex puts there: here a room whose walls show each face's pattern. A strip of six loads
// left, forward, right, back, down, up, each picture upright.
TEST_F(CameraTexture, CubeFacesFromCamerasAndStripsAgreeWithBufferToTex) {
  constexpr int kSize = 32;
  for (int face = 0; face < 6; ++face) {
    const Face& f = kFaces[face];
    for (int up : {-1, 1})
      for (int rt : {-1, 1}) {
        const Vec at = f.look * 10 + f.up * (5.0f * up) + f.right * (5.0f * rt);
        const Vec span = f.up * 5 + f.right * 5 + f.look * 0.1f;
        const Rgba c = pattern(face, up > 0, rt < 0);
        box(at, {std::fabs(span.x), std::fabs(span.y), std::fabs(span.z)}, c.r, c.g, c.b);
      }
  }
  for (float version : kVersions) {
    SCOPED_TRACE("GL " + std::to_string(version));
    TGlobal3D::GL_Version = version;
    Tex env = CreateTexture(kSize, kSize, 128);
    CameraViewport(cam, 0, 0, kSize, kSize);
    CameraRange(cam, 0.1f, 100);
    for (int face = 0; face < 6; ++face) {
      RotateEntity(cam, kFaces[face].pitch, kFaces[face].yaw, 0);
      SetCubeFace(env, face);
      CameraToTex(env, cam);
    }
    for (int face = 0; face < 6; ++face)
      expect_pattern(face_pixels(env, face, kSize), kSize, face, "rendered face " + std::to_string(face));
    FreeTexture(env);
  }

  // The strip's pictures top row first, as an image file holds them.
  const int strip_face[6] = {0, 1, 2, 3, 5, 4};
  auto strip = platform::Pixmap::Create(6 * kSize, kSize, platform::PF_RGBA8888);
  for (int i = 0; i < 6; ++i)
    for (int row = 0; row < kSize; ++row)
      for (int col = 0; col < kSize; ++col) {
        const Rgba c = pattern(strip_face[i], row < kSize / 2, col < kSize / 2);
        strip->WritePixel(i * kSize + col, row, 0xFF000000u | c.r << 16 | c.g << 8 | c.b);
      }
  const std::string file = ::testing::TempDir() + "cube_strip.png";
  ASSERT_TRUE(platform::SavePixmapPNG(*strip, file));
  Tex loaded = LoadAnimTexture(file, 128, kSize, kSize, 0, 6);
  ASSERT_TRUE(loaded);
  for (int face = 0; face < 6; ++face)
    expect_pattern(face_pixels(loaded, face, kSize), kSize, face, "loaded face " + std::to_string(face));
  FreeTexture(loaded);
  std::remove(file.c_str());
}

}  // namespace
