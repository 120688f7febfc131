// The flat functions of stencils, stencil shadows, post effects and texture transfers, and the
// shadow objects' accessors: arguments in their order, flags passed on, null stencils and shadow
// resets as written.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/render/camera.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/postfx.h"
#include "engine/core/material/shader.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/stencil.h"
#include "engine/core/material/texture.h"
#include "tests/support/gl_context.h"

namespace {

// Global::width and Global::height are shared by the whole program and the render target sizes
// come from them, so the fixture sets them to the size of the test context for the length of one
// test and puts the old values back. A test can then expect gltest::kWidth / 2 for a half-size
// target.
class FlatEffects : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    saved_width_ = Global::width;
    saved_height_ = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
  }
  // Runs even when an ASSERT has ended the test early, so the framebuffer binding and the two GL
  // tests are put back here and not at the end of a test body; otherwise a failed test would pass
  // its GL state on to the next one.
  void TearDown() override {
    Global::ClearWorld(1, 1, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    Global::width = saved_width_;
    Global::height = saved_height_;
  }
  int saved_width_ = 0, saved_height_ = 0;
};

TEST_F(FlatEffects, StencilArgumentsInTheirOrder) {
  Stencil* stencil = CreateStencil_();
  ASSERT_NE(stencil, nullptr);
  StencilMode_(stencil, 3, 2);  // the reference offset, then the comparison
  EXPECT_EQ(stencil->stencil_value, 3);
  EXPECT_EQ(stencil->stencil_mode, 2);
  StencilClsMode_(stencil, 0, 1);
  EXPECT_EQ(stencil->cls_color, 0);
  EXPECT_EQ(stencil->cls_zbuffer, 1);
  // Channels arrive as 0-255 and are stored as 0-1: 255 gives 1 and 51 gives 51 / 255 = 0.2. Three
  // different values make a swapped channel show.
  StencilClsColor_(stencil, 255, 0, 51);
  EXPECT_FLOAT_EQ(stencil->cls_r, 1);
  EXPECT_EQ(stencil->cls_g, 0);
  EXPECT_FLOAT_EQ(stencil->cls_b, 0.2f);
  StencilAlpha_(stencil, 0.5f);
  EXPECT_EQ(stencil->alpha, 0.5f);
  Mesh* mesh = Mesh::CreateCube(nullptr);
  // The mesh and its mode go into two parallel lists, so index 0 of meshes belongs with index 0 of
  // modes.
  StencilMesh_(stencil, mesh, -1);
  ASSERT_EQ(stencil->meshes.size(), 1u);
  EXPECT_EQ(stencil->meshes[0], mesh);
  EXPECT_EQ(stencil->modes[0], -1);

  // Switched on first, so that the disabled state below can only come from UseStencil_.
  glEnable(GL_STENCIL_TEST);
  UseStencil_(nullptr);  // no stencil: the test goes off
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  FreeStencil_(nullptr);
  FreeStencil_(stencil);
  mesh->FreeEntity();  // out of the scene tree, so freed by hand
}

