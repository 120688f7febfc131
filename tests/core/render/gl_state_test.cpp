// The cached GL state: each setter changes GL and its cache together, skips GL while the cache
// matches, and calls it again after a reset; read back from GL.
#include "engine/core/render/gl_state.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "tests/support/gl_context.h"

namespace {

class GLState : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    gl_state::reset();
  }
  void TearDown() override {
    while (!Light::light_list.empty()) Light::light_list.front()->FreeEntity();
    // GL's own blending for the tests that follow.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_COLOR_MATERIAL);
    gl_state::reset();
  }
};

GLint get_int(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

bool on(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

TEST_F(GLState, ResetMarksEveryStateUndetermined) {
  gl_state::set_blending(true);
  gl_state::set_blend_mode(2, 0, 0);
  gl_state::set_full_bright(true);
  gl_state::set_vertex_colours(true);
  gl_state::reset();
  EXPECT_EQ(Global::alpha_enable, -1);
  EXPECT_EQ(Global::blend_mode, -1);
  EXPECT_EQ(Global::fx1, -1);
  EXPECT_EQ(Global::fx2, -1);
}

TEST_F(GLState, BlendingFollowsTheCacheUntilAReset) {
  for (bool want : {true, false, true}) {
    gl_state::set_blending(want);
    EXPECT_EQ(on(GL_BLEND), want);
    EXPECT_EQ(Global::alpha_enable, want ? 1 : 0);
  }
  // GL changed behind the cache: a setter that agrees with the cache makes no call...
  glDisable(GL_BLEND);
  gl_state::set_blending(true);
  EXPECT_FALSE(on(GL_BLEND));
  // ...until a reset makes the next one set it afresh.
  gl_state::reset();
  gl_state::set_blending(true);
  EXPECT_TRUE(on(GL_BLEND));
}

struct ModeCase {
  int mode;
  GLint src, dst;
};

TEST_F(GLState, BlendModesSetTheirFactors) {
  const ModeCase cases[] = {
      {0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {2, GL_DST_COLOR, GL_ZERO},
      {3, GL_SRC_ALPHA, GL_ONE},
      {6, GL_ONE, GL_ONE},
  };
  for (const ModeCase& c : cases) {
    glBlendFunc(GL_ZERO, GL_ZERO);
    gl_state::reset();
    gl_state::set_blend_mode(c.mode, GL_ONE, GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), c.src) << c.mode;
    EXPECT_EQ(get_int(GL_BLEND_DST_RGB), c.dst) << c.mode;
    EXPECT_EQ(Global::blend_mode, c.mode);
  }
  // A mode without factors calls nothing but is remembered.
  glBlendFunc(GL_ZERO, GL_ONE);
  gl_state::set_blend_mode(4, GL_ONE, GL_ONE);
  EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_ZERO);
  EXPECT_EQ(Global::blend_mode, 4);
}

TEST_F(GLState, SameModeTwiceCallsOnceButNewMode6FactorsApply) {
  gl_state::set_blend_mode(3, 0, 0);
  glBlendFunc(GL_ZERO, GL_ZERO);  // behind the cache
  gl_state::set_blend_mode(3, 0, 0);
  EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_ZERO);

  gl_state::set_blend_mode(6, GL_ONE, GL_ZERO);
  EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_ONE);
  gl_state::set_blend_mode(6, GL_DST_COLOR, GL_SRC_COLOR);
  EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_DST_COLOR);
  EXPECT_EQ(get_int(GL_BLEND_DST_RGB), GL_SRC_COLOR);
}

TEST_F(GLState, FullBrightSwitchesTheLightsOfTheList) {
  Light* lights[3];
  for (Light*& l : lights) l = Light::CreateLight(1, nullptr);
  lights[1]->HideEntity();
  glEnable(GL_LIGHT6);  // a GL light of no light

  gl_state::set_full_bright(true);
  EXPECT_EQ(Global::fx1, 1);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(on(GL_LIGHT0 + static_cast<GLenum>(i))) << i;

  gl_state::set_full_bright(false);
  EXPECT_EQ(Global::fx1, 0);
  EXPECT_TRUE(on(GL_LIGHT0));
  EXPECT_FALSE(on(GL_LIGHT1));  // hidden
  EXPECT_TRUE(on(GL_LIGHT2));
  EXPECT_FALSE(on(GL_LIGHT6));
}

TEST_F(GLState, VertexColoursSwitchTheArrayAndColourMaterialTogether) {
  for (bool want : {true, false}) {
    gl_state::set_vertex_colours(want);
    EXPECT_EQ(on(GL_COLOR_ARRAY), want);
    EXPECT_EQ(on(GL_COLOR_MATERIAL), want);
    EXPECT_EQ(Global::fx2, want ? 1 : 0);
  }
}

}  // namespace

namespace {

// The limits are GL's own: fixed units need both a conventional unit and a coordinate set.
TEST_F(GLState, UnitLimitsAreWhatGLReports) {
  Global::GraphicsInit();  // a context set up afresh asks again
  const gl_state::UnitLimits& limits = gl_state::unit_limits();
  const int fixed = std::min(get_int(GL_MAX_TEXTURE_UNITS), get_int(GL_MAX_TEXTURE_COORDS));
  EXPECT_EQ(limits.fixed_units, std::min(fixed, gl_state::kUnits));
  EXPECT_EQ(limits.image_units, std::max(get_int(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), limits.fixed_units));
  EXPECT_GE(limits.max_anisotropy, 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A light made or updated while full-bright is cached switches its GL light on behind it; the
// next full-bright draw must switch it off again.
TEST_F(GLState, LightSwitchedOnBehindFullBrightIsSwitchedOffAgain) {
  for (bool update : {false, true}) {
    gl_state::set_full_bright(true);
    Light* light = Light::CreateLight(1, nullptr);
    ASSERT_NE(light, nullptr);
    if (update) {
      gl_state::set_full_bright(true);
      light->Update();
    }
    EXPECT_TRUE(on(GL_LIGHT0)) << update;
    gl_state::set_full_bright(true);
    EXPECT_FALSE(on(GL_LIGHT0)) << (update ? "after an update" : "after the light was made");
    light->FreeEntity();
    gl_state::reset();
  }
}

}  // namespace
