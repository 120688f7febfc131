// Cameras: defaults, viewport and scissor, clearing, fog, the stored and the drawn projection,
// the view matrix, point projection, the frustum planes and the entity tests against them.
#include "engine/core/render/camera.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "tests/support/gl_context.h"

namespace {

using CameraGLTest = gltest::GLTest;

const float kRoot2 = std::sqrt(2.0f);

// Every test runs on a world the size of the test window and leaves no camera behind.
class Cameras : public CameraGLTest {
 protected:
  void SetUp() override {
    CameraGLTest::SetUp();
    saved_width_ = Global::width;
    saved_height_ = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::antialias = 0;
    Global::aa_pass = 0;
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    ASSERT_TRUE(Camera::cam_list.empty());
  }
  void TearDown() override {
    while (!Camera::cam_list.empty()) Camera::cam_list.front()->FreeEntity();
    Global::width = saved_width_;
    Global::height = saved_height_;
    Global::antialias = 0;
    Global::camera_in_use = nullptr;
    Global::fog_enabled = 0;
    glDisable(GL_FOG);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  int saved_width_ = 0, saved_height_ = 0;
};

void read_gl_matrix(GLenum which, float out[16]) { glGetFloatv(which, out); }

void expect_matrix(const float* got, const float* want, const std::string& what, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " element " << i;
}

float read_depth(int x, int y) {
  float d = -1;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
  return d;
}

TEST_F(Cameras, NewCameraOnAWideWorld) {
  Global::width = 1920;
  Global::height = 1080;
  Camera* cam = Camera::CreateCamera(nullptr);
  EXPECT_EQ(cam->class_name, "Camera");
  EXPECT_EQ(cam->vwidth, 1920);
  EXPECT_EQ(cam->vheight, 1080);
  EXPECT_EQ(cam->parent, nullptr);
  ASSERT_EQ(Camera::cam_list.size(), 1u);
  EXPECT_EQ(Camera::cam_list[0], cam);
  EXPECT_NEAR(cam->proj_mat[0], 1, 1e-5);
  EXPECT_NEAR(cam->proj_mat[5], 1920.0f / 1080.0f, 1e-5);
  EXPECT_NEAR(cam->proj_mat[11], -1, 1e-6);

  cam->CameraViewport(0, 0, 800, 600);
  EXPECT_EQ(cam->vy, 480);
  EXPECT_NEAR(cam->proj_mat[5], 800.0f / 600.0f, 1e-5);
}

TEST_F(Cameras, FirstUpdateGivesAFiniteProjectionWithAndWithoutJitter) {
  for (int antialias : {0, 1}) {
    Camera* cam = Camera::CreateCamera(nullptr);
    Global::antialias = antialias;
    Global::aa_pass = 0;
    Global::aa_jitter[0][0] = 0.5f;
    Global::aa_jitter[0][1] = 0.25f;
    cam->Update();
    float proj[16];
    read_gl_matrix(GL_PROJECTION_MATRIX, proj);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(proj[i])) << "element " << i << " aa " << antialias;
    // A jitter of p pixels shifts a symmetric frustum's centre by 2p / width in clip space.
    EXPECT_NEAR(proj[8], antialias ? -2 * 0.5f / gltest::kWidth : 0, 1e-6);
    EXPECT_NEAR(proj[9], antialias ? -2 * 0.25f / gltest::kHeight : 0, 1e-6);
    cam->FreeEntity();
  }
}

struct ProjectionCase {
  int mode;
  float zoom;
  int width, height;
  float near_range, far_range;
};
const ProjectionCase kProjections[] = {
    {1, 1, 256, 256, 1, 1000}, {1, 2.5f, 256, 128, 0.5f, 50}, {1, 0.5f, 100, 200, 2, 400},
    {2, 1, 256, 256, 1, 1000}, {2, 3, 256, 128, 0.1f, 30},    {0, 1, 256, 256, 1, 1000},
};

// The projection a camera should draw with: a 90 degree horizontal field at zoom 1, so the near
// plane is near / zoom wide each side.
void expected_projection(const ProjectionCase& c, float out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = 0;
  const float half_w = c.near_range / c.zoom, half_h = half_w * c.height / c.width;
  const float n = c.near_range, f = c.far_range;
  if (c.mode == 1) {
    out[0] = n / half_w;
    out[5] = n / half_h;
    out[10] = -(f + n) / (f - n);
    out[11] = -1;
    out[14] = -2 * f * n / (f - n);
  } else if (c.mode == 2) {
    out[0] = 1 / half_w;
    out[5] = 1 / half_h;
    out[10] = -2 / (f - n);
    out[14] = -(f + n) / (f - n);
    out[15] = 1;
  } else {
    out[0] = out[5] = out[10] = out[15] = 1;
  }
}

TEST_F(Cameras, StoredAndDrawnProjectionsAgree) {
  for (const ProjectionCase& c : kProjections) {
    const std::string what = "mode " + std::to_string(c.mode) + " zoom " + std::to_string(c.zoom);
    Camera* cam = Camera::CreateCamera(nullptr);
    cam->CameraViewport(0, 0, c.width, c.height);
    cam->CameraZoom(c.zoom);
    cam->CameraRange(c.near_range, c.far_range);
    cam->CameraProjMode(c.mode);  // the stored matrix follows the mode at once
    float want[16];
    expected_projection(c, want);
    expect_matrix(cam->proj_mat, want, what + " stored", 1e-4f);
    cam->Update();
    float drawn[16];
    read_gl_matrix(GL_PROJECTION_MATRIX, drawn);
    expect_matrix(drawn, want, what + " drawn", 1e-4f);
    cam->FreeEntity();
  }
}

TEST_F(Cameras, ViewMatrixIsTheInverseOfTheCamerasPlacement) {
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->PositionEntity(1, 2, 3, 0);
  cam->Update();
  float view[16];
  read_gl_matrix(GL_MODELVIEW_MATRIX, view);
  // Translation only: the view moves the world by minus the position, GL z mirrored.
  const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, 3, 1};
  expect_matrix(view, want, "GL modelview");
  expect_matrix(cam->mod_mat, want, "mod_mat");
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(Cameras, PointStraightAheadOfATurnedCameraProjectsToTheCentre) {
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->PositionEntity(10, 0, 0, 0);
  cam->RotateEntity(0, 90, 0, 0);  // yaw 90 looks along -x
  cam->Update();
  cam->CameraProject(5, 0, 0);
  EXPECT_EQ(cam->project_enabled, 1);
  EXPECT_NEAR(Camera::ProjectedX(), gltest::kWidth / 2.0f, 1e-3);
  EXPECT_NEAR(Camera::ProjectedY(), gltest::kHeight / 2.0f, 1e-3);
  // Depth of a point 5 away with near 1 and far 1000.
  const float n = 1, f = 1000, d = 5;
  const float ndc = (f + n) / (f - n) - 2 * f * n / ((f - n) * d);
  EXPECT_NEAR(Camera::ProjectedZ(), (ndc + 1) / 2, 1e-5);
}

TEST_F(Cameras, ProjectionIsTopDownWithinTheViewport) {
  Global::width = 1920;
  Global::height = 1080;
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraViewport(0, 0, 800, 600);
  cam->Update();
  EXPECT_EQ(cam->Viewport[1], 480);
  EXPECT_EQ(cam->Viewport[3], 600);
  // At distance 10 the view is 10 wide each side and 7.5 high each side: the top-left corner.
  cam->CameraProject(-10, 7.5f, 10);
  EXPECT_NEAR(Camera::ProjectedX(), 0, 1e-3);
  EXPECT_NEAR(Camera::ProjectedY(), 0, 1e-3);
  cam->CameraProject(10, -7.5f, 10);
  EXPECT_NEAR(Camera::ProjectedX(), 800, 1e-2);
  EXPECT_NEAR(Camera::ProjectedY(), 600, 1e-2);
  // On the eye plane clip w is 0: window coordinates 0, so the results are measured from them.
  cam->CameraProject(3, 3, 0);
  EXPECT_FLOAT_EQ(Camera::ProjectedX(), 0);
  EXPECT_FLOAT_EQ(Camera::ProjectedY(), 1080);
  EXPECT_FLOAT_EQ(Camera::ProjectedZ(), 0);
}

// A camera projects from where it stands and with the projection it has now, before any render:
// what it gives matches what the same camera gives once a render has taken its settings.
struct ProjectCase {
  const char* camera;
  void (*before_render)(Camera*);  // null: a fresh camera
  void (*after_render)(Camera*);   // what is changed after a render, before the projection
};
const ProjectCase kProjectCases[] = {
    {"fresh, at z -10", [](Camera* c) { c->PositionEntity(0, 0, -10, 0); }, nullptr},
    {"fresh, moved and turned", [](Camera* c) { c->PositionEntity(3, -2, -8, 0); c->TurnEntity(10, 30, 5, 0); },
     nullptr},
    {"moved after a render", nullptr, [](Camera* c) { c->PositionEntity(1, 2, -6, 0); c->TurnEntity(0, -20, 0, 0); }},
    {"viewport, range and zoom changed after a render", nullptr,
     [](Camera* c) { c->CameraViewport(40, 30, 200, 100); c->CameraRange(0.5f, 50); c->CameraZoom(2); }},
    {"made orthographic after a render", nullptr, [](Camera* c) { c->CameraProjMode(2); c->CameraZoom(0.05f); }},
};
const float kProjectedPoints[][3] = {{0, 0, 5}, {-3, 2, 10}, {4, -1, 20}, {0.5f, 0.25f, 1.5f}};

TEST_F(Cameras, AProjectionBeforeAnyRenderIsTheOneARenderGives) {
  for (const ProjectCase& c : kProjectCases) {
    Camera* cam = Camera::CreateCamera(nullptr);
    if (c.before_render) c.before_render(cam);
    if (c.after_render) {
      cam->Update();
      c.after_render(cam);
    }
    std::vector<std::array<float, 3>> before;
    for (const auto& p : kProjectedPoints) {
      cam->CameraProject(p[0], p[1], p[2]);
      before.push_back({Camera::ProjectedX(), Camera::ProjectedY(), Camera::ProjectedZ()});
    }
    cam->Update();
    for (std::size_t i = 0; i < before.size(); ++i) {
      const float* p = kProjectedPoints[i];
      cam->CameraProject(p[0], p[1], p[2]);
      // The same products of the same matrices: only their rounding may differ.
      EXPECT_NEAR(before[i][0], Camera::ProjectedX(), 1e-3f) << c.camera << ", point " << i;
      EXPECT_NEAR(before[i][1], Camera::ProjectedY(), 1e-3f) << c.camera << ", point " << i;
      EXPECT_NEAR(before[i][2], Camera::ProjectedZ(), 1e-5f) << c.camera << ", point " << i;
    }
    cam->FreeEntity();
  }
}

struct ClearCase {
  int colour, depth;
  bool colour_cleared, depth_cleared;
};
const ClearCase kClears[] = {
    {1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {0, 0, false, false}, {7, -2, true, true}};

TEST_F(Cameras, ClearModesClearWhatTheyName) {
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraClsColor(255, 128, 0);
  for (const ClearCase& c : kClears) {
    glScissor(0, 0, gltest::kWidth, gltest::kHeight);
    glClearColor(0, 0, 1, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    cam->CameraClsMode(c.colour, c.depth);
    cam->Update();
    glFinish();
    auto px = gltest::ReadPixel(10, 10);
    if (c.colour_cleared)
      EXPECT_TRUE(gltest::ColorNear(px, 255, 128, 0, 1)) << c.colour << "," << c.depth;
    else
      EXPECT_TRUE(gltest::ColorNear(px, 0, 0, 255, 1)) << c.colour << "," << c.depth;
    EXPECT_NEAR(read_depth(10, 10), c.depth_cleared ? 1.0f : 0.25f, 1e-3) << c.colour << "," << c.depth;
  }
}

TEST_F(Cameras, ViewportAndScissorLimitTheClear) {
  glScissor(0, 0, gltest::kWidth, gltest::kHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraClsColor(0, 255, 0);
  cam->CameraViewport(0, 0, 128, 128);  // the top-left quarter of the window
  EXPECT_EQ(cam->vy, 128);
  cam->Update();
  glFinish();
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(20, 200), 0, 255, 0, 1));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(200, 20), 0, 0, 0, 1));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(200, 200), 0, 0, 0, 1));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(20, 20), 0, 0, 0, 1));
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 128);
  EXPECT_EQ(box[2], 128);
  EXPECT_EQ(box[3], 128);
}

