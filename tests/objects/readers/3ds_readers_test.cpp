// The three 3DS readers side by side on files our writer makes: where they build the same model,
// where they differ, what the hierarchical reader keeps of the keyframer, the loader chain's
// choice between them, and input they must refuse without leaving anything behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/readers/3ds_reader.h"
#include "engine/core/readers/3ds_reader.h"
#include "platform/filesystem.h"
#include "platform/stream.h"
#include "tests/core/readers/3ds_test_files.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;

class Readers3DS : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    cwd_ = platform::CurrentDir();
  }
  void TearDown() override {
    EXPECT_EQ(platform::CurrentDir(), cwd_) << "the current directory was not put back";
    platform::ChangeDir(cwd_);
    ObjectsTest::TearDown();
  }
  std::string cwd_;
  b3dtest::KeepResourceDir keep_;
};

std::shared_ptr<TMesh> load_static(const std::string& path) {
  std::unique_ptr<platform::Stream> s = platform::ReadStream(path);
  return s ? T3DS().Load3DSFromStream(*s, path, nullptr, -1) : nullptr;
}

std::shared_ptr<TMesh> load_anim(const std::string& path, T3DS2* reader = nullptr) {
  T3DS2 own;
  std::unique_ptr<platform::Stream> s = platform::ReadStream(path);
  return s ? (reader ? *reader : own).LoadAnim3DSFromStream(*s, path, nullptr, -1) : nullptr;
}

// The surfaces of the meshes under an object-layer root, in order.
std::vector<Surface*> surfaces_under(const std::shared_ptr<TMesh>& root) {
  std::vector<Surface*> out;
  for (Entity* e : root->instance->child_list)
    if (auto* m = dynamic_cast<Mesh*>(e)) out.insert(out.end(), m->surf_list.begin(), m->surf_list.end());
  return out;
}

std::string child_names(const std::shared_ptr<TMesh>& root) {
  std::string s;
  for (Entity* e : root->instance->child_list) s += (s.empty() ? "" : ",") + e->name;
  return s;
}

std::string corner(const Surface* s, int tri, int k) {
  const int v = s->TriangleVertex(tri, k);
  std::ostringstream o;
  o << s->VertexX(v) << "," << s->VertexY(v) << "," << s->VertexZ(v);
  return o.str();
}

// Every triangle as its corners' positions and the material it is painted with.
std::string triangles(const std::vector<Surface*>& surfs) {
  std::ostringstream o;
  for (const Surface* s : surfs) {
    const Brush& b = *s->brush;
    o << "surface " << b.name << " " << b.red << "," << b.green << "," << b.blue << "\n";
    for (int t = 0; t < s->no_tris; ++t) {
      for (int k = 0; k < 3; ++k) o << " " << corner(s, t, k);
      o << "\n";
    }
  }
  return o.str();
}

std::vector<std::pair<std::string, m3dsw::Model>> written_files() {
  std::vector<std::pair<std::string, m3dsw::Model>> files;
  for (const std::string& name : m3dsw::ShapeNames()) {
    m3dsw::Model m;
    EXPECT_TRUE(m3dsw::Shape(name, "missing.tga", m));
    files.emplace_back(name, m);
  }
  m3dsw::Model groups;
  groups.materials = {m3dstest::Coloured("a", 0, 1, 0), m3dstest::Coloured("b", 0, 0, 1)};
  m3dsw::Object o = m3dstest::Triangle();
  o.vertices.push_back({-1, -2, -3});
  o.faces = {{0, 1, 2}, {3, 1, 0}, {2, 3, 1}};
  o.groups = {{"b", {2}}, {"a", {0, 2}}};
  groups.objects = {o, m3dstest::Triangle()};
  files.emplace_back("groups", groups);
  return files;
}

