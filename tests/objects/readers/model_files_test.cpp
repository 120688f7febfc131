// Model files as exporters write them, through both loaders: empty tables, endings and texture
// names in another case, MD2 models loaded still and with texture seams, files that try to make
// a load large, and the readers' diagnostic lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/tarnel.h"
#include "tests/core/readers/3ds_test_files.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tests/objects/readers/obj_test_files.h"
#include "tests/support/gl_context.h"
#include "tools/3ds_writer/3ds_writer.h"
#include "tools/b3d_writer/b3d_shapes.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

using b3dtest::TempDir;

constexpr float kEps = 1e-5f;

using objtest::KeepInt;

class ModelFiles : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(cwd_);
    ObjectsTest::TearDown();
  }
  std::filesystem::path cwd_;
};

// The loader settings of the object layer's readers (1) and the core's (2).
constexpr int kLoaders[] = {1, 2};

// The model at path loaded through each loader in turn, its core mesh given to check, then freed.
void each_loader(const std::string& path, const std::function<void(int, Mesh&)>& check) {
  KeepInt keep(TGlobal3D::Mesh_Loader);
  for (int loader : kLoaders) {
    TGlobal3D::Mesh_Loader = loader;
    std::shared_ptr<TMesh> m = LoadAnimMesh(path);
    ASSERT_NE(m, nullptr) << loader;
    check(loader, *m->mesh());
    m->FreeEntity();
  }
}

// Every core mesh of the model: the root and its descendants.
std::vector<Mesh*> meshes_of(const std::shared_ptr<TMesh>& root) {
  std::vector<Mesh*> out;
  std::function<void(Entity*)> walk = [&](Entity* e) {
    if (auto* m = dynamic_cast<Mesh*>(e)) out.push_back(m);
    for (int i = 1; i <= e->CountChildren(); ++i) walk(e->GetChild(i));
  };
  walk(root->instance);
  return out;
}

std::size_t total_vertices(const std::shared_ptr<TMesh>& root) {
  std::size_t n = 0;
  for (Mesh* m : meshes_of(root))
    for (Surface* s : m->surf_list) n += std::size_t(std::max(s->no_verts, 0)) + s->vert_coords.size() / 3;
  return n;
}

// A node "n" holding a mesh of count vertices along x and the given triangles; before_mesh and
// after_mesh write chunks before the NODE and inside it after the MESH.
// Texture-coordinate set k of vertex v is (0.5 + v + 0.25 k, 0.25 + 1.25 k).
std::vector<std::uint8_t> b3d_file(int count, const std::vector<std::array<int, 3>>& tris,
                                   const std::function<void(b3dw::ChunkWriter&)>& before_node,
                                   const std::function<void(b3dw::ChunkWriter&)>& in_mesh,
                                   const std::function<void(b3dw::ChunkWriter&)>& after_mesh, int sets = 1) {
  b3dw::ChunkWriter w;
  w.Begin("BB3D");
  w.Int(1);
  if (before_node) before_node(w);
  w.Begin("NODE");
  w.String("n");
  for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f}) w.Float(f);
  w.Begin("MESH");
  w.Int(-1);
  w.Begin("VRTS");
  w.Int(0);
  w.Int(sets);
  w.Int(2);
  for (int v = 0; v < count; ++v) {
    for (float f : {float(v), float(v % 2), 0.f}) w.Float(f);
    for (int k = 0; k < sets; ++k)
      for (float f : {0.5f + float(v) + 0.25f * float(k), 0.25f + 1.25f * float(k)}) w.Float(f);
  }
  w.End();
  w.Begin("TRIS");
  w.Int(-1);
  for (const auto& t : tris)
    for (int i : t) w.Int(i);
  w.End();
  if (in_mesh) in_mesh(w);
  w.End();
  if (after_mesh) after_mesh(w);
  w.End();
  w.End();
  return w.Bytes();
}

// A brush table of one untextured brush.
void one_brush(b3dw::ChunkWriter& w) {
  w.Begin("BRUS");
  w.Int(0);
  w.String("b");
  for (float f : {1.f, 1.f, 1.f, 1.f, 0.f}) w.Float(f);
  w.Int(1);
  w.Int(0);
  w.End();
}

void anim_chunk(b3dw::ChunkWriter& w) {
  w.Begin("ANIM");
  w.Int(0);
  w.Int(10);
  w.Float(30);
  w.End();
}

