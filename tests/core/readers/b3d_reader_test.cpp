// The core B3D reader on files our writer makes: what it builds, and input it must refuse without
// leaving anything behind.
#include "engine/core/readers/b3d_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/maths.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/support/gl_context.h"
#include "tools/b3d_writer/b3d_shapes.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;

constexpr float kEps = 1e-5f;

Mesh* load(const TempDir& dir, const std::vector<std::uint8_t>& bytes, Entity* parent = nullptr) {
  return LoadB3DMesh(dir.Put("model.b3d", bytes), parent);
}

TEST(B3DReaderCore, ASkinnedModelComesBackAsWritten) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Mesh* m = load(dir, b3dw::Write(b3dw::Skinned()));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "strip");
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(m->parent, nullptr);
  EXPECT_TRUE(Global::root_ent->child_list.holds(m));

  // Two TRIS chunks of brushes 0 and 1: two surfaces, each on the vertices it uses.
  ASSERT_EQ(m->CountSurfaces(), 2);
  Surface* s0 = m->GetSurface(1);
  Surface* s1 = m->GetSurface(2);
  ASSERT_EQ(s0->CountVertices(), 4);
  ASSERT_EQ(s1->CountVertices(), 4);
  ASSERT_EQ(s0->CountTriangles(), 2);
  ASSERT_EQ(s1->CountTriangles(), 2);
  // Vertex i of the file lies at (i / 2, i % 2, 0) with red i / 5 and u = (i / 2) / 2, v = i % 2;
  // surface 1 starts at file vertex 2.
  for (int k = 0; k < 4; ++k) {
    for (int si = 0; si < 2; ++si) {
      Surface* s = si == 0 ? s0 : s1;
      const int i = k + 2 * si;
      EXPECT_NEAR(s->VertexX(k), float(i / 2), kEps) << si << " " << k;
      EXPECT_NEAR(s->VertexY(k), float(i % 2), kEps) << si << " " << k;
      EXPECT_NEAR(s->VertexZ(k), 0, kEps);
      EXPECT_NEAR(s->VertexNZ(k), -1, kEps);
      EXPECT_NEAR(s->VertexRed(k), float(i) / 5 * 255, 1e-2) << si << " " << k;
      EXPECT_NEAR(s->VertexAlpha(k), 1, kEps);  // colours 0-255, alpha 0-1
      EXPECT_NEAR(s->VertexU(k, 0), float(i / 2) / 2, kEps);
      EXPECT_NEAR(s->VertexV(k, 0), float(i % 2), kEps);
    }
  }
  const int tris0[2][3] = {{0, 2, 1}, {1, 2, 3}};
  const int tris1[2][3] = {{0, 2, 1}, {1, 2, 3}};  // file vertices 2, 4, 3 and 3, 4, 5 less 2
  for (int t = 0; t < 2; ++t)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(s0->TriangleVertex(t, c), tris0[t][c]);
      EXPECT_EQ(s1->TriangleVertex(t, c), tris1[t][c]);
    }
  EXPECT_NEAR(s0->brush->red, 1, kEps);
  EXPECT_NEAR(s0->brush->blue, 0, kEps);
  EXPECT_EQ(s0->brush->name, "red");
  EXPECT_NEAR(s1->brush->red, 0, kEps);
  EXPECT_NEAR(s1->brush->blue, 1, kEps);

  // The bones: a chain under the mesh, listed in the mesh in file order.
  ASSERT_EQ(m->bones.size(), 2u);
  Bone* upper = m->bones[0];
  Bone* lower = m->bones[1];
  EXPECT_EQ(upper->name, "upper");
  EXPECT_EQ(upper->class_name, "Bone");
  EXPECT_EQ(upper->parent, m);
  EXPECT_EQ(lower->name, "lower");
  EXPECT_EQ(lower->parent, upper);
  EXPECT_TRUE(Entity::entity_list.holds(upper));
  EXPECT_TRUE(Entity::entity_list.holds(lower));
  EXPECT_NEAR(lower->inv_mat.grid[3][0], -1, kEps);  // the rest pose at x 1, undone

  // Weights: file vertex 2 has upper 0.75 then lower 0.25, in both surfaces that hold it.
  EXPECT_EQ(m->anim, 1);
  EXPECT_EQ(m->anim_seqs_last[0], 10);
  ASSERT_EQ(m->anim_surf_list.size(), 2u);
  Surface* a0 = m->anim_surf_list[0];
  Surface* a1 = m->anim_surf_list[1];
  EXPECT_EQ(a0->vert_bone1_no[0], 1);
  EXPECT_FLOAT_EQ(a0->vert_weight1[0], 1);
  EXPECT_EQ(a0->vert_bone2_no[0], 0);
  EXPECT_EQ(a0->vert_bone1_no[2], 1);
  EXPECT_FLOAT_EQ(a0->vert_weight1[2], 0.75f);
  EXPECT_EQ(a0->vert_bone2_no[2], 2);
  EXPECT_FLOAT_EQ(a0->vert_weight2[2], 0.25f);
  EXPECT_EQ(a1->vert_bone1_no[0], 1);
  EXPECT_FLOAT_EQ(a1->vert_weight1[0], 0.75f);
  EXPECT_EQ(a1->vert_bone2_no[0], 2);
  EXPECT_EQ(a1->vert_bone1_no[3], 2);
  EXPECT_FLOAT_EQ(a1->vert_weight1[3], 1);

  // Keys: kinds per frame; position z and rotation w and z turned into the stored frame.
  ASSERT_NE(upper->keys, nullptr);
  const AnimationKeys& k = *upper->keys;
  EXPECT_EQ(k.frames, 10);
  ASSERT_EQ(k.flags.size(), 11u);
  EXPECT_EQ(k.flags[0], 1);
  EXPECT_EQ(k.flags[5], 4);
  EXPECT_EQ(k.flags[9], 1);
  EXPECT_EQ(k.flags[1], 0);
  EXPECT_FLOAT_EQ(k.py[9], 1);
  EXPECT_FLOAT_EQ(k.pz[9], -2);
  const float c45 = std::cos(3.14159265f / 4), s45 = std::sin(3.14159265f / 4);
  EXPECT_NEAR(k.qw[5], -c45, kEps);
  EXPECT_NEAR(k.qz[5], -s45, kEps);
  EXPECT_EQ(lower->keys->flags[3], 2);
  EXPECT_FLOAT_EQ(lower->keys->sx[3], 2);
  EXPECT_FLOAT_EQ(lower->keys->sz[3], 4);
}