TEST_F(Readers3DS, TheStaticAndTheCoreReaderBuildTheSameTrianglesAndMaterials) {
  TempDir dir;
  for (const auto& [name, model] : written_files()) {
    const std::string path = dir.Put(name + ".3ds", m3dsw::Write(model));
    std::shared_ptr<TMesh> s = load_static(path);
    Mesh* core = Load3DSMesh(path, nullptr);
    ASSERT_NE(s, nullptr) << name;
    ASSERT_NE(core, nullptr) << name;
    // Both mirror z into our axes and take the corners the other way round.
    const std::string expected = triangles(core->surf_list);
    EXPECT_EQ(triangles(surfaces_under(s)), expected) << name;
    EXPECT_NE(expected.find("surface"), std::string::npos) << name;
    s->FreeEntity();
    core->FreeEntity();
  }
}

// The hierarchical reader: one mesh per object with the file's triangles, the dummy nodes as
// empty meshes after them, and the keys of each node in its frame slots.
TEST_F(Readers3DS, TheHierarchicalReaderKeepsTheObjectsAndTheKeyframerNodes) {
  TempDir dir;
  for (const auto& [name, model] : written_files()) {
    const std::string path = dir.Put(name + ".3ds", m3dsw::Write(model));
    T3DS2 reader;
    std::shared_ptr<TMesh> a = load_anim(path, &reader);
    ASSERT_NE(a, nullptr) << name;
    std::string names;
    for (const auto& o : model.objects) names += (names.empty() ? "" : ",") + o.name;
    for (const auto& n : model.nodes)
      if (n.name == "$$$DUMMY") names += "," + n.instance;
    EXPECT_EQ(child_names(a), names) << name;
    ASSERT_EQ(reader.nodes.size(), model.nodes.size()) << name;
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
      auto obj = std::dynamic_pointer_cast<TMesh>(reader.GetObject(int(i)));
      ASSERT_NE(obj, nullptr);
      ASSERT_EQ(obj->CountSurfaces(), 1);
      EXPECT_EQ(obj->CountTriangles(), int(model.objects[i].faces.size())) << name;
    }
    EXPECT_EQ(reader.GetObject(int(model.objects.size())), nullptr);
    EXPECT_EQ(reader.GetObject(-1), nullptr);
    a->FreeEntity();
  }

  m3dsw::Model model;
  ASSERT_TRUE(m3dsw::Shape("animated", "", model));
  T3DS2 reader;
  std::shared_ptr<TMesh> a = load_anim(dir.Put("anim.3ds", m3dsw::Write(model)), &reader);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(reader.nodes.size(), 2u);
  const T3DS2::Node& first = reader.nodes[0];
  EXPECT_EQ(first.name, "first");
  EXPECT_EQ(first.parent, 0xFFFF);
  // Frames 0, 10, 20 of a three-key track: slots 0, 2, 2, the last key written last.
  ASSERT_EQ(first.keys.size(), 3u);
  ASSERT_NE(first.keys[0], nullptr);
  EXPECT_EQ(first.keys[1], nullptr);
  ASSERT_NE(first.keys[2], nullptr);
  EXPECT_EQ(first.keys[2]->pos, (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(first.keys[0]->pos, (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(first.keys[0]->size, (std::vector<float>{1, 1, 1}));
  EXPECT_TRUE(first.keys[0]->rot.empty());
  EXPECT_EQ(reader.nodes[1].instance, "hand");
  EXPECT_EQ(reader.nodes[1].keys[0]->pos, (std::vector<float>{7, 8, 9}));
  // The master scale of 2.5 leaves the size as it is.
  auto obj = std::dynamic_pointer_cast<TMesh>(reader.GetObject(0));
  EXPECT_FLOAT_EQ(obj->MeshWidth(), 2);
  a->FreeEntity();
}

// Frame numbers past the signed range go to the last slot like any other past the count.
TEST_F(Readers3DS, AKeyFrameNumberOfAnySizeStaysInTheKeyArray) {
  TempDir dir;
  m3dsw::Model model;
  m3dsw::Node n;
  n.name = "n";
  n.position = {{0xFFFFFFFFu, {1, 2, 3, 0}}, {0x80000000u, {4, 5, 6, 0}}};
  model.nodes = {n};
  T3DS2 reader;
  std::shared_ptr<TMesh> a = load_anim(dir.Put("keys.3ds", m3dsw::Write(model)), &reader);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(reader.nodes.size(), 1u);
  ASSERT_EQ(reader.nodes[0].keys.size(), 2u);
  EXPECT_EQ(reader.nodes[0].keys[0], nullptr);
  EXPECT_EQ(reader.nodes[0].keys[1]->pos, (std::vector<float>{4, 5, 6}));
  a->FreeEntity();
}

enum Reader { kStatic, kAnim, kCore };

struct Loaded {
  std::shared_ptr<TMesh> s, a;
  Mesh* core = nullptr;
  std::vector<Surface*> Surfaces(Reader r) const {
    if (r == kCore) return core->surf_list;
    return surfaces_under(r == kStatic ? s : a);
  }
};

std::string describe(const Loaded& l, Reader r, int row) {
  const std::vector<Surface*> surfs = l.Surfaces(r);
  std::ostringstream o;
  switch (row) {
    case 0: o << (r == kCore ? l.core->name : (r == kStatic ? l.s : l.a)->instance->name); break;
    case 1: o << (r == kCore ? "" : child_names(r == kStatic ? l.s : l.a)); break;
    case 2: o << surfs.size(); break;
    case 3:
      for (int k = 0; k < 3; ++k) o << (k ? " " : "") << corner(surfs[0], 0, k);
      break;
    case 4: o << surfs[0]->brush->red * 255 << "," << surfs[0]->brush->green * 255 << "," << surfs[0]->brush->blue * 255; break;
    case 5: o << surfs[0]->brush->shine; break;
    case 6:
      for (int k = 0; k < 4; ++k) o << (k ? "," : "") << surfs[0]->vert_col[std::size_t(k)];
      break;
  }
  return o.str();
}

// What the readers' rules make differ, on one file: two materials, both grouping the one face.
TEST_F(Readers3DS, WhatTheReadersDoDifferently) {
  TempDir dir;
  m3dsw::Model model;
  model.materials = {m3dstest::Coloured("red", 1.0f, 0.5f, 0.0f), m3dstest::Coloured("blue", 0, 0, 1)};
  model.materials[1].shininess = 50;
  model.objects = {m3dstest::Triangle()};
  model.objects[0].groups = {{"red", {0}}, {"blue", {0}}};
  const std::string path = dir.Put("rules.3ds", m3dsw::Write(model));
  Loaded l{load_static(path), load_anim(path), Load3DSMesh(path, nullptr)};
  ASSERT_NE(l.s, nullptr);
  ASSERT_NE(l.a, nullptr);
  ASSERT_NE(l.core, nullptr);
  struct Row {
    const char* what;
    std::string by[3];  // static, hierarchical, core
  };
  const Row rows[] = {
      {"root's name", {"ROOT", "ROOT", ""}},
      // Each group a mesh of the object's name; the object's own mesh, left without faces, goes.
      {"meshes under the root", {"obj,obj", "obj", ""}},
      {"surfaces", {"2", "1", "2"}},
      // z mirrored and corners reversed by every reader.
      {"first triangle's corners", {"7,8,-10 4,5,-6 1,2,-3", "7,8,-10 4,5,-6 1,2,-3", "7,8,-10 4,5,-6 1,2,-3"}},
      // Without a map a material shows its diffuse colour; the hierarchical reader paints the
      // whole surface with the last group's.
      {"first surface's colour", {"255,127,0", "0,0,255", "255,127,0"}},
      {"first surface's shininess", {"0", "0.00196078", "0"}},
      {"first vertex colour", {"1,1,1,1", "0,0,0,0", "1,1,1,1"}},
  };
  for (int i = 0; i < int(std::size(rows)); ++i)
    for (Reader r : {kStatic, kAnim, kCore})
      EXPECT_EQ(describe(l, r, i), rows[i].by[r]) << rows[i].what << ", reader " << r;
  EXPECT_EQ(l.Surfaces(kAnim)[0]->brush->blue, 1.0f) << "the hierarchical reader takes blue, the last group";
  l.s->FreeEntity();
  l.a->FreeEntity();
  l.core->FreeEntity();
}

// The colour of the first surface with triangles on the mesh or below it, 0-255.
std::string painted_colour(const MeshH& m) {
  for (int i = 1; i <= CountSurfaces(m); ++i) {
    const SurfH s = GetSurface(m, i);
    if (!s || CountTriangles(s) == 0) continue;
    const std::shared_ptr<TBrush> b = GetSurfaceBrush(s);
    std::ostringstream o;
    o << *b->red * 255 << "," << *b->green * 255 << "," << *b->blue * 255;
    FreeBrush(b);
    return o.str();
  }
  for (int i = 1; i <= CountChildren(m); ++i)
    if (auto child = std::dynamic_pointer_cast<TMesh>(GetChild(m, i))) {
      const std::string found = painted_colour(child);
      if (!found.empty()) return found;
    }
  return "";
}

// A material's diffuse colour paints its faces when it has no texture, whichever chunk holds the
// colour and whether a map that fails to load came first, on every reader the chain offers.
TEST_F(Readers3DS, AMaterialWithoutATextureShowsItsDiffuseColour) {
  TempDir dir;
  struct Case {
    const char* what;
    m3dsw::Material material;
    std::string colour;
  };
  m3dsw::Material bytes;
  bytes.diffuse_byte = std::array<std::uint8_t, 3>{200, 40, 10};
  m3dsw::Material floats = m3dstest::Coloured("", 0.0f, 0.5f, 1.0f);
  m3dsw::Material failed_map = bytes;
  failed_map.map1 = m3dsw::Map{"missing.tga", std::nullopt};
  m3dsw::Material plain;
  const Case cases[] = {
      {"bytes", bytes, "200,40,10"},
      {"floats", floats, "0,127,255"},
      {"a map that fails", failed_map, "200,40,10"},
      {"no colour", plain, "255,255,255"},
  };
  objtest::KeepInt keep_loader(TGlobal3D::Mesh_Loader);
  objtest::KeepInt keep_3ds2(TGlobal3D::Loader_3DS2);
  struct Road {
    const char* what;
    int mesh_loader, loader_3ds2;
  };
  const Road roads[] = {{"static", 1, 0}, {"hierarchical", 1, 1}, {"core", 2, 0}};
  for (const Case& c : cases) {
    m3dsw::Model model;
    model.materials = {c.material};
    model.materials[0].name = "paint";
    model.objects = {m3dstest::Triangle()};
    model.objects[0].groups = {{"paint", {0}}};
    const std::string path = dir.Put(std::string(c.what) + ".3ds", m3dsw::Write(model));
    for (const Road& r : roads) {
      TGlobal3D::Mesh_Loader = r.mesh_loader;
      TGlobal3D::Loader_3DS2 = r.loader_3ds2;
      MeshH m = LoadAnimMesh(path);
      ASSERT_TRUE(m) << c.what << ", " << r.what;
      EXPECT_EQ(painted_colour(m), c.colour) << c.what << ", " << r.what;
      FreeEntity(m);
    }
  }
}

TEST_F(Readers3DS, AGroupOfMoreVerticesThanASurfaceHoldsSplitsIntoSurfacesOfOneBrush) {
  TempDir dir;
  m3dsw::Model model;
  model.materials = {m3dstest::Coloured("red", 1, 0, 0)};
  m3dsw::Object o = m3dstest::Triangle();
  o.faces.assign(30000, {0, 1, 2});
  m3dsw::Group g{"red", {}};
  for (int i = 0; i < 30000; ++i) g.faces.push_back(i);
  o.groups = {g};
  model.objects = {o};
  std::shared_ptr<TMesh> s = load_static(dir.Put("big.3ds", m3dsw::Write(model)));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->CountChildren(), 1);
  auto group = std::dynamic_pointer_cast<TMesh>(s->GetChild(1));
  ASSERT_EQ(group->CountSurfaces(), 2);
  EXPECT_EQ(group->CountTriangles(), 30000);
  for (Surface* surf : group->mesh()->surf_list) {
    EXPECT_LE(surf->no_verts, Surface::kMaxVertices);
    EXPECT_EQ(surf->brush->name, "red");
  }
  s->FreeEntity();
}

// With Mesh_Transform on, a group's vertices are taken back through its object's matrix.
TEST_F(Readers3DS, MeshTransformMovesGroupVerticesByTheInverseMatrix) {
  TempDir dir;
  m3dsw::Model model;
  model.materials = {m3dstest::Coloured("red", 1, 0, 0)};
  model.objects = {m3dstest::Triangle()};
  model.objects[0].matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0};
  model.objects[0].groups = {{"red", {0}}};
  const std::string path = dir.Put("moved.3ds", m3dsw::Write(model));
  const int saved = TGlobal3D::Mesh_Transform;
  for (int on : {0, 1}) {
    TGlobal3D::Mesh_Transform = on;
    std::shared_ptr<TMesh> s = load_static(path);
    ASSERT_NE(s, nullptr);
    Surface* surf = surfaces_under(s)[0];
    EXPECT_FLOAT_EQ(surf->VertexX(2), on ? 1 - 5 : 1) << on;
    EXPECT_FLOAT_EQ(surf->VertexY(2), 2) << on;
    s->FreeEntity();
  }
  TGlobal3D::Mesh_Transform = saved;
}

// The chain reads ".3ds" with the static reader unless Loader_3DS2 is set; LoadMesh gives one mesh.
TEST_F(Readers3DS, TheChainChoosesTheReaderBySetting) {
  TempDir dir;
  m3dsw::Model model;
  ASSERT_TRUE(m3dsw::Shape("animated", "", model));
  const std::string path = dir.Put("anim.3ds", m3dsw::Write(model));
  const int saved = TGlobal3D::Loader_3DS2;
  struct Case {
    int loader_3ds2;
    std::string children;
  };
  // The static reader makes a mesh per group and frees an object left without faces; the
  // hierarchical one adds the dummy "hand".
  const Case cases[] = {{0, "first,first,second"}, {1, "first,second,hand"}};
  for (const Case& c : cases) {
    TGlobal3D::Loader_3DS2 = c.loader_3ds2;
    std::shared_ptr<TMesh> m = LoadAnimMesh(path);
    ASSERT_NE(m, nullptr) << c.loader_3ds2;
    EXPECT_EQ(child_names(m), c.children) << c.loader_3ds2;
    m->FreeEntity();
    std::shared_ptr<TMesh> one = LoadMesh(path);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->CountChildren(), 0);
    EXPECT_EQ(std::string(one->name()), "ROOT");
    EXPECT_EQ(std::string(one->class_name()), "Mesh");
    EXPECT_EQ(one->CountTriangles(), 24);
    one->FreeEntity();
  }
  TGlobal3D::Loader_3DS2 = saved;
  objtest::LogCapture log;
  EXPECT_EQ(LoadAnimMesh(dir.File("missing.3ds")), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{" Invalid 3ds stream: " + dir.File("missing.3ds"),
                                                 "LoadAnimMesh: cannot load " + dir.File("missing.3ds") +
                                                     ": no such file"}));
}