TEST_F(ModelFiles, AnEmptyTextureTableAndABrushTableOfTheCountAloneLoadInBothReaders) {
  TempDir dir;
  const std::string path =
      dir.Put("exported.b3d", b3d_file(3, {{0, 1, 2}},
                                       [](b3dw::ChunkWriter& w) {
                                         w.Begin("TEXS");
                                         w.End();
                                         w.Begin("BRUS");
                                         w.Int(1);  // one texture a brush, and no brush
                                         w.End();
                                       },
                                       nullptr, anim_chunk));
  each_loader(path, [](int loader, Mesh& core) {
    ASSERT_EQ(core.surf_list.size(), 1u) << loader;
    EXPECT_EQ(core.surf_list[0]->no_tris, 1) << loader;
    EXPECT_EQ(core.anim, 1) << loader;
    EXPECT_EQ(core.anim_seqs_last[0], 10) << loader;
    EXPECT_EQ(core.anim_surf_list.size(), 1u) << loader;
  });
}

// One file of each format, named with an upper-case or mixed-case ending.
struct Named {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool core_reads;  // the core has a reader for the format
};

std::vector<Named> upper_case_files() {
  m3dsw::Model model3ds;
  model3ds.objects.push_back(m3dstest::Triangle());
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  return {{"MODEL.B3D", b3dw::Write(b3dw::Hierarchy()), true},
          {"Model.3DS", m3dsw::Write(model3ds), true},
          {"Model.Md2", md2w::Write(md2w::Sample()), true},
          {"MODEL.OBJ", std::vector<std::uint8_t>(obj.begin(), obj.end()), false}};
}

TEST_F(ModelFiles, EveryReaderTakesItsEndingInAnyCase) {
  TempDir dir;
  KeepInt keep(TGlobal3D::Mesh_Loader);
  for (const Named& f : upper_case_files()) {
    const std::string path = dir.Put(f.name, f.bytes);
    for (int loader : kLoaders) {
      if (loader == 2 && !f.core_reads) continue;
      TGlobal3D::Mesh_Loader = loader;
      objtest::LogCapture log;
      std::shared_ptr<TMesh> m = LoadAnimMesh(path);
      // The core's fallback reader would take a 3DS or MD2 file for B3D and refuse it.
      ASSERT_NE(m, nullptr) << f.name << " loader " << loader;
      EXPECT_TRUE(log.lines.empty()) << f.name << " loader " << loader << ": " << log.lines.front();
      EXPECT_GE(total_vertices(m), 3u) << f.name << " loader " << loader;
      m->FreeEntity();
    }
  }
}

// The brush texture of the first surface of any mesh of the model.
bool textured(const std::shared_ptr<TMesh>& root) {
  for (Mesh* m : meshes_of(root))
    for (Surface* s : m->surf_list)
      if (s->brush && s->brush->tex[0]) return true;
  return false;
}

TEST_F(ModelFiles, ATextureNamedInAnotherCaseThanItsFileIsFoundBesideTheModel) {
  ASSERT_NE(gltest::Window(), nullptr);  // textures upload
  TempDir dir;
  dir.Put("image1.tga", m3dstest::Tga2x2());
  m3dsw::Model model;
  m3dsw::Material red = m3dstest::Coloured("red", 1, 0, 0);
  red.map1 = m3dsw::Map{"IMAGE1.TGA", std::nullopt};
  model.materials.push_back(red);
  m3dsw::Object o = m3dstest::Triangle();
  o.groups.push_back({"red", {0}});
  model.objects.push_back(o);
  const std::string path3ds = dir.Put("model.3ds", m3dsw::Write(model));

  b3dw::Model b3d = b3dw::Cube("IMAGE1.TGA");
  const std::string path_b3d = dir.Put("cube.b3d", b3dw::Write(b3d));

  dir.Put("mat.mtl", objfiles::bytes_of("newmtl red\nKd 1 0 0\nmap_Kd IMAGE1.TGA\n"));
  const std::string path_obj =
      dir.Put("model.obj", objfiles::bytes_of("mtllib MAT.MTL\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n"));

  KeepInt keep(TGlobal3D::Mesh_Loader);
  KeepInt keep2(TGlobal3D::Loader_3DS2);
  struct Case {
    std::string path;
    int loader, loader_3ds2;
  };
  const Case cases[] = {{path3ds, 1, 0}, {path3ds, 1, 1}, {path3ds, 2, 0}, {path_b3d, 1, 0},
                        {path_b3d, 2, 0}, {path_obj, 1, 0}};
  for (const Case& c : cases) {
    TGlobal3D::Mesh_Loader = c.loader;
    TGlobal3D::Loader_3DS2 = c.loader_3ds2;
    std::shared_ptr<TMesh> m = LoadAnimMesh(c.path);
    ASSERT_NE(m, nullptr) << c.path << " " << c.loader << " " << c.loader_3ds2;
    EXPECT_TRUE(textured(m)) << c.path << " " << c.loader << " " << c.loader_3ds2;
    m->FreeEntity();
  }
}

