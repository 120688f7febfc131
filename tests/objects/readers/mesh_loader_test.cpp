// The mesh-loader chain and the model-loading commands: which loader acts for each setting, the
// extension as written, a read past the end as one loader's failure, and models loaded as one mesh.
#include "engine/objects/readers/mesh_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/mesh/mesh.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/b3d_reader.h"
#include "platform/stream.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tools/b3d_writer/b3d_shapes.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;

class MeshLoaderChain : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    saved_loader_ = TGlobal3D::Mesh_Loader;
  }
  void TearDown() override {
    TGlobal3D::Mesh_Loader = saved_loader_;
    ObjectsTest::TearDown();
  }
  int saved_loader_ = 1;
  b3dtest::KeepResourceDir keep_;
};

TEST_F(MeshLoaderChain, TheSettingChoosesTheLoaderThatActs) {
  TempDir dir;
  const std::string path = dir.Put("model.b3d", b3dw::Write(b3dw::Skinned()));
  enum Who { kNone, kObjects, kCore };
  struct Case {
    int setting;
    Who acts;
  };
  // The object layer's loader is asked first; the core's only when it may not act.
  const Case cases[] = {{0, kObjects}, {1, kObjects}, {2, kCore}, {3, kObjects}, {4, kNone}, {8, kNone}};
  for (const Case& c : cases) {
    TGlobal3D::Mesh_Loader = c.setting;
    TB3D::filepath = "not read";
    File::resource_dir = "not read";
    objtest::LogCapture log;
    std::shared_ptr<TMesh> m = LoadAnimMesh(path);
    EXPECT_EQ(m != nullptr, c.acts != kNone) << c.setting;
    EXPECT_EQ(TB3D::filepath == dir.File("").substr(0, dir.File("").size() - 1), c.acts == kObjects) << c.setting;
    EXPECT_EQ(File::resource_dir != "not read", c.acts == kCore) << c.setting;
    // Only the load that every reader was switched off for says why it failed.
    const std::vector<std::string> none_acts = {
        "LoadAnimMesh: cannot load " + path + ": every model reader is switched off (AssimpStreamMeshes)"};
    EXPECT_EQ(log.lines, c.acts == kNone ? none_acts : std::vector<std::string>{}) << c.setting;
    if (!m) continue;
    EXPECT_EQ(m->EntityName(), "strip");
    // Whichever loader acted, every entity of the model has a handle of its own kind.
    ASSERT_EQ(m->bones.size(), 2u) << c.setting;
    for (const auto& bone : m->bones) {
      ASSERT_NE(bone, nullptr) << c.setting;
      EXPECT_EQ(bone->EntityClass(), "Bone");
    }
    m->FreeEntity();
  }
}

TEST_F(MeshLoaderChain, TheObjectLoaderTakesTheExtensionInAnyCase) {
  TempDir dir;
  const std::string path = dir.Put("MODEL.B3D", b3dw::Write(b3dw::Skinned()));
  for (int setting : {0, 1}) {
    TGlobal3D::Mesh_Loader = setting;
    objtest::LogCapture log;
    std::shared_ptr<TMesh> m = LoadAnimMesh(path);
    EXPECT_TRUE(log.lines.empty()) << setting;
    ASSERT_NE(m, nullptr) << setting;
    m->FreeEntity();
  }
}

// Test loaders, at the head of the chain while they live.
class CuttingLoader : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string&) override { return 0; }
  std::shared_ptr<TMesh> LoadMesh(platform::Stream& s, const std::string& u, const Ent& p, int f) override {
    return LoadAnimMesh(s, u, p, f);
  }
  std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& s, const std::string&, const Ent&, int) override {
    ++calls;
    s.ReadInt();
    std::vector<char> rest(std::size_t(s.Size()) + 1);
    s.ReadBytes(rest.data(), std::int64_t(rest.size()));  // one byte more than there is
    return nullptr;
  }
  int calls = 0;
};

class PositionSpy : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string&) override { return 0; }
  std::shared_ptr<TMesh> LoadMesh(platform::Stream& s, const std::string& u, const Ent& p, int f) override {
    return LoadAnimMesh(s, u, p, f);
  }
  std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& s, const std::string&, const Ent&, int) override {
    positions.push_back(s.Pos());
    return nullptr;
  }
  std::vector<std::int64_t> positions;
};

