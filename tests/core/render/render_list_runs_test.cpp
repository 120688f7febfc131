// Freeing drawn meshes in runs: the render list loses exactly the freed meshes and keeps the
// others in their drawing order, whether the list is read between the frees or only after them,
// and the next frame draws what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "tests/core/render/render_scene.h"

namespace {

constexpr int kTolerance = 3;
constexpr int kCubes = 12;

// Scaled to 0.8 wide, so neighbours 1.1 apart leave a gap of 0.3 and each cube can be sampled by
// itself.
Mesh* red_cube(float x, float y, float z) {
  Mesh* m = Mesh::CreateCube(nullptr);
  m->PositionEntity(x, y, z, 0);
  m->ScaleEntity(0.4f, 0.4f, 0.4f, 0);
  m->EntityColor(250, 20, 20, 0);
  m->EntityFX(1, 0);
  return m;
}

// Cube i stands at (x_of(i), 0, 12).
float x_of(int i) { return float(i - kCubes / 2) * 1.1f; }

class RenderListRuns : public RenderScene {};

TEST_F(RenderListRuns, RunsOfFreesLeaveTheOthersInOrderAndTheNextFrameDrawsThem) {
  enum Read { kNoRead, kReadBetween };
  enum Extra { kNone, kListedTwice, kAddedAfterFrame, kAddedBetweenFrees };
  // The indices in freed are cube numbers, in the order the cubes are freed.
  struct Case {
    const char* name;
    std::vector<int> freed;
    Read read;
    Extra extra;
  };
  const Case cases[] = {
      {"newest first", {11, 10, 9, 8, 7, 6}, kNoRead, kNone},
      {"newest first, read between", {11, 10, 9, 8, 7, 6}, kReadBetween, kNone},
      {"oldest first", {0, 1, 2, 3, 4}, kNoRead, kNone},
      {"every second", {1, 3, 5, 7, 9, 11}, kNoRead, kNone},
      {"every second, read between", {1, 3, 5, 7, 9, 11}, kReadBetween, kNone},
      {"scattered", {6, 0, 11, 3, 8}, kNoRead, kNone},
      {"all of them", {11, 0, 5, 6, 1, 10, 2, 9, 3, 8, 4, 7}, kNoRead, kNone},
      {"one listed twice", {4, 5, 0}, kNoRead, kListedTwice},
      {"one added after the frame", {11, 10, 2}, kNoRead, kAddedAfterFrame},
      {"one added between the frees", {11, 10, 9, 2, 1}, kNoRead, kAddedBetweenFrees},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Mesh*> cubes;
    for (int i = 0; i < kCubes; ++i) cubes.push_back(red_cube(x_of(i), 0, 12));
    cam->Render();
    ASSERT_EQ(Camera::render_list.size(), std::size_t(kCubes));
    if (c.extra == kListedTwice) Camera::RenderListAdd(cubes[4]);
    Mesh* added = nullptr;
    if (c.extra == kAddedAfterFrame) {
      // At height 5 it stays clear of the row at height 0 that the pixel checks sample.
      added = red_cube(0, 5, 12);
      Camera::RenderListAdd(added);
    }
    // Copied from the list itself, so the test holds the drawing order without assuming it matches
    // creation order.
    std::vector<Mesh*> expected = Camera::render_list;
    for (std::size_t k = 0; k < c.freed.size(); ++k) {
      Mesh* gone = cubes[std::size_t(c.freed[k])];
      gone->FreeEntity();
      // Erases every entry of the mesh. With cube 4 listed twice there are 13 entries, and freeing
      // 4, 5 and 0 must leave 9.
      std::erase(expected, gone);
      // Runs once, after the second free. The copy is retaken with the new cube in it, so the
      // final comparison covers the frees that follow: 9, 2 and 1.
      if (c.extra == kAddedBetweenFrees && k == 1) {
        added = red_cube(0, 5, 12);
        Camera::RenderListAdd(added);
        expected = Camera::render_list;
      }
      if (c.read == kReadBetween) {
        ASSERT_EQ(Camera::render_list, expected) << "after freeing cube " << c.freed[k];
      }
    }
    EXPECT_EQ(Camera::render_list, expected);
    EXPECT_EQ(Camera::render_list.size(), expected.size());
    for (Mesh* m : Camera::render_list) EXPECT_NE(m, nullptr);

    cam->Render();
    for (int i = 0; i < kCubes; ++i) {
      const bool kept = std::find(c.freed.begin(), c.freed.end(), i) == c.freed.end();
      // The sampled point lies in front of the cube's near face at z 11.6. For cube 0 the sight
      // line through x -6.6 meets that face at -6.96, still inside its span of -7.0 to -6.2.
      EXPECT_EQ(gltest::ColorNear(at(x_of(i), 0, 11), 250, 20, 20, kTolerance), kept) << "cube " << i;
    }
    // The next case needs an empty world, since it expects exactly 12 listed meshes after its
    // first frame.
    for (int i = 0; i < kCubes; ++i)
      if (std::find(c.freed.begin(), c.freed.end(), i) == c.freed.end()) cubes[std::size_t(i)]->FreeEntity();
    if (added) added->FreeEntity();
    EXPECT_TRUE(Camera::render_list.empty());
  }
}

}  // namespace