// The world matrix as the file gives it: each node's rotation, scale and position, then its parent's.
TEST(B3DReaderCore, NodesKeepTheirPlacesAndTheirFieldsRebuildTheirMatrices) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* root = load(dir, b3dw::Write(b3dw::Hierarchy()), holder);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->parent, holder);
  ASSERT_EQ(root->CountChildren(), 2);
  Entity* a = root->GetChild(1);
  Entity* b = root->GetChild(2);
  ASSERT_EQ(b->CountChildren(), 1);
  Entity* c = b->GetChild(1);
  EXPECT_EQ(a->name, "a");
  EXPECT_EQ(b->name, "b");
  EXPECT_EQ(c->name, "c");
  EXPECT_EQ(dynamic_cast<Mesh*>(c)->CountSurfaces(), 1);

  // Worked by hand: root at (1, 2, 3); a 5 up from it; b at (2, 0, -4) from it; c one unit along
  // b's x axis, which b's turn about x leaves alone and b's scale 2 doubles.
  struct Place {
    Entity* e;
    float x, y, z;
  };
  const Place places[] = {{root, 1, 2, 3}, {a, 1, 7, 3}, {b, 3, 2, -1}, {c, 5, 2, -1}};
  for (const Place& p : places) {
    EXPECT_NEAR(p.e->EntityX(1), p.x, 1e-4) << p.e->name;
    EXPECT_NEAR(p.e->EntityY(1), p.y, 1e-4) << p.e->name;
    EXPECT_NEAR(p.e->EntityZ(1), p.z, 1e-4) << p.e->name;
  }
  // b's scale and a's quarter turn about y show in their world axes.
  EXPECT_NEAR(b->EntityScaleX(1), 2, 1e-4);
  EXPECT_NEAR(std::fabs(a->EntityYaw(1)), 90, 1e-3);

  Entity* all[4] = {root, a, b, c};
  for (Entity* e : all) {
    // The Euler fields turn as the rotation matrix does.
    Matrix r;
    r.LoadIdentity();
    r.Rotate(e->rx, e->ry, e->rz);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.grid[i][j], e->rotmat.grid[i][j], 1e-4) << e->name << i << j;
  }
  // Rebuilding every matrix from the fields changes none of them.
  Matrix before[4];
  for (int i = 0; i < 4; ++i) before[i].Overwrite(all[i]->mat);
  root->PositionEntity(root->px, root->py, root->pz, 0);
  for (int i = 0; i < 4; ++i)
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col)
        EXPECT_NEAR(all[i]->mat.grid[r][col], before[i].grid[r][col], 1e-4) << all[i]->name << r << col;
}

