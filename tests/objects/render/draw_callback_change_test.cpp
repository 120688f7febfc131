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
#include "tests/objects/render/once_callback.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

constexpr int kTolerance = 3;

using once_callback::callback;
using once_callback::calls;
using once_callback::on_call;
int later_calls = 0;  // the calls of the callback a callback adds
void later_callback() { ++later_calls; }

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

// A material's callback that gives its own material a further pair of callbacks: the bindings'
// storage moves under the activation (or the deactivation) walking it, and the new pair is called
// from then on.
TEST_F(DrawCallbackChange, ACallbackThatAddsToItsMaterialIsSafe) {
  for (const bool on_deactivate : {false, true}) {
    SCOPED_TRACE(on_deactivate ? "on deactivate" : "on activate");
    fresh_camera();
    MeshH cube = CreateCube();
    shade(cube, on_deactivate);
    // A binding after the test's, which the walk reaches once the callback has returned.
    ShaderFunction(material, nullptr, nullptr);
    on_call = [&] {
      ShaderFunction(material, on_deactivate ? nullptr : &later_callback, on_deactivate ? &later_callback : nullptr);
    };
    calls = later_calls = 0;
    RenderWorld();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(later_calls, 1) << "the callback added is called in the same walk";
    EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance));
    RenderWorld();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(later_calls, 2);
    ClearWorld(1, 1, 1);
  }
}

// A material's callback that adds a surface to the mesh being drawn: the mesh's surface list moves
// under the draw walking it, and the new surface is drawn in the same frame.
TEST_F(DrawCallbackChange, ASurfaceAddedToTheDrawnMeshIsDrawn) {
  // A cube with a second surface (a triangle to the left), which the draw reaches after the
  // first surface's callback.
  MeshH cube = CreateCube();
  SurfH second = CreateSurface(cube);
  const int s0 = AddVertex(second, -3, -0.5f, 0);
  const int s1 = AddVertex(second, -2, -0.5f, 0);
  const int s2 = AddVertex(second, -2.5f, 0.5f, 0);
  AddTriangle(second, s0, s1, s2);
  shade(cube);
  on_call = [&] {
    SurfH added = CreateSurface(cube);
    const int v0 = AddVertex(added, 2, -0.5f, 0);
    const int v1 = AddVertex(added, 3, -0.5f, 0);
    const int v2 = AddVertex(added, 2.5f, 0.5f, 0);
    AddTriangle(added, v0, v1, v2);
  };
  RenderWorld();
  EXPECT_EQ(CountSurfaces(cube), 3);
  EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "the cube";
  EXPECT_TRUE(gltest::ColorNear(px(-64, 0), 255, 0, 0, kTolerance)) << "its second surface";
  EXPECT_TRUE(gltest::ColorNear(px(64, 0), 255, 0, 0, kTolerance)) << "the surface added, in the same frame";
  RenderWorld();
  EXPECT_TRUE(gltest::ColorNear(px(64, 0), 255, 0, 0, kTolerance));
}

// A material's callback that grows the surface being drawn (its arrays move) or clears it (its old
// triangles stay in the arrays' storage): the draw reads the surface as the callback left it, on
// the client-array road and on the buffer-object road.
struct ChangeCase {
  const char* name;
  bool buffers;
  bool clear;  // else grow
};
const ChangeCase kChanges[] = {
    {"grown, client arrays", false, false},
    {"grown, buffer objects", true, false},
    {"cleared, client arrays", false, true},
    {"cleared, buffer objects", true, true},
};

// A grid of n by n squares over -1..1 in x and y, 2 n n triangles.
void add_grid(const SurfH& surf, int n) {
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      const float x0 = -1 + 2.0f * col / n, x1 = -1 + 2.0f * (col + 1) / n;
      const float y0 = -1 + 2.0f * row / n, y1 = -1 + 2.0f * (row + 1) / n;
      const int a = AddVertex(surf, x0, y0, 0), b = AddVertex(surf, x1, y0, 0);
      const int d = AddVertex(surf, x1, y1, 0), e = AddVertex(surf, x0, y1, 0);
      AddTriangle(surf, a, b, d);
      AddTriangle(surf, a, d, e);
    }
}

TEST_F(DrawCallbackChange, ASurfaceChangedByACallbackIsDrawnAsItWasLeft) {
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    objtest::KeepInt keep_min(Global::vbo_min_tris);
    Global::vbo_min_tris = c.buffers ? 0 : 1 << 30;
    fresh_camera();
    MeshH mesh = CreateMesh();
    SurfH surf = CreateSurface(mesh);
    shade(mesh);
    // 7200 triangles over the middle of the view.
    add_grid(surf, 60);
    RenderWorld();  // drawn once before, so that a buffer road has its buffers filled
    EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "the surface before the change";
    Surface* core = core_of(surf.get());
    ASSERT_TRUE(core);
    EXPECT_EQ(core->vbo_id[0] != 0, c.buffers) << "the road taken";
    on_call = [&] {
      if (c.clear) {
        ClearSurface(surf);
        return;
      }
      // Far more vertices and triangles than the arrays hold room for, to the right.
      for (int k = 0; k < 2000; ++k) {
        const int v0 = AddVertex(surf, 2, -0.5f, 0);
        const int v1 = AddVertex(surf, 3, -0.5f, 0);
        const int v2 = AddVertex(surf, 2.5f, 0.5f, 0);
        AddTriangle(surf, v0, v1, v2);
      }
    };
    calls = 0;
    RenderWorld();
    EXPECT_EQ(calls, 1);
    if (c.clear) {
      EXPECT_TRUE(gltest::ColorNear(px(0, 0), 128, 128, 128, kTolerance)) << "no triangle left to draw";
    } else {
      EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "the old triangles";
      EXPECT_TRUE(gltest::ColorNear(px(64, 0), 255, 0, 0, kTolerance)) << "the new ones, in the same frame";
    }
    ClearWorld(1, 1, 1);
  }
}

// A material's callback that bakes the animation of the boned mesh being drawn (RepeatMesh) or
// starts it again (Animate): the animated surfaces the draw paired with the surface before the
// callback are gone, and the draw takes the pairing as the callback leaves it.
TEST_F(DrawCallbackChange, AnAnimationChangedByACallbackIsDrawnAsItWasLeft) {
  for (const bool buffers : {false, true}) {
    SCOPED_TRACE(buffers ? "buffer objects" : "client arrays");
    objtest::KeepInt keep_min(Global::vbo_min_tris);
    Global::vbo_min_tris = buffers ? 0 : 1 << 30;
    fresh_camera();
    MeshH cube = CreateCube();
    ASSERT_TRUE(CreateBone(cube, cube));
    Animate(cube, 1, 1, 0, 0);
    shade(cube);
    RenderWorld();
    on_call = [&] {
      MeshH repeat = RepeatMesh(cube);
      Animate(cube, 1, 1, 0, 0);
      HideEntity(repeat);
    };
    calls = 0;
    RenderWorld();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance)) << "the cube, in that frame";
    RenderWorld();
    EXPECT_TRUE(gltest::ColorNear(px(0, 0), 255, 0, 0, kTolerance));
    ClearWorld(1, 1, 1);
  }
}

}  // namespace