TEST_F(Cameras, FogFollowsTheCameraOfEachPass) {
  Camera* fogged = Camera::CreateCamera(nullptr);
  Camera* clear = Camera::CreateCamera(nullptr);
  fogged->CameraFogMode(1);
  fogged->CameraFogRange(5, 50);
  fogged->CameraFogColor(255, 0, 51);
  for (int pass = 0; pass < 2; ++pass) {
    fogged->Update();
    EXPECT_EQ(Global::fog_enabled, 1) << pass;
    const gltest::FogState fog = gltest::CurrentFog();
    EXPECT_TRUE(fog.enabled);
    EXPECT_FLOAT_EQ(fog.start, 5);
    EXPECT_FLOAT_EQ(fog.end, 50);
    EXPECT_EQ(fog.mode, GL_LINEAR);
    EXPECT_NEAR(fog.colour[0], 1, 1e-5);
    EXPECT_NEAR(fog.colour[1], 0, 1e-5);
    EXPECT_NEAR(fog.colour[2], 0.2f, 1e-5);
    clear->Update();
    EXPECT_EQ(Global::fog_enabled, 0) << pass;
    EXPECT_FALSE(glIsEnabled(GL_FOG));
  }
  // Something else resetting the world flag does not fool the next update.
  Global::fog_enabled = 0;
  fogged->Update();
  EXPECT_EQ(Global::fog_enabled, 1);
}

