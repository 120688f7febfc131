// The object layer's MD2 reader beside the core's: the same frames, triangles and coordinates in
// the axes each one uses, what only one of them does, and input both must refuse.
#include "engine/objects/readers/md2_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "engine/core/readers/md2_reader.h"
#include "platform/stream.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/core/readers/md2_many_frames.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/peak_memory.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;

constexpr float kEps = 1e-5f;

using objtest::KeepInt;

class MD2Reader : public objtest::ObjectsTest {};

Mesh* core_of(const std::shared_ptr<TMesh>& m) { return m ? m->mesh() : nullptr; }

TEST_F(MD2Reader, BothReadersGiveTheSameFramesTrianglesCoordinatesAndNormals) {
  TempDir dir;
  const std::string path = dir.Put("sample.md2", md2w::Write(md2w::Sample()));
  std::shared_ptr<TMesh> object = LoadMD2(path);
  Mesh* core = LoadMD2Mesh(path, nullptr);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(core, nullptr);
  Mesh* o = core_of(object);
  ASSERT_EQ(o->surf_list.size(), 1u);
  ASSERT_EQ(core->surf_list.size(), 1u);
  const Surface& os = *o->surf_list[0];
  const Surface& cs = *core->surf_list[0];
  EXPECT_EQ(os.no_verts, cs.no_verts);
  EXPECT_EQ(os.no_tris, cs.no_tris);
  EXPECT_EQ(os.tris, cs.tris);
  EXPECT_EQ(os.vert_tex_coords0, cs.vert_tex_coords0);
  EXPECT_EQ(os.vert_norm, cs.vert_norm);
  // Both turn the model by the object layer's default axis matrix.
  EXPECT_EQ(os.vert_coords, cs.vert_coords);
  // Frame 0's vertex 2, bytes (1, 2, 3) under scale (0.5, 1, 2) and translate (-10, 0, 5), lies at
  // (-9.5, 2, 11) in the file's axes: at our (-9.5, 11, 2), stored (-9.5, 11, -2).
  EXPECT_NEAR(os.vert_coords[6], -9.5f, kEps);
  EXPECT_NEAR(os.vert_coords[7], 11.0f, kEps);
  EXPECT_NEAR(os.vert_coords[8], -2.0f, kEps);
  for (const Mesh* m : {o, core}) {
    // Four positions, one of them on a texture seam: five vertices.
    const Surface& a = *m->anim_surf_list[0];
    EXPECT_EQ(a.no_verts, 5);
    EXPECT_EQ(a.vert_coords, std::vector<float>(15, 0.0f));
    EXPECT_EQ(a.vert_weight4, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(m->anim, 2);
    EXPECT_EQ(m->anim_seqs_last[0], 2);
    EXPECT_EQ(m->no_surfs, -1);
  }

  // Where the two differ.
  const struct {
    const char* what;
    std::string object, core;
  } differ[] = {
      {"name", o->name, core->name},
      {"colours", std::to_string(os.vert_col.size()) + (os.vert_col[0] == 0 ? " of 0" : " of 1"),
       std::to_string(cs.vert_col.size()) + (cs.vert_col[0] == 0 ? " of 0" : " of 1")},
      {"second texture set", std::to_string(os.vert_tex_coords1.size()), std::to_string(cs.vert_tex_coords1.size())},
  };
  const std::string want_object[] = {"stand01", "20 of 0", "10"};
  const std::string want_core[] = {"", "60 of 1", "30"};
  for (std::size_t i = 0; i < std::size(differ); ++i) {
    EXPECT_EQ(differ[i].object, want_object[i]) << differ[i].what;
    EXPECT_EQ(differ[i].core, want_core[i]) << differ[i].what;
  }
  EXPECT_EQ(o->class_name, "Mesh");
  core->FreeEntity();
  object->FreeEntity();
}

TEST_F(MD2Reader, TheObjectReaderFollowsTheAxisMatrix) {
  TempDir dir;
  const std::string path = dir.Put("sample.md2", md2w::Write(md2w::Sample()));
  MatrixMD2(1, 0, 0, 0, 1, 0, 0, 0, 1);  // no turn: the file's axes, only mirrored into ours
  std::shared_ptr<TMesh> m = LoadMD2(path);
  MatrixMD2(1, 0, 0, 0, 0, 1, 0, -1, 0);  // the default back
  ASSERT_NE(m, nullptr);
  const Surface& s = *m->mesh()->surf_list[0];
  // The file's (-9.5, 2, 11) is our (-9.5, -2, 11), stored (-9.5, -2, -11).
  EXPECT_NEAR(s.vert_coords[6], -9.5f, kEps);
  EXPECT_NEAR(s.vert_coords[7], -2.0f, kEps);
  EXPECT_NEAR(s.vert_coords[8], -11.0f, kEps);
  m->FreeEntity();
}

// Before a display opening the axis matrix is not there yet; a model loaded then stands as one
// loaded after it (the file's z up as y), through the chain and through LoadMD2.
TEST_F(MD2Reader, AModelLoadedBeforeADisplayStandsAsOneLoadedAfterIt) {
  TempDir dir;
  const std::string path = dir.Put("sample.md2", md2w::Write(md2w::Sample()));
  const auto sizes = [](const std::shared_ptr<TMesh>& m) {
    const std::vector<float> out{MeshWidth(m), MeshHeight(m), MeshDepth(m)};
    FreeEntity(m);
    return out;
  };
  const std::vector<float> after = sizes(LoadMesh(path));
  ASSERT_GT(after[1], after[2]);  // 30 x 2 up, 20 deep: the model stands
  const std::shared_ptr<TMatPtr> made = TGlobal3D::Matrix_MD2;
  TGlobal3D::Matrix_MD2 = nullptr;
  const std::vector<float> chain = sizes(LoadMesh(path)), direct = sizes(LoadMD2(path));
  TGlobal3D::Matrix_MD2 = made;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(chain[std::size_t(i)], after[std::size_t(i)], kEps) << i;
    EXPECT_NEAR(direct[std::size_t(i)], after[std::size_t(i)], kEps) << i;
  }
}

