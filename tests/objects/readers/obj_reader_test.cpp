// The OBJ reader's geometry: fans, shared vertices, normals and coordinates, objects and blocks,
// and what LoadMesh makes of it.
#include "engine/objects/readers/obj_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"
#include "tests/objects/readers/obj_test_files.h"

namespace {

using objfiles::ObjTest;
using objfiles::surfaces_of;

// A convex octagon, whose every run of corners from the first is convex too.
const char* kOctagon =
    "v 1 0 0\n"
    "v 2 0 0\n"
    "v 3 1 0\n"
    "v 3 2 0\n"
    "v 2 3 0\n"
    "v 1 3 0\n"
    "v 0 2 0\n"
    "v 0 1 0\n";

// A convex polygon of n corners is a fan on its first corner: (c0, ck, ck+1) for k = 1 ... n-2,
// each handed to AddTriangle as (c0, ck+1, ck).
TEST_F(ObjTest, ConvexFacesOfThreeToManyCornersAreFans) {
  struct Case {
    const char* face;
    int verts;
    std::vector<int> tris;  // TriangleVertex 0, 1, 2 of each triangle
  };
  const Case cases[] = {
      {"f 1 2 3", 3, {0, 2, 1}},
      {"f 1 2 3 4", 4, {0, 2, 1, 0, 3, 2}},
      {"f 1 2 3 4 5", 5, {0, 2, 1, 0, 3, 2, 0, 4, 3}},
      {"f 1 2 3 4 5 6 7 8", 8, {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 6, 5, 0, 7, 6}},
      {"f 8 7 6 5 4 3 2 1", 8, {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 6, 5, 0, 7, 6}},  // turning the other way
      {"f 1 2", 0, {}},  // no triangle, but a face: it ends the block and made the surface
  };
  for (const Case& c : cases) {
    std::shared_ptr<TMesh> root = load(std::string(kOctagon) + c.face + "\n");
    ASSERT_NE(root, nullptr);
    const std::vector<Surface*> s = surfaces_of(root);
    ASSERT_EQ(s.size(), 1u) << c.face;
    EXPECT_EQ(s[0]->no_verts, c.verts) << c.face;
    std::vector<int> got;
    for (int t = 0; t < s[0]->no_tris; ++t)
      for (int k = 0; k < 3; ++k) got.push_back(s[0]->TriangleVertex(t, k));
    EXPECT_EQ(got, c.tris) << c.face;
    root->FreeEntity();
  }
}

using Corners = std::vector<std::array<double, 3>>;

// The polygon's area vector in the file's axes: its length is the area, its direction the side
// the polygon faces (its corners turning counter-clockwise seen from there).
std::array<double, 3> area_vector(const Corners& p) {
  std::array<double, 3> a{0, 0, 0};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto &c = p[i], &d = p[(i + 1) % p.size()];
    a[0] += (c[1] - d[1]) * (c[2] + d[2]) / 2;
    a[1] += (c[2] - d[2]) * (c[0] + d[0]) / 2;
    a[2] += (c[0] - d[0]) * (c[1] + d[1]) / 2;
  }
  return a;
}

std::string face_text(const Corners& p) {
  std::string text, face = "f";
  for (std::size_t i = 0; i < p.size(); ++i) {
    text += "v " + std::to_string(p[i][0]) + " " + std::to_string(p[i][1]) + " " + std::to_string(p[i][2]) + "\n";
    face += " " + std::to_string(i + 1);
  }
  return text + face + "\n";
}

// An L in the plane: its corners from (0, 0) round, counter-clockwise, 3 in area.
const Corners kEll = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