// A camera at the origin looking along +z over a square viewport: 90 degrees both ways, near 1,
// far 100. Its planes, by hand, in the interface frame: right x <= z, left -x <= z, top y <= z,
// bottom -y <= z, near z >= 1, far z <= 100.
class Frustum : public Cameras {
 protected:
  void SetUp() override {
    Cameras::SetUp();
    cam_ = Camera::CreateCamera(nullptr);
    cam_->CameraRange(1, 100);
    cam_->Update();
  }
  float Test(float x, float y, float z, float radius) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(x, y, z, 0);
    p->cull_radius = radius;
    float r = cam_->EntityInView(p);
    p->FreeEntity();
    return r;
  }
  Camera* cam_ = nullptr;
};

TEST_F(Frustum, PlanesAreNormalisedAndInOrder) {
  // GL space (z mirrored): right, left, bottom, top, far, near.
  const float h = 1 / kRoot2;
  const float want[6][4] = {{-h, 0, -h, 0}, {h, 0, -h, 0},  {0, h, -h, 0},
                            {0, -h, -h, 0}, {0, 0, 1, 100}, {0, 0, -1, -1}};
  for (int p = 0; p < 6; ++p)
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(cam_->frustum[p][k], want[p][k], 1e-5 * std::max(1.0f, std::fabs(want[p][k])) + 1e-5)
          << "plane " << p << " " << k;
}