TEST_F(MD2Reader, TheChainReadsWithTheLoaderTheSettingAllows) {
  TempDir dir;
  KeepInt keep(TGlobal3D::Mesh_Loader);
  const std::string path = dir.Put("sample.md2", md2w::Write(md2w::Sample()));
  std::shared_ptr<TEntity> parent = CreatePivot();
  const struct {
    int setting;
    std::string name;  // only the object layer names the mesh
  } cases[] = {{1, "stand01"}, {2, ""}, {0, "stand01"}};
  for (const auto& c : cases) {
    TGlobal3D::Mesh_Loader = c.setting;
    std::shared_ptr<TMesh> m = LoadAnimMesh(path, parent);
    ASSERT_NE(m, nullptr) << c.setting;
    EXPECT_EQ(m->mesh()->name, c.name) << c.setting;
    EXPECT_EQ(m->mesh()->parent, parent->instance) << c.setting;
    EXPECT_EQ(m->mesh()->surf_list[0]->no_verts, 5) << c.setting;
    m->FreeEntity();
  }
  parent->FreeEntity();
}

TEST_F(MD2Reader, AnotherVersionIsReadByTheObjectLayerOnlyWithItsLine) {
  TempDir dir;
  md2w::Model model = md2w::Sample();
  model.version = 7;
  const std::string path = dir.Put("v7.md2", md2w::Write(model));
  objtest::LogCapture log;
  std::shared_ptr<TMesh> m = LoadMD2(path);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(log.lines, std::vector<std::string>{" Invalid MD2 version: 7"});
  EXPECT_EQ(LoadMD2Mesh(path, nullptr), nullptr);
  m->FreeEntity();
}