// A 2 x 2 uncompressed true-colour TGA, bottom row first.
std::vector<std::uint8_t> tga_2x2() {
  std::vector<std::uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = 2;
  t[14] = 2;
  t[16] = 32;
  for (int i = 0; i < 4; ++i) t.insert(t.end(), {0, 0, 255, 255});  // BGRA red
  return t;
}

TEST(B3DReaderCore, ATextureNamedInTheModelResolvesBesideTheModel) {
  ASSERT_NE(gltest::Window(), nullptr);
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  std::filesystem::create_directory(dir.File("models"));
  dir.Put("models/tex.tga", tga_2x2());
  const SceneCounts counts = SceneCounts::Now();
  // The name holds a folder that does not exist: the bare name is found in the model's folder.
  Mesh* m = LoadB3DMesh(dir.Put("models/cube.b3d", b3dw::Write(b3dw::Cube("D:\\art\\tex.tga"))), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(File::resource_dir, dir.File("models"));
  ASSERT_EQ(m->CountSurfaces(), 1);
  Surface* s = m->GetSurface(1);
  EXPECT_EQ(s->CountVertices(), 24);
  EXPECT_EQ(s->CountTriangles(), 12);
  Texture* t = s->brush->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->file, dir.File("models/tex.tga"));
  EXPECT_EQ(t->width, 2);
  EXPECT_NE(t->texture, 0u);
  EXPECT_EQ(s->brush->cache_frame[0], t->texture);
  EXPECT_EQ(Texture::tex_list.size(), counts.textures + 1);
  // The file's brushes are gone once the surfaces hold their copies.
  EXPECT_EQ(Brush::brush_list.size(), counts.brushes);

  // A directory of the texture's name is not opened: the slot stays empty.
  std::filesystem::create_directory(dir.File("models/dir.tga"));
  Mesh* m2 = LoadB3DMesh(dir.Put("models/cube2.b3d", b3dw::Write(b3dw::Cube("dir.tga"))), nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m2->GetSurface(1)->brush->tex[0], nullptr);
}

TEST(B3DReaderCore, AMeshOfMoreVerticesThanASurfaceHoldsIsSharedOutOverSurfacesOfOneBrush) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  b3dw::Model model;
  b3dw::Brush green;
  green.rgba[0] = green.rgba[2] = 0;
  model.brushes.push_back(green);
  model.root.name = "big";
  b3dw::Mesh mesh;
  b3dw::Triangles tris;
  tris.brush = 0;
  const int triangles = 23334;  // 70002 vertices, three of its own for each triangle
  for (int t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) {
      b3dw::Vertex v;
      v.pos[0] = float(t);
      v.pos[1] = float(k);
      mesh.vertices.push_back(v);
    }
    tris.tris.push_back({3 * t, 3 * t + 1, 3 * t + 2});
  }
  mesh.surfaces.push_back(tris);
  model.root.mesh = mesh;
  Mesh* m = load(dir, b3dw::Write(model));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 2);
  Surface* first = m->GetSurface(1);
  Surface* second = m->GetSurface(2);
  // 21845 triangles fill 65535 vertices; a further one would not fit.
  EXPECT_EQ(first->CountVertices(), 65535);
  EXPECT_EQ(first->CountTriangles(), 21845);
  EXPECT_EQ(second->CountVertices(), 70002 - 65535);
  EXPECT_EQ(second->CountTriangles(), triangles - 21845);
  EXPECT_EQ(Brush::CompareBrushes(first->brush, second->brush), 1);
  EXPECT_NEAR(second->brush->green, 1, kEps);
  // The second surface's first triangle is file triangle 21845: x 21845, y 0, 1, 2 at its corners.
  for (int c = 0; c < 3; ++c) {
    const int v = second->TriangleVertex(0, c);
    EXPECT_NEAR(second->VertexX(v), 21845, kEps);
    EXPECT_NEAR(second->VertexY(v), float(c), kEps);
  }
  const int last = second->CountTriangles() - 1;
  EXPECT_NEAR(second->VertexX(second->TriangleVertex(last, 2)), float(triangles - 1), kEps);
}