TEST_F(MeshLoaderChain, AReadPastTheEndFailsOneLoaderAndTheNextStartsFromTheSamePlace) {
  TempDir dir;
  const std::string path = dir.Put("model.b3d", b3dw::Write(b3dw::Skinned()));
  TMeshLoader* head = TMeshLoader::Head();
  {
    PositionSpy spy;
    CuttingLoader cutter;
    EXPECT_EQ(TMeshLoader::Head(), &cutter);
    EXPECT_EQ(cutter._succ, &spy);
    for (auto* command : {&LoadAnimMesh, &LoadMesh}) {
      std::shared_ptr<TMesh> m = command(path, nullptr, -1);
      ASSERT_NE(m, nullptr);
      m->FreeEntity();
    }
    EXPECT_EQ(cutter.calls, 2);
    EXPECT_EQ(spy.positions, (std::vector<std::int64_t>{0, 0}));
  }
  // Gone loaders leave the chain as it was.
  EXPECT_EQ(TMeshLoader::Head(), head);
}

// A cut file: the object reader's read past the end is its failure, and the core is asked next.
TEST_F(MeshLoaderChain, ACutFileFailsInEachLoaderInTurnAndLeavesNothing) {
  TempDir dir;
  std::vector<std::uint8_t> bytes = b3dw::Write(b3dw::Skinned());
  bytes.resize(bytes.size() - 10);
  const std::string path = dir.Put("cut.b3d", bytes);
  TGlobal3D::Mesh_Loader = 0;
  auto holder = CreatePivot();
  const SceneCounts counts = SceneCounts::Now();
  const std::size_t handles = HandleRegistry::ent_map.size();
  objtest::LogCapture log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadAnimMesh(path, holder), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Load File '" + path + "'\n");
  EXPECT_EQ(log.lines, std::vector<std::string>{"LoadAnimMesh: cannot load " + path +
                                                ": not a valid B3D file, or damaged or cut short"});
  b3dtest::ExpectSame(counts, SceneCounts::Now(), "cut");
  EXPECT_EQ(HandleRegistry::ent_map.size(), handles);
  EXPECT_EQ(holder->CountChildren(), 0);
  holder->FreeEntity();
}

// The world positions of every vertex of a mesh and its descendants, sorted.
std::vector<std::array<float, 3>> world_vertices(const std::shared_ptr<TEntity>& e) {
  std::vector<std::array<float, 3>> out;
  if (auto m = std::dynamic_pointer_cast<TMesh>(e)) {
    for (int si = 1; si <= m->CountSurfaces(); ++si) {
      auto s = m->GetSurface(si);
      for (int v = 0; v < s->CountVertices(); ++v) {
        TEntity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), m, nullptr);
        out.push_back({TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()});
      }
    }
  }
  for (int i = 1; i <= e->CountChildren(); ++i) {
    auto more = world_vertices(e->GetChild(i));
    out.insert(out.end(), more.begin(), more.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(MeshLoaderChain, LoadMeshGivesOneMeshUnderTheParentAndNothingOfTheHierarchy) {
  TempDir dir;
  const std::string path = dir.Put("hierarchy.b3d", b3dw::Write(b3dw::Hierarchy()));
  auto holder = CreatePivot();
  holder->PositionEntity(10, -3, 7);
  holder->RotateEntity(0, 45, 0);
  for (int setting : {1, 2}) {
    TGlobal3D::Mesh_Loader = setting;
    std::shared_ptr<TMesh> tree = LoadAnimMesh(path, holder);
    ASSERT_NE(tree, nullptr);
    const auto expected = world_vertices(tree);
    ASSERT_EQ(expected.size(), 3u);
    tree->FreeEntity();

    const std::size_t entities = Entity::entity_list.size(), handles = HandleRegistry::ent_map.size();
    std::shared_ptr<TMesh> m = LoadMesh(path, holder);
    ASSERT_NE(m, nullptr) << setting;
    // The object layer's loader names the mesh after the root node; the core names it not.
    EXPECT_EQ(m->EntityName(), setting == 1 ? "root" : "") << setting;
    EXPECT_EQ(m->EntityClass(), "Mesh") << setting;
    EXPECT_EQ(m->GetParent(), holder) << setting;
    EXPECT_EQ(m->CountChildren(), 0) << setting;
    EXPECT_EQ(m->Hidden(), 0) << setting;
    // The one mesh is all that stays, in the scene and among the handles.
    EXPECT_EQ(Entity::entity_list.size(), entities + 1) << setting;
    EXPECT_EQ(HandleRegistry::ent_map.size(), handles + 1) << setting;
    // Its vertices lie where the hierarchy's did: the parent's transform counts once.
    const auto got = world_vertices(m);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][std::size_t(k)], expected[i][std::size_t(k)], 1e-4) << setting;
    m->FreeEntity();
  }
  holder->FreeEntity();
}

