// A large 3DS file: every reader gives each surface the normals its triangles give, the positions
// moved or not as the settings say, and a load that fails part way leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/3ds_reader.h"
#include "engine/objects/readers/3ds_reader.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/world/global3d.h"
#include "platform/stream.h"
#include "tests/core/readers/3ds_test_files.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tests/objects/readers/same_model.h"

namespace {

using b3dtest::TempDir;

// Objects of a grid each whose every fourth position is repeated (so that the weld joins
// vertices), some with material groups and matrices: a file of several megabytes.
m3dsw::Model large_model() {
  m3dsw::Model m;
  m.materials = {m3dstest::Coloured("red", 1, 0, 0), m3dstest::Coloured("blue", 0, 0, 1)};
  constexpr int kSide = 120;
  for (int o = 0; o < 8; ++o) {
    m3dsw::Object ob;
    ob.name = "part" + std::to_string(o);
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) ob.vertices.push_back({float(i) * 0.5f, float((i * j + o) % 7) * 0.125f, float(j)});
    for (int v = 0; v < kSide * kSide; v += 4) ob.vertices.push_back(ob.vertices[std::size_t(v)]);
    for (int j = 0; j + 1 < kSide; ++j)
      for (int i = 0; i + 1 < kSide; ++i) {
        const int a = j * kSide + i;
        ob.faces.push_back({a, a + kSide, a + 1});
        ob.faces.push_back({a + 1, a + kSide, a + kSide + 1});
      }
    for (std::size_t v = 0; v < ob.vertices.size(); ++v) ob.uvs.push_back({float(v % 97) / 97, float(v % 89) / 89});
    if (o % 3 == 1) {
      m3dsw::Group g{o % 2 ? "red" : "blue", {}};
      for (int f = o; f < int(ob.faces.size()); f += 5) g.faces.push_back(f);
      ob.groups.push_back(g);
    }
    if (o % 2) ob.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, float(o), 2, -3};
    m.objects.push_back(ob);
  }
  return m;
}

enum class Reader { kCore, kStatic, kHierarchical };

std::shared_ptr<TMesh> load_objects(Reader r, const std::string& path) {
  std::unique_ptr<platform::Stream> s = platform::ReadStream(path);
  if (!s) return nullptr;
  return r == Reader::kStatic ? T3DS().Load3DSFromStream(*s, path, nullptr, -1)
                              : T3DS2().LoadAnim3DSFromStream(*s, path, nullptr, -1);
}

// Every surface of the mesh and of the meshes under it, in order, as bytes: as loaded, and with
// its normals worked out again from its triangles.
void collect(Entity* e, std::vector<std::string>& out, std::vector<std::string>& renormalled) {
  if (auto* m = dynamic_cast<Mesh*>(e))
    for (Surface* s : m->surf_list) {
      out.push_back(readertest::SurfaceBytes(*s));
      s->UpdateNormals();
      renormalled.push_back(readertest::SurfaceBytes(*s));
    }
  for (Entity* c : e->child_list) collect(c, out, renormalled);
}

void loaded(Reader r, const std::string& path, std::vector<std::string>& out, std::vector<std::string>& renormalled) {
  if (r == Reader::kCore) {
    Mesh* m = Load3DSMesh(path, nullptr);
    if (!m) return;
    collect(m, out, renormalled);
    m->FreeEntity();
  } else {
    std::shared_ptr<TMesh> root = load_objects(r, path);
    if (!root) return;
    collect(root->instance, out, renormalled);
    root->FreeEntity();
  }
}

class Large3DS : public objtest::ObjectsTest {
 protected:
  void TearDown() override {
    TGlobal3D::Mesh_Transform = saved_transform_;
    ObjectsTest::TearDown();
  }
  int saved_transform_ = TGlobal3D::Mesh_Transform;
  TempDir dir_;
};

TEST_F(Large3DS, EverySurfaceOfALargeFileHasTheNormalsOfItsTriangles) {
  const std::vector<std::uint8_t> bytes = m3dsw::Write(large_model());
  ASSERT_GE(bytes.size(), std::size_t(4) << 20);
  const std::string path = dir_.Put("large.3ds", bytes);
  for (Reader r : {Reader::kCore, Reader::kStatic, Reader::kHierarchical}) {
    std::vector<std::string> kept;
    for (int transform : {0, 1}) {
      TGlobal3D::Mesh_Transform = transform;
      const std::string what = "reader " + std::to_string(int(r)) + ", transform " + std::to_string(transform);
      std::vector<std::string> got, renormalled;
      loaded(r, path, got, renormalled);
      EXPECT_GE(got.size(), 8u) << what;
      ASSERT_EQ(got.size(), renormalled.size()) << what;
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == renormalled[i]) << what << ", surface " << i;
      // The core reader pays no heed to the setting.
      if (transform == 0) {
        kept = got;
      } else if (r == Reader::kCore) {
        EXPECT_TRUE(got == kept) << what;
      }
    }
  }
}

// The last object names a vertex it lacks: the objects before it were finished, and all of it goes.
TEST_F(Large3DS, ALargeFileFailingAtItsEndLeavesNothing) {
  m3dsw::Model model = large_model();
  model.objects.back().faces.push_back({0, 1, int(model.objects.back().vertices.size())});
  const std::string path = dir_.Put("bad.3ds", m3dsw::Write(model));
  const b3dtest::SceneCounts before = b3dtest::SceneCounts::Now();
  const std::size_t handles = HandleRegistry::ent_map.size();
  EXPECT_EQ(Load3DSMesh(path, nullptr), nullptr);
  EXPECT_THROW(load_objects(Reader::kStatic, path), platform::StreamReadException);
  EXPECT_THROW(load_objects(Reader::kHierarchical, path), platform::StreamReadException);
  b3dtest::ExpectSame(before, b3dtest::SceneCounts::Now(), "bad file");
  EXPECT_EQ(HandleRegistry::ent_map.size(), handles);
}

}  // namespace