TEST_F(Readers3DS, BadInputIsRefusedAndLeavesNothing) {
  TempDir dir;
  const SceneCounts before = SceneCounts::Now();
  const std::size_t handles = HandleRegistry::ent_map.size();
  for (const m3dstest::BadCase& c : m3dstest::BadCases()) {
    for (bool anim : {false, true}) {
      const std::string what = std::string(c.what) + (anim ? ", hierarchical" : ", static");
      platform::MemoryStream stream(c.bytes);
      const std::string url = dir.File("bad.3ds");
      objtest::LogCapture log;
      const auto read = [&] {
        return anim ? T3DS2().LoadAnim3DSFromStream(stream, url, nullptr, -1)
                    : T3DS().Load3DSFromStream(stream, url, nullptr, -1);
      };
      if (anim && c.face_numbers) {
        std::shared_ptr<TMesh> m = read();
        ASSERT_NE(m, nullptr) << what;
        m->FreeEntity();
      } else if (c.header) {
        EXPECT_EQ(read(), nullptr) << what;
        EXPECT_EQ(log.lines, std::vector<std::string>{" Invalid 3DS file: " + url}) << what;
      } else {
        EXPECT_THROW(read(), platform::StreamReadException) << what;
      }
      EXPECT_EQ(platform::CurrentDir(), cwd_) << what;
      b3dtest::ExpectSame(before, SceneCounts::Now(), what);
      EXPECT_EQ(HandleRegistry::ent_map.size(), handles) << what;
    }
  }
}