TEST(B3DReaderCore, TheFlatLoadersReachTheReader) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string path = dir.Put("h.b3d", b3dw::Write(b3dw::Hierarchy()));
  const std::size_t entities = Entity::entity_list.size();
  Mesh* anim = LoadAnimMesh_(path.c_str(), nullptr);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(Entity::entity_list.size(), entities + 4);
  FreeEntity_(anim);
  EXPECT_EQ(Entity::entity_list.size(), entities);
  // The static load merges the one triangle of the hierarchy and frees the rest.
  Mesh* still = LoadMesh_(path.c_str(), nullptr);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(Entity::entity_list.size(), entities + 1);
  ASSERT_EQ(CountSurfaces_(still), 1);
  EXPECT_EQ(still->GetSurface(1)->CountTriangles(), 1);
  // An upper-case ending reaches this reader too.
  EXPECT_NE(Mesh::LoadAnimMesh(dir.Put("h.B3D", b3dw::Write(b3dw::Hierarchy())), nullptr), nullptr);
}

// Opens a NODE of the given name at the origin, unscaled and unturned, and its MESH without a
// brush; the caller writes the mesh's chunks and closes both.
void begin_mesh_node(b3dw::ChunkWriter& w, const char* name) {
  w.Begin("NODE");
  w.String(name);
  for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f}) w.Float(f);
  w.Begin("MESH");
  w.Int(-1);
}

// Hand-made files for the rules the writer cannot break.
std::vector<std::uint8_t> one_triangle(void (*extra)(b3dw::ChunkWriter&), int version = 1) {
  b3dw::ChunkWriter w;
  w.Begin("BB3D");
  w.Int(version);
  begin_mesh_node(w, "n");
  w.Begin("VRTS");
  w.Int(0);
  w.Int(1);
  w.Int(4);  // four floats a set: u, v, w and one more read over
  for (int v = 0; v < 3; ++v) {
    for (float f : {float(v), 0.f, 0.f}) w.Float(f);
    for (float f : {0.5f * float(v), 0.25f, 0.f, 99.f}) w.Float(f);
  }
  w.End();
  w.Begin("TRIS");
  w.Int(-1);
  for (int i : {0, 1, 2}) w.Int(i);
  w.End();
  if (extra) extra(w);
  w.End();
  w.End();
  w.End();
  return w.Bytes();
}

TEST(B3DReaderCore, PhysChunksAndUnknownChunksAreSkippedAndLongTextureSetsStayInStep) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  struct Case {
    const char* what;
    void (*extra)(b3dw::ChunkWriter&);
    int version;
  };
  const Case cases[] = {
      {"plain", nullptr, 1},
      {"version 100", nullptr, 100},
      {"PHYS after TRIS",
       [](b3dw::ChunkWriter& w) {
         w.Begin("PHYS");
         w.Int(7);
         w.End();
       },
       1},
      {"unknown chunk after TRIS",
       [](b3dw::ChunkWriter& w) {
         w.Begin("XTRA");
         w.String("data");
         w.End();
       },
       1},
  };
  for (const Case& c : cases) {
    Mesh* m = load(dir, one_triangle(c.extra, c.version));
    ASSERT_NE(m, nullptr) << c.what;
    ASSERT_EQ(m->CountSurfaces(), 1) << c.what;
    Surface* s = m->GetSurface(1);
    ASSERT_EQ(s->CountTriangles(), 1) << c.what;
    ASSERT_EQ(s->CountVertices(), 3) << c.what;
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(s->VertexX(v), float(v), kEps) << c.what;
      EXPECT_NEAR(s->VertexU(v, 0), 0.5f * float(v), kEps) << c.what;
      EXPECT_NEAR(s->VertexV(v, 0), 0.25f, kEps) << c.what;
    }
    m->FreeEntity();
  }
}