TEST_F(ModelFiles, AStillLoadOfAnMD2GivesItsFirstFrameAsAnOrdinaryMesh) {
  TempDir dir;
  md2w::Model model = md2w::Grid(4, 30);  // ten triangles on 30 vertices, four frames
  const std::string path = dir.Put("grid.md2", md2w::Write(model));
  KeepInt keep(TGlobal3D::Mesh_Loader);
  for (int loader : kLoaders) {
    TGlobal3D::Mesh_Loader = loader;
    std::shared_ptr<TMesh> m = LoadMesh(path);
    ASSERT_NE(m, nullptr) << loader;
    EXPECT_EQ(m->CountSurfaces(), 1) << loader;
    ASSERT_GE(m->CountSurfaces(), 1) << loader;
    std::shared_ptr<TSurface> s = m->GetSurface(1);
    EXPECT_EQ(s->CountTriangles(), 10) << loader;
    EXPECT_EQ(s->CountVertices(), 30) << loader;
    // Only the first frame's positions: none of the later frames' stores comes along (the
    // arrays may hold spare room, never a second frame of 30).
    EXPECT_LT(s->instance->vert_coords.size(), 180u) << loader;
    // Frame 0 puts vertex i at bytes (i, 0, i), frame 1 at (i, 1, i + 1): every loader stands the
    // file's z up as y.
    for (int v : {1, 17, 29}) {
      EXPECT_EQ(s->VertexY(v), float(v)) << "vertex " << v;
      EXPECT_EQ(s->VertexZ(v), 0.0f) << "vertex " << v;
    }
    EXPECT_TRUE(m->mesh()->anim_surf_list.empty()) << loader;
    m->FreeEntity();
  }
}

TEST_F(ModelFiles, EachCornerOfAnMD2SeamKeepsItsOwnTextureCoordinateInEveryFrame) {
  TempDir dir;
  const md2w::Model model = md2w::Sample();  // position 2 is drawn with entries 2 and 3
  const std::string path = dir.Put("seam.md2", md2w::Write(model));
  each_loader(path, [&](int loader, Mesh& core) {
    ASSERT_EQ(core.surf_list.size(), 1u);
    const Surface& s = *core.surf_list[0];
    ASSERT_EQ(s.no_verts, 5) << loader;  // four positions, one of them twice
    ASSERT_EQ(s.vert_coords.size(), 3u * 5 * 3) << loader;
    ASSERT_EQ(core.anim_surf_list[0]->no_verts, 5) << loader;
    // Every corner has the coordinate of its file entry.
    ASSERT_EQ(s.no_tris, int(model.tris.size()));
    for (std::size_t t = 0; t < model.tris.size(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const int v = s.TriangleVertex(int(t), k);
        const auto& st = model.st[model.tris[t].t[k]];
        EXPECT_NEAR(s.VertexU(v, 0), float(st[0]) / 256.0f, kEps) << loader << " " << t << " " << k;
        EXPECT_NEAR(s.VertexV(v, 0), float(st[1]) / 128.0f, kEps) << loader << " " << t << " " << k;
      }
    }
    // The seam vertex follows its position in every frame's store.
    for (int frame = 0; frame < 3; ++frame)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(s.vert_coords[std::size_t(frame * 5 + 4) * 3 + std::size_t(c)],
                  s.vert_coords[std::size_t(frame * 5 + 2) * 3 + std::size_t(c)])
            << loader << " frame " << frame;
  });
}