TEST_F(FlatEffects, ShadowObjectsAndTheirAccessors) {
  Mesh* caster = Mesh::CreateCube(nullptr);
  Mesh* other = Mesh::CreateCube(nullptr);
  ShadowObject* fixed = CreateShadow_(caster, 1);
  ShadowObject* moving = CreateShadow_(other, 0);
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(fixed->Static, 1);
  EXPECT_EQ(moving->Static, 0);

  // Set by hand because nothing is rendered here; the reset has to bring it back to 0.
  fixed->VCreated = 1;
  ResetShadow_(fixed);
  EXPECT_EQ(fixed->VCreated, 0);

  // The colour is held in static members, one for all shadow objects. The two calls put 255 first
  // at the red end and then at the alpha end, so a reversed or shifted argument order fails one of
  // the pairs.
  ShadowColor_(255, 0, 0, 0);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowRed, 1);
  EXPECT_EQ(ShadowObject::ShadowAlpha, 0);
  ShadowColor_(0, 0, 0, 255);
  EXPECT_EQ(ShadowObject::ShadowRed, 0);
  EXPECT_FLOAT_EQ(ShadowObject::ShadowAlpha, 1);

  EXPECT_EQ(StaticListSize(46, 1), 2);
  // The cursor belongs to the caller. A call that finds an entry returns it and moves the cursor
  // on by one, so two calls take it from 0 to 2; the call with the pair 46, 2 finds no list,
  // returns null and leaves it at 2.
  int cursor = 0;
  EXPECT_EQ(StaticListNextShadowObject(46, 1, &cursor), fixed);
  EXPECT_EQ(StaticListNextShadowObject(46, 1, &cursor), moving);
  EXPECT_EQ(StaticListNextShadowObject(46, 2, &cursor), nullptr);
  EXPECT_EQ(cursor, 2);

  // Fields are reached by number, with one accessor for each pointer type; 2 to 8 are the numbers
  // in use here.
  EXPECT_EQ(ShadowObjectFieldMeshPtr(fixed, 2), caster);
  EXPECT_EQ(ShadowObjectFieldMeshPtr(fixed, 4), fixed->ShadowMesh);
  EXPECT_EQ(ShadowObjectFieldIntPtr(fixed, 3), &fixed->cnt_tris);
  EXPECT_EQ(ShadowObjectFieldSurfacePtr(fixed, 5), fixed->ShadowVolume);
  const std::vector<std::pair<int, char ShadowObject::*>> chars = {
      {6, &ShadowObject::Render}, {7, &ShadowObject::Static}, {8, &ShadowObject::VCreated}};
  // All three bytes are written before any is read: if two ids led to the same byte, the later
  // write would replace the earlier one and the second loop would fail. The values are 16, 17 and
  // 18.
  for (const auto& [id, member] : chars) *ShadowObjectFieldCharPtr(moving, id) = static_cast<char>(10 + id);
  for (const auto& [id, member] : chars) EXPECT_EQ(moving->*member, 10 + id) << id;
  // The range runs past both ends of the valid ids. An accessor must also give null for an id that
  // is valid but of another type, such as 3 asked for as a mesh.
  for (int id = -1; id <= 20; ++id) {
    const bool mesh = id == 2 || id == 4, chars_id = id >= 6 && id <= 8;
    EXPECT_TRUE(mesh || ShadowObjectFieldMeshPtr(fixed, id) == nullptr) << id;
    EXPECT_TRUE(id == 3 || ShadowObjectFieldIntPtr(fixed, id) == nullptr) << id;
    EXPECT_TRUE(id == 5 || ShadowObjectFieldSurfacePtr(fixed, id) == nullptr) << id;
    EXPECT_TRUE(chars_id || ShadowObjectFieldCharPtr(fixed, id) == nullptr) << id;
  }
  // The loop above left 17 in Static, so the flag gets its real value back before the list is
  // changed.
  moving->Static = 0;

  RemoveShadowfromMesh_(other);
  EXPECT_EQ(StaticListSize(46, 1), 1);
  FreeShadow_(fixed);
  EXPECT_EQ(StaticListSize(46, 1), 0);
  caster->FreeEntity();
  other->FreeEntity();  // takes the unlisted shadow object with it
}

// Never called here; the test compares only its address with the stored callback.
void mark_pass() {}