struct PointCase {
  const char* what;
  float x, y, z, radius;
  float result;  // 0 outside, else near distance plus radius
};
const PointCase kPoints[] = {
    {"right, inside", 5, 0, 5.01f, 0, 4.01f},
    {"right, outside", 5, 0, 4.99f, 0, 0},
    {"left, inside", -5, 0, 5.01f, 0, 4.01f},
    {"left, outside", -5, 0, 4.99f, 0, 0},
    {"top, inside", 0, 5, 5.01f, 0, 4.01f},
    {"top, outside", 0, 5, 4.99f, 0, 0},
    {"bottom, inside", 0, -5, 5.01f, 0, 4.01f},
    {"bottom, outside", 0, -5, 4.99f, 0, 0},
    {"far, inside", 0, 0, 99.99f, 0, 98.99f},
    {"far, outside", 0, 0, 100.01f, 0, 0},
    {"near, inside: a fraction, not truncated", 0, 0, 1.25f, 0, 0.25f},
    {"near, outside", 0, 0, 0.99f, 0, 0},
    {"at the camera", 0, 0, 0, 0, 0},
    {"five ahead", 0, 0, 5, 0, 4},
    {"sphere straddling the near plane", 0, 0, 0.5f, 1, 0.5f},
    {"sphere straddling the right plane", 6, 0, 5, 1, 5},
    {"sphere just beyond the right plane", 7, 0, 5, 1, 0},
    {"negative radius counts by its size", 6, 0, 5, -1, 5},
};