// A cut file no longer matches its main chunk's length; with the length made to fit, the cut
// lands inside a chunk. Neither leaves anything, nor a changed folder.
TEST_F(Readers3DS, AFileCutAnywhereLeavesNothing) {
  TempDir dir;
  m3dsw::Model model;
  ASSERT_TRUE(m3dsw::Shape("animated", "", model));
  const std::vector<std::uint8_t> whole = m3dsw::Write(model);
  const SceneCounts before = SceneCounts::Now();
  const std::string url = dir.File("cut.3ds");
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    for (bool patch : {false, true}) {
      std::vector<std::uint8_t> part(whole.begin(), whole.begin() + long(cut));
      if (patch && part.size() >= 6)
        for (int i = 0; i < 4; ++i) part[2 + std::size_t(i)] = std::uint8_t(cut >> (8 * i));
      for (bool anim : {false, true}) {
        platform::MemoryStream stream(part);
        objtest::LogCapture log;
        std::shared_ptr<TMesh> m;
        try {
          m = anim ? T3DS2().LoadAnim3DSFromStream(stream, url, nullptr, -1)
                   : T3DS().Load3DSFromStream(stream, url, nullptr, -1);
        } catch (const platform::StreamReadException&) {
        }
        if (!patch) {
          EXPECT_EQ(m, nullptr) << cut;
        }
        if (m) m->FreeEntity();
        const std::string what = "cut at " + std::to_string(cut) + (anim ? " hierarchical" : " static");
        b3dtest::ExpectSame(before, SceneCounts::Now(), what);
        EXPECT_EQ(platform::CurrentDir(), cwd_) << what;
      }
    }
  }
}

}  // namespace

