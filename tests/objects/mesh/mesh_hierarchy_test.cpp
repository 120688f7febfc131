// The commands over a whole hierarchy: they reach every mesh of it once, in the order the
// descendants are numbered (each child, then its subtree), through trees of every shape; and the
// loads that merge a model keep that order in the one mesh they give.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/tarnel.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tools/3ds_writer/3ds_writer.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace {

using MeshH = std::shared_ptr<TMesh>;

class MeshHierarchy : public objtest::ObjectsTest {};

// A tree under a root mesh: node k is made under parent (-1: the root), then moves re-parent
// some, so that the order of the children differs from the order of making.
struct Node {
  int parent;
  bool mesh;
};
struct Move {
  int node, parent;
};
struct Shape {
  const char* name;
  std::vector<Node> nodes;
  std::vector<Move> moves;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"flat", {{-1, true}, {-1, true}, {-1, true}, {-1, true}}, {}},
      {"chain", {{-1, true}, {0, true}, {1, true}, {2, true}, {3, true}}, {}},
      {"meshes under pivots", {{-1, false}, {0, true}, {0, false}, {2, true}, {2, true}, {-1, true}}, {}},
      {"children added late", {{-1, true}, {-1, true}, {0, true}, {1, true}, {0, true}, {2, false}, {5, true}}, {}},
      {"re-parented", {{-1, true}, {-1, true}, {-1, true}, {0, true}, {1, true}}, {{0, 2}, {4, 3}}},
      {"no meshes below", {{-1, false}, {0, false}}, {}},
  };
  return all;
}

// Mesh k has one surface of one triangle whose first vertex lies at x = k + 1; the root's at 0.
void add_marked_surface(const MeshH& m, float x) {
  std::shared_ptr<TSurface> s = CreateSurface(m);
  AddVertex(s, x, 0, 0);
  AddVertex(s, x, 1, 0);
  AddVertex(s, x + 1, 0, 0);
  AddTriangle(s, 0, 1, 2);
}

struct Tree {
  MeshH root;
  std::vector<std::shared_ptr<TEntity>> nodes;
};

Tree make(const Shape& shape) {
  Tree t;
  t.root = CreateMesh();
  add_marked_surface(t.root, 0);
  for (std::size_t k = 0; k < shape.nodes.size(); ++k) {
    const Node& n = shape.nodes[k];
    const std::shared_ptr<TEntity> parent = n.parent < 0 ? std::shared_ptr<TEntity>(t.root) : t.nodes[std::size_t(n.parent)];
    if (n.mesh) {
      MeshH m = CreateMesh(parent);
      add_marked_surface(m, float(k + 1));
      t.nodes.push_back(m);
    } else {
      t.nodes.push_back(CreatePivot(parent));
    }
  }
  for (const Move& m : shape.moves) EntityParent(t.nodes[std::size_t(m.node)], t.nodes[std::size_t(m.parent)]);
  return t;
}

// The meshes of the hierarchy as the numbered walk gives them, asking for each number in turn:
// the root first.
std::vector<MeshH> numbered_meshes(const MeshH& root) {
  std::vector<MeshH> out{root};
  const int count = TEntity::CountAllChildren(root, 0);
  for (int i = 1; i <= count; ++i) {
    int counter = 0;
    if (auto m = std::dynamic_pointer_cast<TMesh>(root->GetChildFromAll(i, counter))) out.push_back(m);
  }
  return out;
}

float first_x(const MeshH& m, int surface) { return m->GetSurface(surface)->VertexX(0); }

TEST_F(MeshHierarchy, CollapseTakesTheMeshesInTheNumberedOrder) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    Tree t = make(shape);
    std::vector<float> expected;
    for (const MeshH& m : numbered_meshes(t.root)) expected.push_back(first_x(m, 1));
    MeshH merged = t.root->CollapseAnimMesh();
    ASSERT_TRUE(merged);
    std::vector<float> got;
    for (int s = 1; s <= merged->CountSurfaces(); ++s) got.push_back(first_x(merged, s));
    EXPECT_EQ(got, expected);
    FreeEntity(merged);
    FreeEntity(t.root);
  }
}

TEST_F(MeshHierarchy, PositionScaleAndRotateReachEveryMeshOnce) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    Tree t = make(shape);
    const std::vector<MeshH> meshes = numbered_meshes(t.root);
    std::vector<float> before;
    for (const MeshH& m : meshes) before.push_back(first_x(m, 1));
    PositionAnimMesh(t.root, 10, 0, 0);
    for (std::size_t k = 0; k < meshes.size(); ++k) EXPECT_FLOAT_EQ(first_x(meshes[k], 1), before[k] + 10) << k;
    ScaleAnimMesh(t.root, 2, 1, 1);
    for (std::size_t k = 0; k < meshes.size(); ++k) EXPECT_FLOAT_EQ(first_x(meshes[k], 1), 2 * (before[k] + 10)) << k;
    RotateAnimMesh(t.root, 0, 180, 0);
    for (std::size_t k = 0; k < meshes.size(); ++k)
      EXPECT_NEAR(first_x(meshes[k], 1), -2 * (before[k] + 10), 1e-3) << k;
    FreeEntity(t.root);
  }
}

