// Normals of OBJ files without normals, by their smoothing groups: faces of no group are flat,
// faces of one group share normals across the positions they share, on every load road.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "tests/objects/readers/obj_test_files.h"

namespace {

using objfiles::ObjTest;
using Vec = std::array<float, 3>;

Vec stored(const VertexArray& a, int v) {
  return {a[std::size_t(v) * 3], a[std::size_t(v) * 3 + 1], a[std::size_t(v) * 3 + 2]};
}

Vec unit(Vec v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return l > 0 ? Vec{v[0] / l, v[1] / l, v[2] / l} : v;
}

float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Triangle t's unit normal in the stored axes, the way round its stored corners turn (the reverse
// of TriangleVertex's order).
Vec face_normal(const Surface& s, int t) {
  Vec p[3];
  for (int k = 0; k < 3; ++k) p[k] = stored(s.vert_coords, s.tris[std::size_t(t) * 3 + std::size_t(k)]);
  const Vec e1{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  const Vec e2{p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
  return unit({e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]});
}

const std::string kBoxVerts = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n";
// The six faces, turning outwards; the top (+y) one last.
const char* const kBoxSides[] = {"f 1 4 3 2\n", "f 5 6 7 8\n", "f 1 2 6 5\n", "f 2 3 7 6\n", "f 4 1 5 8\n"};
const char* const kBoxTop = "f 4 8 7 3\n";

std::string box(const std::string& before_sides, const std::string& before_top) {
  std::string text = kBoxVerts + before_sides;
  for (const char* f : kBoxSides) text += f;
  return text + before_top + kBoxTop;
}

// An octahedron about the origin, its eight faces turning outwards.
std::string octahedron(const std::string& before) {
  return "v 1 0 0\nv -1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\nv 0 0 -1\n" + before +
         "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\nf 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n";
}

// A prism of count sides about the y axis, each side in a smoothing group of its own, numbered from
// 1 in turn: the last side meets the first.
std::string ring(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const double a = 2 * M_PI * i / count;
    text += "v " + std::to_string(std::cos(a)) + " 0 " + std::to_string(std::sin(a)) + "\n";
    text += "v " + std::to_string(std::cos(a)) + " 1 " + std::to_string(std::sin(a)) + "\n";
  }
  for (int i = 0; i < count; ++i) {
    const int a = 2 * i + 1, b = 2 * ((i + 1) % count) + 1;
    text += "s " + std::to_string(i + 1) + "\nf " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
            std::to_string(b + 1) + " " + std::to_string(b) + "\n";
  }
  return text;
}

// The one surface of what a road loaded.
using Road = std::function<std::shared_ptr<TMesh>(const std::string& path)>;

struct SmoothCase {
  const char* what;
  std::string text;
  int verts;
  // flat: each corner takes its triangle's own normal; else each vertex's normal points away
  // from the origin (the shapes' centre).
  bool flat;
};

TEST_F(ObjTest, FacesOfNoSmoothingGroupAreFlatAndAGroupSharesItsNormals) {
  const SmoothCase cases[] = {
      {"a box without smoothing lines", box("", ""), 24, true},
      {"a box under s off", box("s off\n", ""), 24, true},
      {"a box under s 0", box("S 0\n", ""), 24, true},
      {"an octahedron under s 1", octahedron("s 1\n"), 6, false},
      {"an octahedron without smoothing lines", octahedron(""), 24, true},
      {"a ring of 33 sides, each of a group of its own", ring(33), 33 * 4, true},
      // Its two triangles turn different ways: the two corners they share are split.
      {"a folded quad", "v 0 0 0\nv 1 0 0\nv 1 1 1\nv 0 1 0\nf 1 2 3 4\n", 6, true},
  };
  const Road roads[] = {[](const std::string& p) { return LoadAnimMesh(p); },
                        [](const std::string& p) { return LoadMesh(p); }};
  for (const SmoothCase& c : cases)
    for (int road = 0; road < 2; ++road) {
      const std::shared_ptr<TMesh> m = roads[road](put("m.obj", c.text));
      ASSERT_NE(m, nullptr) << c.what;
      const std::vector<Surface*> surfs =
          road == 0 ? objfiles::surfaces_of(m) : std::vector<Surface*>{m->GetSurface(1)->instance};
      ASSERT_EQ(surfs.size(), 1u) << c.what;
      const Surface& s = *surfs[0];
      EXPECT_EQ(s.no_verts, c.verts) << c.what << " road " << road;
      for (int t = 0; t < s.no_tris; ++t)
        for (int k = 0; k < 3; ++k) {
          const int v = s.TriangleVertex(t, k);
          const Vec n = stored(s.vert_norm, v);
          const Vec want = c.flat ? face_normal(s, t) : unit(stored(s.vert_coords, v));
          EXPECT_NEAR(dot(n, want), 1, 1e-5f) << c.what << " road " << road << " triangle " << t << " corner " << k;
        }
      m->FreeEntity();
    }
}

// Where a flat face meets a group, the group's vertices leave the flat face out, and the flat
// face's corners are its own.
TEST_F(ObjTest, AFlatFaceBesideASmoothGroupKeepsItsOwnCorners) {
  const std::shared_ptr<TMesh> m = LoadAnimMesh(put("m.obj", box("s 1\n", "s off\n")));
  ASSERT_NE(m, nullptr);
  const Surface& s = *objfiles::surfaces_of(m).at(0);
  EXPECT_EQ(s.no_verts, 12);
  ASSERT_EQ(s.no_tris, 12);
  for (int t = 0; t < s.no_tris; ++t)
    for (int k = 0; k < 3; ++k) {
      const int v = s.TriangleVertex(t, k);
      const Vec n = stored(s.vert_norm, v), p = stored(s.vert_coords, v);
      if (t >= 10) {
        EXPECT_NEAR(n[1], 1, 1e-6f) << t;  // the top
      } else if (p[1] > 0) {
        EXPECT_NEAR(n[1], 0, 1e-6f) << t;  // the sides' top corners, which only sides touch
        EXPECT_NEAR(n[0] * n[0] + n[2] * n[2], 1, 1e-5f) << t;
      } else {
        EXPECT_LT(n[1], -0.1f) << t;  // the bottom corners, which the bottom touches too
      }
    }
  m->FreeEntity();
}

}  // namespace