Corners from_corner(Corners p, std::size_t first) {
  std::rotate(p.begin(), p.begin() + std::ptrdiff_t(first), p.end());
  return p;
}
Corners reversed(Corners p) {
  std::reverse(p.begin(), p.end());
  return p;
}
// (x, y, 0) put as (x, 0, y), or in a plane that faces along none of the axes.
Corners on_floor(Corners p) {
  for (auto& c : p) c = {c[0], 0, c[1]};
  return p;
}
Corners tilted(Corners p) {
  for (auto& c : p) c = {0.8 * c[0] + 0.1, 0.36 * c[0] + 0.8 * c[1], -0.48 * c[0] + 0.6 * c[1]};
  return p;
}

// A concave face is cut into triangles that cover it exactly: they add up to its area and each
// faces as the face does, so the normals made from them are the face's own.
TEST_F(ObjTest, ConcaveFacesAreCutIntoTrianglesThatCoverThem) {
  const Corners comb = {{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, {4, 3, 0}, {4, 1, 0}, {3, 1, 0},
                        {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
  Corners star;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 1 : 3, a = i * 3.14159265358979 / 5;
    star.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  const struct {
    const char* what;
    Corners corners;
  } cases[] = {
      {"an L from the corner across its inner corner", from_corner(kEll, 2)},
      {"an L from its inner corner", from_corner(kEll, 3)},
      {"an L turning the other way", reversed(from_corner(kEll, 2))},
      {"an L on the floor", on_floor(from_corner(kEll, 2))},
      {"an L on a tilted plane", tilted(from_corner(kEll, 4))},
      {"a dart from a point", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}},
      {"a dart on the floor from its other side", on_floor({{0, 2, 0}, {1, 1, 0}, {0, 0, 0}, {2, 1, 0}})},
      {"a comb", from_corner(comb, 2)},
      {"a star", star},
      {"a square with a hole joined by a seam",
       {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}}},
      {"a star the other way on the floor", on_floor(reversed(star))},
  };
  for (const auto& c : cases) {
    std::shared_ptr<TMesh> root = load(face_text(c.corners));
    ASSERT_NE(root, nullptr) << c.what;
    const std::vector<Surface*> surfaces = surfaces_of(root);
    ASSERT_EQ(surfaces.size(), 1u) << c.what;
    const Surface& s = *surfaces[0];
    ASSERT_EQ(s.no_tris, int(c.corners.size()) - 2) << c.what;
    const std::array<double, 3> want = area_vector(c.corners);
    const double area = std::hypot(want[0], want[1], want[2]);
    const std::array<double, 3> facing = {want[0] / area, want[1] / area, want[2] / area};
    double total = 0;
    for (int t = 0; t < s.no_tris; ++t) {
      Corners tri;
      // The corners in the file's order and axes.
      for (int k : {0, 2, 1}) {
        const int v = s.TriangleVertex(t, k);
        tri.push_back({s.VertexX(v), s.VertexY(v), -s.VertexZ(v)});
      }
      const std::array<double, 3> a = area_vector(tri);
      const double along = a[0] * facing[0] + a[1] * facing[1] + a[2] * facing[2];
      EXPECT_GE(along, -1e-9) << c.what << ": triangle " << t << " faces away";
      total += std::hypot(a[0], a[1], a[2]);
    }
    EXPECT_NEAR(total, area, 1e-4 * area) << c.what;
    for (int v = 0; v < s.no_verts; ++v) {
      const double along = s.VertexNX(v) * facing[0] + s.VertexNY(v) * facing[1] - s.VertexNZ(v) * facing[2];
      EXPECT_NEAR(along, 1, 1e-4) << c.what << ": vertex " << v;
    }
    root->FreeEntity();
  }
}

// A face the fan covers keeps the fan, concave or not; one that crosses itself or has no area
// still gives a triangle for every corner past the second.
TEST_F(ObjTest, FacesTheFanCoversOrThatCannotBeCoveredKeepTheFan) {
  const std::vector<int> fan = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4};
  Corners pentagram, twice = kEll;
  for (int i = 0; i < 5; ++i) {
    const double a = (i * 2 % 5) * 2 * 3.14159265358979 / 5;
    pentagram.push_back({3 * std::sin(a), 3 * std::cos(a), 0});
  }
  twice.insert(twice.end(), kEll.begin(), kEll.end());
  twice = from_corner(twice, 2);
  const struct {
    const char* what;
    Corners corners;
    std::vector<int> tris;  // TriangleVertex 0, 1, 2 of each; empty: only counted
  } cases[] = {
      {"an L from its outer corner", kEll, fan},
      {"a dart from its inner corner", {{1, 1, 0}, {0, 0, 0}, {2, 1, 0}, {0, 2, 0}}, {0, 2, 1, 0, 3, 2}},
      {"a bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 2, 1, 0, 3, 2}},
      {"a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}, {5, 0, 0}}, fan},
      {"a bow tie of unequal halves", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 3, 0}}, {}},
      {"a star drawn in one stroke", pentagram, {}},
      {"a face going round twice", twice, {}},
  };
  for (const auto& c : cases) {
    // Smoothed, so that no vertex of a face whose triangles turn different ways is split.
    std::shared_ptr<TMesh> root = load("s 1\n" + face_text(c.corners));
    ASSERT_NE(root, nullptr) << c.what;
    const std::vector<Surface*> s = surfaces_of(root);
    ASSERT_EQ(s.size(), 1u) << c.what;
    EXPECT_EQ(s[0]->no_tris, int(c.corners.size()) - 2) << c.what;
    if (c.tris.empty()) {
      root->FreeEntity();
      continue;
    }
    std::vector<int> got;
    for (int t = 0; t < s[0]->no_tris; ++t)
      for (int k = 0; k < 3; ++k) got.push_back(s[0]->TriangleVertex(t, k));
    EXPECT_EQ(got, c.tris) << c.what;
    root->FreeEntity();
  }
}