TEST_F(MeshLoaderChain, LoadersKnowTheirExtensionsInAnyCase) {
  TMeshLoaderObjects objects_loader;
  TMeshLoaderTarnel core_loader;
  struct Case {
    const char* ext;
    int objects, core;
  };
  const Case cases[] = {{"b3d", 1, 1}, {"B3D", 1, 1}, {"md2", 1, 1}, {"3Ds", 1, 1},
                        {"OBJ", 1, 0}, {"x", 0, 0},   {"", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(objects_loader.CanLoadMesh(c.ext), c.objects) << c.ext;
    EXPECT_EQ(core_loader.CanLoadMesh(c.ext), c.core) << c.ext;
  }
}

TEST_F(MeshLoaderChain, FindMeshLoaderWalksTheEnginesChain) {
  TMeshLoader* head = TMeshLoader::Head();
  ASSERT_NE(dynamic_cast<TMeshLoaderObjects*>(head), nullptr);
  ASSERT_NE(dynamic_cast<TMeshLoaderTarnel*>(head->_succ), nullptr);
  EXPECT_EQ(head->_succ->_succ, nullptr);
  EXPECT_EQ(FindMeshLoader("obj"), head);
  EXPECT_EQ(FindMeshLoader("B3D"), head);
  EXPECT_EQ(FindMeshLoader("x"), nullptr);
}

TEST_F(MeshLoaderChain, FilesNoReaderTakesGiveTheirMessages) {
  TempDir dir;
  const std::vector<std::uint8_t> not_md2 = {'I', 'D', 'P', '3', 0, 0, 0, 0};
  const std::vector<std::uint8_t> md2_magic = {'I', 'D', 'P', '2', 8, 0, 0, 0};
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> lines;  // with the path after each
    std::string reason;              // of the command's own line, which comes last
  };
  const std::string cut = "not a valid MD2 file, or damaged or cut short";
  const Case cases[] = {
      {"bad.md2", not_md2, {" Invalid MD2 file: ", " LoadAnimMesh failed: "}, cut},
      // The header ends after the version: the reader's read past the end is that loader's
      // failure, which logs nothing of the reader's.
      {"good.md2", md2_magic, {}, cut},
      {"cut.md2", {'I', 'D'}, {}, cut},  // the magic itself is a read past the end
      {"model.3ds", not_md2, {" Invalid 3DS file: ", " LoadAnimMesh failed: "},
       "not a valid 3DS file, or damaged or cut short"},
      {"model.xyz", not_md2, {" LoadAnimMesh failed: "}, "no reader for the extension \"xyz\""},
      {"none.b3d", {}, {" Invalid b3d stream: "}, "no such file"},
  };
  for (const Case& c : cases) {
    const std::string path = c.name == "none.b3d" ? dir.File(c.name) : dir.Put(c.name, c.bytes);
    objtest::LogCapture log;
    EXPECT_EQ(LoadAnimMesh(path), nullptr) << c.name;
    std::vector<std::string> want;
    for (const std::string& l : c.lines) want.push_back(l + path);
    want.push_back("LoadAnimMesh: cannot load " + path + ": " + c.reason);
    EXPECT_EQ(log.lines, want) << c.name;
  }
  struct MD2Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string line;
  };
  const MD2Case md2[] = {{"bad.md2", not_md2, " Invalid MD2 file: "},
                         {"cut.md2", {'I'}, ""},
                         {"none.md2", {}, " Invalid MD2 stream: "}};
  for (const MD2Case& c : md2) {
    const std::string path = c.name == "none.md2" ? dir.File(c.name) : dir.Put(c.name, c.bytes);
    objtest::LogCapture log;
    EXPECT_EQ(LoadMD2(path), nullptr) << c.name;
    std::vector<std::string> want;
    if (!c.line.empty()) want.push_back(c.line + path);
    want.push_back("LoadMD2: cannot load " + path + ": " + (c.name == "none.md2" ? "no such file" : cut));
    EXPECT_EQ(log.lines, want) << c.name;
  }
}

}  // namespace