// Fields a vertex list lacks keep the values last read, across lists: a second mesh's vertices
// without colours take the first list's last one (its normals are worked out), and a second
// coordinate set of one component keeps v from the first set of the same vertex. A known tag
// inside a list ends it there.
TEST(B3DReaderCore, MissingVertexFieldsKeepTheValuesLastReadAndATagEndsTheList) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  b3dw::ChunkWriter w;
  w.Begin("BB3D");
  w.Int(1);
  begin_mesh_node(w, "a");
  w.Begin("VRTS");
  w.Int(3);  // normals and colours
  w.Int(1);
  w.Int(2);
  for (int v = 0; v < 3; ++v) {
    for (float f : {float(v), 1.f, 2.f}) w.Float(f);
    for (float f : {0.f, 0.6f, 0.8f * float(v)}) w.Float(f);
    for (float f : {0.5f, 0.25f, 1.f, 0.75f}) w.Float(f);
    for (float f : {0.1f * float(v), 0.7f}) w.Float(f);
  }
  w.End();
  w.Begin("TRIS");
  w.Int(-1);
  for (int i : {0, 1, 2}) w.Int(i);
  w.End();
  w.End();
  begin_mesh_node(w, "b");
  w.Begin("VRTS");
  w.Int(0);
  w.Int(2);
  w.Int(1);  // one component a set: u alone
  for (int v = 0; v < 3; ++v) {
    for (float f : {float(v), 3.f, 4.f}) w.Float(f);
    for (float f : {0.2f * float(v), 0.9f}) w.Float(f);
  }
  // A TRIS tag inside the list ends it; the chunk's remaining bytes are then read as chunks.
  w.Begin("TRIS");
  w.Int(-1);
  for (int i : {2, 1, 0}) w.Int(i);
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  Mesh* m = load(dir, w.Bytes());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 1);
  ASSERT_EQ(m->CountChildren(), 1);
  auto* child = dynamic_cast<Mesh*>(m->GetChild(1));
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->CountSurfaces(), 1);
  Surface* first = m->GetSurface(1);
  Surface* second = child->GetSurface(1);
  ASSERT_EQ(first->CountVertices(), 3);
  ASSERT_EQ(second->CountVertices(), 3);
  ASSERT_EQ(second->CountTriangles(), 1);
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(first->VertexZ(v), 2.f, kEps) << v;
    EXPECT_NEAR(first->VertexNZ(v), 0.8f * float(v), kEps) << v;
    EXPECT_NEAR(first->VertexU(v, 0), 0.1f * float(v), kEps) << v;
    EXPECT_NEAR(first->VertexV(v, 0), 0.7f, kEps) << v;
    // No second set in the first list: it keeps the first set's values.
    EXPECT_NEAR(first->VertexU(v, 1), 0.1f * float(v), kEps) << v;
    EXPECT_NEAR(second->VertexX(v), float(v), kEps) << v;
    EXPECT_NEAR(second->VertexZ(v), 4.f, kEps) << v;
    EXPECT_NEAR(second->VertexAlpha(v), 0.75f, kEps) << v;
    EXPECT_NEAR(second->VertexU(v, 0), 0.2f * float(v), kEps) << v;
    EXPECT_NEAR(second->VertexV(v, 0), 0.7f, kEps) << v;
    EXPECT_NEAR(second->VertexU(v, 1), 0.9f, kEps) << v;
    EXPECT_NEAR(second->VertexV(v, 1), 0.7f, kEps) << v;
  }
  m->FreeEntity();
}

// Offset of the n-th (from 0) occurrence of tag in bytes.
std::size_t find_tag(const std::vector<std::uint8_t>& b, const char* tag, int n = 0) {
  for (std::size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, tag, 4) == 0 && n-- == 0) return i;
  ADD_FAILURE() << "no " << tag;
  return 0;
}

void put_int(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(u >> (8 * i));
}

std::vector<std::uint8_t> skinned() { return b3dw::Write(b3dw::Skinned()); }

std::vector<std::uint8_t> skinned_with(void (*change)(b3dw::Model&)) {
  b3dw::Model m = b3dw::Skinned();
  change(m);
  return b3dw::Write(m);
}

std::vector<std::uint8_t> nested(int depth) {
  b3dw::Model m;
  m.root.name = "0";
  b3dw::Node* n = &m.root;
  for (int i = 1; i < depth; ++i) {
    n->children.push_back(b3dw::Node{});
    n = &n->children.back();
    n->name = std::to_string(i);
  }
  b3dw::Mesh tri;
  tri.vertices.resize(3);
  tri.surfaces.push_back({-1, {{0, 1, 2}}});
  n->mesh = tri;
  return b3dw::Write(m);
}

std::vector<std::uint8_t> from_base64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;
  };
  std::vector<std::uint8_t> out;
  int bits = 0, acc = 0;
  for (char c : text) {
    if (c == '=') break;
    acc = (acc << 6) | value(c);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(std::uint8_t(acc >> bits));
      acc &= (1 << bits) - 1;
    }
  }
  return out;
}