TEST_F(MD2Reader, TheHeaderAndFramesAreLoggedWhenAsked) {
  TempDir dir;
  KeepInt keep(TGlobal3D::Log_MD2);
  TGlobal3D::Log_MD2 = 1;
  md2w::Model model = md2w::Grid(1, 3);
  model.frames[0].name = " run ";
  const std::string path = dir.Put("one.md2", md2w::Write(model));
  objtest::LogCapture log;
  std::shared_ptr<TMesh> m = LoadMD2(path);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mesh()->name, "run");
  ASSERT_EQ(log.lines.size(), 16u);
  const std::vector<std::string> head(log.lines.begin(), log.lines.begin() + 12);
  EXPECT_EQ(head, (std::vector<std::string>{" skinwidth: 256", " skinheight: 256", " framesize: 52", " num_skins: 0",
                                            " num_vertices: 3", " num_st: 1", " num_tris: 1", " num_frames: 1",
                                            " offset_skins: 68", " offset_st: 68", " offset_tris: 72",
                                            " offset_frames: 84"}));
  EXPECT_EQ(log.lines[12], " frames[0].name: run");
  EXPECT_EQ(log.lines[13].rfind(" scale: 1", 0), 0u) << log.lines[13];
  EXPECT_EQ(log.lines[14].rfind(" trans: 0", 0), 0u) << log.lines[14];
  EXPECT_EQ(log.lines[15], "");
  m->FreeEntity();
}

// Header fields set to values no file can mean, or that reach past its end.
const struct {
  const char* what;
  std::size_t at;
  std::int32_t value;
} kDamages[] = {
    {"negative vertex count", md2w::kNumVertices, -1},
    {"huge vertex count", md2w::kNumVertices, 0x7FFFFFFF},
    {"huge frame count", md2w::kNumFrames, 0x7FFFFFFF},
    {"skins past the end", md2w::kNumSkins, 100},
    {"negative skin offset", md2w::kOffsetSkins, -64},
    {"triangle offset past the end", md2w::kOffsetTris, 100000},
    {"zero skin width", md2w::kSkinWidth, 0},
    {"vertex index not below the count", 68 + 128 + 16, 9},
    {"normal index past the table", 68 + 128 + 16 + 48 + 43, 200},
    {"skins over the header", md2w::kOffsetSkins, 0},
    {"texture coordinates over the skins", md2w::kOffsetSt, 68 + 64},
    {"frames over the triangles", md2w::kOffsetFrames, 68 + 128 + 16 + 24},
};

TEST_F(MD2Reader, InputItCannotTakeGivesNullThroughEveryRoadAndLeavesNothing) {
  TempDir dir;
  const std::vector<std::uint8_t> whole = md2w::Write(md2w::Sample());
  std::vector<std::vector<std::uint8_t>> files;
  for (const auto& d : kDamages) {
    std::vector<std::uint8_t> bytes = whole;
    md2w::set_int(bytes, d.at, d.value);
    files.push_back(bytes);
  }
  for (const int frames : {1, 64}) files.push_back(md2w::OverlappingTables(frames));
  const std::size_t named = files.size();
  for (std::size_t n = 4; n < whole.size(); n += 7) files.emplace_back(whole.begin(), whole.begin() + long(n));
  const SceneCounts before = SceneCounts::Now();
  const int handles = objtest::EntityHandles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string what = i < std::size(kDamages) ? kDamages[i].what
                             : i < named             ? "frames that are also triangles and coordinates"
                                                     : "cut file " + std::to_string(i);
    const std::string path = dir.Put("bad.md2", files[i]);
    EXPECT_EQ(LoadMD2(path), nullptr) << what;
    EXPECT_EQ(LoadAnimMesh(path), nullptr) << what;
    EXPECT_EQ(LoadMesh(path), nullptr) << what;
    EXPECT_EQ(TMD2::LoadMD2(path), nullptr) << what;
    {
      std::unique_ptr<platform::Stream> stream = platform::ReadStream(path);
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(stream->ReadInt(), 0x32504449);
      std::shared_ptr<TMesh> m;
      try {
        m = ReadMD2Stream(*stream, nullptr);
      } catch (const platform::StreamReadException&) {
        m = nullptr;
      }
      EXPECT_EQ(m, nullptr) << what;
      stream->Close();
    }
    b3dtest::ExpectSame(before, SceneCounts::Now(), what);
    EXPECT_EQ(objtest::EntityHandles(), handles) << what;
  }
}

