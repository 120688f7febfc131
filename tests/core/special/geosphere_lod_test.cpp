// Geosphere level of detail and collision mesh: triangle counts by camera distance, refinement
// toward the camera, raised and unraised points, the mesh around a sweep; and a drawn sphere read
// back from GL, with no background showing through its disc and the GL state it leaves.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/collision/coltree.h"
#include "engine/core/render/camera.h"
#include "engine/core/special/geosphere.h"
#include "tests/core/render/render_scene.h"

namespace {

float radius_of(const std::vector<float>& v, std::size_t vertex) {
  const float* p = &v[vertex * 8];
  return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

// A camera whose frustum planes are all zero culls nothing.
Camera* camera_at(float x, float y, float z) {
  Camera* cam = Camera::CreateCamera(nullptr);
  for (auto& plane : cam->frustum)
    for (float& c : plane) c = 0;
  cam->PositionEntity(x, y, z, 1);
  return cam;
}

TEST(GeosphereLod, TrianglesByCameraDistance) {
  // N = 256, radius 128: the split distances are about 20861, 14311, 3200, 1600, 1131 and 506.
  const struct {
    float distance;
    int triangles;
  } cases[] = {{30000, 8}, {15000, 32}, {10000, 128}, {2000, 512}, {0, 8 * 4096}};
  for (const auto& c : cases) {
    Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
    geo->eyepoint = camera_at(0, 0, c.distance);
    ASSERT_TRUE(geo->UpdateLOD());
    EXPECT_EQ(geo->triangleindex, c.triangles) << c.distance;
    EXPECT_EQ(geo->vertexindex, 3 * c.triangles) << c.distance;
    EXPECT_EQ(geo->vertices.size(), 24u * c.triangles) << c.distance;
    geo->eyepoint->FreeEntity();
    geo->FreeEntity();
  }
}

TEST(GeosphereLod, UniformRefinementLiesOnTheSphere) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  geo->eyepoint = camera_at(0, 0, 0);
  geo->UpdateLOD();
  for (std::size_t i = 0; i < geo->vertices.size() / 8; ++i) ASSERT_NEAR(radius_of(geo->vertices, i), 128, 1e-3) << i;
  geo->FreeEntity();
}

TEST(GeosphereLod, RefinesTowardTheCameraAndLeavesFarMidpointsOnTheChord) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  geo->eyepoint = camera_at(1200, 0, 0);
  geo->UpdateLOD();
  int near_side = 0, far_side = 0, on_chord = 0;
  const auto& v = geo->vertices;
  for (int t = 0; t < geo->triangleindex; ++t) {
    const float cx = v[t * 24] + v[t * 24 + 8] + v[t * 24 + 16];
    (cx > 0 ? near_side : far_side) += 1;
  }
  for (std::size_t i = 0; i < v.size() / 8; ++i) on_chord += radius_of(v, i) < 127.99f;
  EXPECT_GT(near_side, far_side * 2);
  EXPECT_GT(on_chord, 0);
  geo->FreeEntity();
}

TEST(GeosphereLod, HeightsRaiseTheirPointsAndEmitTheirMapPoint) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  geo->ModifyGeosphere(0, 0, 1);  // the north pole, raised by vsize 0.05
  geo->eyepoint = camera_at(0, 0, 30000);
  geo->UpdateLOD();
  bool found = false;
  for (std::size_t i = 0; i < geo->vertices.size() / 8; ++i) {
    const float* p = &geo->vertices[i * 8];
    if (p[1] > 0 && std::fabs(p[0]) < 1e-3 && std::fabs(p[2]) < 1e-3) {
      found = true;
      EXPECT_FLOAT_EQ(p[1], 1.05f * 128);
      EXPECT_NEAR(p[4], 1, 1e-5);  // the normal of the pole
      EXPECT_NEAR(p[7], 0, 1e-5);  // latitude 0
    }
  }
  EXPECT_TRUE(found);
  geo->FreeEntity();
}