TEST_F(ModelFiles, RepeatedAnimationAndEmptyTriangleChunksDoNotMultiplyTheMesh) {
  TempDir dir;
  constexpr int kVertices = 20000;
  // 400 ANIM chunks over one mesh; 100 empty TRIS chunks; 100 single triangles on far-apart
  // vertices.
  const std::string anims = dir.Put("anims.b3d", b3d_file(kVertices, {{0, 1, 2}}, nullptr, nullptr,
                                                          [](b3dw::ChunkWriter& w) {
                                                            for (int i = 0; i < 400; ++i) anim_chunk(w);
                                                          }));
  const std::string empties =
      dir.Put("empty_tris.b3d", b3d_file(kVertices, {{0, 1, 2}}, one_brush, [](b3dw::ChunkWriter& w) {
        for (int i = 0; i < 100; ++i) {
          w.Begin("TRIS");
          w.Int(i % 2 ? -1 : 0);
          w.End();
        }
      }, nullptr));
  const std::string sparse =
      dir.Put("sparse.b3d", b3d_file(kVertices, {{0, 1, 2}}, one_brush, [](b3dw::ChunkWriter& w) {
        for (int i = 0; i < 100; ++i) {
          w.Begin("TRIS");
          w.Int(i % 2 ? -1 : 0);
          for (int v : {0, kVertices / 2, kVertices - 1}) w.Int(v);
          w.End();
        }
      }, nullptr));
  KeepInt keep(TGlobal3D::Mesh_Loader);
  for (int loader : kLoaders) {
    TGlobal3D::Mesh_Loader = loader;
    std::shared_ptr<TMesh> a = LoadAnimMesh(anims);
    ASSERT_NE(a, nullptr) << loader;
    EXPECT_EQ(a->mesh()->anim_surf_list.size(), a->mesh()->surf_list.size()) << loader;
    a->FreeEntity();
    for (const std::string& path : {empties, sparse}) {
      std::shared_ptr<TMesh> m = LoadAnimMesh(path);
      ASSERT_NE(m, nullptr) << path << " " << loader;
      EXPECT_EQ(m->mesh()->surf_list.size(), 101u) << path << " " << loader;
      // One copy of the vertex list at most, and a few vertices a chunk.
      EXPECT_LE(total_vertices(m), std::size_t(2 * kVertices + 101 * 6 * 2)) << path << " " << loader;
      m->FreeEntity();
    }
  }
}

TEST_F(ModelFiles, ManySmallGroupsOverOneVertexListHoldAFewCopiesOfItAndTheirOwnCorners) {
  TempDir dir;
  constexpr int kVertices = 262, kGroups = 400;
  // Single triangles over the whole list, the brush changing every chunk; an ANIM chunk and a bone
  // weighing vertex 130 after them.
  const std::string path =
      dir.Put("groups.b3d", b3d_file(kVertices, {{0, 1, 2}}, one_brush, [](b3dw::ChunkWriter& w) {
        for (int i = 0; i < kGroups; ++i) {
          w.Begin("TRIS");
          w.Int(i % 2 ? -1 : 0);
          for (int v : {0, 130, kVertices - 1}) w.Int(v);
          w.End();
        }
      }, [](b3dw::ChunkWriter& w) {
        anim_chunk(w);
        w.Begin("NODE");
        w.String("bone");
        for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f}) w.Float(f);
        w.Begin("BONE");
        w.Int(130);
        w.Float(0.5f);
        w.End();
        w.End();
      }));
  each_loader(path, [&](int loader, Mesh& m) {
    ASSERT_EQ(m.surf_list.size(), std::size_t(kGroups + 1)) << loader;
    ASSERT_EQ(m.anim_surf_list.size(), m.surf_list.size()) << loader;
    std::size_t vertices = 0;
    for (std::size_t k = 0; k < m.surf_list.size(); ++k) {
      const Surface &s = *m.surf_list[k], &a = *m.anim_surf_list[k];
      vertices += std::size_t(s.no_verts);
      ASSERT_EQ(a.no_verts, s.no_verts) << loader << " " << k;
      // Vertex v of the file lies at x = v: every corner still names its own.
      const std::set<float> want = k == 0 ? std::set<float>{0, 1, 2} : std::set<float>{0, 130, kVertices - 1};
      std::set<float> corners;
      for (int t = 0; t < s.no_tris * 3; ++t) corners.insert(s.vert_coords[std::size_t(s.tris[std::size_t(t)]) * 3]);
      EXPECT_EQ(corners, want) << loader << " " << k;
      if (k == 0) continue;
      int weighed = 0;
      for (int v = 0; v < s.no_verts; ++v) {
        const bool bone = s.vert_coords[std::size_t(v) * 3] == 130.0f;
        EXPECT_EQ(a.vert_weight1[std::size_t(v)], bone ? 0.5f : 0.0f) << loader << " " << k << " " << v;
        EXPECT_EQ(a.vert_bone1_no[std::size_t(v)], bone ? 1 : 0) << loader << " " << k << " " << v;
        weighed += bone;
      }
      EXPECT_EQ(weighed, 1) << loader << " " << k;
    }
    // A few copies of the list at most, and three vertices a triangle.
    EXPECT_LE(vertices, std::size_t(4 * kVertices + 256 + 3 * kGroups)) << loader;
  });
}