TEST_F(MD2Reader, ManyFramesGiveThePlainRulesStoresThroughTheAxisMatrix) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = md2w::Write(md2test::many_frames(60));
  const std::string path = dir.Put("walk.md2", bytes);
  md2::Model model;
  ASSERT_EQ(md2::Parse(bytes.data(), bytes.size(), true, model), md2::Problem::kNone);
  VertexArray want_pos, want_nrm;
  md2test::plain_stores(model, TMatPtr::GetInstance(TGlobal3D::Matrix_MD2), want_pos, want_nrm);
  for (const bool from_memory : {false, true}) {
    std::shared_ptr<TMesh> m;
    if (from_memory) {
      platform::MemoryStream stream(bytes);
      m = TMD2::LoadMD2FromStream(stream, "walk.md2");
    } else {
      m = LoadMD2(path);
    }
    ASSERT_NE(m, nullptr) << from_memory;
    const Surface& s = *m->mesh()->surf_list.at(0);
    EXPECT_TRUE(md2test::same_bits(s.vert_coords, want_pos)) << from_memory;
    EXPECT_TRUE(md2test::near_all(s.vert_norm, want_nrm, 1e-5f)) << from_memory;
    EXPECT_EQ(s.vert_col, std::vector<float>(std::size_t(s.no_verts) * 4, 0.0f)) << from_memory;
    EXPECT_EQ(m->mesh()->name, "walk0");
    m->FreeEntity();
  }
  // A normal index past the table in the last frame, and the file cut by a byte: nothing made.
  std::vector<std::uint8_t> bad = bytes;
  bad[bad.size() - 1] = 200;
  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
  const SceneCounts before = SceneCounts::Now();
  EXPECT_EQ(LoadMD2(dir.Put("bad.md2", bad)), nullptr);
  EXPECT_EQ(LoadMD2(dir.Put("cut.md2", cut)), nullptr);
  platform::MemoryStream stream(cut);
  EXPECT_THROW(TMD2::LoadMD2FromStream(stream, "cut.md2"), platform::StreamReadException);
  b3dtest::ExpectSame(before, SceneCounts::Now(), "bad many-frame files");
}

TEST_F(MD2Reader, AFileCutInItsTablesRaisesTheReadPastTheEnd) {
  const std::vector<std::uint8_t> whole = md2w::Write(md2w::Sample());
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 1);
  platform::MemoryStream stream(cut);
  EXPECT_THROW(TMD2::LoadMD2FromStream(stream, "cut.md2"), platform::StreamReadException);
  platform::MemoryStream wrong(std::vector<std::uint8_t>{'I', 'D', 'P', '3', 8, 0, 0, 0});
  objtest::LogCapture log;
  EXPECT_EQ(TMD2::LoadMD2FromStream(wrong, "wrong.md2"), nullptr);
  EXPECT_EQ(log.lines, std::vector<std::string>{" Invalid MD2 file: wrong.md2"});
}

}  // namespace

// Every road an MD2 model takes: the object layer's reader (LoadMD2, and the chain's LoadAnimMesh
// and LoadMesh), and the core's reader (the chain after LibraryMeshes(1), and LoadMD2Mesh).
std::vector<std::pair<std::string, std::shared_ptr<TMesh>>> every_road(const std::string& path) {
  std::vector<std::pair<std::string, std::shared_ptr<TMesh>>> out;
  out.emplace_back("LoadMD2", LoadMD2(path));
  KeepInt keep(TGlobal3D::Mesh_Loader);
  for (const int library : {0, 1}) {
    LibraryMeshes(library);
    const std::string road = library ? " (LibraryMeshes 1)" : "";
    out.emplace_back("LoadAnimMesh" + road, LoadAnimMesh(path));
    out.emplace_back("LoadMesh" + road, LoadMesh(path));
  }
  out.emplace_back("LoadMD2Mesh", TMesh::CreateObject(LoadMD2Mesh(path, nullptr)));
  return out;
}

using Vec = std::array<float, 3>;