TEST_F(ObjTest, PositionsAndCoordinatesAreTurnedAsTheReaderTurnsThem) {
  std::shared_ptr<TMesh> root = load(
      "v 1 2 3\nv 4 5 6\nv 7 8 9\n"
      "vt 0.25 0.75\nvt 0.5 0.5 0.9\nvt 1 0\n"
      "f 1/1 2/2 3/3\n");
  ASSERT_NE(root, nullptr);
  Surface* s = surfaces_of(root).at(0);
  ASSERT_EQ(s->no_verts, 3);
  const float want[3][5] = {{1, 2, -3, 0.25f, 0.25f}, {4, 5, -6, 0.5f, 0.5f}, {7, 8, -9, 1, 1}};
  for (int v = 0; v < 3; ++v) {
    EXPECT_FLOAT_EQ(s->VertexX(v), want[v][0]);
    EXPECT_FLOAT_EQ(s->VertexY(v), want[v][1]);
    EXPECT_FLOAT_EQ(s->VertexZ(v), want[v][2]);
    EXPECT_FLOAT_EQ(s->VertexU(v, 0), want[v][3]);
    EXPECT_FLOAT_EQ(s->VertexV(v, 0), want[v][4]);
    EXPECT_FLOAT_EQ(s->VertexW(v, 0), 0);
  }
  root->FreeEntity();
}