// A row of vertices (x = its number) under triangles (t, t + 1, t + 2), in one TRIS chunk: longer
// than the blocks a list is checked in, and with 70000 vertices more than a surface holds.
b3dw::Model vertex_row(int vertices) {
  b3dw::Model m;
  m.root.name = "row";
  b3dw::Mesh mesh;
  for (int v = 0; v < vertices; ++v) {
    b3dw::Vertex vertex;
    vertex.pos[0] = float(v);
    mesh.vertices.push_back(vertex);
  }
  b3dw::Triangles tris;
  for (int t = 0; t + 2 < vertices; ++t) tris.tris.push_back({t, t + 1, t + 2});
  mesh.surfaces.push_back(tris);
  m.root.mesh = mesh;
  return m;
}

struct BadCase {
  std::string what;
  std::vector<std::uint8_t> bytes;
};

std::vector<BadCase> bad_cases() {
  std::vector<BadCase> cases;
  auto patched = [](const char* tag, int n, std::int64_t delta, bool absolute) {
    std::vector<std::uint8_t> b = skinned();
    const std::size_t at = find_tag(b, tag, n) + 4;
    std::int32_t size;
    std::memcpy(&size, b.data() + at, 4);
    put_int(b, at, absolute ? std::int32_t(delta) : std::int32_t(size + delta));
    return b;
  };
  cases.push_back({"negative node length", patched("NODE", 0, -1, true)});
  cases.push_back({"negative bone length", patched("BONE", 0, -8, true)});
  cases.push_back({"node past the file", patched("NODE", 0, 1, false)});
  cases.push_back({"child node past its parent", patched("NODE", 1, 4, false)});
  cases.push_back({"mesh past its node", patched("MESH", 0, 1000, false)});
  cases.push_back({"vertices past their mesh's node", patched("VRTS", 0, 100000, false)});
  {
    std::vector<std::uint8_t> b = skinned();
    put_int(b, find_tag(b, "BRUS") + 8, 1000000);
    cases.push_back({"brush texture count larger than the chunk", b});
  }
  {
    std::vector<std::uint8_t> b = skinned();
    const std::size_t vrts = find_tag(b, "VRTS");
    put_int(b, vrts + 12, 0x7fffffff);
    put_int(b, vrts + 16, 0x7fffffff);
    cases.push_back({"texture coordinate layout larger than the file", b});
  }
  cases.push_back({"triangle index past the vertices",
                   skinned_with([](b3dw::Model& m) { m.root.mesh->surfaces[1].tris[0][1] = 6; })});
  cases.push_back({"negative triangle index",
                   skinned_with([](b3dw::Model& m) { m.root.mesh->surfaces[0].tris[1][2] = -1; })});
  cases.push_back({"bone weight for a vertex past the mesh",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].weights[1].vertex = 6; })});
  cases.push_back({"bone weight for a negative vertex",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].children[0].weights[0].vertex = -3; })});
  cases.push_back({"bone weight not a number", skinned_with([](b3dw::Model& m) {
                     m.root.children[0].weights[0].weight = std::numeric_limits<float>::quiet_NaN();
                   })});
  cases.push_back({"key frame past the animation",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].keys[0].keys[1].frame = 11; })});
  cases.push_back({"negative key frame",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].keys[0].keys[0].frame = -1; })});
  cases.push_back({"surface brush past the brushes",
                   skinned_with([](b3dw::Model& m) { m.root.mesh->surfaces[1].brush = 2; })});
  cases.push_back({"mesh brush past the brushes", skinned_with([](b3dw::Model& m) { m.root.mesh->brush = 5; })});
  cases.push_back({"negative frame count", skinned_with([](b3dw::Model& m) { m.root.anim->frames = -2; })});
  cases.push_back({"frame count beyond any animation",
                   skinned_with([](b3dw::Model& m) { m.root.anim->frames = 0x7fffffff; })});
  cases.push_back({"nodes nested deeper than the table", nested(101)});
  {
    b3dw::Model m;
    m.root.name = "bone";
    m.root.bone = true;
    cases.push_back({"first entity a bone", b3dw::Write(m)});
  }
  {
    b3dw::ChunkWriter w;
    w.Begin("BB3D");
    w.Int(1);
    w.Begin("NODE");
    w.String("n");
    for (int i = 0; i < 10; ++i) w.Float(0);
    w.Begin("TRIS");
    w.Int(-1);
    for (int i : {0, 1, 2}) w.Int(i);
    w.End();
    w.End();
    w.End();
    cases.push_back({"triangles before any mesh", w.Bytes()});
  }
  {
    b3dw::ChunkWriter w;
    w.Begin("BB3D");
    w.Int(1);
    w.End();
    cases.push_back({"header only", w.Bytes()});
    std::vector<std::uint8_t> b = w.Bytes();
    const char texs[] = {'T', 'E', 'X', 'S', 8, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    b.insert(b.end(), texs, texs + sizeof texs);
    cases.push_back({"texture name without its end", b});
  }
  cases.push_back({"empty file", {}});
  for (const int vertices : {4000, 70000}) {
    const std::string list = " in a list of " + std::to_string(vertices - 2) + " triangles";
    for (const int bad : {-1, vertices}) {
      b3dw::Model m = vertex_row(vertices);
      m.root.mesh->surfaces[0].tris[std::size_t(vertices) * 2 / 3][1] = bad;
      cases.push_back({"triangle index " + std::to_string(bad) + " deep" + list, b3dw::Write(m)});
    }
    std::vector<std::uint8_t> b = b3dw::Write(vertex_row(vertices));
    const std::size_t tris = find_tag(b, "TRIS") + 4;
    std::int32_t size;
    std::memcpy(&size, b.data() + tris, 4);
    put_int(b, tris, size - 2);
    cases.push_back({"last triangle cut by its chunk's end" + list, b});
    b = b3dw::Write(vertex_row(vertices));
    b.resize(b.size() - 100);
    cases.push_back({"file cut inside the triangles" + list, b});
  }
  // Found by the fuzz target: a vertex chunk with no vertices whose layout overflowed a product.
  const char* found =
      "QkJAmhgAQGEAAIA/AACAPwAAAAAAAAAAgD8AAAAAAAQAAAAAAAAFAAAAVlJUUwwAAAAAAAADAAAABAAAAAUAAAQAAAADAAAAAwAAAAQABAAF"
      "AAAAVlJUUwwAAAAAAAAACm9vb29vb29vb29vb29vb29vb29vb29vb29vb29vAAAAAADwQVRFWFMcAQAAAAAAAAAAAIBA";
  cases.push_back({"fuzz: empty vertex chunk of a vast layout", from_base64(found)});
  return cases;
}

