// Lights: creation by type, range, colour and cones, the limit of eight, and the GL light each
// light loads in a pass, read back from GL after lights are made, hidden, copied and freed.
#include "engine/core/render/light.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "tests/support/gl_context.h"

namespace {

using LightTest = gltest::GLTest;

struct Vec4 {
  float v[4];
};

Vec4 light_vector(int index, GLenum what) {
  Vec4 out{};
  glGetLightfv(GL_LIGHT0 + index, what, out.v);
  return out;
}

float light_value(int index, GLenum what) {
  float v = 0;
  glGetLightfv(GL_LIGHT0 + index, what, &v);
  return v;
}

bool light_on(int index) { return glIsEnabled(GL_LIGHT0 + index) == GL_TRUE; }

// One camera pass as far as the lights go: every light in list order, under an identity view.
void light_pass() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (Light* l : Light::light_list) l->Update();
}

void free_all_lights() {
  while (!Light::light_list.empty()) Light::light_list.front()->FreeEntity();
}

// Every test starts and ends without lights.
class Lights : public LightTest {
 protected:
  void SetUp() override {
    LightTest::SetUp();
    ASSERT_TRUE(Light::light_list.empty());
    ASSERT_EQ(Light::no_lights, 0);
  }
  void TearDown() override {
    free_all_lights();
    EXPECT_EQ(Light::no_lights, 0);
  }
};

