// Mesh handles: the primitives' counts and bounds, the mirrors of surfaces, animation surfaces and
// bones after every change and every order of frees, copies that borrow, bones, and the layer's
// own vertex work (collapse, transforms, normals).
#include "engine/core/mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/pivot.h"
#include "tests/objects/objects_fixture.h"

namespace {

using R = HandleRegistry;
using MeshH = std::shared_ptr<TMesh>;

// The three mirrors of a live mesh handle hold the handles of the core lists, in order, with each
// cursor at its list's size; every surface handle in them is live and in the map.
::testing::AssertionResult MeshMirrorsMatch(const TMesh& m) {
  std::string failure;
  // The id picks the core list to hold against the mirror: 2 for surf_list, 3 for anim_surf_list.
  // A mismatch adds to the failure text instead of returning, so one run names each list that is
  // off.
  auto check = [&](const char* what, const HandleList<TSurface>& mirror, int cursor, int id) {
    const int n = MeshFieldListSize(m.mesh(), id);
    // The core walk's position, passed by address to each MeshFieldListNextSurface call; it must
    // begin at 0 for a fresh walk.
    int c = 0;
    // Sizes are compared before an element is touched: the loop runs to the core's n and would
    // index past a shorter mirror. The first mismatch also ends the loop through the same flag.
    bool same = static_cast<int>(mirror.size()) == n && cursor == n;
    for (int i = 0; same && i < n; ++i) {
      Surface* s = MeshFieldListNextSurface(m.mesh(), id, &c);
      same = mirror[size_t(i)]->instance == s && mirror[size_t(i)]->exists == 1 &&
             TSurface::GetObject(s) == mirror[size_t(i)];
    }
    if (!same)
      failure += std::string(what) + ": mirror " + std::to_string(mirror.size()) + " cursor " + std::to_string(cursor) +
                 ", core " + std::to_string(n) + "\n";
  };
  check("surf_list", m.surf_list, m.surf_list_id, 2);
  check("anim_surf_list", m.anim_surf_list, m.anim_surf_list_id, 3);
  // Bones are list 4 and are compared apart from the surfaces: a bone handle holds its core object
  // as an Entity pointer, so the core's Bone is cast to that before the addresses are compared.
  const int nb = MeshFieldListSize(m.mesh(), 4);
  int c = 0;
  bool same = static_cast<int>(m.bones.size()) == nb && m.bones_id == nb;
  for (int i = 0; same && i < nb; ++i)
    same = m.bones[size_t(i)]->instance == static_cast<Entity*>(MeshFieldListNextBone(m.mesh(), 4, &c));
  if (!same) failure += "bones\n";
  if (failure.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failure;
}

// Every surface handle in the map is live over a surface that some live mesh still lists.
::testing::AssertionResult NoDeadSurfaceHandles() {
  // Looks at the map alone: the flag of each handle and that its key is still the address it
  // wraps. A stale entry would answer for whatever surface is later made at the same address. The
  // meshes' own lists are left to MeshMirrorsMatch.
  for (const auto& [address, h] : R::surf_map)
    if (!h->exists || h->instance != address) return ::testing::AssertionFailure() << "a dead surface handle is mapped";
  return ::testing::AssertionSuccess();
}

class MeshHandles : public objtest::ObjectsTest {};

// The mesh is made by a function, not stored, because the table is built at static initialisation;
// calling it inside the test loop puts the making after the map's size has been noted.
struct PrimitiveCase {
  const char* name;
  std::function<MeshH()> make;
  // Totals over the mesh's surfaces. For the solid cylinder of 8: a side of 2 x 9 = 18 corners
  // plus two caps of 8 gives 34, and 16 triangles plus 2 x 6 gives 28.
  int surfaces, verts, tris;
  float min[3], max[3];  // interface z
};

// Counts worked by hand: a cube's six faces of four corners and two triangles; a sphere of S
// segments 12 S + 8 S (S - 2) corners and 4 S (S - 1) triangles; the cylinder's side of 2 (S + 1)
// corners and 2 S triangles, its caps S corners and S - 2 triangles each.
const PrimitiveCase kPrimitives[] = {
    {"quad", [] { return TMesh::CreateQuad(); }, 1, 4, 2, {-1, -1, 0}, {1, 1, 0}},
    {"cube", [] { return TMesh::CreateCube(); }, 1, 24, 12, {-1, -1, -1}, {1, 1, 1}},
    {"sphere 8", [] { return TMesh::CreateSphere(8); }, 1, 480, 224, {-1, -1, -1}, {1, 1, 1}},
    {"cylinder 8", [] { return TMesh::CreateCylinder(8, 0); }, 1, 18, 16, {-1, -1, -1}, {1, 1, 1}},
    {"cylinder 8 solid", [] { return TMesh::CreateCylinder(8, 1); }, 2, 34, 28, {-1, -1, -1}, {1, 1, 1}},
    {"cone 8 solid", [] { return TMesh::CreateCone(8, 1); }, 2, 26, 15, {-1, -1, -1}, {1, 1, 1}},
    {"empty mesh", [] { return TMesh::CreateMesh(); }, 0, 0, 0, {0, 0, 0}, {0, 0, 0}},
};

TEST_F(MeshHandles, PrimitivesCountAndBoundThroughTheirHandles) {
  // The size to return to once the loop has freed each primitive; a surface handle left in the map
  // would make the last check fail.
  const size_t surfaces_before = R::surf_map.size();  // the shared sprite quad may have one
  for (const PrimitiveCase& c : kPrimitives) {
    SCOPED_TRACE(c.name);
    MeshH m = c.make();
    ASSERT_TRUE(m);
    // Looking up the core address must give this very handle, not a second one over the same
    // entity.
    EXPECT_EQ(TEntity::GetObject(m->instance), m);
    EXPECT_EQ(m->CountSurfaces(), c.surfaces);
    EXPECT_EQ(static_cast<int>(m->surf_list.size()), c.surfaces);
    EXPECT_EQ(*m->no_surfs, c.surfaces);
    EXPECT_EQ(m->CountVertices(), c.verts);
    EXPECT_EQ(m->CountTriangles(), c.tris);
    EXPECT_TRUE(MeshMirrorsMatch(*m));
    // A mesh without vertices has no extent.
    EXPECT_NEAR(m->MeshWidth(), c.max[0] - c.min[0], 1e-4);
    EXPECT_NEAR(m->MeshHeight(), c.max[1] - c.min[1], 1e-4);
    EXPECT_NEAR(m->MeshDepth(), c.max[2] - c.min[2], 1e-4);
    // GetBounds comes before the reads of min_x and max_y, which are taken through pointers. The
    // empty mesh is left out, since it has no vertices to give a minimum or maximum.
    if (c.surfaces > 0) {
      m->GetBounds();
      EXPECT_NEAR(*m->min_x, c.min[0], 1e-4);
      EXPECT_NEAR(*m->max_y, c.max[1], 1e-4);
    }
    FreeEntity(m);
    // The test's shared pointer keeps the handle object after the entity has gone; its exists flag
    // tells the two states apart, and instance serves below as a lookup key and is not followed.
    EXPECT_EQ(m->exists, 0);
    EXPECT_EQ(TEntity::GetObject(m->instance), nullptr);
  }
  EXPECT_EQ(R::surf_map.size(), surfaces_before);
}

TEST_F(MeshHandles, VertexDataWrittenThroughTheSurfaceHandleIsTheCores) {
  MeshH m = TMesh::CreateMesh();
  auto s = m->CreateSurface();
  ASSERT_TRUE(s);
  ASSERT_EQ(m->surf_list.size(), 1u);
  EXPECT_EQ(m->surf_list[0], s);
  EXPECT_EQ(m->GetSurface(1), s);
  // Reading the core's arrays directly shows what is stored, where the handle's getters would
  // convert it back.
  Surface* core = s->instance;
  // AddVertex answers with the new vertex's index, from 0, while the first AddTriangle below
  // answers 1. The nine coordinates all differ, so a swapped component or vertex would show.
  EXPECT_EQ(s->AddVertex(1, 2, 3, 0.25f, 0.75f, 0), 0);
  EXPECT_EQ(s->AddVertex(4, 5, 6), 1);
  EXPECT_EQ(s->AddVertex(7, 8, 9), 2);
  EXPECT_EQ(s->AddTriangle(0, 1, 2), 1);
  EXPECT_EQ(*s->no_verts, 3);
  EXPECT_EQ(*s->no_tris, 1);
  EXPECT_EQ(core->vert_coords[3 * 1 + 2], -6) << "z is stored negated";
  EXPECT_EQ(core->vert_tex_coords0[0], 0.25f);
  EXPECT_EQ(core->vert_tex_coords0[1], 0.75f);
  s->VertexNormal(1, 0, 0, 1);
  s->VertexColor(2, 255, 51, 0, 0.5f);
  s->VertexTexCoords(2, 0.5f, 0.125f, 0, 1);
  // Normals follow the same rule as positions: the z of 1 given to the handle is stored as -1.
  EXPECT_FLOAT_EQ(core->vert_norm[3 * 1 + 2], -1);
  EXPECT_NEAR(core->vert_col[4 * 2 + 0], 1, 1e-6) << "255 / 255";
  EXPECT_NEAR(core->vert_col[4 * 2 + 1], 0.2, 1e-6) << "51 / 255";
  EXPECT_NEAR(core->vert_col[4 * 2 + 3], 0.5, 1e-6);
  // The last argument of VertexTexCoords chose the second coordinate set. There are two floats to
  // a vertex, so index 2 x 2 + 1 is the v of vertex 2.
  EXPECT_EQ(core->vert_tex_coords1[2 * 2 + 1], 0.125f);
  const unsigned short* tris = s->tris();
  // The sum 0 + 1 + 2 holds for every order of the corners, so the test does not fix the winding
  // in which they are stored.
  EXPECT_EQ(tris[0] + tris[1] + tris[2], 3);

  // Past the capacity the arrays move; the handle reads them where they are now.
  for (int i = 0; i < 200; ++i) s->AddVertex(float(i), 0, float(i));
  EXPECT_EQ(s->vert_coords(), core->vert_coords.data());
  // With 3 vertices from before and 200 from the loop there are 203, so this is 202.
  const int last = s->CountVertices() - 1;
  // Writes past the setters, straight into the stored form: x reads back as 42, but a stored z of
  // 10 reads back as -10.
  s->vert_coords()[3 * last] = 42;
  s->vert_coords()[3 * last + 2] = 10;
  EXPECT_EQ(s->VertexX(last), 42);
  EXPECT_EQ(s->VertexZ(last), -10);
  // These two calls answer with 0 and null; the count after them shows that the vertices stay as
  // they were, 3 + 200 = 203.
  EXPECT_EQ(s->SurfaceFloatArrayAdd(8, 1.0f), 0);
  EXPECT_EQ(s->SurfaceFloatArrayResize(2, 4), nullptr);
  EXPECT_EQ(s->CountVertices(), 203);
  FreeEntity(m);
  EXPECT_EQ(s->exists, 0);
}

TEST_F(MeshHandles, ArrayCopyAppendsTheWholeArrayOfTheOther) {
  auto a = TSurface::NewSurface();
  auto b = TSurface::NewSurface();
  b->AddVertex(1, 2, 3);
  // Both sizes are noted before the copy, because the copy must lengthen the coordinate array and
  // yet leave the capacity field alone.
  const int a_size = *a->vert_array_size;
  const size_t before = a->instance->vert_coords.size();
  // Array 3 is the vertex coordinates. What is appended is b's whole capacity times three floats,
  // not just its one vertex, and growth may move a's array, so the returned pointer is compared
  // with one fetched afterwards.
  float* p = a->SurfaceFloatArrayCopy(3, b);
  EXPECT_EQ(p, a->vert_coords());
  EXPECT_EQ(a->instance->vert_coords.size(), before + size_t(*b->vert_array_size) * 3);
  EXPECT_EQ(*a->no_verts, 0);
  EXPECT_EQ(*a->vert_array_size, a_size);
  EXPECT_EQ(a->SurfaceFloatArrayCopy(8, b), nullptr);
  // Neither surface was put into a mesh, so no FreeEntity would reach them and the test frees both
  // itself.
  a->FreeSurface();
  b->FreeSurface();
}

// The surface lists of a source, a mesh it was added to, a copy with own surfaces, a repeat and
// an entity copy (both borrowing), freed in every order.
TEST_F(MeshHandles, MirrorsFollowAddCopyRepeatAndFreesInEveryOrder) {
  const size_t surfaces_before = R::surf_map.size();
  // Indices into the list of meshes built below: source, destination, copy, repeat, entity copy.
  // It must start in ascending order, or next_permutation would stop before visiting all 5! = 120
  // orders.
  std::vector<int> order = {0, 1, 2, 3, 4};
  do {
    SCOPED_TRACE(::testing::PrintToString(order));
    MeshH src = TMesh::CreateCylinder(6, 1);
    MeshH dest = TMesh::CreateCube();
    // The receiver is the source: the cylinder's surfaces go into dest, and src keeps its own.
    src->AddMesh(dest);
    // Surfaces with equal brushes merge: the cube's 24 corners and the cylinder's 14 + 2 x 6.
    EXPECT_EQ(dest->CountVertices(), 24 + 26);
    ASSERT_EQ(static_cast<int>(dest->surf_list.size()), dest->CountSurfaces());
    for (int i = 1; i <= dest->CountSurfaces(); ++i) EXPECT_TRUE(dest->GetSurface(i)) << i;
    MeshH copy = src->CopyMesh();
    MeshH repeat = src->RepeatMesh();
    auto ent_copy = std::dynamic_pointer_cast<TMesh>(src->CopyEntity());
    ASSERT_TRUE(copy && repeat && ent_copy);
    EXPECT_NE(copy->surf_list[0], src->surf_list[0]) << "a copy has surfaces of its own";
    EXPECT_EQ(ent_copy->surf_list[0], src->surf_list[0]) << "an entity copy borrows";
    std::vector<MeshH> all = {src, dest, copy, repeat, ent_copy};
    // Gathered before the first free, so that the handles can still be asked about once their
    // meshes are gone. A borrowed surface appears here more than once, which does no harm to the
    // check.
    std::vector<std::shared_ptr<TSurface>> handles;
    for (const auto& m : all) handles.insert(handles.end(), m->surf_list.begin(), m->surf_list.end());
    for (int k : order) {
      FreeEntity(all[size_t(k)]);
      // Freeing a lender while its borrowers live is the hard case. Whatever the core's remaining
      // lists then hold, the mirrors must hold the same, with live handles.
      for (const auto& m : all) {
        if (!m->exists) continue;
        EXPECT_TRUE(MeshMirrorsMatch(*m)) << "after freeing " << k;
      }
      EXPECT_TRUE(NoDeadSurfaceHandles());
      EXPECT_TRUE(objtest::MirrorsMatch());
    }
    for (const auto& h : handles) EXPECT_EQ(h->exists, 0);
    // Checked inside the loop, so a handle left behind is reported under the order of frees that
    // left it and not a later one.
    EXPECT_EQ(R::surf_map.size(), surfaces_before);
  } while (std::next_permutation(order.begin(), order.end()));
}

// Many cubes at once: right after making, each cube's surface handle is the one the map gives for
// its core surface (asked again, the same handle), over that surface, with its own brush's handle;
// freed in an order unlike the making, each takes its surface and brush handles out of the maps
// and leaves the other cubes' mirrors exact.
TEST_F(MeshHandles, ManyCubesSurfaceHandlesAreRightAfterMakingAndAfterFreeing) {
  const size_t surfaces_before = R::surf_map.size(), brushes_before = R::brush_map.size();
  constexpr int kCount = 300;
  std::vector<MeshH> cubes;
  for (int i = 0; i < kCount; ++i) cubes.push_back(TMesh::CreateCube());
  std::vector<std::shared_ptr<TSurface>> surfaces;
  for (const MeshH& m : cubes) {
    // Comes before the lookups below, so the mirror is seen as the making left it and not as a
    // later call might have completed it.
    ASSERT_TRUE(MeshMirrorsMatch(*m));
    ASSERT_EQ(m->surf_list.size(), 1u);
    const auto& s = m->surf_list[0];
    int cursor = 0;
    Surface* core = MeshFieldListNextSurface(m->mesh(), 2, &cursor);
    ASSERT_TRUE(s && core);
    EXPECT_EQ(s->instance, core);
    EXPECT_EQ(s->exists, 1);
    EXPECT_EQ(TSurface::GetObject(core), s);
    // Asking to look up or create must find the existing handle; the map sizes after the loop, 300
    // above the start, confirm that no second one was made.
    EXPECT_EQ(TSurface::LookupOrCreate(core), s);
    EXPECT_EQ(m->GetSurface(1), s);
    ASSERT_TRUE(s->brush);
    EXPECT_EQ(s->brush->exists, 1);
    // Field 17 is read from the core surface as its brush pointer, so this ties the brush handle
    // to the brush the core really uses.
    EXPECT_EQ(s->brush->instance, SurfaceFieldBrushPtr(core, 17));
    EXPECT_EQ(TBrush::GetObject(s->brush->instance), s->brush);
    EXPECT_EQ(*s->no_verts, 24);
    surfaces.push_back(s);
  }
  EXPECT_EQ(R::surf_map.size(), surfaces_before + kCount);
  EXPECT_EQ(R::brush_map.size(), brushes_before + kCount) << "each cube's surface's brush; its own is not read";
  EXPECT_TRUE(objtest::MirrorsMatch());
  // Every third from the front, then the rest newest first.
  std::vector<int> order;
  // Gives 0, 3, ... 297, which is 100 cubes; the loop after it adds the other 200 as 299, 298,
  // 296, 295 and so on down to 1. Together each cube is freed exactly once.
  for (int i = 0; i < kCount; i += 3) order.push_back(i);
  for (int i = kCount - 1; i >= 0; --i)
    if (i % 3 != 0) order.push_back(i);
  for (size_t k = 0; k < order.size(); ++k) {
    const int i = order[k];
    // Both addresses are taken while the cube lives. After the free they serve as map keys and
    // must not be followed.
    Surface* core = surfaces[size_t(i)]->instance;
    Brush* brush = surfaces[size_t(i)]->brush->instance;
    FreeEntity(cubes[size_t(i)]);
    EXPECT_EQ(surfaces[size_t(i)]->exists, 0);
    EXPECT_EQ(surfaces[size_t(i)]->brush->exists, 0);
    EXPECT_EQ(R::surf_map.count(core), 0u);
    EXPECT_EQ(R::brush_map.count(brush), 0u);
    // The full check walks every live cube, so it runs on one free in 50, at k = 0, 50, ... 250;
    // the cheap checks above run on each.
    if (k % 50 == 0) {
      for (const MeshH& m : cubes)
        if (m->exists) {
          EXPECT_TRUE(MeshMirrorsMatch(*m)) << "after freeing " << i;
        }
      EXPECT_TRUE(NoDeadSurfaceHandles());
      EXPECT_TRUE(objtest::MirrorsMatch());
    }
  }
  EXPECT_EQ(R::surf_map.size(), surfaces_before);
  EXPECT_EQ(R::brush_map.size(), brushes_before);
  EXPECT_TRUE(objtest::MirrorsMatch());
}

TEST_F(MeshHandles, ASurfaceFreedByItsMeshLeavesNoLiveHandle) {
  MeshH m = TMesh::CreateCube();
  auto s = m->GetSurface(1);
  auto b = s->brush;
  ASSERT_TRUE(s && b);
  Surface* address = s->instance;
  FreeEntity(m);
  EXPECT_EQ(s->exists, 0);
  EXPECT_EQ(R::surf_map.count(address), 0u);
  EXPECT_EQ(b->exists, 0);
  EXPECT_EQ(R::brush_map.count(b->instance), 0u);
  s->FreeSurface();  // a dead handle frees nothing
  // A dead handle answers a count with 0 instead of reading the freed surface.
  EXPECT_EQ(s->CountVertices(), 0);
  // A second free through the same dead mesh handle must do nothing.
  FreeEntity(m);
}

TEST_F(MeshHandles, FreeSurfaceFreesOnlyASurfaceOfNoMesh) {
  MeshH m = TMesh::CreateCube();
  auto owned = m->GetSurface(1);
  owned->FreeSurface();
  EXPECT_EQ(owned->exists, 1) << "a mesh still holds it";
  EXPECT_EQ(m->CountVertices(), 24);
  // The copy belongs to no mesh, which is what lets FreeSurface free it where the owned surface
  // was refused.
  auto loose = owned->Copy();
  ASSERT_TRUE(loose);
  EXPECT_NE(loose, owned);
  EXPECT_EQ(loose->CountVertices(), 24);
  Surface* address = loose->instance;
  loose->FreeSurface();
  EXPECT_EQ(loose->exists, 0);
  EXPECT_EQ(R::surf_map.count(address), 0u);
  loose->FreeSurface();
  EXPECT_TRUE(MeshMirrorsMatch(*m));
  FreeEntity(m);
}

TEST_F(MeshHandles, ListAddAndRemoveChangeCoreAndMirrorTogether) {
  MeshH m = TMesh::CreateCube();
  auto extra = TSurface::NewSurface();
  extra->AddVertex(0, 0, 0);
  // The list argument says which of the mesh's lists to change. The test raises no_surfs itself
  // right after, before it asks for surface 2.
  m->MeshListAdd(m->surf_list, extra);
  *m->no_surfs += 1;
  EXPECT_EQ(m->surf_list.size(), 2u);
  EXPECT_EQ(m->GetSurface(2), extra);
  EXPECT_TRUE(MeshMirrorsMatch(*m));
  // A list that is not one of the mesh's own must stay empty, and the core must not gain the
  // surface a second time.
  HandleList<TSurface> other;
  m->MeshListAdd(other, extra);
  EXPECT_TRUE(other.empty());
  // Removing takes the surface off the list without freeing it: extra is loose again, so the
  // FreeSurface further down can end it.
  m->MeshListRemove(m->surf_list, extra);
  *m->no_surfs -= 1;
  EXPECT_TRUE(MeshMirrorsMatch(*m));
  EXPECT_EQ(m->MeshArrayResize(3, 2), 0);
  EXPECT_TRUE(MeshMirrorsMatch(*m));
  extra->FreeSurface();
  EXPECT_EQ(extra->exists, 0);
  FreeEntity(m);
}

TEST_F(MeshHandles, BonesAndAnimationSurfacesAreMirroredAndFreedOnce) {
  MeshH m = TMesh::CreateCube();
  auto bone = m->CreateBone(m);
  ASSERT_TRUE(bone);
  ASSERT_EQ(m->bones.size(), 1u);
  EXPECT_EQ(m->bones[0], bone);
  EXPECT_EQ(m->is_anim, 1);
  EXPECT_EQ(m->anim_surf_list.size(), 1u) << "the first bone makes the animation surfaces";
  // A bone under another bone still joins the mesh's one flat list, so the list has two entries
  // while the parent link keeps the skeleton's shape.
  auto second = m->CreateBone(bone);
  EXPECT_EQ(m->bones.size(), 2u);
  EXPECT_EQ(second->parent, bone);
  EXPECT_TRUE(MeshMirrorsMatch(*m));
  // The core list grows from 2 to 3 with a null last entry. The mirror has no handle for it and
  // stays at 2 while the cursor reads 3, so the mirrors are not compared until the next call fills
  // the entry.
  m->MeshArrayResize(4, 3);
  EXPECT_EQ(m->bones.size(), 2u) << "the new entry is null";
  EXPECT_EQ(m->bones_id, 3);
  // Index 2 is the empty entry. The first bone now stands in the list twice, at 0 and 2, and
  // freeing the mesh below must still free it once.
  m->MeshArraySet(4, 2, bone);
  EXPECT_TRUE(MeshMirrorsMatch(*m));
  auto anim = m->anim_surf_list[0];
  FreeEntity(m);
  EXPECT_EQ(bone->exists, 0);
  EXPECT_EQ(second->exists, 0);
  EXPECT_EQ(anim->exists, 0);
  EXPECT_EQ(TEntity::GetObject(bone->instance), nullptr);
}

// The program's CreateBone command brings the mesh's bone and animation-surface mirrors up to
// date, as the mesh handle's own CreateBone does.
TEST_F(MeshHandles, TheCreateBoneCommandKeepsTheMeshMirrorsExact) {
  MeshH m = TMesh::CreateCube();
  // Passed as a plain entity handle, so the command itself has to reach the mesh behind it and
  // refresh that mesh's mirrors.
  std::shared_ptr<TEntity> as_entity = m;
  auto bone = CreateBone(as_entity, as_entity);
  ASSERT_TRUE(bone);
  ASSERT_EQ(m->bones.size(), 1u);
  EXPECT_EQ(m->bones[0], bone);
  EXPECT_EQ(m->anim_surf_list.size(), 1u);
  auto second = CreateBone(as_entity, bone);
  ASSERT_TRUE(second);
  EXPECT_EQ(m->bones.size(), 2u);
  EXPECT_EQ(m->bones[1], second);
  EXPECT_EQ(second->parent, bone);
  EXPECT_TRUE(MeshMirrorsMatch(*m));
  FreeEntity(m);
  EXPECT_EQ(second->exists, 0);
}

TEST_F(MeshHandles, AnEntityCopyBorrowsTheSourcesSurfaces) {
  MeshH m = TMesh::CreateCube();
  auto s = m->GetSurface(1);
  auto copy = m->CopyEntity();
  ASSERT_TRUE(std::dynamic_pointer_cast<TMesh>(copy));
  // Freeing the borrower must leave the surface with its owner; the same handle comes back from
  // the source, and it dies when the source is freed.
  FreeEntity(copy);
  EXPECT_EQ(m->GetSurface(1), s);
  EXPECT_EQ(s->exists, 1);
  FreeEntity(m);
  EXPECT_EQ(s->exists, 0);
}

TEST_F(MeshHandles, FindSurfaceComparesBrushes) {
  MeshH m = TMesh::CreateMesh();
  auto red = TBrush::CreateBrush(255, 0, 0);
  auto blue = TBrush::CreateBrush(0, 0, 255);
  // Stands before the painted surface, so a search that ignored the brush would return this one.
  auto plain = m->CreateSurface();
  auto painted = m->CreateSurface(red);
  EXPECT_EQ(m->FindSurface(red), painted);
  EXPECT_EQ(m->FindSurface(blue), nullptr);
  EXPECT_EQ(m->FindSurface(nullptr), nullptr) << "every surface has a brush of its own";
  // After repainting, the same surface must be found under blue: the search goes by the brush the
  // surface has now, not the one it was made with.
  painted->PaintSurface(blue);
  EXPECT_NEAR(*painted->brush->blue, 1, 1e-6);
  EXPECT_EQ(m->FindSurface(blue), painted);
  red->FreeBrush();
  blue->FreeBrush();
  FreeEntity(m);
}

TEST_F(MeshHandles, RotateMeshNegatesThePitch) {
  MeshH a = TMesh::CreateCube();
  // The reference cube is made and turned by the core's own functions, without a handle. Comparing
  // the stored arrays shows that 30 through the handle equals -30 in the core.
  Mesh* b = CreateCube_(nullptr);
  a->RotateMesh(30, 0, 0);
  RotateMesh_(b, -30, 0, 0);
  const Surface* sa = a->mesh()->GetSurface(1);
  const Surface* sb = b->GetSurface(1);
  ASSERT_EQ(sa->vert_coords.size(), sb->vert_coords.size());
  for (size_t i = 0; i < sa->vert_coords.size(); ++i) EXPECT_NEAR(sa->vert_coords[i], sb->vert_coords[i], 1e-5) << i;
  FreeEntity(a);
  FreeEntity_(b);
}

TEST_F(MeshHandles, HierarchyMovesReachEveryMeshAndLeaveBones) {
  MeshH root = TMesh::CreateQuad();
  MeshH child = TMesh::CreateQuad(root);
  auto bone = root->CreateBone(root);
  // This moves vertices, not entities: the quads' z goes from 0 to 5, while the bone's position
  // stays 0. The scaling after it works on the moved vertices, giving 5 x 2 = 10.
  root->PositionAnimMesh(0, 0, 5);
  EXPECT_NEAR(root->GetSurface(1)->VertexZ(0), 5, 1e-5);
  EXPECT_NEAR(child->GetSurface(1)->VertexZ(0), 5, 1e-5);
  EXPECT_NEAR(bone->EntityZ(), 0, 1e-6);
  root->ScaleAnimMesh(2, 2, 2);
  EXPECT_NEAR(child->GetSurface(1)->VertexZ(0), 10, 1e-5);
  FreeEntity(root);
}

TEST_F(MeshHandles, CollapseGivesANewMeshOfWorldSpaceCopies) {
  MeshH m = TMesh::CreateCube();
  // Moves the entity and leaves its vertices within -1 to 1. The collapsed mesh has to carry the
  // move in its vertices, so their x must run from 5 - 1 = 4 to 5 + 1 = 6.
  PositionEntity(m, 5, 0, 0);
  const int surfaces = static_cast<int>(R::surf_map.size());
  MeshH result = m->CollapseAnimMesh();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetParent(), nullptr);
  EXPECT_EQ(result->CountSurfaces(), 1);
  EXPECT_EQ(result->CountVertices(), 24);
  EXPECT_NE(result->GetSurface(1), m->GetSurface(1));
  EXPECT_EQ(static_cast<int>(R::surf_map.size()), surfaces + 1);
  float min_x = 1e9f, max_x = -1e9f;
  for (int v = 0; v < 24; ++v) {
    min_x = std::min(min_x, result->GetSurface(1)->VertexX(v));
    max_x = std::max(max_x, result->GetSurface(1)->VertexX(v));
  }
  EXPECT_NEAR(min_x, 4, 1e-5);
  EXPECT_NEAR(max_x, 6, 1e-5);
  EXPECT_TRUE(MeshMirrorsMatch(*result));
  FreeEntity(result);
  FreeEntity(m);
}

TEST_F(MeshHandles, TransformVerticesMovesThemAndMarksTheBuffers) {
  MeshH m = TMesh::CreateQuad();
  auto s = m->GetSurface(1);
  *s->reset_vbo = 0;
  *m->reset_bounds = 0;
  auto t = TMatPtr::NewMatPtr();
  t->Translate(3, 0, 0);
  // Read before the transform, since the check is of the shift by 3 and not of a fixed corner.
  // Both marks were cleared above, so finding them set afterwards can be put down to
  // TransformVertices.
  const float x0 = s->VertexX(0);
  m->TransformVertices(t);
  EXPECT_NEAR(s->VertexX(0), x0 + 3, 1e-5);
  EXPECT_NE(*s->reset_vbo & Surface::kCoords, 0);
  EXPECT_EQ(*m->reset_bounds, 1);
  FreeEntity(m);
}

// One triangle in the z = 0 plane with corners (0,0), (1,0), (0,1): (P0 - P1) x (P0 - P2) is
// (-1,0,0) x (0,-1,0) = (0,0,1). A second triangle of no area shares vertex 0.
TEST_F(MeshHandles, VertexNormalsAreUnitMeansOfTheirFacesInTheMeshsSpace) {
  MeshH m = TMesh::CreateMesh();
  // Turning the entity must not matter: normals worked out in world space would point along x here
  // instead of z.
  RotateEntity(m, 0, 90, 0);
  auto s = m->CreateSurface();
  s->AddVertex(0, 0, 0);
  s->AddVertex(1, 0, 0);
  s->AddVertex(0, 1, 0);
  // Lies on the line through vertices 0 and 1, which is why the triangle 0, 1, 3 has no area and
  // adds nothing to the normals it shares.
  s->AddVertex(2, 0, 0);
  s->AddVertex(5, 5, 5);  // used by no triangle
  s->VertexNormal(4, 0, 1, 0);
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(0, 1, 3);
  EXPECT_EQ(m->UpdateVerticesNormals(nullptr), 0);
  EXPECT_EQ(m->UpdateVerticesNormals(s), 1);
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(s->VertexNX(v), 0, 1e-6) << v;
    EXPECT_NEAR(s->VertexNY(v), 0, 1e-6) << v;
    EXPECT_NEAR(s->VertexNZ(v), 1, 1e-6) << v;
  }
  EXPECT_NEAR(s->VertexNY(4), 1, 1e-6) << "left alone";
  // Vertex 3 belongs to the flat triangle alone, so its normals sum to zero; dividing by that
  // length would give NaN.
  EXPECT_FALSE(std::isnan(s->VertexNX(3)));
  FreeEntity(m);
}

TEST_F(MeshHandles, CreateAllChildrenGivesEachItsClassesHandle) {
  // The tree is built with core calls, so it starts without handles from this test: a cube under
  // the mesh, a pivot under the cube and a bone under the mesh.
  Mesh* root = CreateMesh_(nullptr);
  Mesh* child = CreateCube_(root);
  Pivot* pivot = CreatePivot_(child);
  Bone* bone = CreateBone_(root, root);
  // The root is wrapped first, since CreateAllChildren is called on its handle and goes down from
  // there, through the cube to the pivot below it.
  MeshH h = TMesh::CreateObject(root);
  h->CreateAllChildren();
  EXPECT_TRUE(std::dynamic_pointer_cast<TMesh>(TEntity::GetObject(child)));
  EXPECT_TRUE(std::dynamic_pointer_cast<TPivot>(TEntity::GetObject(pivot)));
  EXPECT_TRUE(std::dynamic_pointer_cast<TBone>(TEntity::GetObject(bone)));
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(h);
}

}  // namespace
