// A sphere driven across a terrain by the world step slides over it and stays on it, flat and on a
// ramp, at the height the terrain gives under it plus its radius along the slope's normal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/collision/collision.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/terrain.h"
#include "tests/core/collision/world_step_support.h"

namespace {

class TerrainStep : public steptest::StepTest {};

TEST_F(TerrainStep, ASphereSlidesOverATerrainAndStaysOnIt) {
  struct RampCase {
    float rise;  // height units (times the terrain's vsize of 30) per grid step in x
  };
  for (const RampCase c : {RampCase{0}, RampCase{0.005f}}) {
    SCOPED_TRACE(c.rise);
    Terrain* t = Terrain::CreateTerrain(64, nullptr);
    for (int x = 0; x <= 64; ++x)
      for (int z = 0; z <= 64; ++z) t->ModifyTerrain(x, z, c.rise * float(x));
    t->EntityType(2, 0);
    const float slope = c.rise * t->vsize;  // world rise per unit of x
    const float lift = 1.001f * std::sqrt(1 + slope * slope);  // radius along the normal, seen vertically

    Pivot* ball = Pivot::CreatePivot(nullptr);
    ball->PositionEntity(10, t->TerrainY(10, 0, -10) + lift, -10, 1);
    ball->EntityType(1, 0);
    ball->EntityRadius(1, 0);
    Global::Collisions(1, 2, 2, 2);
    for (int step = 0; step < 20; ++step) {
      // Forwards and into the ground; the slide keeps it on the surface.
      ball->TranslateEntity(1, -0.5f, -1, 0);
      Global::UpdateWorld(1);
      const float x = ball->EntityX(1), z = ball->EntityZ(1);
      ASSERT_EQ(ball->CountCollisions(), 1) << "step " << step;
      EXPECT_EQ(ball->CollisionEntity(1), t);
      EXPECT_EQ(ball->CollisionSurface(1), nullptr) << "a terrain has no surfaces";
      EXPECT_NEAR(ball->EntityY(1), t->TerrainY(x, 0, z) + lift, 5e-3) << "step " << step;
      EXPECT_GT(x, 10 + step * 0.9f) << "it goes on forwards";
      ball->ResetEntity();  // as a render would, the next move starts here
    }
    ball->FreeEntity();
    t->FreeEntity();
    Global::ClearCollisions();
  }
}

// A flat 256 terrain, picked and landed on where its refinement meets in a point (the centre, the
// middle of a quarter) and elsewhere; a radius pick beside the terrain's corner meets the corner.
TEST_F(TerrainStep, PicksAndAPointMoverFindAFlatTerrainAtItsSplitPoints) {
  Terrain* t = Terrain::CreateTerrain(256, nullptr);
  t->EntityPickMode(2, 1);
  t->EntityType(2, 0);
  Global::Collisions(1, 2, 2, 1);
  struct Spot { float x, z; };
  for (const Spot& s : {Spot{128, -128}, Spot{64, -64}, Spot{192, -192}, Spot{100.5f, -30.25f}}) {
    SCOPED_TRACE(std::to_string(s.x) + ", " + std::to_string(s.z));
    ASSERT_EQ(Pick::LinePick(s.x, 10, s.z, 0, -20, 0, 0), t);
    EXPECT_NEAR(Pick::PickedY(), 0, 1e-4);
    EXPECT_NEAR(Pick::PickedTime(), 0.5f, 1e-5);
    EXPECT_NEAR(Pick::PickedNY(), 1, 1e-5);
    ASSERT_EQ(Pick::LinePick(s.x, 10, s.z, 0, -20, 0, 1), t);
    EXPECT_NEAR(Pick::PickedTime(), 0.45f, 1e-4) << "the pick's sphere touches first";

    Pivot* drop = Pivot::CreatePivot(nullptr);
    drop->EntityType(1, 0);
    drop->EntityRadius(0, 0);
    drop->PositionEntity(s.x, 5, s.z, 1);
    drop->ResetEntity();
    drop->TranslateEntity(0, -10, 0, 1);
    Global::UpdateWorld(1);
    ASSERT_EQ(drop->CountCollisions(), 1);
    EXPECT_EQ(drop->CollisionEntity(1), t);
    EXPECT_NEAR(drop->EntityY(1), 0, 2e-3) << "stopped on the ground";
    drop->FreeEntity();
  }
  // The sphere of radius 5 going down 3 units out from the corner in x and in z touches the corner
  // when its centre is sqrt(25 - 18) above it.
  ASSERT_EQ(Pick::LinePick(-3, 10, 3, 0, -20, 0, 5), t);
  EXPECT_NEAR(Pick::PickedTime(), (10 - std::sqrt(7.0f)) / 20, 1e-4);
  EXPECT_NEAR(Pick::PickedX(), 0, 1e-3);
  EXPECT_NEAR(Pick::PickedY(), 0, 1e-3);
  EXPECT_NEAR(Pick::PickedZ(), 0, 1e-3);
  EXPECT_EQ(Pick::LinePick(-3, 10, 3, 0, -20, 0, 4), nullptr) << "4 does not reach";
  t->FreeEntity();
}

}  // namespace