struct TypeCase {
  int given;
  int type;
  int shadow;
};
const TypeCase kTypes[] = {
    {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {-1, 1, 0}, {-2, 2, 0}, {-3, 3, 0}, {0, 0, 0},
};

TEST_F(Lights, TypeBelowOneCastsNoShadow) {
  for (const TypeCase& c : kTypes) {
    Light* l = Light::CreateLight(c.given, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->light_type, c.type) << c.given;
    EXPECT_EQ(l->cast_shadow, c.shadow) << c.given;
    EXPECT_EQ(l->class_name, "Light");
    l->FreeEntity();
  }
}

TEST_F(Lights, RangeColourAndConesAreStoredAsGiven) {
  Light* l = Light::CreateLight(3, nullptr);
  EXPECT_FLOAT_EQ(l->Range, 0.001f);
  EXPECT_FLOAT_EQ(l->outer_ang, 45);
  l->LightRange(50);
  EXPECT_FLOAT_EQ(l->Range, 0.02f);
  l->LightConeAngles(30, 90);
  EXPECT_FLOAT_EQ(l->inner_ang, 15);
  EXPECT_FLOAT_EQ(l->outer_ang, 45);
  l->LightColor(255, 51, 0);
  EXPECT_NEAR(l->red, 1.0f, 1e-6);
  EXPECT_NEAR(l->green, 0.2f, 1e-6);
  EXPECT_NEAR(l->blue, 0.0f, 1e-6);
}

TEST_F(Lights, NinthLightIsRefusedUntilOneIsFreed) {
  std::vector<Light*> made;
  for (int i = 0; i < 8; ++i) made.push_back(Light::CreateLight(2, nullptr));
  for (Light* l : made) ASSERT_NE(l, nullptr);
  const size_t entities = Entity::entity_list.size();
  EXPECT_EQ(Light::CreateLight(2, nullptr), nullptr);
  EXPECT_EQ(Light::no_lights, 8);
  EXPECT_EQ(Light::light_list.size(), 8u);
  EXPECT_EQ(Entity::entity_list.size(), entities);

  made[3]->FreeEntity();
  EXPECT_EQ(Light::no_lights, 7);
  Light* again = Light::CreateLight(1, nullptr);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(Light::no_lights, 8);
}

TEST_F(Lights, EachTypeLoadsItsGLLight) {
  Light* sun = Light::CreateLight(1, nullptr);
  Light* bulb = Light::CreateLight(2, nullptr);
  Light* spot = Light::CreateLight(3, nullptr);
  sun->LightColor(255, 0, 0);
  bulb->LightColor(0, 255, 0);
  bulb->LightRange(50);
  bulb->PositionEntity(1, 2, 3, 0);
  spot->LightColor(0, 0, 255);
  spot->LightRange(10);
  spot->LightConeAngles(20, 60);

  // A view ten units back moves every position the GL light stores in eye space.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -10);
  for (Light* l : Light::light_list) l->Update();
  glLoadIdentity();

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(light_on(i)) << i;
  const float diffuse[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    Vec4 d = light_vector(i, GL_DIFFUSE);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(d.v[k], diffuse[i][k], 1e-5) << "light " << i << " component " << k;
    Vec4 s = light_vector(i, GL_SPECULAR);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(s.v[k], 1) << i;
  }

  // Directional: along local +z, a direction, which the view's translation does not move.
  Vec4 p0 = light_vector(0, GL_POSITION);
  EXPECT_NEAR(p0.v[0], 0, 1e-5);
  EXPECT_NEAR(p0.v[1], 0, 1e-5);
  EXPECT_NEAR(p0.v[2], 1, 1e-5);
  EXPECT_NEAR(p0.v[3], 0, 1e-5);
  // Point at (1, 2, 3): GL z is mirrored, then the view moves it ten back.
  Vec4 p1 = light_vector(1, GL_POSITION);
  EXPECT_NEAR(p1.v[0], 1, 1e-5);
  EXPECT_NEAR(p1.v[1], 2, 1e-5);
  EXPECT_NEAR(p1.v[2], -13, 1e-5);
  EXPECT_NEAR(p1.v[3], 1, 1e-5);

  EXPECT_NEAR(light_value(1, GL_LINEAR_ATTENUATION), 0.02f, 1e-6);
  EXPECT_NEAR(light_value(1, GL_CONSTANT_ATTENUATION), 0, 1e-6);
  EXPECT_FLOAT_EQ(light_value(1, GL_SPOT_CUTOFF), 180);
  EXPECT_NEAR(light_value(2, GL_LINEAR_ATTENUATION), 0.1f, 1e-6);
  EXPECT_FLOAT_EQ(light_value(2, GL_SPOT_CUTOFF), 30);
  EXPECT_FLOAT_EQ(light_value(2, GL_SPOT_EXPONENT), 10);
  Vec4 dir = light_vector(2, GL_SPOT_DIRECTION);
  EXPECT_NEAR(dir.v[0], 0, 1e-5);
  EXPECT_NEAR(dir.v[1], 0, 1e-5);
  EXPECT_NEAR(dir.v[2], -1, 1e-5);
}

TEST_F(Lights, SpotConeBeyondWhatGLTakesIsClamped) {
  Light* spot = Light::CreateLight(3, nullptr);
  spot->LightConeAngles(10, 200);
  light_pass();
  EXPECT_FLOAT_EQ(light_value(0, GL_SPOT_CUTOFF), 90);
  spot->LightConeAngles(10, 360);  // half of it, 180, is GL's "no cone"
  light_pass();
  EXPECT_FLOAT_EQ(light_value(0, GL_SPOT_CUTOFF), 180);
}

TEST_F(Lights, LightMadeAfterAPassStillGetsItsOwnGLLight) {
  for (int i = 0; i < 3; ++i) Light::CreateLight(2, nullptr)->LightColor(0, 0, 50.0f * (i + 1));
  light_pass();
  light_pass();
  Light::CreateLight(2, nullptr)->LightColor(0, 0, 200);
  light_pass();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(light_on(i)) << i;
    EXPECT_NEAR(light_vector(i, GL_DIFFUSE).v[2], 50.0f * (i + 1) / 255.0f, 1e-5) << "GL light " << i;
  }
  EXPECT_EQ(Light::light_no, 4);
}

