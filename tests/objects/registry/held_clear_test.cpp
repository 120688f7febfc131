// A clear asked for from a material's callback during a draw waits for the draw's end, then frees a
// world of copies with cameras and lights under meshes and meshes under them, render-to-texture
// cameras among them: every handle leaves the handle side and the mirrors stay true (under the
// sanitizers a read of freed memory fails the run).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/render/once_callback.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

using once_callback::callback;
using once_callback::on_call;

struct Case {
  const char* name;
  std::function<void(const MeshH& drawn)> build;  // around the drawn cube
};

class HeldClear : public objtest::RenderHandlesTest {
 protected:
  void TearDown() override {
    on_call = nullptr;
    ClearWorld(1, 1, 1);
    RenderHandlesTest::TearDown();
  }
};

TEST_F(HeldClear, AClearFromADrawCallbackFreesCamerasUnderMeshesAndTheirCopies) {
  const std::vector<Case> cases = {
      {"a camera under a mesh under a camera, copied",
       [](const MeshH& drawn) {
         auto outer = CreateCamera(drawn);
         CameraViewport(outer, 0, 0, 16, 16);
         auto mesh = CreateCube(outer);
         auto inner = CreateCamera(mesh);
         CameraViewport(inner, 0, 0, 16, 16);
         CreateCube(inner);
         CopyEntity(drawn);
         CopyEntity(outer, drawn);
         CopyEntity(mesh);
       }},
      {"a light under a camera under a copy",
       [](const MeshH& drawn) {
         auto copy = CopyEntity(drawn);
         auto cam = CreateCamera(copy);
         CameraViewport(cam, 0, 0, 16, 16);
         CreateLight(1, cam);
         CreateCube(CreateLight(2, cam));
         CopyEntity(copy, cam);
       }},
      {"a copy under its own camera rendered to a texture",
       [](const MeshH& drawn) {
         auto cam = CreateCamera(drawn);
         CameraViewport(cam, 0, 0, 16, 16);
         Tex target = CreateTexture(16, 16);
         CameraToTex(target, cam);
         auto copy = CopyEntity(drawn, cam);
         auto copied_cam = CopyEntity(cam, copy);
         CameraToTex(target, std::dynamic_pointer_cast<TCamera>(copied_cam));
         FreeTexture(target);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cam = CreateCamera();
    MeshH drawn = CreateCube();
    PositionEntity(drawn, 0, 0, 5);
    ShaderH material = CreateShaderMaterial("clears");
    ShaderFunction(material, &callback, nullptr);
    ShadeEntity(drawn, material);
    c.build(drawn);
    on_call = [] { ClearWorld(1, 1, 1); };
    RenderWorld();
    EXPECT_FALSE(alive(drawn));
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_TRUE(Camera::cam_list.empty());
    EXPECT_TRUE(objtest::MirrorsMatch());
  }
}

}  // namespace
