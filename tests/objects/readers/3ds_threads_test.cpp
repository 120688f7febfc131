// A large 3DS file's normals worked out on other threads while the walk goes on: every reader
// builds the same model to the bit whatever the thread count, and a load that fails part way
// leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/readers/3ds_reader.h"
#include "engine/core/readers/reader_threads.h"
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
// vertices), some with material groups and matrices: past the size from which the readers use
// threads.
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

// Every surface of the mesh and of the meshes under it, in order, as bytes.
void collect(const Entity* e, std::vector<std::string>& out) {
  if (const auto* m = dynamic_cast<const Mesh*>(e))
    for (const Surface* s : m->surf_list) out.push_back(readertest::SurfaceBytes(*s));
  for (const Entity* c : e->child_list) collect(c, out);
}

std::vector<std::string> loaded(Reader r, const std::string& path) {
  std::vector<std::string> out;
  if (r == Reader::kCore) {
    Mesh* m = Load3DSMesh(path, nullptr);
    if (!m) return out;
    collect(m, out);
    m->FreeEntity();
  } else {
    std::shared_ptr<TMesh> root = load_objects(r, path);
    if (!root) return out;
    collect(root->instance, out);
    root->FreeEntity();
  }
  return out;
}

class Threads3DS : public objtest::ObjectsTest {
 protected:
  void TearDown() override {
    TGlobal3D::Mesh_Transform = saved_transform_;
    ObjectsTest::TearDown();
  }
  int saved_transform_ = TGlobal3D::Mesh_Transform;
  readertest::KeepThreads keep_;
  TempDir dir_;
};

TEST_F(Threads3DS, ALargeFileIsTheSameModelWhateverTheThreadCount) {
  const std::vector<std::uint8_t> bytes = m3dsw::Write(large_model());
  ASSERT_GE(bytes.size(), reader_threads::kFromBytes);
  const std::string path = dir_.Put("large.3ds", bytes);
  for (Reader r : {Reader::kCore, Reader::kStatic, Reader::kHierarchical})
    for (int transform : {0, 1}) {
      TGlobal3D::Mesh_Transform = transform;
      std::vector<std::string> first;
      for (unsigned threads : {1u, 2u, 8u}) {
        reader_threads::SetMost(threads);
        const std::string what = "reader " + std::to_string(int(r)) + ", transform " + std::to_string(transform) +
                                 ", " + std::to_string(threads) + " threads";
        const std::vector<std::string> got = loaded(r, path);
        if (first.empty()) {
          first = got;
          EXPECT_GE(first.size(), 8u) << what;
          continue;
        }
        ASSERT_EQ(got.size(), first.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == first[i]) << what << ", surface " << i;
      }
    }
}

// The last object names a vertex it lacks: the objects before it have their normals worked out
// meanwhile, and all of it goes.
TEST_F(Threads3DS, ALargeFileFailingAtItsEndLeavesNothing) {
  m3dsw::Model model = large_model();
  model.objects.back().faces.push_back({0, 1, int(model.objects.back().vertices.size())});
  const std::string path = dir_.Put("bad.3ds", m3dsw::Write(model));
  const b3dtest::SceneCounts before = b3dtest::SceneCounts::Now();
  const std::size_t handles = HandleRegistry::ent_map.size();
  for (unsigned threads : {1u, 8u}) {
    reader_threads::SetMost(threads);
    const std::string what = std::to_string(threads) + " threads";
    EXPECT_EQ(Load3DSMesh(path, nullptr), nullptr) << what;
    EXPECT_THROW(load_objects(Reader::kStatic, path), platform::StreamReadException) << what;
    EXPECT_THROW(load_objects(Reader::kHierarchical, path), platform::StreamReadException) << what;
    b3dtest::ExpectSame(before, b3dtest::SceneCounts::Now(), what);
    EXPECT_EQ(HandleRegistry::ent_map.size(), handles) << what;
  }
}

}  // namespace
