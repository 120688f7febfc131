// A sphere driven round a geosphere by the world step slides over it and stays on it: its distance
// from the centre stays the surface radius there plus its own radius, flat and raised.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/collision/collision.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/geosphere.h"
#include "tests/core/collision/world_step_support.h"

namespace {

class GeosphereSlide : public steptest::StepTest {};

TEST_F(GeosphereSlide, ASphereSlidesRoundAGeosphereAndStaysOnIt) {
  struct SlideCase {
    float height;  // every grid point's height, in units of the height scale
    float radius;  // the surface radius: (height * 0.05 + 1) * 32, worked by hand
  };
  const float centre[3] = {5, -3, 2};
  for (const SlideCase c : {SlideCase{0, 32}, SlideCase{0.5f, 32.8f}}) {
    SCOPED_TRACE(c.height);
    Geosphere* geo = Geosphere::CreateGeosphere(64, nullptr);  // a 32 x 32 square: radius 32 at height 0
    ASSERT_EQ(geo->size, 32);
    for (int gx = 0; gx <= 32; ++gx)
      for (int gz = 0; gz <= 32; ++gz) geo->SetGridHeight(gx, gz, c.height);
    geo->PositionEntity(centre[0], centre[1], centre[2], 1);
    geo->EntityType(2, 0);

    Pivot* ball = Pivot::CreatePivot(nullptr);
    ball->PositionEntity(centre[0], centre[1] + c.radius + 1.001f, centre[2], 1);
    ball->EntityType(1, 0);
    ball->EntityRadius(1, 0);
    ball->ResetEntity();
    Global::Collisions(1, 2, 2, 2);
    float last_angle = 0;
    for (int step = 0; step < 40; ++step) {
      // Round the centre in the x-y plane, and pulled in towards it; the slide keeps it outside.
      const float rx = ball->EntityX(1) - centre[0], ry = ball->EntityY(1) - centre[1];
      const float len = std::sqrt(rx * rx + ry * ry);
      const float ux = rx / len, uy = ry / len;
      ball->TranslateEntity(uy - 0.5f * ux, -ux - 0.5f * uy, 0, 1);
      Global::UpdateWorld(1);
      const float dx = ball->EntityX(1) - centre[0], dy = ball->EntityY(1) - centre[1],
                  dz = ball->EntityZ(1) - centre[2];
      ASSERT_EQ(ball->CountCollisions(), 1) << "step " << step;
      EXPECT_EQ(ball->CollisionEntity(1), geo);
      // The surface is the grid's facets: their corners lie on the sphere of the surface radius, and
      // a facet of this grid (an octant edge cut in 8) sags up to 32 * (1 - cos(0.113)) = 0.21 inside
      // it. A slide that ends past a ridge goes on straight for the rest of its step, a little out.
      const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      EXPECT_GT(dist, c.radius + 1 - 0.22f) << "step " << step;
      EXPECT_LT(dist, c.radius + 1 + 0.1f) << "step " << step;
      EXPECT_NEAR(dz, 0, 1e-3) << "step " << step;
      // The angle from the top, towards +x, grows by close to a unit of arc a step.
      const float angle = std::atan2(dx, dy);
      EXPECT_GT(angle, last_angle + 0.8f / (c.radius + 1)) << "step " << step;
      last_angle = angle;
      ball->ResetEntity();  // as a render would, the next move starts here
    }
    EXPECT_GT(last_angle, 0.9f) << "it went a good way round";
    ball->FreeEntity();
    geo->FreeEntity();
    Global::ClearCollisions();
  }
}

}  // namespace