TEST_F(ModelFiles, FourMaterialsInterleavedOverOneVertexListEachSpanTheList) {
  TempDir dir;
  constexpr int kVertices = 300;
  // Four groups of brushes 0 and -1 in turn, each of triangles on every fourth vertex across the
  // whole list, as an exporter writes materials that share a list.
  const std::string path =
      dir.Put("interleaved.b3d", b3d_file(kVertices, {{0, 1, 2}}, one_brush, [](b3dw::ChunkWriter& w) {
        for (int g = 0; g < 4; ++g) {
          w.Begin("TRIS");
          w.Int(g % 2 ? -1 : 0);
          for (int v = g; v + 8 < kVertices; v += 4)
            for (int c : {v, v + 4, v + 8}) w.Int(c);
          w.End();
        }
      }, nullptr));
  each_loader(path, [&](int loader, Mesh& m) {
    ASSERT_EQ(m.surf_list.size(), 5u) << loader;
    for (std::size_t k = 1; k < 5; ++k) {
      const Surface& s = *m.surf_list[k];
      const int lo = int(k) - 1;
      EXPECT_EQ(s.vmin, lo) << loader << " " << k;
      ASSERT_EQ(s.no_verts, s.vmax - lo + 1) << loader << " " << k;
      for (int v = 0; v < s.no_verts; ++v) EXPECT_EQ(s.vert_coords[std::size_t(v) * 3], float(lo + v)) << loader << " " << k;
    }
  });
}

TEST_F(ModelFiles, AMaterialLibraryNamedManyTimesIsReadOnce) {
  TempDir dir;
  dir.Put("lib.mtl", objfiles::bytes_of("newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n"));
  std::string text;
  for (int i = 0; i < 100; ++i) text += "mtllib lib.mtl\n";
  text += "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl blue\nf 1 2 3\n";
  const std::string path = dir.Put("many.obj", objfiles::bytes_of(text));
  KeepInt keep(TGlobal3D::Log_OBJ);
  TGlobal3D::Log_OBJ = 1;
  objtest::LogCapture log;
  std::shared_ptr<TMesh> m = LoadAnimMesh(path);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Matname: red"), 1);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Matname: blue"), 1);
  const std::vector<Surface*> surfaces = objfiles::surfaces_of(m);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_GT(surfaces[0]->brush->blue, surfaces[0]->brush->red);  // the blue material
  m->FreeEntity();
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ModelFiles, TheB3DReaderLogsTheFirstVertexCoordinatesOfEachStoredSet) {
  TempDir dir;
  // Three sets: two are stored.
  const std::string path = dir.Put("sets.b3d", b3d_file(3, {{0, 1, 2}}, nullptr, nullptr, nullptr, 3));
  KeepInt keep(TGlobal3D::Log_B3D);
  for (int on : {1, 0}) {
    TGlobal3D::Log_B3D = on;
    objtest::LogCapture log;
    std::shared_ptr<TMesh> m = LoadAnimMesh(path);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(has_line(log.lines, " VRTS[0]: u=0.5 v=0.25 cset=0 nsets=3"), on == 1);
    EXPECT_EQ(has_line(log.lines, " VRTS[0]: u=0.75 v=1.5 cset=1 nsets=3"), on == 1);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.rfind(" VRTS[0]:", 0) == 0; }),
              on ? 2 : 0);
    m->FreeEntity();
  }
}