Vec unit(const Vec& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Two faces of three vertices each, square to the file's z (up) and x, wound clockwise about them
// in the file's right-handed axes as MD2 files are, each vertex with the table's entry for its
// face: 5 is (0, 0, 1), 52 is (1, 0, 0).
md2w::Model two_faces() {
  md2w::Model m;
  m.num_vertices = 6;
  m.st = {{{0, 0}}};
  m.tris = {{{0, 2, 1}, {0, 0, 0}}, {{3, 5, 4}, {0, 0, 0}}};
  md2w::Frame f;
  f.name = "stand";
  f.verts = {{{10, 10, 10, 5}}, {{20, 10, 10, 5}}, {{10, 20, 10, 5}},
             {{30, 10, 10, 52}}, {{30, 20, 10, 52}}, {{30, 10, 20, 52}}};
  m.frames = {f, f};
  return m;
}

// A stored normal is the normal of the face it lies on, on every road: the file's up (z) face
// stands as our up (y), its x face as our x, and each face's triangle is wound front-out (its own
// normal, as the engine works it out, points the same way).
TEST_F(MD2Reader, NormalsAreTheirFacesNormalsOnEveryRoad) {
  TempDir dir;
  const std::string path = dir.Put("two.md2", md2w::Write(two_faces()));
  const Vec want[2] = {{0, 1, 0}, {1, 0, 0}};
  for (const auto& [road, m] : every_road(path)) {
    ASSERT_NE(m, nullptr) << road;
    Surface& s = *m->mesh()->surf_list.at(0);
    ASSERT_EQ(s.no_tris, 2) << road;
    for (int t = 0; t < 2; ++t) {
      const Vec face = unit({s.TriangleNX(t), s.TriangleNY(t), s.TriangleNZ(t)});
      EXPECT_GT(dot(face, want[t]), 0.999f) << road << " face " << t;
      for (int k = 0; k < 3; ++k) {
        const int v = s.TriangleVertex(t, k);
        const Vec n{s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)};
        EXPECT_GT(dot(n, want[t]), 0.999f) << road << " face " << t << " corner " << k;
      }
    }
    m->FreeEntity();
  }
}

// The corners of each triangle, in its order, as our coordinates, starting from its lowest
// position so that two windings of one triangle compare equal.
std::vector<std::array<Vec, 3>> triangles(Surface& s) {
  std::vector<std::array<Vec, 3>> out;
  for (int t = 0; t < s.no_tris; ++t) {
    std::array<Vec, 3> c;
    for (int k = 0; k < 3; ++k) {
      const int v = s.TriangleVertex(t, k);
      c[std::size_t(k)] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
    }
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.push_back(c);
  }
  return out;
}

// A tetrahedron with no two edges alike, in MD2's right-handed z-up axes, and the same solid in an
// OBJ file's right-handed y-up axes (turned a quarter about x: the MD2's (x, y, z) is the OBJ's
// (x, z, -y)), the OBJ's faces wound counter-clockwise seen from outside and the MD2's clockwise,
// as each format's files are. A mirrored reading gives other corners; a reading that is only
// turned another way gives them elsewhere; a triangle wound the other way shows its back.
TEST_F(MD2Reader, AModelStandsAsTheSameSolidFromAnOBJFileOnEveryRoad) {
  const int corners[4][3] = {{0, 0, 0}, {40, 0, 0}, {0, 20, 0}, {0, 0, 10}};
  md2w::Model m;
  m.num_vertices = 4;
  m.st = {{{0, 0}}};
  m.tris = {{{0, 1, 2}, {0, 0, 0}}, {{0, 3, 1}, {0, 0, 0}}, {{0, 2, 3}, {0, 0, 0}}, {{1, 3, 2}, {0, 0, 0}}};
  md2w::Frame f;
  f.translate[0] = 5;
  f.translate[1] = 7;
  f.translate[2] = 3;
  for (const auto& c : corners) f.verts.push_back({std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 0});
  m.frames = {f};
  std::string obj;
  for (const auto& c : corners)
    obj += "v " + std::to_string(c[0] + 5) + " " + std::to_string(c[2] + 3) + " " + std::to_string(-(c[1] + 7)) + "\n";
  for (const auto& t : m.tris)
    obj += "f " + std::to_string(t.v[2] + 1) + " " + std::to_string(t.v[1] + 1) + " " + std::to_string(t.v[0] + 1) + "\n";
  TempDir dir;
  const std::string path = dir.Put("tetra.md2", md2w::Write(m));
  std::shared_ptr<TMesh> from_obj = LoadMesh(dir.Put("tetra.obj", std::vector<std::uint8_t>(obj.begin(), obj.end())));
  ASSERT_NE(from_obj, nullptr);
  ASSERT_EQ(from_obj->mesh()->surf_list.size(), 1u);
  const std::vector<std::array<Vec, 3>> want = triangles(*from_obj->mesh()->surf_list[0]);
  ASSERT_EQ(want.size(), 4u);
  for (const auto& [road, md2] : every_road(path)) {
    ASSERT_NE(md2, nullptr) << road;
    const std::vector<std::array<Vec, 3>> got = triangles(*md2->mesh()->surf_list.at(0));
    ASSERT_EQ(got.size(), want.size()) << road;
    for (std::size_t t = 0; t < want.size(); ++t)
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i)
          EXPECT_NEAR(got[t][k][i], want[t][k][i], kEps) << road << " triangle " << t << " corner " << k;
    md2->FreeEntity();
  }
  from_obj->FreeEntity();
}

