// A freed mesh leaves the cameras' render list at once, by any road it is freed.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/pivot.h"

namespace {

// Compares addresses without reading through them, so it can also be asked about a mesh that has
// been freed.
bool listed(const Mesh* mesh) {
  return std::find(Camera::render_list.begin(), Camera::render_list.end(), mesh) != Camera::render_list.end();
}

TEST(RenderListFree, AFreedMeshLeavesTheRenderList) {
  enum Road { kItsFree, kParentsFree, kClearWorld };
  for (Road road : {kItsFree, kParentsFree, kClearWorld}) {
    SCOPED_TRACE(road);
    Pivot* parent = CreatePivot_(nullptr);
    Mesh* freed = CreateCube_(parent);
    Mesh* kept = CreateCube_(nullptr);
    // Leaves exactly the two cubes added next, which the triangle count and the empty checks below
    // rely on.
    Camera::render_list.clear();
    RenderListAdd_(freed);
    RenderListAdd_(kept);
    ASSERT_TRUE(listed(freed));
    switch (road) {
      case kItsFree:
        FreeEntity_(freed);
        break;
      case kParentsFree:
        FreeEntity_(parent);
        break;
      case kClearWorld:
        ClearWorld_(1, 0, 0);
        break;
    }
    EXPECT_FALSE(listed(freed));
    // Clearing the world has freed the kept cube and the parent as well, so this road must skip
    // the frees below.
    if (road == kClearWorld) {
      EXPECT_TRUE(Camera::render_list.empty());
      EXPECT_EQ(CountRenderedTriangles_(), 0);
      continue;
    }
    EXPECT_TRUE(listed(kept));
    // A cube has 12 triangles; 24 would mean the freed one was still counted.
    EXPECT_EQ(CountRenderedTriangles_(), 12) << "only the kept cube's triangles";
    RenderListAdd_(kept);  // the list's order still reads live meshes only
    // On the other road the parent is already gone.
    if (road == kItsFree) FreeEntity_(parent);
    FreeEntity_(kept);
    EXPECT_TRUE(Camera::render_list.empty());
  }
}

}  // namespace