TEST_F(FlatEffects, PostEffectArgumentsAndFlags) {
  Camera* cam = Camera::CreateCamera(nullptr);
  PostFX* fx = CreatePostFX_(cam, 2);
  ASSERT_NE(fx, nullptr);
  AddRenderTarget_(fx, 1, 2, 1, 16, 0.5f);  // two colour targets and a depth target
  EXPECT_EQ(fx->passes[1].no_targets, 2);
  // The colour targets take slots 0 and 1, so the depth target comes after them in slot 2; without
  // a depth target the index is 0, as pass 0 shows.
  EXPECT_EQ(fx->passes[1].depth_index, 2);
  EXPECT_EQ(fx->passes[1].width, gltest::kWidth / 2);
  AddRenderTarget_(fx, 0, 1, 0, 8, 1);  // no depth target
  EXPECT_EQ(fx->passes[0].no_targets, 1);
  EXPECT_EQ(fx->passes[0].depth_index, 0);

  Shader* material = Shader::CreateShaderMaterial("post");
  // 35632 is GL_FRAGMENT_SHADER. The uniform has to feed gl_FragColor: GL may drop one that is not
  // used, and its location would then be -1.
  material->AddShaderFromString("uniform int level;\nvoid main() { gl_FragColor = vec4(float(level)); }\n", 35632);
  material->LinkShader();
  PostFXShader_(fx, 1, material);
  EXPECT_EQ(fx->passes[1].shader, material);
  PostFXShaderPass_(fx, 1, "level", 5);
  EXPECT_EQ(fx->passes[1].uniform_value, 5);
  EXPECT_NE(fx->passes[1].uniform_location, -1);  // the name reached the program
  // A null name leaves the pass as it was, so the value stays 5 and does not become 9.
  PostFXShaderPass_(fx, 1, nullptr, 9);
  EXPECT_EQ(fx->passes[1].uniform_value, 5);

  Texture* tex = CreateTexture_(4, 4, 0);
  // An input is kept as a pair of the slot and the GL texture name, not as a pointer to the
  // Texture.
  PostFXTexture_(fx, 0, tex, 3, 0);
  ASSERT_EQ(fx->passes[0].inputs.size(), 1u);
  EXPECT_EQ(fx->passes[0].inputs[0].first, 3);
  EXPECT_EQ(fx->passes[0].inputs[0].second, tex->texture);
  PostFXFunction_(fx, 1, mark_pass);
  EXPECT_EQ(fx->passes[1].callback, &mark_pass);

  cam->FreeEntity();  // drops the effect
  EXPECT_TRUE(PostFX::postfx_list.empty());
  Texture::tex_list.push_back(tex);
  tex->FreeTexture();
}

// Four bytes a pixel, byte i being i * 7 + 3 modulo 256: 3, 10, 17 and so on. As 7 is odd, no
// value repeats within 256 bytes, so the 128 bytes of an 8 x 4 image all differ and a shifted row
// or swapped channel shows.
std::vector<std::uint8_t> pattern(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<size_t>(w * h * 4));
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return px;
}

TEST_F(FlatEffects, TransfersThroughTheFlatNames) {
  Texture* tex = CreateTexture_(8, 4, 0);
  const std::vector<std::uint8_t> in = pattern(8, 4);
  BufferToTex_(tex, const_cast<std::uint8_t*>(in.data()), 0);
  std::vector<std::uint8_t> out(in.size(), 0);
  TexToBuffer_(tex, out.data(), 0);
  EXPECT_EQ(out, in);

  // The copy mode travels as a byte: mode 1 copies in GL and flips through the scales.
  Texture* copied = CreateTexture_(4, 4, 0);
  BackBufferToTex_(copied, 0, 0, 1);
  EXPECT_EQ(copied->v_scale, -1);
  Texture* read = CreateTexture_(4, 4, 0);
  BackBufferToTex_(read, 0, 0, 0);
  EXPECT_EQ(read->v_scale, 1);

  // A camera renders its clear colour into the texture.
  Camera* cam = Camera::CreateCamera(nullptr);
  // The viewport has the size of tex. The first pixel still holds 3 and 17 in bytes 0 and 2 from
  // the pattern, so finding 0 and 255 there proves that the blue clear colour was written.
  cam->CameraViewport(0, 0, 8, 4);
  cam->CameraClsColor(0, 0, 255);
  CameraToTex_(tex, cam, 0);
  TexToBuffer_(tex, out.data(), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 255);
  DepthBufferToTex_(tex, nullptr);  // no camera: the depth buffer is copied

  for (Texture* t : {tex, copied, read}) {
    Texture::tex_list.push_back(t);
    t->FreeTexture();
  }
  cam->FreeEntity();
}

}  // namespace
