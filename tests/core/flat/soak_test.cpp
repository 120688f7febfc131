// A soak through the flat functions: frames of making, copying, drawing, presenting and freeing
// meshes, sprites, loaded textures, brushes and materials, with ClearWorld now and then; the
// heap in use stays flat once the first frames have warmed the driver and the allocator.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "platform/gl_window.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARNEL_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNEL_SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

#ifdef TARNEL_SOAK_UNDER_ASAN
// The sanitizer's allocator keeps its own books (malloc's figures say nothing) and each frame
// costs several times more: fewer frames, and no heap check.
constexpr int kWarmUp = 20, kFrames = 300;
constexpr bool kHeapCheck = false;
#else
constexpr int kWarmUp = 300, kFrames = 2000;
constexpr bool kHeapCheck = true;
#endif

// malloc's figures count the blocks each thread's cache keeps back as in use, and the driver's
// threads keep more or fewer as the machine's load has them run, by up to tens of kilobytes.
// Only with the caches off (as CTest runs this suite) do the figures weigh what is really held.
bool thread_caches_off() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables && std::strstr(tunables, "glibc.malloc.tcache_count=0");
}

constexpr int kClearEvery = 97;

const char* const kVertex = "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
const char* const kFragment =
    "uniform sampler2D tex;\nvoid main() { gl_FragColor = texture2D(tex, gl_TexCoord[0].xy); }\n";

// An uncompressed 4 x 4 true-colour TGA with alpha, written byte by byte. The name is the
// process's own: a soak run at the same time by another build would otherwise remove it midway.
std::string write_tga() {
  auto path = std::filesystem::temp_directory_path() /
              ("tarnel_soak_test_checks_" + std::to_string(getpid()) + ".tga");
  std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 8};
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t v = (i + i / 4) % 2 ? 255 : 40;
    bytes.insert(bytes.end(), {v, 128, std::uint8_t(255 - v), 255});  // B, G, R, A
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

class Soak : public RenderScene {
 protected:
  void TearDown() override {
    ClearWorld_(1, 1, 1);
    std::filesystem::remove(tga_);
    RenderScene::TearDown();
  }

  Camera* new_camera() {
    Camera* c = CreateCamera_(nullptr);
    CameraClsColor_(c, 128, 128, 128);
    return c;
  }

  // One frame: everything made is drawn, shown and freed again.
  void frame(int n) {
    Texture* tex = LoadTexture_(tga_.c_str(), 1, nullptr);
    Brush* brush = CreateBrush_(200, 180, 160);
    BrushTexture_(brush, tex, 0, 0);
    Shader* material = CreateShader_("soak", kVertex, kFragment);

    Mesh* cube = CreateCube_(nullptr);
    PositionEntity_(cube, -1.5f, 0, 6, 0);
    TurnEntity_(cube, float(n), float(2 * n), 0, 0);
    PaintMesh_(cube, brush);
    Mesh* deep = CopyMesh_(cube, nullptr);
    PositionEntity_(deep, 1.5f, 0, 6, 0);
    ShadeMesh_(deep, material);
    Entity* shallow = CopyEntity_(cube, deep);
    MoveEntity_(shallow, 0, 1, 0);
    Sprite* sprite = CreateSprite_(nullptr);
    EntityTexture_(sprite, tex, 0, 0);
    PositionEntity_(sprite, 0, -1, 5, 0);
    EntityAlpha_(sprite, 0.5f);

    RenderWorld_();
    gltest::Window()->Flip(0);
    // As a program's loop does: the window's events are taken, or those that other programs'
    // windows on the screen cause pile up in the display connection's queue.
    gltest::Window()->PollEvents();

    FreeEntity_(sprite);
    FreeEntity_(deep);  // with the shallow copy under it
    FreeEntity_(cube);
    FreeShader_(material);
    FreeBrush_(brush);
    FreeTexture_(tex);

    if (n % kClearEvery == 0) {
      // Some things left standing for ClearWorld to take: a textured, shaded mesh and a sprite.
      Texture* kept_tex = LoadTexture_(tga_.c_str(), 1, nullptr);
      Mesh* kept = CreateCube_(nullptr);
      EntityTexture_(kept, kept_tex, 0, 0);
      ShadeMesh_(kept, CreateShader_("kept", kVertex, kFragment));
      EntityTexture_(CreateSprite_(kept), kept_tex, 0, 0);
      PaintMesh_(CopyMesh_(kept, nullptr), CreateBrush_(10, 20, 30));
      RenderWorld_();
      ClearWorld_(1, 1, 1);
      Global::camera_in_use = nullptr;
      cam = new_camera();
    }
  }

  std::string tga_ = write_tga();
};

TEST_F(Soak, HeapStaysFlatOverThousandsOfFrames) {
  for (int n = 1; n <= kWarmUp; ++n) frame(n);
  ASSERT_FALSE(HasFailure());
  // The checks come right after a ClearWorld, so that each sees the same world.
  std::vector<std::size_t> samples;
  for (int n = kWarmUp + 1; n <= kWarmUp + kFrames; ++n) {
    frame(n);
    if (n % kClearEvery == 0) samples.push_back(heap_in_use());
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(Entity::entity_list.size() <= 1u) << "only the camera made after the last clear";
  // Under the sanitizer the frames are the check: no use after free, and no leak at exit.
  if (!kHeapCheck) return;
  if (!thread_caches_off())
    GTEST_SKIP() << "the heap is weighed only with malloc's thread caches off "
                    "(GLIBC_TUNABLES=glibc.malloc.tcache_count=0): the frames ran";
  ASSERT_GE(samples.size(), 3u);
  // A leak of one small object per frame over these frames would be tens of kilobytes; the
  // allowance takes the allocator's and the driver's own wobble.
  const std::size_t first = samples.front();
  for (std::size_t i = 1; i < samples.size(); ++i)
    EXPECT_LT(samples[i], first + 64 * 1024)
        << "heap grew from " << first << " to " << samples[i] << " by sample " << i;
}

}  // namespace