// A hierarchy made in the core gets a handle of its class for every descendant; one it had
// already stays.
TEST_F(MeshHierarchy, CreateAllChildrenWrapsEveryDescendantOnce) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    Mesh* root = CreateMesh_(nullptr);
    std::vector<Entity*> nodes;
    for (const Node& n : shape.nodes) {
      Entity* parent = n.parent < 0 ? static_cast<Entity*>(root) : nodes[std::size_t(n.parent)];
      nodes.push_back(n.mesh ? static_cast<Entity*>(CreateMesh_(parent)) : static_cast<Entity*>(CreatePivot_(parent)));
    }
    for (const Move& m : shape.moves) EntityParent_(nodes[std::size_t(m.node)], nodes[std::size_t(m.parent)], 1);
    std::shared_ptr<TEntity> first =
        shape.nodes[0].mesh ? std::shared_ptr<TEntity>(TMesh::CreateObject(static_cast<Mesh*>(nodes[0])))
                            : std::shared_ptr<TEntity>(TPivot::CreateObject(static_cast<Pivot*>(nodes[0])));
    MeshH h = TMesh::CreateObject(root);
    h->CreateAllChildren();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const std::shared_ptr<TEntity> got = TEntity::GetObject(nodes[k]);
      ASSERT_TRUE(got) << k;
      if (shape.nodes[k].mesh)
        EXPECT_TRUE(std::dynamic_pointer_cast<TMesh>(got)) << k;
      else
        EXPECT_TRUE(std::dynamic_pointer_cast<TPivot>(got)) << k;
    }
    EXPECT_EQ(TEntity::GetObject(nodes[0]), first);
    EXPECT_TRUE(objtest::MirrorsMatch());
    FreeEntity(h);
  }
}

// A model of nested parts, written by our writers: loaded as one mesh, it holds the surfaces of
// the parts' meshes with their vertices, in the order the hierarchical load numbers the parts.
b3dw::Node b3d_part(const std::string& name, float x, bool mesh) {
  b3dw::Node node;
  node.name = name;
  if (!mesh) return node;
  b3dw::Mesh m;
  m.brush = 0;
  for (int k = 0; k < 3; ++k) {
    b3dw::Vertex v;
    v.pos[0] = x + float(k % 2);
    v.pos[1] = float(k / 2);
    m.vertices.push_back(v);
  }
  m.surfaces.push_back({0, {{0, 1, 2}}});
  node.mesh = m;
  return node;
}

std::vector<std::uint8_t> nested_b3d() {
  b3dw::Model model;
  model.brushes.push_back(b3dw::Brush{});
  model.root = b3d_part("root", 0, true);
  b3dw::Node a = b3d_part("a", 1, true);
  b3dw::Node group = b3d_part("group", 0, false);
  group.children = {b3d_part("b", 2, true), b3d_part("c", 3, true)};
  b3dw::Node d = b3d_part("d", 4, true);
  d.children = {b3d_part("e", 5, true)};
  a.children = {group, d};
  model.root.children = {a, b3d_part("f", 6, true)};
  return b3dw::Write(model);
}

std::vector<std::uint8_t> parts_3ds() {
  m3dsw::Model model;
  for (int p = 0; p < 5; ++p) {
    m3dsw::Object o;
    o.name = "part" + std::to_string(p);
    const float x = float(p * 3);
    o.vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}};
    o.faces = {{0, 2, 1}, {1, 2, 3}};
    model.objects.push_back(std::move(o));
  }
  return m3dsw::Write(model);
}

// Five blocks of vertices, each choosing a material; the last chooses the second's again, so its
// face joins that block's surface.
std::vector<std::uint8_t> blocks_obj() {
  std::string text = "mtllib m.mtl\n";
  for (int b = 0; b < 5; ++b) {
    const std::string x = std::to_string(b * 2);
    text += "v " + x + " 0 0\nv " + x + " 1 0\nv " + x + ".5 0 0\n";
    const std::string i = std::to_string(3 * b + 1), j = std::to_string(3 * b + 2), k = std::to_string(3 * b + 3);
    text += "usemtl m" + std::to_string(b < 4 ? b : 1) + "\nf " + i + " " + j + " " + k + "\n";
  }
  return {text.begin(), text.end()};
}

struct Vertex {
  float x, y, z;
  bool operator==(const Vertex&) const = default;
};
using Surfaces = std::vector<std::vector<Vertex>>;

Surfaces surfaces_of(const std::vector<MeshH>& meshes) {
  Surfaces out;
  for (const MeshH& m : meshes)
    for (int s = 1; s <= m->CountSurfaces(); ++s) {
      std::shared_ptr<TSurface> surf = m->GetSurface(s);
      std::vector<Vertex> verts;
      for (int v = 0; v < surf->CountVertices(); ++v) verts.push_back({surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v)});
      if (!verts.empty()) out.push_back(verts);
    }
  return out;
}

void PrintTo(const Vertex& v, std::ostream* os) { *os << '(' << v.x << ' ' << v.y << ' ' << v.z << ')'; }

TEST_F(MeshHierarchy, MergedLoadsHoldThePartsInTheNumberedOrder) {
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    int loader;  // 0 our readers, 1 the core's
  };
  const Case cases[] = {
      {"nested.b3d", nested_b3d(), 0},
      {"parts.3ds", parts_3ds(), 0},
      {"blocks.obj", blocks_obj(), 0},
  };
  b3dtest::TempDir dir;
  const std::string library = "newmtl m0\nnewmtl m1\nnewmtl m2\nnewmtl m3\n";
  dir.Put("m.mtl", {library.begin(), library.end()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.Put(c.file, c.bytes);
    LibraryMeshes(c.loader);
    MeshH parts = LoadAnimMesh(path);
    ASSERT_TRUE(parts);
    const Surfaces expected = surfaces_of(numbered_meshes(parts));
    ASSERT_GE(expected.size(), 4u);
    MeshH merged = LoadMesh(path);
    ASSERT_TRUE(merged);
    EXPECT_EQ(surfaces_of({merged}), expected);
    FreeEntity(merged);
    FreeEntity(parts);
    LibraryMeshes(0);
  }
}

}  // namespace
