// World state: the statics' start values, the settings operations and the GL defaults.
#include "engine/core/scene/global.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/material/texture.h"
#include "tests/support/gl_context.h"

namespace {

// Checks the world's global settings in three ways: the values they hold before anything runs,
// what each settings operation writes into them, and what GraphicsInit leaves both in the GL state
// and in the statics. The tests call the operations and then read the static fields directly, so
// they share state that few of them put back. The start-value and start-up tests therefore rely on
// a fresh process, with no other test run before them. Only the last test uses the GL fixture,
// because it queries real driver state.
TEST(WorldState, StaticsStartWithTheirDefaults) {
  // Read before anything in this process changed them: each test runs in a process of its own.
  EXPECT_EQ(Global::width, 640);
  EXPECT_EQ(Global::height, 480);
  EXPECT_EQ(Global::Mode, 0);
  EXPECT_FLOAT_EQ(Global::ambient_red, 0.5f);
  EXPECT_FLOAT_EQ(Global::ambient_blue, 0.5f);
  EXPECT_EQ(Global::ambient_shader, nullptr);
  EXPECT_EQ(Global::vbo_enabled, 1);
  EXPECT_EQ(Global::Shadows_enabled, 0);
  EXPECT_FLOAT_EQ(Global::anim_speed, 1.0f);
  EXPECT_EQ(Global::camera_in_use, nullptr);
  EXPECT_EQ(Global::alpha_enable, -1);
  EXPECT_EQ(Global::blend_mode, -1);
  EXPECT_EQ(Global::fx1, -1);
  EXPECT_EQ(Global::fx2, -1);
  EXPECT_EQ(Global::cube_flip, 1);
  EXPECT_EQ(Global::antialias, 0);
  EXPECT_TRUE(Global::collision_pairs.empty());
}

TEST(WorldState, StartUpMadeTheRootBeforeAnyEntity) {
  // The root exists before main and is in no registry; the first pivot made is the first entry.
  ASSERT_NE(Global::root_ent, nullptr);
  ASSERT_TRUE(Entity::entity_list.empty());
  // A null parent attaches the pivot to the root, which is how the parent check below can name
  // root_ent.
  Pivot* first = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(Entity::entity_list.front(), first);
  EXPECT_EQ(first->parent, Global::root_ent);
  // Freeing takes the pivot out of entity_list again, so the list checked after the second
  // start-up is empty unless that call added something.
  first->FreeEntity();
  core_startup();  // running it again changes nothing
  EXPECT_TRUE(Entity::entity_list.empty());
}

// Channels are divided by 255, so 128 becomes about 0.502, not exactly one half.
TEST(WorldState, AmbientLightScalesFrom255) {
  Global::AmbientLight(255, 128, 0);
  EXPECT_FLOAT_EQ(Global::ambient_red, 255 / 255.0f);
  EXPECT_FLOAT_EQ(Global::ambient_green, 128 / 255.0f);
  EXPECT_EQ(Global::ambient_blue, 0);
}

TEST(WorldState, CollisionPairsAreKeyedBySourceAndDestination) {
  Global::ClearCollisions();
  // The arguments are source type, destination type, method and response. Only the first two form
  // the key: an identical call adds nothing, and 1, 2, 1, 3 overwrites the method and response of
  // the entry already there.
  Global::Collisions(1, 2, 2, 1);
  Global::Collisions(1, 2, 2, 1);
  ASSERT_EQ(Global::collision_pairs.size(), 1u);
  Global::Collisions(1, 2, 1, 3);
  ASSERT_EQ(Global::collision_pairs.size(), 1u);
  EXPECT_EQ(Global::collision_pairs[0]->col_method, 1);
  EXPECT_EQ(Global::collision_pairs[0]->response, 3);
  // Swapping the types makes a different key, so direction matters and a second entry is appended
  // after the first.
  Global::Collisions(2, 1, 2, 2);
  ASSERT_EQ(Global::collision_pairs.size(), 2u);
  EXPECT_EQ(Global::collision_pairs[1]->src_type, 2);
  Global::Collisions(100, 1, 1, 1);  // types index the hundred collision lists
  // A negative type is refused in the destination place just as a too large one is in the source
  // place, so the count stays at two.
  Global::Collisions(1, -1, 1, 1);
  EXPECT_EQ(Global::collision_pairs.size(), 2u);
  Global::ClearCollisions();
  EXPECT_TRUE(Global::collision_pairs.empty());
}

TEST(WorldState, AntiAliasChoosesPassesAndJitter) {
  struct Case {
    int n;
    int antialias, passes;
  };
  // Five is a marker: it can only survive if turning anti-aliasing off with 0 leaves the count
  // alone.
  Global::aa_passes = 5;
  Global::AntiAlias(0);  // off, the count kept
  EXPECT_EQ(Global::antialias, 0);
  EXPECT_EQ(Global::aa_passes, 5);

  // A request for 1 is raised to two passes. Counts with no table, such as 7 or 17, and negative
  // ones switch anti-aliasing off and also zero the count, unlike a request for 0.
  const Case cases[] = {{1, 1, 2}, {2, 1, 2},   {3, 1, 3},   {4, 1, 4}, {5, 1, 5},  {6, 1, 6},  {8, 1, 8},
                        {9, 1, 9}, {12, 1, 12}, {16, 1, 16}, {7, 0, 0}, {10, 0, 0}, {17, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    Global::AntiAlias(c.n);
    EXPECT_EQ(Global::antialias, c.antialias) << c.n;
    EXPECT_EQ(Global::aa_passes, c.passes) << c.n;
  }
  Global::AntiAlias(1);
  EXPECT_EQ(Global::aa_jitter[0][0], 0.25f);
  EXPECT_EQ(Global::aa_jitter[0][1], 0.75f);
  EXPECT_EQ(Global::aa_jitter[1][0], 0.75f);
  EXPECT_EQ(Global::aa_jitter[1][1], 0.25f);
  // Plants a marker past the four entries the next call fills, to show that only the first
  // aa_passes rows are written.
  Global::aa_jitter[5][0] = 42;
  Global::AntiAlias(4);
  const float four[4][2] = {{0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Global::aa_jitter[i][0], four[i][0]);
    EXPECT_EQ(Global::aa_jitter[i][1], four[i][1]);
  }
  EXPECT_EQ(Global::aa_jitter[5][0], 42);  // entries beyond the count keep their values
}

TEST(WorldState, JitterTablesAreCentredDistinctSubPixelOffsets) {
  for (int passes : {2, 3, 4, 5, 6, 8, 9, 12, 16}) {
    const float(*t)[2] = jitter_table(passes);
    // Must stop the test here, since the loop below reads through the pointer.
    ASSERT_NE(t, nullptr) << passes;
    double mx = 0, my = 0;
    for (int i = 0; i < passes; ++i) {
      EXPECT_GE(t[i][0], 0);
      EXPECT_LE(t[i][0], 1);
      EXPECT_GE(t[i][1], 0);
      EXPECT_LE(t[i][1], 1);
      // Compares each offset with the earlier ones only, which covers every pair once; a repeated
      // offset would waste a pass on the same sample.
      for (int j = 0; j < i; ++j) EXPECT_FALSE(t[i][0] == t[j][0] && t[i][1] == t[j][1]) << passes;
      mx += t[i][0];
      my += t[i][1];
    }
    // The offsets must average to the pixel centre, or the blended picture would shift. For four
    // passes x gives (0.375 + 0.125 + 0.875 + 0.625) / 4 = 0.5.
    EXPECT_NEAR(mx / passes, 0.5, 0.02) << passes;
    EXPECT_NEAR(my / passes, 0.5, 0.02) << passes;
  }
  EXPECT_EQ(jitter_table(7), nullptr);
}

TEST(WorldState, CubeMapTables) {
  Global::TextureFrames(5, 4, 3, 2, 1, 0);
  const int frames[6] = {5, 4, 3, 2, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Global::cube_frames[i], frames[i]);

  Global::TextureFaces(0, 1, 2, 3, 4, 5);
  const int faces[6] = {34070, 34073, 34069, 34074, 34071, 34072};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Global::cube_faces[i], faces[i]);
  // Each argument is the slot to write, while its position fixes the face value. The first
  // argument is 5 here, so slot 5 receives 34070, and the table comes out reversed.
  Global::TextureFaces(5, 4, 3, 2, 1, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Global::cube_faces[5 - i], faces[i]);
  Global::TextureFaces(-1, 6, 1000, 0, 0, 0);  // slots outside the table are ignored
  EXPECT_EQ(Global::cube_faces[0], 34072);     // the last write to slot 0 wins

  Global::CubemapFlip(0);
  EXPECT_EQ(Global::cube_flip, 0);
  // Puts back the start value that the first test expects.
  Global::CubemapFlip(1);
}

TEST(WorldState, VersionNumberPrefix) {
  // Parsing stops at the second dot, so "1.4.0" reads as 1.4. A null string or one without a
  // leading number gives 0, which compares as older than any real version.
  EXPECT_LT(gl_version_number("1.4.0 Vendor"), 1.5);
  EXPECT_GE(gl_version_number("2.1 Mesa"), 1.5);
  EXPECT_DOUBLE_EQ(gl_version_number("4.5 (Compatibility Profile) Mesa 22.3.6"), 4.5);
  EXPECT_EQ(gl_version_number(nullptr), 0);
  EXPECT_EQ(gl_version_number("x"), 0);
}

using GraphicsDefaults = gltest::GLTest;

TEST_F(GraphicsDefaults, GraphicsInitSetsTheGLDefaultsAndResetsTheStatics) {
  // Moves statics and GL state away from their defaults first, so the checks after GraphicsInit
  // can't pass on values that were already right.
  Global::ambient_red = 0.1f;
  Global::fog_enabled = 1;
  Global::Shadows_enabled = 1;
  Global::blend_mode = 3;
  Global::alpha_enable = 1;
  glDisable(GL_LIGHTING);
  glDepthFunc(GL_LESS);
  // Taken before the call because the filter list may already hold entries; only the growth by one
  // is checked.
  size_t filters = Texture::texture_filters.size();

  Global::GraphicsInit();

  ASSERT_EQ(Texture::texture_filters.size(), filters + 1);  // every call registers the "" filter
  EXPECT_EQ(Texture::texture_filters.back().text, "");
  EXPECT_EQ(Texture::texture_filters.back().flags, 9);

  GLint i = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &i);
  EXPECT_EQ(i, GL_LEQUAL);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &i);
  EXPECT_EQ(i, GL_NICEST);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &i);
  EXPECT_EQ(i, GL_GEQUAL);
  GLfloat f = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &f);
  EXPECT_FLOAT_EQ(f, 0.5f);
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_NORMALIZE, GL_VERTEX_ARRAY,
                     GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
    EXPECT_TRUE(glIsEnabled(cap)) << cap;
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  GLfloat ambient[4] = {};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // The light model gets 0.5, not the 0.1 stored above, so a stale ambient value does not reach
  // GL.
  EXPECT_FLOAT_EQ(ambient[0], 0.5f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &i);
  EXPECT_EQ(i, 0);
  // GL keeps an error until it is read, so this covers GraphicsInit and the queries above as well.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  EXPECT_EQ(Global::vbo_enabled, 1);  // this driver is well past 1.5
  EXPECT_FLOAT_EQ(Global::ambient_red, 0.5f);
  EXPECT_EQ(Global::fog_enabled, 0);
  EXPECT_EQ(Global::Shadows_enabled, 0);
  EXPECT_EQ(Global::blend_mode, -1);
  EXPECT_EQ(Global::alpha_enable, -1);
  EXPECT_EQ(Global::ambient_shader, nullptr);
}

}  // namespace