TEST(GeosphereLod, NoEyePointOrAFrustumElsewhereBuildsNothing) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  EXPECT_FALSE(geo->UpdateLOD());
  geo->UpdateTerrain();  // no camera ever reached it: nothing drawn, nothing read
  EXPECT_EQ(geo->triangleindex, 0);
  Camera* cam = camera_at(0, 0, 30000);
  cam->frustum[0][0] = 1, cam->frustum[0][3] = -10000;  // keeps only x >= 10000
  geo->eyepoint = cam;
  geo->UpdateLOD();
  EXPECT_EQ(geo->triangleindex, 0);
  geo->FreeEntity();
}

TEST(GeosphereLod, CollisionMeshGathersAroundTheSweepWithZNegated) {
  Geosphere* geo = Geosphere::CreateGeosphere(256, nullptr);
  // A sweep straight down onto the north pole from above.
  const float origin[3] = {0, 200, 0}, down[3] = {0, -100, 0}, none[3] = {0, 0, 0};
  geo->BuildCollisionMesh(origin, down, 1);
  ASSERT_NE(geo->col_tree, nullptr);
  const ColTree& tree = *geo->col_tree;
  ASSERT_GT(tree.triangles.size(), 0u);
  EXPECT_EQ(geo->triangleindex, static_cast<int>(tree.triangles.size()));
  EXPECT_LT(tree.triangles.size(), 8u * 4096);  // only what lies near the line
  // Every vertex on the sphere (all points raised), and some triangle right under the sweep.
  bool under = false;
  for (std::size_t i = 0; i < tree.vertices.size() / 3; ++i) {
    const float* p = &tree.vertices[i * 3];
    ASSERT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 128, 1e-2);
    under = under || (p[1] > 127.9f);
  }
  EXPECT_TRUE(under);
  geo->BuildCollisionMesh(origin, none, 1);
  EXPECT_TRUE(geo->col_tree->triangles.empty());
  EXPECT_EQ(geo->triangleindex, 0);
  geo->FreeEntity();

  // A sweep along interface +z starting just in front of the -z side (radius 512): the line
  // crosses both sides, but the triangles near its start, at negative interface z, are the fine
  // ones.
  Geosphere* big = Geosphere::CreateGeosphere(1024, nullptr);
  const float side[3] = {0, 0, -520}, toward[3] = {0, 0, 50};
  big->BuildCollisionMesh(side, toward, 1);
  // The longest edge of the triangles on each side.
  float front = 0, back = 0;
  const ColTree& t = *big->col_tree;
  for (const TreeTriangle& tri : t.triangles) {
    const float* a = &t.vertices[tri.va * 3];
    const float* b = &t.vertices[tri.vb * 3];
    const float* c = &t.vertices[tri.vc * 3];
    const float edge = std::max({std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]),
                                 std::hypot(b[0] - c[0], b[1] - c[1], b[2] - c[2]),
                                 std::hypot(c[0] - a[0], c[1] - a[1], c[2] - a[2])});
    float& side_edge = (a[2] + b[2] + c[2]) < 0 ? front : back;
    side_edge = std::max(side_edge, edge);
  }
  EXPECT_GT(front, 0);
  EXPECT_GT(back, 4 * front);  // three depths coarser
  big->FreeEntity();
}

class GeosphereDraw : public RenderScene {};