// A file of a few hundred kilobytes whose triangles give nearly every corner a seam copy and whose
// frames are many: stored, frame by frame, it would take hundreds of megabytes. Every road refuses
// it without making the stores, and the object layer's reader says why.
TEST_F(MD2Reader, FramesTimesSeamCopiesPastTheFilesBytesAreRefusedOnEveryRoad) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = md2w::Write(md2w::SeamSplits(256, 65535));
  ASSERT_LT(bytes.size(), 600000u);
  const std::string path = dir.Put("seams.md2", bytes);
  const SceneCounts before = SceneCounts::Now();
  objtest::LogCapture log;
  peak_memory::Growth growth;
  for (const auto& [road, mesh] : every_road(path)) EXPECT_EQ(mesh, nullptr) << road;
  if (growth.ok()) {
    EXPECT_LT(growth.Mb(), 200) << "the frame stores were made";
  }
  b3dtest::ExpectSame(before, SceneCounts::Now(), "seams.md2");
  const std::string said = " MD2 load failed: 256 frames of 65535 vertices (texture seams split) are more than " +
                           std::to_string(bytes.size()) + " bytes of file stand for";
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), said), 3) << "LoadMD2, LoadAnimMesh, LoadMesh";
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "LoadMD2: cannot load " + path +
                                                                 ": not a valid MD2 file, or damaged or cut short"),
            1);
}

// Every corner with a texture coordinate of its own, as a model cut into its faces on the skin has,
// over many frames: the most seam copies a real model makes, well inside the bound.
TEST_F(MD2Reader, AModelOfEveryCornerItsOwnCoordinateLoadsOnEveryRoad) {
  constexpr int kSide = 17, kFrames = 200;
  md2w::Model m;
  m.num_vertices = kSide * kSide;
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const auto at = [&](int dx, int dy) { return std::uint16_t((y + dy) * kSide + x + dx); };
      for (const std::array<std::uint16_t, 3>& v : {std::array{at(0, 0), at(1, 0), at(1, 1)}, std::array{at(0, 0), at(1, 1), at(0, 1)}}) {
        md2w::Triangle t;
        for (int k = 0; k < 3; ++k) {
          t.v[k] = v[std::size_t(k)];
          t.t[k] = std::uint16_t(m.st.size());
          m.st.push_back({{std::int16_t(m.st.size() % 256), std::int16_t(m.st.size() / 256)}});
        }
        m.tris.push_back(t);
      }
    }
  for (int k = 0; k < kFrames; ++k) {
    md2w::Frame f;
    for (int i = 0; i < m.num_vertices; ++i)
      f.verts.push_back({std::uint8_t(i % kSide * 8), std::uint8_t(i / kSide * 8), std::uint8_t(k), 5});
    m.frames.push_back(f);
  }
  TempDir dir;
  const std::string path = dir.Put("faceted.md2", md2w::Write(m));
  for (const auto& [road, mesh] : every_road(path)) {
    ASSERT_NE(mesh, nullptr) << road;
    EXPECT_EQ(mesh->mesh()->surf_list.at(0)->no_verts, int(m.st.size())) << road;
    mesh->FreeEntity();
  }
}
