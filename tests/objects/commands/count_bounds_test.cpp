// Counts that size what a command makes: a call past the bound makes nothing and gives Null, without
// a large block on the way, on both texture roads; a call at the bound still works.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include <unistd.h>

#include "engine/core/material/texture.h"
#include "engine/core/render/postfx.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/world/global3d.h"
#include "tests/objects/render/render_handles_fixture.h"
#include "tests/support/peak_memory.h"
#include "tests/support/png_files.h"

namespace {

class CountBoundsTest : public objtest::RenderHandlesTest {
 protected:
  void SetUp() override {
    RenderHandlesTest::SetUp();
    pngfiles::Spec s;
    s.width = s.height = 512;
    // One file a test process: ctest runs these tests side by side, and each one's TearDown removes it.
    strip_ = (std::filesystem::temp_directory_path() /
              ("tarnel_count_bounds_512_" + std::to_string(getpid()) + ".png")).string();
    const pngfiles::Bytes png = pngfiles::Make(s, [](int x, int y, int) { return unsigned(x ^ y) & 255; });
    std::ofstream(strip_, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
  }
  void TearDown() override {
    std::filesystem::remove(strip_);
    RenderHandlesTest::TearDown();
  }

  std::string strip_;  // 512 x 512 pixels: 262144 frames of 1 x 1
  objtest::KeepInt loader_{TGlobal3D::Texture_Loader};
};

struct OverCase {
  const char* what;
  // Whether the call, given the test's camera and its strip file, gave a handle.
  std::function<bool(const std::shared_ptr<TCamera>& cam, const std::string& strip)> makes;
};

TEST_F(CountBoundsTest, CallsPastTheBoundMakeNothingAndAskForNoLargeBlock) {
  const OverCase cases[] = {
      {"CreatePostFX of INT_MAX passes", [](const auto& cam, const auto&) { return CreatePostFX(cam, INT_MAX) != nullptr; }},
      {"CreatePostFX of 257 passes",
       [](const auto& cam, const auto&) { return CreatePostFX(cam, PostFX::kMaxPasses + 1) != nullptr; }},
      {"CreateTexture of INT_MAX x INT_MAX", [](const auto&, const auto&) { return CreateTexture(INT_MAX, INT_MAX) != nullptr; }},
      {"CreateTexture 16385 wide", [](const auto&, const auto&) { return CreateTexture(Texture::kMaxSide + 1, 4) != nullptr; }},
      {"CreateTexture 16385 high", [](const auto&, const auto&) { return CreateTexture(4, Texture::kMaxSide + 1) != nullptr; }},
      {"LoadAnimTexture of 65537 frames",
       [](const auto&, const auto& strip) { return LoadAnimTexture(strip, 1, 1, 1, 0, Texture::kMaxFrames + 1) != nullptr; }},
      {"LoadAnimTexture of every frame, INT_MAX asked",
       [](const auto&, const auto& strip) { return LoadAnimTexture(strip, 1, 1, 1, 0, INT_MAX) != nullptr; }},
      {"LoadMaterial deeper than a 3D texture",
       [](const auto&, const auto& strip) { return LoadMaterial(strip, 1, 1, 1, 0, INT_MAX) != nullptr; }},
      {"LoadMaterial of frames wider than a 3D texture",
       [](const auto&, const auto& strip) { return LoadMaterial(strip, 1, 1 << 15, 1, 0, 1) != nullptr; }},
  };
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    for (const OverCase& c : cases) {
      peak_memory::Growth growth;
      EXPECT_FALSE(c.makes(cam, strip_)) << c.what << ", loader " << loader;
      if (growth.ok()) {
        EXPECT_LT(growth.Mb(), 32) << c.what << ", loader " << loader;
      }
    }
  }
}

// A scale that makes targets larger than GL takes leaves the pass as it was.
TEST_F(CountBoundsTest, RenderTargetsPastTheTextureLimitAreNotMade) {
  PostFXH fx = CreatePostFX(cam, 2);
  ASSERT_NE(fx, nullptr);
  GLint most = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
  auto* core = static_cast<PostFX*>(core_of(fx));
  for (float scale : {float(most), 1e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    AddRenderTarget(fx, 0, 1, 1, 8, scale);
    EXPECT_TRUE(core->passes[0].textures.empty()) << scale;
    EXPECT_EQ(core->passes[0].width, 0) << scale;
  }
  AddRenderTarget(fx, 0, 1, 1, 8, 0.5f);
  EXPECT_EQ(core->passes[0].textures.size(), 2u);
  EXPECT_EQ(core->passes[0].width, gltest::kWidth / 2);
}

TEST_F(CountBoundsTest, CallsAtTheBoundStillWork) {
  EXPECT_NE(CreatePostFX(cam, PostFX::kMaxPasses), nullptr);
  Tex wide = CreateTexture(Texture::kMaxSide, Texture::kMaxSide);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(TextureWidth(wide), Texture::kMaxSide);
  FreeTexture(wide);
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    Tex strip = LoadAnimTexture(strip_, 1, 1, 1, 0, Texture::kMaxFrames);
    ASSERT_NE(strip, nullptr) << "loader " << loader;
    EXPECT_EQ(*strip->no_frames, Texture::kMaxFrames) << "loader " << loader;
    FreeTexture(strip);
  }
}

}  // namespace