namespace {

// The file on each of the three readers, the surfaces with triangles given to check, then freed.
void each_reader(const std::string& path, const std::function<void(const char*, const std::vector<Surface*>&)>& check) {
  for (const char* reader : {"static", "hierarchical", "core"}) {
    std::shared_ptr<TMesh> root;
    Mesh* core = nullptr;
    std::vector<Surface*> surfs;
    if (reader[0] == 'c') {
      core = Load3DSMesh(path, nullptr);
      ASSERT_NE(core, nullptr);
      surfs = core->surf_list;
    } else {
      root = reader[0] == 's' ? load_static(path) : load_anim(path);
      ASSERT_NE(root, nullptr) << reader;
      surfs = surfaces_under(root);
    }
    std::erase_if(surfs, [](const Surface* s) { return s->no_tris <= 0; });
    check(reader, surfs);
    if (root) root->FreeEntity();
    if (core) core->FreeEntity();
  }
}

// The least dot product of a corner's normal with its triangle's own unit normal, over them all.
float least_dot(const std::vector<Surface*>& surfs) {
  float least = 2;
  for (Surface* s : surfs)
    for (int t = 0; t < s->no_tris; ++t) {
      const float nx = s->TriangleNX(t), ny = s->TriangleNY(t), nz = s->TriangleNZ(t);
      const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
      for (int k = 0; k < 3; ++k) {
        const int v = s->TriangleVertex(t, k);
        least = std::min(least, (s->VertexNX(v) * nx + s->VertexNY(v) * ny + s->VertexNZ(v) * nz) / length);
      }
    }
  return least;
}

}  // namespace