TEST_F(ModelFiles, TheThreeDSReadersNameEachColourKindAndMapParameterInTheirLines) {
  TempDir dir;
  m3dsw::Model model;
  m3dsw::Material a = m3dstest::Coloured("a", 1.0f, 0.5f, 0.0f);  // a float colour
  a.map1 = m3dsw::Map{"none.tga", std::array<float, 5>{2, 3, 0.25f, 0.5f, 45}};
  m3dsw::Material b;
  b.name = "b";
  b.diffuse_byte = std::array<std::uint8_t, 3>{10, 20, 30};
  model.materials = {a, b};
  model.objects.push_back(m3dstest::Triangle());
  const std::string path = dir.Put("labels.3ds", m3dsw::Write(model));

  KeepInt keep(TGlobal3D::Log_3DS);
  KeepInt keep2(TGlobal3D::Loader_3DS2);
  TGlobal3D::Log_3DS = 1;
  struct Case {
    int reader;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0,
       {"  M3D_3DS_RGB3F: 255 127 0", "  M3D_3DS_RGB3B: 10 20 30", " M3D_3DS_MAPVSCALE: 2.00000000",
        " M3D_3DS_MAPUSCALE: 3.00000000", " M3D_3DS_MAPUOFFSET: 0.250000000", " M3D_3DS_MAPVOFFSET: 0.500000000",
        " M3D_3DS_MAPROTATION: 45.0000000"}},
      {1,
       {" CHUNK_RGB3F: 255,127,0", " CHUNK_RGB3B: 10,20,30", "    CHUNK_MAPVSCALE: 2.00000000",
        "    CHUNK_MAPUSCALE: 3.00000000", "    CHUNK_MAPUOFFSET: 0.250000000", "    CHUNK_MAPVOFFSET: 0.500000000",
        "    CHUNK_MAPROTATION: 45.0000000"}},
  };
  for (const Case& c : cases) {
    TGlobal3D::Loader_3DS2 = c.reader;
    objtest::LogCapture log;
    std::shared_ptr<TMesh> m = LoadAnimMesh(path);
    ASSERT_NE(m, nullptr) << c.reader;
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line(log.lines, line)) << c.reader << ": " << line;
    m->FreeEntity();
  }
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST_F(ModelFiles, WithTheDebugLogOnAFailedLoadSaysWhy) {
  TempDir dir;
  // A B3D file whose triangle names a vertex it does not have.
  const std::string b3d = dir.Put("bad.b3d", b3d_file(3, {{0, 1, 7}}, nullptr, nullptr, nullptr));
  // A 3DS face on a vertex the object lacks.
  m3dsw::Model model;
  m3dsw::Object o = m3dstest::Triangle();
  o.faces = {{0, 1, 9}};
  model.objects.push_back(o);
  const std::string path3ds = dir.Put("bad.3ds", m3dsw::Write(model));
  // An MD2 triangle on a vertex past the count.
  md2w::Model md2 = md2w::Sample();
  md2.tris[0].v[1] = 40;
  const std::string path_md2 = dir.Put("bad.md2", md2w::Write(md2));
  const std::string other = dir.Put("model.xyz", b3dw::Write(b3dw::Hierarchy()));
  const struct {
    std::string path, why;
  } cases[] = {
      {b3d, " B3D load failed: triangle names a vertex that does not exist in TRIS at byte "},
      {path3ds, " 3DS load failed: face names a vertex that does not exist at byte "},
      {path_md2, " MD2 load failed: "},
      {other, " No reader for the extension \"xyz\": " + other},
      {dir.File("missing.b3d"), " Invalid b3d stream: " + dir.File("missing.b3d")},
  };
  KeepInt k1(TGlobal3D::Log_3DS), k2(TGlobal3D::Log_B3D), k3(TGlobal3D::Log_MD2), k4(TGlobal3D::Log_OBJ),
      k5(TGlobal3D::Log_Assimp);
  for (int on : {1, 0}) {
    MeshDebugLog(on);
    for (const auto& c : cases) {
      objtest::LogCapture log;
      EXPECT_EQ(LoadAnimMesh(c.path), nullptr) << c.path;
      // The missing file is told whatever the switches say.
      const bool told = on == 1 || c.why.rfind(" Invalid", 0) == 0;
      EXPECT_EQ(has_line_starting(log.lines, c.why), told) << c.path << " log " << on;
    }
  }
}

}  // namespace