TEST_F(Frustum, EntityTestsMatchTheHandComputedPlanes) {
  for (const PointCase& c : kPoints) EXPECT_NEAR(Test(c.x, c.y, c.z, c.radius), c.result, 2e-4) << c.what;
}

TEST_F(Frustum, MeshIsTestedAtItsBoxCentreWithItsScaledRadius) {
  Mesh* mesh = Mesh::CreateMesh(nullptr);
  mesh->reset_bounds = 0;
  // The box is off the origin: its centre is what is tested.
  mesh->min_x = 2;
  mesh->max_x = 4;
  mesh->PositionEntity(8, 0, 10, 0);
  mesh->cull_radius = 0;
  EXPECT_FLOAT_EQ(cam_->EntityInFrustum(mesh), 0) << "centre x 11 lies beyond the right plane";
  mesh->PositionEntity(6, 0, 10, 0);
  EXPECT_NEAR(cam_->EntityInFrustum(mesh), 9, 1e-4);

  // A mirrored mesh needs the sphere of its size: scale -3 with radius 2 is radius 6.
  mesh->min_x = mesh->max_x = 0;
  mesh->cull_radius = 2;
  mesh->ScaleEntity(-3, 1, 1, 0);
  mesh->PositionEntity(10 + 4 * kRoot2, 0, 10, 0);  // 4 beyond the right plane
  EXPECT_NEAR(cam_->EntityInFrustum(mesh), 9 + 6, 1e-3);
  mesh->FreeEntity();
}

TEST_F(Frustum, KeptSphereFollowsAnAncestorsScaleWrittenWithoutARefresh) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* mesh = Mesh::CreateMesh(holder);
  mesh->reset_bounds = 0;
  mesh->cull_radius = 2;
  mesh->PositionEntity(10 + 4 * kRoot2, 0, 10, 0);  // 4 beyond the right plane
  EXPECT_FLOAT_EQ(cam_->EntityInFrustum(mesh), 0) << "radius 2 does not reach back in";
  // The holder's scale field written straight, its subtree's matrices left as they were: the
  // radius grows to 6 all the same, and shrinks back when the field is put back.
  holder->sx = 3;
  EXPECT_NEAR(cam_->EntityInFrustum(mesh), 9 + 6, 1e-3);
  holder->sx = 1;
  EXPECT_FLOAT_EQ(cam_->EntityInFrustum(mesh), 0);
  holder->FreeEntity();
}

TEST_F(Frustum, EntityInViewRefreshesTheBoundsFirst) {
  Mesh* cube = Mesh::CreateCube(nullptr);
  cube->PositionEntity(0, 0, 1.5f, 0);
  // Stale bounds: a point on the box's stored centre, radius 0.
  EXPECT_NEAR(cam_->EntityInFrustum(cube), 0.5f, 1e-4);
  EXPECT_NEAR(cam_->EntityInView(cube), 0.5f + std::sqrt(3.0f), 1e-4);
  cube->FreeEntity();
}

