// FreeSurface_ frees a surface of no mesh only: one in use by anything stays whole.
#include <gtest/gtest.h>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/sprite.h"

namespace {

TEST(SurfaceInUse, TheSpritesSharedQuadIsNotFreed) {
  Sprite* first = CreateSprite_(nullptr);
  Surface* quad = GetSurface_(first, 1);
  ASSERT_NE(quad, nullptr);
  const int vertices = CountVertices_(quad);
  ASSERT_GT(vertices, 0);
  FreeSurface_(quad);
  Sprite* second = CreateSprite_(nullptr);
  EXPECT_EQ(GetSurface_(second, 1), quad);
  EXPECT_EQ(CountVertices_(quad), vertices);
  FreeEntity_(first);
  FreeEntity_(second);
}

TEST(SurfaceInUse, ASurfaceOfABareMeshIsNotFreed) {
  struct Case {
    const char* road;
    bool loose_first;  // made on its own, then taken by the mesh
  };
  for (const Case& c : {Case{"made by the mesh", false}, Case{"taken by the mesh", true}}) {
    SCOPED_TRACE(c.road);
    Mesh* bare = NewMesh_();
    Surface* surf = nullptr;
    if (c.loose_first) {
      surf = NewSurface_();
      MeshFieldListAddSurface(bare, 2, surf);
    } else {
      surf = CreateSurface_(bare, nullptr);
    }
    AddVertex_(surf, 1, 2, 3, 0, 0, 0);
    FreeSurface_(surf);
    EXPECT_EQ(GetSurface_(bare, 1), surf);
    EXPECT_FLOAT_EQ(VertexY_(surf, 0), 2) << "the bare mesh's surface is whole";
    FreeEntity_(bare);
  }
}

TEST(SurfaceInUse, ALooseSurfaceAndItsCopyAreFreed) {
  Surface* loose = NewSurface_();
  Surface* copy = CopySurface_(loose);
  EXPECT_TRUE(loose->loose);
  EXPECT_TRUE(copy->loose);
  FreeSurface_(loose);  // the sanitizers' leak check sees it otherwise
  FreeSurface_(copy);
}

}  // namespace