TEST(B3DReaderCore, BadInputGivesNullWithTheMessageAndLeavesNothing) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Pivot* holder = Pivot::CreatePivot(nullptr);
  const SceneCounts counts = SceneCounts::Now();
  for (const BadCase& c : bad_cases()) {
    const std::string path = dir.Put("bad.b3d", c.bytes);
    testing::internal::CaptureStdout();
    Mesh* m = LoadB3DMesh(path, holder);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m, nullptr) << c.what;
    EXPECT_EQ(out, "Error: Can't Load File '" + path + "'\n") << c.what;
    b3dtest::ExpectSame(counts, SceneCounts::Now(), c.what);
    EXPECT_EQ(holder->CountChildren(), 0) << c.what;
  }
}

// The surfaces of a mesh of vertex_row hold the given triangles in order, on the vertices they name.
void expect_row_triangles(Mesh* m, const std::vector<std::array<int, 3>>& want, const std::string& what) {
  std::size_t seen = 0;
  for (int si = 1; si <= m->CountSurfaces(); ++si) {
    Surface* s = m->GetSurface(si);
    for (int t = 0; t < s->CountTriangles(); ++t, ++seen) {
      ASSERT_LT(seen, want.size()) << what;
      for (int k = 0; k < 3; ++k)
        ASSERT_NEAR(s->VertexX(s->TriangleVertex(t, k)), float(want[seen][std::size_t(k)]), kEps)
            << what << " triangle " << seen;
    }
  }
  EXPECT_EQ(seen, want.size()) << what;
}