// The Part's two cases of the vertex cache: another texture index makes a new vertex for the same
// position, and a corner without indices takes whatever vertex the position has.
TEST_F(ObjTest, FaceCornersShareVerticesByPositionAndIndices) {
  struct Case {
    const char* faces;
    int verts;
    std::vector<int> second;  // TriangleVertex 0, 1, 2 of the second triangle
  };
  const Case cases[] = {
      {"f 1/1 2/1 3/1\nf 1/2 3/1 4/1\n", 5, {3, 4, 2}},
      {"f 1/1/1 2/1/1 3/1/1\nf 1 2 3\n", 3, {0, 2, 1}},
      {"f 1//1 2//1 3//1\nf 1//2 2//1 3//1\n", 4, {3, 2, 1}},
      {"f 1 2 3\nf 1 3 4\n", 4, {0, 3, 2}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<TMesh> root =
        load(std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n") + c.faces);
    ASSERT_NE(root, nullptr);
    Surface* s = surfaces_of(root).at(0);
    EXPECT_EQ(s->no_verts, c.verts) << c.faces;
    ASSERT_EQ(s->no_tris, 2) << c.faces;
    std::vector<int> got;
    for (int k = 0; k < 3; ++k) got.push_back(s->TriangleVertex(1, k));
    EXPECT_EQ(got, c.second) << c.faces;
    root->FreeEntity();
  }
}

// A triangle gives its corners' normals only when its first corner has one, and coordinates only
// when its first corner has some; a vertex it finds again that has none yet takes them then, and a
// vertex no such triangle uses keeps none, whatever its corner's indices.
TEST_F(ObjTest, AVertexTakesItsNormalAndCoordinatesFromTheFirstTriangleThatGivesThem) {
  std::shared_ptr<TMesh> root = load(
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 2 2 0\n"
      "vt 0.25 0.5\nvt 0.75 0.125\nvn 0 0 1\nvn 0 1 0\n"
      "f 1 2/1/1 3/2/2\n"     // first corner without indices: vertices 1 and 2 wait
      "f 1 5/1/2 2/1/1\n"     // 5's vertex is used by no triangle that gives
      "f 2/1/1 4/2/1 3/2/2\n"  // finds 1 and 2 again, makes 3
      "f 4//2 3 1\n");       // first corner with a normal alone: 4/2/1 is not found, a new vertex
  ASSERT_NE(root, nullptr);
  Surface* s = surfaces_of(root).at(0);
  ASSERT_EQ(s->no_verts, 6);
  ASSERT_EQ(s->no_tris, 4);
  const auto normal = [&](int v) {
    return std::vector<float>{s->vert_norm[v * 3], s->vert_norm[v * 3 + 1], s->vert_norm[v * 3 + 2]};
  };
  const auto coords = [&](int v) { return std::vector<float>{s->vert_tex_coords0[v * 2], s->vert_tex_coords0[v * 2 + 1]}; };
  const std::vector<float> none3 = {0, 0, 0}, none2 = {0, 0};
  // Vertices in the order made: positions 1, 2, 3, 5, 4, then 4 again with other indices.
  EXPECT_EQ(normal(0), none3);
  EXPECT_EQ(coords(0), none2);
  EXPECT_EQ(normal(1), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(coords(1), (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(normal(2), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(coords(2), (std::vector<float>{0.75f, 0.875f}));
  EXPECT_EQ(normal(3), none3);
  EXPECT_EQ(coords(3), none2);
  EXPECT_EQ(normal(4), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(coords(4), (std::vector<float>{0.75f, 0.875f}));
  EXPECT_EQ(normal(5), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(coords(5), none2);
  // The arrays reach the capacity, zero past the last vertex.
  ASSERT_EQ(s->vert_norm.size(), std::size_t(s->vert_array_size) * 3);
  for (std::size_t i = 6 * 3; i < s->vert_norm.size(); ++i) EXPECT_EQ(s->vert_norm[i], 0) << i;
  root->FreeEntity();
}

// A normal given in the file is the face's own: the same triangle without normals, whose normals
// are computed, ends with the same stored normals.
TEST_F(ObjTest, GivenNormalsAgreeWithComputedOnes) {
  for (const char* tri : {"v 0 0 0\nv 1 0 0\nv 0 1 0\n", "v 0 0 0\nv 0 0 1\nv 1 0 0\n", "v 0 0 0\nv 0 1 0\nv 0 0 1\n"}) {
    std::shared_ptr<TMesh> computed = load(std::string(tri) + "f 1 2 3\n");
    Surface* a = surfaces_of(computed).at(0);
    const float nx = a->VertexNX(0), ny = a->VertexNY(0), nz = a->VertexNZ(0);
    ASSERT_NEAR(nx * nx + ny * ny + nz * nz, 1, 1e-5) << tri;
    // The file's normal of this triangle by hand: (b - a) x (c - a) of the file's positions.
    float p[3][3];
    for (int v = 0; v < 3; ++v) {
      p[v][0] = a->VertexX(v);
      p[v][1] = a->VertexY(v);
      p[v][2] = -a->VertexZ(v);
    }
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const std::string vn = "vn " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]) + "\n";
    std::shared_ptr<TMesh> given = load(std::string(tri) + vn + "f 1//1 2//1 3//1\n");
    Surface* b = surfaces_of(given).at(0);
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(b->VertexNX(v), nx, 1e-5) << tri;
      EXPECT_NEAR(b->VertexNY(v), ny, 1e-5) << tri;
      EXPECT_NEAR(b->VertexNZ(v), nz, 1e-5) << tri;
    }
    computed->FreeEntity();
    given->FreeEntity();
  }
}

// One normal line anywhere means the file's normals are used: corners without one keep none.
TEST_F(ObjTest, ANormalLineAnywhereSwitchesComputedNormalsOff) {
  std::shared_ptr<TMesh> root = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nvn 0 0 1\n");
  Surface* s = surfaces_of(root).at(0);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(s->VertexNX(v), 0);
    EXPECT_EQ(s->VertexNY(v), 0);
    EXPECT_EQ(s->VertexNZ(v), 0);
  }
  root->FreeEntity();
}

// Vertex colours: the last three of five or more numbers, times 255; black when there are none.
TEST_F(ObjTest, VertexColoursComeFromTheLastThreeNumbers) {
  std::shared_ptr<TMesh> root =
      load("v 1 2 3 1 1 0.5 0.25\nv 1 2 3 0.5\nv 1 2 3 -0.2 0.4\nf 1 2 3\n");
  Surface* s = surfaces_of(root).at(0);
  const float want[3][3] = {{255, 127.5f, 63.75f}, {0, 0, 0}, {3 * 255.0f, 0.2f * 255, 0.4f * 255}};
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(s->VertexRed(v), want[v][0], 1e-3) << v;
    EXPECT_NEAR(s->VertexGreen(v), want[v][1], 1e-3) << v;
    EXPECT_NEAR(s->VertexBlue(v), want[v][2], 1e-3) << v;
    EXPECT_FLOAT_EQ(s->VertexAlpha(v), 1) << v;
  }
  root->FreeEntity();
}

TEST_F(ObjTest, EveryRunOfVertexLinesAfterAFaceIsAChildMesh) {
  const std::string two =
      "# two objects\no First thing\ng one\ns 1\nv 0 0 0\nv 1 0 0\nvn 0 0 1\nv 0 1 0\nf 1 2 3\n"
      "o Second\ng two\ns off\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf 4 5 6\n";
  std::shared_ptr<TMesh> root = load(two);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetString(root->name()), "Second");  // the last object line names the root
  EXPECT_EQ(root->GetString(root->class_name()), "Mesh");
  ASSERT_EQ(root->CountChildren(), 2);
  auto first = std::dynamic_pointer_cast<TMesh>(root->GetChild(1));
  auto second = std::dynamic_pointer_cast<TMesh>(root->GetChild(2));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetString(first->class_name()), "Mesh");
  EXPECT_EQ(first->EntityName(), "");  // the groups name nothing
  // Without a material every face goes to the one surface the first face made.
  ASSERT_EQ(first->CountSurfaces(), 1);
  EXPECT_EQ(first->GetSurface(1)->CountTriangles(), 2);
  EXPECT_EQ(first->GetSurface(1)->CountVertices(), 6);
  EXPECT_EQ(second->CountSurfaces(), 0);
  root->FreeEntity();

  std::shared_ptr<TMesh> only = load("v 0 0 0\nv 1 0 0\n");
  ASSERT_EQ(only->CountChildren(), 1);
  EXPECT_EQ(std::dynamic_pointer_cast<TMesh>(only->GetChild(1))->CountSurfaces(), 0);
  EXPECT_EQ(only->GetString(only->name()), "ROOT");
  only->FreeEntity();
}

// Keywords in any case at the very start of a line, followed by one space.
TEST_F(ObjTest, KeywordsAreMatchedInAnyCaseAtTheStartOfALine) {
  struct Case {
    const char* extra;  // a fourth vertex line
    int children_verts;
  };
  const Case cases[] = {{"V 0 0 5\n", 4}, {"v 0 0 5\n", 4}, {" v 0 0 5\n", 3}, {"v\t0 0 5\n", 3}, {"vx 0 0 5\n", 3}};
  for (const Case& c : cases) {
    // Smoothed: the two faces share the vertices of their shared positions.
    std::shared_ptr<TMesh> root =
        load(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + c.extra + "s 1\nF 1 2 3\r\nf 1 2 4\n");
    ASSERT_NE(root, nullptr);
    const std::vector<Surface*> s = surfaces_of(root);
    ASSERT_EQ(s.size(), 1u) << c.extra;
    EXPECT_EQ(s[0]->no_verts, c.children_verts) << c.extra;
    root->FreeEntity();
  }
}

TEST_F(ObjTest, LoadMeshGivesOneMeshOfAllBlocks) {
  const std::size_t entities = Entity::entity_list.size();
  auto parent = CreatePivot();
  PositionEntity(parent, 10, 0, 0);
  std::shared_ptr<TMesh> m = LoadMesh(put("two.obj", "o Thing\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                                                   "v 0 0 1\nv 1 0 1\nv 0 1 1\nf 4 5 6\n"),
                                      parent);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetString(m->name()), "Thing");
  EXPECT_EQ(m->GetString(m->class_name()), "Mesh");
  EXPECT_EQ(m->CountChildren(), 0);
  EXPECT_EQ(m->CountVertices(), 6);
  EXPECT_EQ(m->CountTriangles(), 2);
  EXPECT_EQ(GetParent(m), parent);
  EXPECT_FLOAT_EQ(EntityX(m, 1), 10);
  // The loaded hierarchy is gone: the pivot and the one mesh remain.
  EXPECT_EQ(Entity::entity_list.size(), entities + 2);
  parent->FreeEntity();
}

// The reader takes the file a block at a time: lines that straddle blocks, a line longer than
// several blocks, carriage returns just before a block's end, a zero byte and a last line without
// its line end all read as in a file read whole.
TEST_F(ObjTest, LinesAcrossTheReadBlocksReadWhole) {
  std::string text = "s 1\n";  // the last face shares the vertices of the first
  const int n = 6000;
  for (int i = 0; i < n; ++i) {
    text += "v " + std::to_string(i) + ".5 " + std::to_string(i % 7) + " -" + std::to_string(i / 3) + "\r\n";
    // Comment lines of changing lengths move the block ends through every part of the lines.
    if (i % 97 == 0) text += "# " + std::string(std::size_t(i % 61), 'c') + "\n";
    if (i == 2500) text += "# " + std::string(300000, 'x') + "\n";
    if (i == 4000) text += std::string("# zero ends a line") + '\0';
  }
  for (int i = 1; i + 2 <= n; i += 3)
    text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
  text += "f 1 2 " + std::to_string(n);  // no line end
  std::shared_ptr<TMesh> root = load(text);
  ASSERT_NE(root, nullptr);
  const std::vector<Surface*> s = surfaces_of(root);
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0]->no_verts, n);
  EXPECT_EQ(s[0]->no_tris, n / 3 + 1);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(s[0]->VertexX(i), float(i) + 0.5f) << i;
    ASSERT_EQ(s[0]->VertexY(i), float(i % 7)) << i;
    ASSERT_EQ(s[0]->VertexZ(i), float(i / 3)) << i;  // z turned
  }
  root->FreeEntity();
}

}  // namespace