TEST_F(Cameras, CopyTakesTheSettingsAndJoinsTheRegistry) {
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraViewport(10, 20, 100, 50);
  cam->CameraClsColor(255, 0, 0);
  cam->CameraClsMode(0, 1);
  cam->CameraRange(2, 200);
  cam->CameraZoom(2);
  cam->CameraProjMode(2);
  cam->CameraFogMode(1);
  cam->CameraFogColor(0, 255, 0);
  cam->CameraFogRange(3, 30);
  cam->CameraProject(0, 0, 5);
  Pivot* holder = Pivot::CreatePivot(nullptr);
  auto* copy = dynamic_cast<Camera*>(cam->CopyEntity(holder));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(Camera::cam_list.size(), 2u);
  EXPECT_EQ(Camera::cam_list[1], copy);
  EXPECT_EQ(copy->parent, holder);
  EXPECT_EQ(copy->vx, 10);
  EXPECT_EQ(copy->vy, cam->vy);
  EXPECT_EQ(copy->vwidth, 100);
  EXPECT_EQ(copy->vheight, 50);
  EXPECT_FLOAT_EQ(copy->cls_r, 1);
  EXPECT_EQ(copy->cls_color, 0);
  EXPECT_EQ(copy->cls_zbuffer, 1);
  EXPECT_FLOAT_EQ(copy->range_far, 200);
  EXPECT_FLOAT_EQ(copy->zoom, 2);
  EXPECT_EQ(copy->proj_mode, 2);
  EXPECT_EQ(copy->fog_mode, 1);
  EXPECT_FLOAT_EQ(copy->fog_g, 1);
  EXPECT_FLOAT_EQ(copy->fog_range_far, 30);
  EXPECT_EQ(copy->project_enabled, 0);
  expect_matrix(copy->proj_mat, cam->proj_mat, "recomputed projection");
  holder->FreeEntity();
  EXPECT_EQ(Camera::cam_list.size(), 1u);
}

TEST_F(Cameras, FreeingTheCameraInUseClearsTheSlot) {
  Camera* a = Camera::CreateCamera(nullptr);
  Camera* b = Camera::CreateCamera(nullptr);
  Global::camera_in_use = b;
  const size_t entities = Entity::entity_list.size();
  b->FreeEntity();
  EXPECT_EQ(Global::camera_in_use, nullptr);
  EXPECT_EQ(Entity::entity_list.size(), entities - 1);
  ASSERT_EQ(Camera::cam_list.size(), 1u);
  EXPECT_EQ(Camera::cam_list[0], a);
}

// Frees scattered through the list, between the frame's sorts by order, leave the survivors in the
// order a vector erased by identity would hold them, and a new camera goes to the end.
TEST_F(Cameras, ScatteredFreesKeepTheListOrder) {
  std::vector<Camera*> expected;
  for (int i = 0; i < 120; ++i) {
    Camera* cam = Camera::CreateCamera(nullptr);
    cam->order = (i * 7) % 5;  // ties, so the sort's stability shows
    expected.push_back(cam);
  }
  auto free_where = [&](auto pick) {
    std::vector<Camera*> kept;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (pick(i))
        expected[i]->FreeEntity();
      else
        kept.push_back(expected[i]);
    }
    expected = kept;
  };
  const auto by_order = [](const Camera* a, const Camera* b) { return a->order > b->order; };
  free_where([](size_t i) { return i % 3 == 1 || i % 7 == 0; });
  EXPECT_TRUE(Camera::cam_list == expected);
  Camera::cam_list.stable_sort(by_order);
  std::stable_sort(expected.begin(), expected.end(), by_order);
  EXPECT_TRUE(Camera::cam_list == expected);
  free_where([](size_t i) { return i % 4 == 2; });
  Camera* last = Camera::CreateCamera(nullptr);
  expected.push_back(last);
  EXPECT_TRUE(Camera::cam_list == expected);
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(Camera::cam_list[i], expected[i]) << i;
  free_where([](size_t i) { return i % 2 == 0; });
  EXPECT_TRUE(Camera::cam_list == expected);
  EXPECT_EQ(Camera::cam_list.count(last), expected.back() == last ? 1u : 0u);
}

}  // namespace
