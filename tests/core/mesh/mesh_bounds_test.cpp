// Mesh bounds after surface edits: a mesh drawn once and then edited by each kind of edit measures
// and culls what it now holds, and a copy sharing the surfaces follows the edits of its lender.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "tests/core/render/render_scene.h"

namespace {

class MeshBounds : public RenderScene {};

// A red, unlit, two-sided triangle from x 99 to 101 at depth 10: well outside the camera's view.
Mesh* far_triangle() {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  s->AddVertex(99, -1, 10);
  s->AddVertex(101, -1, 10);
  s->AddVertex(100, 1, 10);
  s->AddTriangle(0, 1, 2);
  m->EntityColor(255, 0, 0, 0);
  m->EntityFX(1 | 16, 0);
  return m;
}

// The triangle's corners moved in front of the camera, 10 wide.
void move_in_front(Surface* s) {
  s->VertexCoords(0, -5, -5, 10);
  s->VertexCoords(1, 5, -5, 10);
  s->VertexCoords(2, 0, 5, 10);
}

TEST_F(MeshBounds, EveryKindOfEditIsMeasuredAndCulledByWhatTheMeshNowHolds) {
  const struct {
    const char* edit;
    std::function<void(Mesh*)> apply;
  } cases[] = {
      {"VertexCoords", [](Mesh* m) { move_in_front(m->GetSurface(1)); }},
      {"ClearSurface, then AddVertex and AddTriangle",
       [](Mesh* m) {
         Surface* s = m->GetSurface(1);
         s->ClearSurface(1, 1);
         s->AddVertex(-5, -5, 10);
         s->AddVertex(5, -5, 10);
         s->AddVertex(0, 5, 10);
         s->AddTriangle(0, 1, 2);
       }},
      {"PositionMesh and ScaleMesh",
       [](Mesh* m) {
         m->PositionMesh(-100, 0, 0);
         m->ScaleMesh(5, 5, 1);
       }},
  };
  for (const auto& c : cases) {
    Mesh* m = far_triangle();
    Global::RenderWorld();
    ASSERT_FLOAT_EQ(m->MeshWidth(), 2) << c.edit;
    ASSERT_EQ(Camera::CountRenderedTriangles(), 0) << c.edit << ": culled where it stands first";
    c.apply(m);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 10) << c.edit;
    Global::RenderWorld();
    EXPECT_EQ(Camera::CountRenderedTriangles(), 1) << c.edit;
    EXPECT_TRUE(gltest::ColorNear(at(0, -1, 10), 255, 0, 0, 3)) << c.edit << ": " << at(0, -1, 10);
    m->FreeEntity();
  }
}

// A copy lists its lender's surfaces: an edit through either reaches both meshes' bounds, and
// freeing one leaves the other's edits working.
TEST_F(MeshBounds, CopiesSharingTheSurfacesFollowTheEdits) {
  Mesh* lender = far_triangle();
  auto* copy = static_cast<Mesh*>(lender->CopyEntity(nullptr));
  Global::RenderWorld();
  ASSERT_FLOAT_EQ(copy->MeshWidth(), 2);
  move_in_front(lender->GetSurface(1));
  EXPECT_FLOAT_EQ(copy->MeshWidth(), 10);
  EXPECT_FLOAT_EQ(lender->MeshWidth(), 10);
  lender->ScaleMesh(2, 1, 1);
  EXPECT_FLOAT_EQ(copy->MeshWidth(), 20);
  lender->HideEntity();
  Global::RenderWorld();
  EXPECT_EQ(Camera::CountRenderedTriangles(), 1) << "the copy, in view";
  // The surfaces outlive the lender, which listed them first; their edits reach the copy alone.
  lender->FreeEntity();
  copy->GetSurface(1)->VertexCoords(2, 0, 25, 10);
  EXPECT_FLOAT_EQ(copy->MeshHeight(), 30);
  copy->FreeEntity();
}