// A TRIS tag deep in a long list ends it there, in one surface's list and in one shared out over
// surfaces; the chunk it starts goes on with the same brush, so its triangles join the same group.
TEST(B3DReaderCore, ATagDeepInALongTriangleListEndsItThere) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  for (const int vertices : {4000, 70000}) {
    const int triangles = vertices - 2, tag_at = triangles * 2 / 3;
    std::vector<std::uint8_t> b = b3dw::Write(vertex_row(vertices));
    // Triangle tag_at's 12 bytes become the header of a TRIS chunk holding the triangles after it.
    const std::size_t at = find_tag(b, "TRIS") + 12 + std::size_t(tag_at) * 12;
    std::memcpy(b.data() + at, "TRIS", 4);
    put_int(b, at + 4, 4 + (triangles - tag_at - 1) * 12);
    put_int(b, at + 8, -1);
    Mesh* m = load(dir, b);
    ASSERT_NE(m, nullptr) << vertices;
    std::vector<std::array<int, 3>> want;
    for (int t = 0; t < triangles; ++t)
      if (t != tag_at) want.push_back({t, t + 1, t + 2});
    expect_row_triangles(m, want, std::to_string(vertices));
    m->FreeEntity();
  }
}

// Triangles naming a vertex twice or three times, among many more vertices than a surface holds:
// each keeps its corners, and a vertex it names twice is one vertex of its surface.
TEST(B3DReaderCore, TrianglesNamingAVertexTwiceKeepTheirCornersWhereAGroupIsSharedOut) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  b3dw::Model model = vertex_row(70000);
  std::vector<std::array<int, 3>>& tris = model.root.mesh->surfaces[0].tris;
  for (std::size_t t = 0; t < tris.size(); t += 997) {
    const int v = int(t);
    const std::array<int, 3> twice[] = {{v, v, v + 1}, {v, v + 1, v}, {v + 1, v, v}, {v, v, v}};
    tris[t] = twice[(t / 997) % 4];
  }
  Mesh* m = load(dir, b3dw::Write(model));
  ASSERT_NE(m, nullptr);
  EXPECT_GE(m->CountSurfaces(), 2);
  expect_row_triangles(m, tris, "row");
  for (int si = 1; si <= m->CountSurfaces(); ++si) {
    Surface* s = m->GetSurface(si);
    for (int t = 0; t < s->CountTriangles(); ++t)
      for (int k = 1; k < 3; ++k) {
        if (s->VertexX(s->TriangleVertex(t, k)) == s->VertexX(s->TriangleVertex(t, 0))) {
          EXPECT_EQ(s->TriangleVertex(t, k), s->TriangleVertex(t, 0)) << si << " " << t;
        }
      }
  }
  m->FreeEntity();
}

TEST(B3DReaderCore, AnEmptyVertexChunkMayDeclareAnyLayout) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  b3dw::ChunkWriter w;
  w.Begin("BB3D");
  w.Int(1);
  begin_mesh_node(w, "n");
  w.Begin("VRTS");
  for (int i : {0, 0x7fffffff, 0x7fffffff}) w.Int(i);
  w.End();
  w.End();
  w.End();
  w.End();
  Mesh* m = load(dir, w.Bytes());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "n");
  EXPECT_EQ(m->CountSurfaces(), 0);
}

TEST(B3DReaderCore, NodesNestedAsDeepAsTheTableAllowsLoad) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  Mesh* m = load(dir, nested(100));
  ASSERT_NE(m, nullptr);
  Entity* e = m;
  int depth = 1;
  while (e->CountChildren() == 1) {
    e = e->GetChild(1);
    ++depth;
  }
  EXPECT_EQ(depth, 100);
  EXPECT_EQ(e->name, "99");
}

TEST(B3DReaderCore, AFileCutAnywhereGivesNullAndLeavesNothing) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::vector<std::uint8_t> whole = skinned();
  const SceneCounts counts = SceneCounts::Now();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string path = dir.Put("cut.b3d", {whole.begin(), whole.begin() + long(cut)});
    testing::internal::CaptureStdout();
    Mesh* m = LoadB3DMesh(path, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m, nullptr) << cut;
    EXPECT_EQ(out, "Error: Can't Load File '" + path + "'\n") << cut;
    b3dtest::ExpectSame(counts, SceneCounts::Now(), "cut at " + std::to_string(cut));
  }
}

TEST(B3DReaderCore, AMissingFileOrAFolderGivesNullWithItsMessage) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const SceneCounts counts = SceneCounts::Now();
  const std::string path = dir.File("none.b3d");
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadB3DMesh(path, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Resource File: " + path + "\n");
  b3dtest::ExpectSame(counts, SceneCounts::Now(), "missing");

  // A folder is no regular file: the file helpers do not open it.
  const std::string folder = dir.File("folder.b3d");
  std::filesystem::create_directory(folder);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadB3DMesh(folder, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Resource File: " + folder + "\n");
  b3dtest::ExpectSame(counts, SceneCounts::Now(), "folder");
}

}  // namespace
