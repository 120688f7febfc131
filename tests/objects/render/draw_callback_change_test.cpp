// A program's callback from inside a draw (a material's on activate or on deactivate) that makes
// objects or changes what is being drawn: the cameras made show from the next frame, lists that
// grow under the draw are walked safely (under the sanitizers a read of their old storage fails
// the run), and a surface the callback changes is drawn as the callback leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

constexpr int kTolerance = 3;

// What the callback does, run on its first call only; and the calls.
std::function<void()> on_call;
int calls = 0;
void callback() {
  ++calls;
  if (!on_call) return;
  const std::function<void()> once = std::move(on_call);
  on_call = nullptr;
  once();
}

// Pixels near the window's top corners, outside the cube as the corner cameras see it.
gltest::Rgba top_left() { return gltest::ReadPixel(3, gltest::kHeight - 3); }
gltest::Rgba top_right() { return gltest::ReadPixel(gltest::kWidth - 3, gltest::kHeight - 3); }

class DrawCallbackChange : public objtest::RenderHandlesTest {
 protected:
  void TearDown() override {
    on_call = nullptr;
    ClearWorld(1, 1, 1);
    RenderHandlesTest::TearDown();
  }

  // A full-bright red mesh in front of the camera, drawn with a material whose on activate (or on
  // deactivate) is the test's callback.
  void shade(const MeshH& mesh, bool on_deactivate = false) {
    PositionEntity(mesh, 0, 0, 5);
    EntityColor(mesh, 255, 0, 0);
    EntityFX(mesh, 1 | 16);
    material = CreateShaderMaterial("drawn");
    ShaderFunction(material, on_deactivate ? nullptr : &callback, on_deactivate ? &callback : nullptr);
    ShadeEntity(mesh, material);
  }

  // The fixture's camera, made again after a case cleared the world.
  void fresh_camera() {
    if (alive(cam)) return;
    cam = CreateCamera();
    CameraClsColor(cam, 128, 128, 128);
  }

  ShaderH material;
};

// A camera made during the frame, by itself or inside a copied tree: the render walks the cameras
// it started with (their list's storage moves as it grows), and the new one is drawn from the next
// frame on, as is the shadow pass over it.
struct MadeCase {
  const char* name;
  bool shadows;
  bool by_copy;  // the camera comes inside a copy of a pivot that holds one
};
const MadeCase kMade[] = {
    {"a camera made", false, false},
    {"a camera copied with its tree", false, true},
    {"a camera made, with shadows", true, false},
    {"a camera copied with its tree, with shadows", true, true},
};

TEST_F(DrawCallbackChange, ACameraMadeDuringTheFrameIsDrawnFromTheNext) {
  for (const MadeCase& c : kMade) {
    SCOPED_TRACE(c.name);
    fresh_camera();
    MeshH cube = CreateCube();
    shade(cube);
    // Two cameras in the list before the frame (the second one hidden).
    auto hidden = CreateCamera();
    HideEntity(hidden);
    // A tree whose camera draws the top right corner green.
    Ent tree = CreatePivot();
    auto held = CreateCamera(tree);
    CameraViewport(held, gltest::kWidth - 32, 0, 32, 32);
    CameraClsColor(held, 0, 255, 0);
    if (c.shadows) {
      auto light = CreateLight(2);
      PositionEntity(light, 0, 10, 5);
      ASSERT_TRUE(CreateShadow(cube));
    }
    std::shared_ptr<TCamera> made;
    on_call = [&] {
      if (c.by_copy) {
        Ent copy = CopyEntity(tree);
        made = std::dynamic_pointer_cast<TCamera>(GetChild(copy, 1));
      } else {
        made = CreateCamera();
      }
      ASSERT_TRUE(made);
      CameraViewport(made, 0, 0, 32, 32);
      CameraClsColor(made, 0, 0, 255);
    };
    // The list's storage is exactly full: one camera more moves it.
    Camera::cam_list.shrink_to_fit();
    calls = 0;
    RenderWorld();
    EXPECT_GT(calls, 0) << "the callback ran";
    ASSERT_TRUE(made);
    // (With shadows the cube darkens itself.)
    if (!c.shadows) {
      EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "the cube, in that frame";
    }
    EXPECT_TRUE(gltest::ColorNear(top_right(), 0, 255, 0, kTolerance)) << "the tree's own camera";
    EXPECT_TRUE(gltest::ColorNear(top_left(), 128, 128, 128, kTolerance)) << "the new camera is not drawn yet";
    RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(top_left(), 0, 0, 255, kTolerance)) << "the new camera, a frame later";
    EXPECT_TRUE(gltest::ColorNear(top_right(), 0, 255, 0, kTolerance));
    ClearWorld(1, 1, 1);
  }
}

}  // namespace