// Between two edits of a surface four meshes list, whatever takes one mesh's bounds (a measure, a
// pass, a new copy of a measured copy) leaves the second edit to mark every mesh again.
TEST_F(MeshBounds, AnEditAfterAnyListingMeshTookItsBoundsReachesThemAll) {
  const struct {
    const char* between;
    std::function<void(std::vector<Mesh*>&)> apply;
  } cases[] = {
      {"nothing", [](std::vector<Mesh*>&) {}},
      {"one copy measured", [](std::vector<Mesh*>& m) { m[2]->MeshWidth(); }},
      {"every mesh measured", [](std::vector<Mesh*>& m) { for (Mesh* x : m) x->MeshWidth(); }},
      {"a pass", [](std::vector<Mesh*>&) { Global::RenderWorld(); }},
      {"a copy of a measured copy made",
       [](std::vector<Mesh*>& m) {
         m[1]->MeshWidth();
         m.push_back(static_cast<Mesh*>(m[1]->CopyEntity(nullptr)));
         m.back()->MeshWidth();
       }},
  };
  for (const auto& c : cases) {
    std::vector<Mesh*> meshes{far_triangle()};
    for (int i = 0; i < 3; ++i) meshes.push_back(static_cast<Mesh*>(meshes[0]->CopyEntity(nullptr)));
    Global::RenderWorld();
    Surface* s = meshes[0]->GetSurface(1);
    s->VertexCoords(0, 98, -1, 10);
    c.apply(meshes);
    move_in_front(s);
    for (std::size_t i = 0; i < meshes.size(); ++i) EXPECT_FLOAT_EQ(meshes[i]->MeshWidth(), 10) << c.between << ", mesh " << i;
    Global::RenderWorld();
    EXPECT_EQ(Camera::CountRenderedTriangles(), int(meshes.size())) << c.between;
    for (Mesh* m : meshes) m->FreeEntity();
  }
}

}  // namespace

// Repeats of a cube 10 behind the camera, their source hidden: each is culled by the source's
// bounds whatever the source went through before or after, and a repeat moved in front draws.
TEST_F(MeshBounds, ARepeatIsCulledByItsSourcesBoundsTakenWhenFirstNeeded) {
  const struct {
    const char* source;
    std::function<void(Mesh*)> before, after;
  } cases[] = {
      {"never measured nor drawn", [](Mesh*) {}, [](Mesh*) {}},
      {"measured", [](Mesh* src) { src->MeshWidth(); }, [](Mesh*) {}},
      {"drawn", [](Mesh* src) { src->ShowEntity(); Global::RenderWorld(); src->HideEntity(); }, [](Mesh*) {}},
      {"edited after the repeats were drawn", [](Mesh*) {},
       [](Mesh* src) { src->GetSurface(1)->VertexCoords(0, -2, -2, -2); }},
  };
  for (const auto& c : cases) {
    Mesh* src = Mesh::CreateCube(nullptr);
    src->HideEntity();
    c.before(src);
    std::vector<Mesh*> repeats;
    for (int i = 0; i < 3; ++i) {
      repeats.push_back(src->RepeatMesh(nullptr));
      repeats.back()->PositionEntity(float(i), 0, -10, 0);
    }
    Global::RenderWorld();
    c.after(src);
    Global::RenderWorld();
    EXPECT_EQ(Camera::CountRenderedSurfaces(), 0) << c.source;
    for (Mesh* r : repeats) EXPECT_EQ(cam->EntityInView(r), 0.0f) << c.source;
    repeats[0]->PositionEntity(0, 0, 10, 0);
    Global::RenderWorld();
    EXPECT_EQ(Camera::CountRenderedSurfaces(), 1) << c.source;
    EXPECT_GT(cam->EntityInView(repeats[0]), 0.0f) << c.source;
    for (Mesh* r : repeats) r->FreeEntity();
    src->FreeEntity();
  }
}