TEST_F(GeosphereDraw, ARaisedSphereShowsNoBackgroundInsideItsDisc) {
  // Mixed refinement of a rough sphere seen from close by: deep splits on the near side next to
  // coarse triangles around them.
  Geosphere* geo = Geosphere::CreateGeosphere(512, nullptr);
  geo->vsize = 0.2f;
  std::uint32_t seed = 12345;
  for (int gx = 0; gx <= 256; ++gx) {
    for (int gz = 0; gz <= 256; ++gz) {
      seed = seed * 1664525u + 1013904223u;
      geo->SetGridHeight(gx, gz, static_cast<float>(seed >> 8) / 16777216.0f);
    }
  }
  geo->EntityFX(1, 0);  // full-bright white
  const struct {
    float pitch, yaw, distance;
  } views[] = {{20, 30, 600}, {0, 0, 600}, {90, 0, 600}, {-90, 0, 700}, {0, 90, 800},
               {0, 180, 600}, {45, 45, 900}, {-30, 200, 650}};
  for (const auto& view : views) {
    geo->PositionEntity(0, 0, view.distance, 0);
    geo->RotateEntity(view.pitch, view.yaw, 0, 0);
    cam->Render();
    ASSERT_GT(geo->triangleindex, 8);
    // The sphere's smallest radius is 256: every pixel inside its projected disc is the sphere's.
    const float d = view.distance;
    cam->CameraProject(0, 0, d);
    const float cx = Camera::ProjectedX(), cy = static_cast<float>(gltest::kHeight) - Camera::ProjectedY();
    cam->CameraProject(256 * d / std::sqrt(d * d - 256 * 256), 0, d);
    const float disc = std::fabs(Camera::ProjectedX() - cx) * 0.97f;
    ASSERT_GT(disc, 30);
    std::vector<unsigned char> pixels(gltest::kWidth * gltest::kHeight * 4);
    glReadPixels(0, 0, gltest::kWidth, gltest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int inside = 0, background = 0;
    for (int y = 0; y < gltest::kHeight; ++y) {
      for (int x = 0; x < gltest::kWidth; ++x) {
        if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) > disc) continue;
        ++inside;
        const unsigned char* p = &pixels[(y * gltest::kWidth + x) * 4];
        if (std::abs(p[0] - 128) < 4 && std::abs(p[1] - 128) < 4 && std::abs(p[2] - 128) < 4) ++background;
      }
    }
    EXPECT_GT(inside, 2500) << view.pitch << " " << view.yaw;
    EXPECT_EQ(background, 0) << view.pitch << " " << view.yaw;
  }
}

TEST_F(GeosphereDraw, DrawLeavesDepthWritesOnAndBlendingByItsBrush) {
  Geosphere* geo = Geosphere::CreateGeosphere(64, nullptr);
  geo->PositionEntity(0, 0, 200, 0);
  geo->EntityOrder(1, 0);
  cam->Render();
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  geo->EntityOrder(0, 0);
  geo->EntityAlpha(0.5f, 0);
  geo->eyepoint = cam;
  geo->UpdateTerrain();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
}

// A geosphere takes its brush's state as a mesh surface does, but without vertex colours; blend
// mode 6 sets its brush's own factors (ONE, ZERO here: drawn as if opaque over GL's alpha function).
TEST_F(GeosphereDraw, TheBrushStateDiffersFromAMeshsOnlyWhereAGeospheresDoes) {
  struct Case {
    const char* what;
    int fx, blend;
    float alpha;
  };
  const Case cases[] = {{"no vertex colours", 1 | 2, 0, 1}, {"blend mode 6 with its own factors", 1, 6, 0.5f}};
  for (const Case& c : cases) {
    Geosphere* geo = Geosphere::CreateGeosphere(64, nullptr);
    geo->PositionEntity(0, 0, 200, 0);
    geo->EntityColor(255, 0, 0, 0);
    geo->EntityFX(c.fx, 0);
    geo->EntityBlend(c.blend, 0);
    geo->EntityAlpha(c.alpha, 0);
    geo->brush.gl_blend_src = GL_ONE;
    geo->brush.gl_blend_dst = GL_ZERO;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cam->Render();
    const gltest::Rgba got = gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2);
    EXPECT_TRUE(gltest::ColorNear(got, 255, 0, 0, 3)) << c.what << ": " << got;
    geo->FreeEntity();
  }
}

}  // namespace