TEST_F(Lights, HiddenLightKeepsItsGLLightOffAndItsIndex) {
  Light* a = Light::CreateLight(2, nullptr);
  Light* b = Light::CreateLight(2, nullptr);
  Light* c = Light::CreateLight(2, nullptr);
  a->LightColor(255, 0, 0);
  b->LightColor(0, 255, 0);
  c->LightColor(0, 0, 255);
  b->hide = 1;
  light_pass();
  EXPECT_TRUE(light_on(0));
  EXPECT_FALSE(light_on(1));
  EXPECT_TRUE(light_on(2));
  EXPECT_NEAR(light_vector(2, GL_DIFFUSE).v[2], 1, 1e-5);
}

TEST_F(Lights, FreeingTheFirstMovesTheOthersUpWithTheirSettings) {
  Light* first = Light::CreateLight(3, nullptr);
  Light* bulb = Light::CreateLight(2, nullptr);
  Light* spot = Light::CreateLight(3, nullptr);
  bulb->LightColor(0, 255, 0);
  spot->LightColor(0, 0, 255);
  spot->LightConeAngles(10, 40);
  light_pass();

  first->FreeEntity();
  EXPECT_EQ(Light::no_lights, 2);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(light_on(i)) << "freeing leaves GL light " << i << " on";
  light_pass();
  EXPECT_TRUE(light_on(0));
  EXPECT_TRUE(light_on(1));
  EXPECT_FALSE(light_on(2));
  // The point light now sits on the GL light the spot had: it must not keep the spot's cone.
  EXPECT_NEAR(light_vector(0, GL_DIFFUSE).v[1], 1, 1e-5);
  EXPECT_FLOAT_EQ(light_value(0, GL_SPOT_CUTOFF), 180);
  EXPECT_NEAR(light_value(0, GL_CONSTANT_ATTENUATION), 0, 1e-6);
  // The spot moved to a GL light that never had a spot's exponent.
  EXPECT_NEAR(light_vector(1, GL_DIFFUSE).v[2], 1, 1e-5);
  EXPECT_FLOAT_EQ(light_value(1, GL_SPOT_CUTOFF), 20);
  EXPECT_FLOAT_EQ(light_value(1, GL_SPOT_EXPONENT), 10);
  EXPECT_NEAR(light_value(1, GL_CONSTANT_ATTENUATION), 0, 1e-6);
}

TEST_F(Lights, CopyJoinsTheCountAndKeepsTheSettings) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Light* l = Light::CreateLight(-3, nullptr);
  l->LightRange(20);
  l->LightColor(10, 20, 30);
  l->LightConeAngles(16, 50);
  auto* copy = dynamic_cast<Light*>(l->CopyEntity(holder));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, holder);
  EXPECT_EQ(Light::no_lights, 2);
  ASSERT_EQ(Light::light_list.size(), 2u);
  EXPECT_EQ(Light::light_list[1], copy);
  EXPECT_EQ(copy->light_type, 3);
  EXPECT_EQ(copy->cast_shadow, 0);
  EXPECT_FLOAT_EQ(copy->Range, l->Range);
  EXPECT_FLOAT_EQ(copy->green, l->green);
  EXPECT_FLOAT_EQ(copy->inner_ang, 8);
  EXPECT_FLOAT_EQ(copy->outer_ang, 25);
  EXPECT_EQ(copy->class_name, "Light");

  // At the limit a copy is refused like a creation, and the count stays the list's length.
  while (Light::no_lights < Light::max_lights) Light::CreateLight(2, nullptr);
  EXPECT_EQ(l->CopyEntity(nullptr), nullptr);
  EXPECT_EQ(Light::no_lights, static_cast<int>(Light::light_list.size()));

  holder->FreeEntity();  // frees the copy with it
  EXPECT_EQ(Light::no_lights, Light::max_lights - 1);
  EXPECT_EQ(Light::no_lights, static_cast<int>(Light::light_list.size()));
}

}  // namespace
