// What post effects name outlives nothing: a freed texture leaves every input naming it, and a
// pass's targets live while another pass reads them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/postfx.h"
#include "engine/core/scene/global.h"
#include "tests/support/gl_context.h"

namespace {

// Gives each test a two-pass effect on a fresh camera, with no targets or inputs yet. Passes
// record inputs as pairs of texture unit and GL texture name, which the tests compare after
// freeing or replacing what those names stand for.
class PostFXFree : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    cam = Camera::CreateCamera(nullptr);
    fx = PostFX::CreatePostFX(cam, 2);
    // A fatal failure here keeps the test body from running, so the bodies use fx unchecked.
    ASSERT_NE(fx, nullptr);
  }
  void TearDown() override { Global::ClearWorld(1, 1, 1); }
  Camera* cam = nullptr;
  PostFX* fx = nullptr;
};

TEST_F(PostFXFree, AFreedTextureLeavesEveryInputNamingIt) {
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  Texture* freed = CreateTexture_(4, 4, 1);
  Texture* kept = CreateTexture_(4, 4, 1);
  fx->PostFXTexture(0, freed, 1, 0);
  fx->PostFXBuffer(1, 0, 1, 2);
  fx->PostFXTexture(1, freed, 3, 0);
  fx->PostFXTexture(1, kept, 4, 0);
  const unsigned int target = fx->passes[0].textures[0];
  // Copied while both textures live, since the expected list below is built after the free.
  const unsigned int kept_name = kept->texture;
  StaticListAddTexture(2, freed);  // a texture the cache lists is freed by FreeTexture_
  StaticListAddTexture(2, kept);
  FreeTexture_(freed);
  EXPECT_TRUE(fx->passes[0].inputs.empty());
  // Pass 1 held units 2, 3 and 4; only unit 3 named the freed texture, so 2 and 4 stay, in order.
  const std::vector<std::pair<int, unsigned int>> want = {{2, target}, {4, kept_name}};
  EXPECT_EQ(fx->passes[1].inputs, want);
  EXPECT_EQ(fx->passes[1].input_textures.size(), fx->passes[1].inputs.size());
  FreeTexture_(kept);
}

TEST_F(PostFXFree, ATargetAnotherPassReadsLivesOnWhenItsPassIsGivenNewOnes) {
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->AddRenderTarget(1, 1, 0, 8, 1);
  const unsigned int read = fx->passes[0].textures[0];
  const unsigned int unread = fx->passes[1].textures[0];
  // Pass 1 now reads pass 0's first colour target on unit 2; nothing reads pass 1's own target.
  fx->PostFXBuffer(1, 0, 1, 2);
  fx->AddRenderTarget(0, 1, 0, 8, 1);
  fx->AddRenderTarget(1, 1, 0, 8, 1);
  EXPECT_EQ(glIsTexture(read), GL_TRUE) << "pass 1 still reads it";
  // The old name is still in use, so GL cannot hand it out again for the new target.
  EXPECT_NE(fx->passes[0].textures[0], read);
  EXPECT_EQ(fx->kept_targets, std::vector<unsigned int>{read}) << "the unread target went at once";
  // GL may reuse a deleted name, so glIsTexture on it would prove nothing; the list is compared
  // instead.
  EXPECT_NE(std::vector<unsigned int>{unread}, fx->kept_targets);
  // The input keeps the name it was given and does not move to pass 0's new target.
  EXPECT_EQ(fx->passes[1].inputs[0].second, read);
  fx->Render();  // draws with the kept target bound
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