// A cube's sides, two faces each: with a smoothing group a side, every corner takes its own side's
// normal (the shared corners split); with no group (0) each face is flat; all in one group, or
// with no list, the corners are smoothed over the sides they join. Half the faces go to a material
// group, so that the triangle mesh's surface and a group's surface are both seen.
TEST_F(Readers3DS, SmoothingGroupsGiveHardEdgesWhereFacesShareNone) {
  const float centre[3] = {0, 0, 0};
  m3dsw::Model model;
  model.materials = {m3dstest::Coloured("red", 1, 0, 0)};
  m3dsw::Object cube = m3dsw::Cube("box", 2, centre);
  cube.groups = {{"red", {0, 1, 2, 3, 4, 5}}};
  std::vector<std::uint32_t> sides;
  for (int f = 0; f < 12; ++f) sides.push_back(1u << (f / 2));
  const struct {
    const char* what;
    std::vector<std::uint32_t> groups;
    bool flat;
  } cases[] = {
      {"a group a side", sides, true},
      {"no groups", std::vector<std::uint32_t>(12, 0), true},
      {"one group", std::vector<std::uint32_t>(12, 1), false},
      {"no list", {}, false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    cube.smoothing = c.groups;
    model.objects = {cube};
    each_reader(dir.Put("box.3ds", m3dsw::Write(model)), [&](const char* reader, const std::vector<Surface*>& surfs) {
      // The hierarchical reader paints the whole object with the material: one surface.
      ASSERT_EQ(surfs.size(), reader[0] == 'h' ? 1u : 2u) << c.what << ", " << reader;
      if (c.flat)
        EXPECT_GT(least_dot(surfs), 0.999f) << c.what << ", " << reader;
      else
        EXPECT_LT(least_dot(surfs), 0.9f) << c.what << ", " << reader;
    });
  }
}

// The file's v runs up the picture, ours down: (0.25, 0.75) is our (0.25, 0.25), in both sets.
TEST_F(Readers3DS, TextureCoordinatesRunDownThePicture) {
  m3dsw::Model model;
  model.objects = {m3dstest::Triangle()};
  TempDir dir;
  each_reader(dir.Put("uv.3ds", m3dsw::Write(model)), [&](const char* reader, const std::vector<Surface*>& surfs) {
    ASSERT_EQ(surfs.size(), 1u) << reader;
    const Surface& s = *surfs[0];
    const float want[3][2] = {{0.25f, 0.25f}, {0, 1}, {1, 0}};  // the file's (0.25, 0.75), (0, 0), (1, 1)
    for (int set = 0; set < 2; ++set)
      for (int v = 0; v < 3; ++v) {
        EXPECT_FLOAT_EQ(s.VertexU(v, set), want[v][0]) << reader << " vertex " << v << " set " << set;
        EXPECT_FLOAT_EQ(s.VertexV(v, set), want[v][1]) << reader << " vertex " << v << " set " << set;
      }
  });
}

// A model standing on the file's z (up) lies along our -z on every road, its file y our y; a turn
// of pitch 90 stands it up, its file y then our z.
TEST_F(Readers3DS, AModelStandingInTheFileStandsUpTurnedByPitch) {
  m3dsw::Model model;
  m3dsw::Object o = m3dstest::Triangle();
  o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 2, 5}};
  model.objects = {o};
  TempDir dir;
  const std::string path = dir.Put("stand.3ds", m3dsw::Write(model));
  objtest::KeepInt keep(TGlobal3D::Mesh_Loader);
  for (const int library : {0, 1}) {
    LibraryMeshes(library);
    std::shared_ptr<TMesh> m = LoadMesh(path);
    ASSERT_NE(m, nullptr) << library;
    ASSERT_EQ(CountSurfaces(m), 1) << library;
    const SurfH s = GetSurface(m, 1);
    int tip = 0;
    while (tip < 3 && !(VertexX(s, tip) == 0.0f && VertexY(s, tip) == 2.0f)) ++tip;
    ASSERT_LT(tip, 3) << library;
    EXPECT_FLOAT_EQ(VertexZ(s, tip), -5) << library;
    RotateEntity(m, 90, 0, 0);
    TFormPoint(VertexX(s, tip), VertexY(s, tip), VertexZ(s, tip), m, nullptr);
    EXPECT_NEAR(TFormedX(), 0, 1e-4f) << library;
    EXPECT_NEAR(TFormedY(), 5, 1e-4f) << library;
    EXPECT_NEAR(TFormedZ(), 2, 1e-4f) << library;
    m->FreeEntity();
  }
}
