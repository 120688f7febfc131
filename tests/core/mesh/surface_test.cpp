// Surfaces: mirrored storage read back unmirrored, growth, smoothing of normals on shapes whose
// normals are known, degenerate input, the colour and texture-coordinate operations, copying and
// the buffer objects (uploaded, read back and re-uploaded only when dirty).
#include "engine/core/mesh/surface.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/scene/global.h"
#include "engine/core/material/shader.h"
#include "engine/core/collision/pick.h"
#include "tests/support/gl_context.h"

namespace {

using V3 = std::array<float, 3>;

V3 normal_of(const Surface& s, int v) { return {s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)}; }

void expect_v3(V3 got, V3 want, float tol, const char* what, int index) {
  EXPECT_NEAR(got[0], want[0], tol) << what << " " << index;
  EXPECT_NEAR(got[1], want[1], tol) << what << " " << index;
  EXPECT_NEAR(got[2], want[2], tol) << what << " " << index;
}

bool finite3(V3 v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

TEST(Surface, FreshSurfaceAndFirstGrowth) {
  Surface s;
  EXPECT_EQ(s.vert_array_size, 1);
  EXPECT_EQ(s.tri_array_size, 1);
  EXPECT_EQ(s.vmin, 1000000);
  EXPECT_EQ(s.vmax, 0);
  EXPECT_EQ(s.reset_vbo, -1);
  EXPECT_EQ(s.vbo_id[0], 0u);
  EXPECT_EQ(s.vbo_enabled, Global::vbo_enabled);
  EXPECT_EQ(s.ShaderMat, Global::ambient_shader);
  EXPECT_EQ(s.brush->no_texs, 0);
  EXPECT_FLOAT_EQ(s.brush->alpha, 1);
  EXPECT_EQ(std::count(Brush::brush_list.begin(), Brush::brush_list.end(), s.brush), 0);

  EXPECT_EQ(s.AddVertex(1, 2, 3, 0.25f, 0.75f, 9), 0);
  EXPECT_EQ(s.vert_array_size, 2);
  EXPECT_EQ(s.vert_coords.size(), 6u);
  EXPECT_EQ(s.vert_norm.size(), 6u);
  EXPECT_EQ(s.vert_tex_coords0.size(), 4u);
  EXPECT_EQ(s.vert_tex_coords1.size(), 4u);
  EXPECT_EQ(s.vert_col.size(), 8u);
  EXPECT_EQ(s.AddVertex(0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(s.vert_array_size, 4);
  s.AddVertex(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.vert_array_size, 4);
  s.AddVertex(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.vert_array_size, 8);  // the fourth vertex doubles again

  // A new vertex: white, zero normal, set 1 left 0, w not stored.
  EXPECT_FLOAT_EQ(s.VertexRed(0), 255);
  EXPECT_FLOAT_EQ(s.VertexAlpha(0), 1);
  expect_v3(normal_of(s, 0), {0, 0, 0}, 0, "normal", 0);
  EXPECT_FLOAT_EQ(s.VertexU(0, 0), 0.25f);
  EXPECT_FLOAT_EQ(s.VertexV(0, 0), 0.75f);
  EXPECT_FLOAT_EQ(s.VertexU(0, 1), 0);
  EXPECT_FLOAT_EQ(s.VertexW(0, 0), 0);
  EXPECT_FLOAT_EQ(s.VertexW(0, 1), 0);

  EXPECT_EQ(s.AddTriangle(0, 1, 2), 1);
  EXPECT_EQ(s.AddTriangle(1, 2, 3), 2);
  EXPECT_EQ(s.tri_array_size, 4);
}

// The indices a draw reads and the vertices they reach: found from the triangles, kept while
// nothing marks the triangles changed, found again once something does (a command, or an index
// written in place and marked as the vertex arrays are), and again for a new triangle count.
TEST(Surface, DrawnIndicesFollowTheTriangles) {
  Surface s;
  EXPECT_EQ(s.DrawnIndices().count, 0u);
  EXPECT_EQ(s.DrawnIndices().reach, 0u);
  for (int i = 0; i < 5; ++i) s.AddVertex(float(i), 0, 0);
  s.AddTriangle(0, 1, 2);
  EXPECT_EQ(s.DrawnIndices().count, 3u);
  EXPECT_EQ(s.DrawnIndices().reach, 3u);
  s.AddTriangle(1, 3, 2);
  EXPECT_EQ(s.DrawnIndices().count, 6u);
  EXPECT_EQ(s.DrawnIndices().reach, 4u);

  // As a buffer refill leaves it: no mark. An index written in place without a mark is not seen.
  s.reset_vbo = 0;
  EXPECT_EQ(s.DrawnIndices().reach, 4u);
  s.tris[0] = 4;
  EXPECT_EQ(s.DrawnIndices().reach, 4u);
  s.reset_vbo |= Surface::kTris;
  EXPECT_EQ(s.DrawnIndices().reach, 5u);

  // A count cut directly is seen without a mark; the indices past the array are never read.
  s.reset_vbo = 0;
  s.no_tris = 1;
  EXPECT_EQ(s.DrawnIndices().count, 3u);
  EXPECT_EQ(s.DrawnIndices().reach, 5u);
  s.no_tris = 7;
  EXPECT_EQ(s.DrawnIndices().count, s.tris.size());
  s.ClearSurface(0, 1);
  EXPECT_EQ(s.DrawnIndices().count, 0u);
  EXPECT_EQ(s.DrawnIndices().reach, 0u);
}

TEST(Surface, StorageIsMirroredAndReadsBackUnmirrored) {
  struct Vert {
    V3 pos, normal;
  };
  const Vert verts[] = {
      {{1, 2, 3}, {0, 0, 1}},
      {{-4, 5, -6}, {0.6f, 0, -0.8f}},
      {{7, -8, 0.5f}, {0, -1, 0}},
  };
  Surface s;
  for (const Vert& v : verts) {
    const int i = s.AddVertex(v.pos[0], v.pos[1], v.pos[2], 0, 0, 0);
    s.VertexNormal(i, v.normal[0], v.normal[1], v.normal[2]);
  }
  s.AddTriangle(0, 1, 2);
  s.AddTriangle(2, 0, 1);

  for (int i = 0; i < 3; ++i) {
    // Stored: z negated.
    EXPECT_FLOAT_EQ(s.vert_coords[i * 3], verts[i].pos[0]);
    EXPECT_FLOAT_EQ(s.vert_coords[i * 3 + 1], verts[i].pos[1]);
    EXPECT_FLOAT_EQ(s.vert_coords[i * 3 + 2], -verts[i].pos[2]);
    EXPECT_FLOAT_EQ(s.vert_norm[i * 3 + 2], -verts[i].normal[2]);
    // Read: as given.
    expect_v3({s.VertexX(i), s.VertexY(i), s.VertexZ(i)}, verts[i].pos, 0, "position", i);
    expect_v3(normal_of(s, i), verts[i].normal, 0, "normal", i);
  }
  // Stored: each triangle's indices reversed; read: the corners as given.
  const std::vector<std::uint16_t> stored(s.tris.begin(), s.tris.begin() + 6);
  EXPECT_EQ(stored, (std::vector<std::uint16_t>{2, 1, 0, 1, 0, 2}));
  const int given[2][3] = {{0, 1, 2}, {2, 0, 1}};
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.TriangleVertex(t, k), given[t][k]) << t << "," << k;
  EXPECT_EQ(s.TriangleVertex(0, 3), 0);

  s.VertexCoords(1, 1, 2, 3);
  EXPECT_FLOAT_EQ(s.vert_coords[5], -3);
  EXPECT_FLOAT_EQ(s.VertexZ(1), 3);

  // The triangle normal is (b - a) x (c - a) in the engine frame, computed here by hand.
  s.VertexCoords(1, -1, 0, 2);
  const V3 a = verts[0].pos, b = {-1, 0, 2}, c = verts[2].pos;
  const V3 u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const V3 n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  expect_v3({s.TriangleNX(0), s.TriangleNY(0), s.TriangleNZ(0)}, n, 1e-4f, "triangle normal", 0);
}

// A cube of edge 2 whose every face is a fan of four triangles around its centre, with separate
// vertices per face: every corner position is touched by two triangles of each of its three
// faces, so its smoothed normal is exactly the diagonal, and each face centre keeps its axis.
struct FanCube {
  Surface s;
  std::vector<V3> corner_expected;  // per vertex, what UpdateNormals must give
  FanCube() {
    const V3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const V3& n : axes) {
      // Two in-face directions t1, t2 with t1 x t2 = n, so corners in order c0..c3 wind about n.
      const int ax = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
      V3 t1 = {0, 0, 0}, t2 = {0, 0, 0};
      t1[(ax + 1) % 3] = 1;
      t2[(ax + 2) % 3] = 1;
      if (n[ax] < 0) t1 = {-t1[0], -t1[1], -t1[2]};
      const float sgn[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
      const int centre = s.AddVertex(n[0], n[1], n[2], 0, 0, 0);
      corner_expected.push_back(n);
      int c[4];
      for (int k = 0; k < 4; ++k) {
        V3 p;
        for (int i = 0; i < 3; ++i) p[i] = n[i] + sgn[k][0] * t1[i] + sgn[k][1] * t2[i];
        c[k] = s.AddVertex(p[0], p[1], p[2], 0, 0, 0);
        const float r = 1 / std::sqrt(3.0f);
        corner_expected.push_back({p[0] * r, p[1] * r, p[2] * r});
      }
      for (int k = 0; k < 4; ++k) s.AddTriangle(centre, c[k], c[(k + 1) % 4]);
    }
  }
};

TEST(SurfaceNormals, CubeCornersSmoothToTheirDiagonals) {
  FanCube cube;
  // The fan winds outwards: each triangle's normal points away from the cube's centre.
  for (int t = 0; t < cube.s.no_tris; ++t) {
    const int a = cube.s.TriangleVertex(t, 0);
    const float dot = cube.s.TriangleNX(t) * cube.s.VertexX(a) + cube.s.TriangleNY(t) * cube.s.VertexY(a) +
                      cube.s.TriangleNZ(t) * cube.s.VertexZ(a);
    ASSERT_GT(dot, 0) << "triangle " << t;
  }
  cube.s.reset_vbo = 0;
  cube.s.UpdateNormals();
  EXPECT_EQ(cube.s.reset_vbo, Surface::kNormals);
  for (int v = 0; v < cube.s.no_verts; ++v)
    expect_v3(normal_of(cube.s, v), cube.corner_expected[v], 1e-5f, "vertex", v);
}

TEST(SurfaceNormals, LoneTriangleNormalIsItsFacesUnitNormal) {
  // Worked by hand: A (0.3, -1, 2), B (2, 0.5, -1), C (-1, 2, 0.25); (B - A) x (C - A) is
  // (1.7, 1.5, -3) x (-1.3, 3, -1.75) = (6.375, 6.875, 7.05), of length sqrt(137.60875): the
  // same handedness that turns the fan cube's normals outwards above.
  Surface s;
  s.AddVertex(0.3f, -1, 2, 0, 0, 0);
  s.AddVertex(2, 0.5f, -1, 0, 0, 0);
  s.AddVertex(-1, 2, 0.25f, 0, 0, 0);
  s.AddTriangle(0, 1, 2);
  s.UpdateNormals();
  const float len = std::sqrt(137.60875f);
  const V3 n = {6.375f / len, 6.875f / len, 7.05f / len};
  for (int v = 0; v < 3; ++v) expect_v3(normal_of(s, v), n, 1e-5f, "vertex", v);
}

TEST(SurfaceNormals, DegenerateTrianglesAndUnusedVerticesGiveNoNaN) {
  FanCube cube;
  Surface& s = cube.s;
  // A zero-area triangle on the corner (1, 1, 1): three vertices at one position.
  const int d0 = s.AddVertex(1, 1, 1, 0, 0, 0);
  const int d1 = s.AddVertex(1, 1, 1, 0, 0, 0);
  const int d2 = s.AddVertex(1, 1, 1, 0, 0, 0);
  s.AddTriangle(d0, d1, d2);
  // A sliver whose edges are collinear, and a vertex used by no triangle.
  const int l0 = s.AddVertex(5, 5, 5, 0, 0, 0);
  const int l1 = s.AddVertex(6, 6, 6, 0, 0, 0);
  const int l2 = s.AddVertex(7, 7, 7, 0, 0, 0);
  s.AddTriangle(l0, l1, l2);
  const int lonely = s.AddVertex(9, 9, 9, 0, 0, 0);
  s.UpdateNormals();

  for (int v = 0; v < s.no_verts; ++v) ASSERT_TRUE(finite3(normal_of(s, v))) << "vertex " << v;
  // The corner keeps the diagonal: the degenerate face adds nothing to it.
  const float r = 1 / std::sqrt(3.0f);
  for (int v : {d0, d1, d2}) expect_v3(normal_of(s, v), {r, r, r}, 1e-5f, "degenerate corner", v);
  for (int v = 0; v < 30; ++v) expect_v3(normal_of(s, v), cube.corner_expected[v], 1e-5f, "cube vertex", v);
  for (int v : {l0, l1, l2, lonely}) expect_v3(normal_of(s, v), {0, 0, 0}, 0, "no face", v);
}

// A triangle naming a vertex past the surface's (as a file may) is left out of every sum, with
// shared positions or without, wherever it stands among the others.
TEST(SurfaceNormals, ATrianglePastTheVerticesIsLeftOut) {
  for (const bool shared : {false, true})
    for (const int at : {0, 1, 2}) {
      Surface with, without;
      for (Surface* s : {&with, &without}) {
        for (int z = 0; z < 3; ++z)
          for (int x = 0; x < 3; ++x) s->AddVertex(float(x), float((x * z) % 2), float(z), 0, 0, 0);
        if (shared) s->AddVertex(1, 1, 1, 0, 0, 0);  // the same position as vertex 4
        const int faces[3][3] = {{0, 3, 1}, {1, 3, 4}, {shared ? 9 : 4, 7, 5}};
        for (int f = 0; f < 3; ++f) {
          if (s == &with && f == at) s->AddTriangle(2, 5, 40);
          s->AddTriangle(faces[f][0], faces[f][1], faces[f][2]);
        }
        s->UpdateNormals();
      }
      ASSERT_EQ(with.no_verts, without.no_verts);
      for (int v = 0; v < with.no_verts; ++v) {
        const V3 a = normal_of(with, v), b = normal_of(without, v);
        EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0) << "shared " << shared << ", at " << at << ", vertex " << v;
      }
      EXPECT_NE(normal_of(with, 4)[1], 0.0f) << "the kept triangles count";
    }
}

TEST(SurfaceNormals, SmoothingMergesWithinOneMillionthOnly) {
  // Two triangles folded along the z axis, with separate vertices on the fold. With the fold's
  // copies 0.5e-6 apart they merge into one normal; 2e-6 apart they keep their own.
  struct Case {
    float gap;
    bool merged;
  };
  for (const Case c : {Case{0.0f, true}, Case{0.5e-6f, true}, Case{2e-6f, false}}) {
    Surface s;
    s.AddVertex(0, 0, 0, 0, 0, 0);
    s.AddVertex(0, 0, 1, 0, 0, 0);
    s.AddVertex(1, 1, 0, 0, 0, 0);
    s.AddVertex(c.gap, 0, 0, 0, 0, 0);
    s.AddVertex(c.gap, 0, 1, 0, 0, 0);
    s.AddVertex(-1, 1, 0, 0, 0, 0);
    s.AddTriangle(0, 1, 2);
    s.AddTriangle(5, 4, 3);
    s.UpdateNormals();
    const V3 n0 = normal_of(s, 0), n3 = normal_of(s, 3);
    if (c.merged) {
      expect_v3(n0, n3, 1e-6f, "fold", 0);
      EXPECT_NEAR(n0[0], 0, 1e-5) << c.gap;  // the two faces' normals average to straight up
      EXPECT_NEAR(n0[1], 1, 1e-5) << c.gap;
    } else {
      EXPECT_GT(std::fabs(n0[0] - n3[0]), 1.0f) << "positions " << c.gap << " apart were merged";
    }
  }
}

TEST(Surface, ColoursScaleAndReadBack) {
  Surface s;
  s.AddVertex(0, 0, 0, 0, 0, 0);
  s.AddVertex(1, 0, 0, 0, 0, 0);
  s.reset_vbo = 0;
  s.VertexColor(0, 255, 0, 0, 0.5f);
  EXPECT_EQ(s.reset_vbo, Surface::kColors);
  EXPECT_NEAR(s.VertexRed(0), 255, 1e-3);
  EXPECT_FLOAT_EQ(s.VertexGreen(0), 0);
  EXPECT_FLOAT_EQ(s.VertexAlpha(0), 0.5f);

  s.SurfaceColor(51, 102, 204, 0.25f);
  for (int v = 0; v < 2; ++v) {
    EXPECT_NEAR(s.vert_col[v * 4], 0.2f, 1e-6);
    EXPECT_NEAR(s.vert_col[v * 4 + 1], 0.4f, 1e-6);
    EXPECT_NEAR(s.vert_col[v * 4 + 2], 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(s.vert_col[v * 4 + 3], 0.25f);
  }
  s.SurfaceColor(255, 255, 255);  // alpha untouched
  EXPECT_FLOAT_EQ(s.VertexAlpha(1), 0.25f);
  s.SurfaceRed(0);
  s.SurfaceBlue(51);
  s.SurfaceAlpha(0.75f);
  EXPECT_FLOAT_EQ(s.VertexRed(1), 0);
  EXPECT_NEAR(s.VertexGreen(1), 255, 1e-3);
  EXPECT_NEAR(s.VertexBlue(1), 51, 1e-3);
  EXPECT_FLOAT_EQ(s.VertexAlpha(0), 0.75f);
}

TEST(Surface, ClearSurfaceEmptiesOnlyWhatIsFlaggedOne) {
  struct Case {
    std::uint8_t verts, tris;
    int left_verts, left_tris;
  };
  const Case cases[] = {{1, 0, 0, 2}, {0, 1, 3, 0}, {1, 1, 0, 0}, {2, 2, 3, 2}};
  for (const Case& c : cases) {
    Surface s;
    for (int i = 0; i < 3; ++i) s.AddVertex(float(i), 0, 0, 0, 0, 0);
    s.AddTriangle(0, 1, 2);
    s.AddTriangle(2, 1, 0);
    s.reset_vbo = 0;
    s.ClearSurface(c.verts, c.tris);
    EXPECT_EQ(s.no_verts, c.left_verts) << int(c.verts) << "," << int(c.tris);
    EXPECT_EQ(s.no_tris, c.left_tris) << int(c.verts) << "," << int(c.tris);
    EXPECT_EQ(s.reset_vbo, -1);
    EXPECT_EQ(s.vert_array_size, c.left_verts ? 4 : 1);
    EXPECT_EQ(s.tri_array_size, c.left_tris ? 4 : 1);
  }
}

TEST(Surface, RemoveTriKeepsTheOthersInOrder) {
  Surface s;
  for (int i = 0; i < 5; ++i) s.AddVertex(float(i), 0, 0, 0, 0, 0);
  s.AddTriangle(0, 1, 2);
  s.AddTriangle(1, 2, 3);
  s.AddTriangle(2, 3, 4);
  s.RemoveTri(1);
  ASSERT_EQ(s.no_tris, 2);
  EXPECT_EQ(s.TriangleVertex(0, 0), 0);
  EXPECT_EQ(s.TriangleVertex(0, 2), 2);
  EXPECT_EQ(s.TriangleVertex(1, 0), 2);
  EXPECT_EQ(s.TriangleVertex(1, 2), 4);
  EXPECT_EQ(s.tri_array_size, 4);

  s.RemoveTri(7);  // nothing removed, but rebuilt
  EXPECT_EQ(s.no_tris, 2);
  EXPECT_EQ(s.TriangleVertex(1, 1), 3);
  EXPECT_EQ(s.reset_vbo, -1);

  Surface empty;
  empty.RemoveTri(0);
  EXPECT_EQ(empty.no_tris, 0);
}

TEST(Surface, ThreeComponentTextureCoordinates) {
  // A flat square: UpdateTexCoords spreads x and y over 0 to 1 and gives the flat z axis 0.
  Surface s;
  const V3 pos[4] = {{-1, -1, 0}, {-1, 3, 0}, {1, 3, 0}, {1, -1, 0}};
  for (const V3& p : pos) s.AddVertex(p[0], p[1], p[2], 0, 0, 0);
  s.reset_vbo = 0;
  s.UpdateTexCoords();
  EXPECT_EQ(s.reset_vbo, Surface::kTexCoords);
  ASSERT_EQ(s.vert_tex_coords1.size(), 12u);
  const V3 want[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  for (int v = 0; v < 4; ++v) expect_v3({s.VertexU(v, 2), s.VertexV(v, 2), s.VertexW(v, 2)}, want[v], 1e-6f, "uvw", v);

  // A box with depth: z spreads too, with z read in the engine frame.
  Surface box;
  box.AddVertex(0, 0, 4, 0, 0, 0);
  box.AddVertex(2, 1, 8, 0, 0, 0);
  box.UpdateTexCoords();
  EXPECT_FLOAT_EQ(box.VertexW(0, 2), 0);
  EXPECT_FLOAT_EQ(box.VertexW(1, 2), 1);

  // Written before the array holds three floats a vertex: it grows instead of being overrun.
  Surface t;
  for (int i = 0; i < 3; ++i) t.AddVertex(0, 0, 0, 0, 0, 0);
  t.VertexTexCoords(2, 0.1f, 0.2f, 0.3f, 2);
  EXPECT_GE(t.vert_tex_coords1.size(), 9u);
  EXPECT_FLOAT_EQ(t.VertexW(2, 2), 0.3f);
  EXPECT_FLOAT_EQ(t.VertexW(2, 1), 0);
  t.VertexTexCoords(1, 0.5f, 0.6f, 0, 1);
  EXPECT_FLOAT_EQ(t.VertexU(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(t.VertexV(1, 1), 0.6f);
}

TEST(Surface, IndicesOutsideTheSurfaceWriteNothingAndReadZero) {
  Surface s;
  s.AddVertex(1, 2, 3, 0, 0, 0);
  const VertexArray before = s.vert_coords;
  for (int v : {-1, 1, 2, 1000000}) {
    s.VertexCoords(v, 9, 9, 9);
    s.VertexNormal(v, 9, 9, 9);
    s.VertexColor(v, 9, 9, 9, 9);
    s.VertexTexCoords(v, 9, 9, 9, 0);
    s.VertexTexCoords(v, 9, 9, 9, 5);
    EXPECT_FLOAT_EQ(s.VertexX(v), 0) << v;
    EXPECT_FLOAT_EQ(s.VertexNZ(v), 0) << v;
    EXPECT_FLOAT_EQ(s.VertexAlpha(v), 0) << v;
    EXPECT_FLOAT_EQ(s.VertexW(v, 3), 0) << v;
  }
  EXPECT_EQ(s.vert_coords, before);
  for (int t : {-1, 0, 5}) {
    EXPECT_EQ(s.TriangleVertex(t, 0), 0) << t;
    EXPECT_FLOAT_EQ(s.TriangleNX(t), 0) << t;
  }
  // A triangle naming vertices the surface lacks (as a broken file may) is skipped by smoothing.
  s.AddTriangle(0, 5, 70);
  s.UpdateNormals();
  EXPECT_TRUE(finite3(normal_of(s, 0)));
}

TEST(Surface, NeverHoldsMoreThan65536Vertices) {
  Surface s;
  for (int i = 0; i < Surface::kMaxVertices; ++i) ASSERT_EQ(s.AddVertex(float(i), 0, 0, 0, 0, 0), i);
  EXPECT_EQ(s.AddVertex(1, 1, 1, 0, 0, 0), -1);
  EXPECT_EQ(s.no_verts, Surface::kMaxVertices);
  EXPECT_FLOAT_EQ(s.VertexX(65535), 65535);
}

TEST(Surface, PaintCopyAndBrushes) {
  Brush src;
  src.name = "red";
  src.red = 1;
  src.green = 0;
  src.alpha = 0.5f;
  src.blend = 6;
  src.fx = 3;
  src.no_texs = 2;
  src.cache_frame[1] = 42;
  src.gl_blend_src = GL_ONE;
  src.gl_blend_dst = GL_ONE;

  Surface s;
  s.PaintSurface(&src);
  s.PaintSurface(nullptr);  // nothing to paint with: unchanged
  EXPECT_EQ(s.brush->name, "red");
  EXPECT_FLOAT_EQ(s.brush->green, 0);
  EXPECT_FLOAT_EQ(s.brush->alpha, 0.5f);
  EXPECT_EQ(s.brush->blend, 6);
  EXPECT_EQ(s.brush->fx, 3);
  EXPECT_EQ(s.brush->no_texs, 2);
  EXPECT_EQ(s.brush->cache_frame[1], 42u);
  EXPECT_NE(s.brush->gl_blend_src, GL_ONE);  // the GL factors are not painted

  const size_t registered = Brush::brush_list.size();
  Brush* got = s.GetSurfaceBrush();
  ASSERT_NE(got, s.brush);
  EXPECT_EQ(Brush::brush_list.size(), registered + 1);
  EXPECT_EQ(got->name, "red");
  EXPECT_EQ(got->blend, 6);
  got->FreeBrush();

  // A material keeps the set of surfaces naming it, so the copy needs a real one (and GL for it).
  ASSERT_NE(gltest::Window(), nullptr);
  Shader* material = Shader::CreateShaderMaterial("copied");
  s.ShaderMat = material;
  for (int i = 0; i < 3; ++i) s.AddVertex(float(i), float(i * i), 1, 0.5f, 0.25f, 0);
  s.AddTriangle(0, 1, 2);
  s.vert_bone1_no = {1, 2, 3};
  s.vert_weight1 = {0.5f, 1, 0};
  s.vmin = 0;
  s.vmax = 2;
  s.reset_vbo = 0;

  Surface* c = s.Copy();
  EXPECT_NE(c->brush, s.brush);
  EXPECT_EQ(c->brush->name, "red");
  EXPECT_EQ(c->ShaderMat, s.ShaderMat);
  EXPECT_EQ(c->reset_vbo, -1);
  EXPECT_EQ(c->vbo_id[0], 0u);
  EXPECT_EQ(c->no_verts, 3);
  EXPECT_EQ(c->no_tris, 1);
  EXPECT_EQ(c->vert_coords, s.vert_coords);
  EXPECT_EQ(c->tris, s.tris);
  EXPECT_EQ(c->vert_bone1_no, s.vert_bone1_no);
  EXPECT_EQ(c->vert_weight1, s.vert_weight1);
  EXPECT_EQ(c->vert_array_size, s.vert_array_size);
  EXPECT_EQ(c->vmax, 2);
  c->VertexCoords(0, 7, 7, 7);
  c->brush->red = 0;
  EXPECT_FLOAT_EQ(s.VertexX(0), 0);  // the copy's arrays and brush are its own
  EXPECT_FLOAT_EQ(s.brush->red, 1);
  delete c;
  material->FreeShader();
}

TEST(Surface, FreeingASurfaceClearsItFromThePickResults) {
  auto* s = Surface::NewSurface();
  Pick::picked_surface = s;
  delete s;
  EXPECT_EQ(Pick::picked_surface, nullptr);
}

// Buffer objects.
using SurfaceBuffers = gltest::GLTest;

template <typename T>
std::vector<T> buffer_contents(GLenum target, GLuint id) {
  glBindBuffer(target, id);
  GLint bytes = 0;
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
  std::vector<T> out(size_t(bytes) / sizeof(T));
  if (bytes > 0) glGetBufferSubData(target, 0, bytes, out.data());
  return out;
}

std::vector<float> head(const VertexArray& v, size_t n) { return {v.begin(), v.begin() + long(n)}; }

TEST_F(SurfaceBuffers, UploadedAndReadBack) {
  Surface s;
  s.AddVertex(1, 2, 3, 0.1f, 0.2f, 0);
  s.AddVertex(-1, 0, 4, 0.3f, 0.4f, 0);
  s.AddVertex(0, 5, -2, 0.5f, 0.6f, 0);
  s.VertexNormal(0, 0, 0, 1);
  s.VertexColor(2, 255, 0, 0, 0.5f);
  s.VertexTexCoords(1, 0.7f, 0.8f, 0, 1);
  s.AddTriangle(0, 1, 2);
  s.UpdateVBO();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(s.reset_vbo, 0);
  for (unsigned id : s.vbo_id) EXPECT_TRUE(glIsBuffer(id)) << id;

  // Exactly the meaningful vertices, in the stored frame; the indices as stored (reversed).
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[0]), (std::vector<float>{1, 2, -3, -1, 0, -4, 0, 5, 2}));
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[1]), head(s.vert_tex_coords0, 6));
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[2]), head(s.vert_tex_coords1, 6));
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[3]), head(s.vert_norm, 9));
  EXPECT_FLOAT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[3])[2], -1);
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[4]), head(s.vert_col, 12));
  EXPECT_EQ(buffer_contents<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, s.vbo_id[5]),
            (std::vector<std::uint16_t>{2, 1, 0}));
}

TEST_F(SurfaceBuffers, ReuploadedOnlyWhenDirty) {
  Surface s;
  s.AddVertex(1, 1, 1, 0, 0, 0);
  s.AddVertex(2, 2, 2, 0, 0, 0);
  s.AddTriangle(0, 1, 1);
  s.UpdateVBO();
  const unsigned ids[6] = {s.vbo_id[0], s.vbo_id[1], s.vbo_id[2], s.vbo_id[3], s.vbo_id[4], s.vbo_id[5]};

  // Only the colours are marked; a coordinate changed behind the surface's back is not sent.
  s.vert_coords[0] = 50;
  s.VertexColor(0, 0, 255, 0, 1);
  EXPECT_EQ(s.reset_vbo, Surface::kColors);
  s.UpdateVBO();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.vbo_id[i], ids[i]) << "buffers are made once";
  EXPECT_FLOAT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[0])[0], 1);
  EXPECT_FLOAT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[4])[0], 0);
  EXPECT_FLOAT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[4])[1], 1);

  s.VertexCoords(0, 7, 8, 9);
  s.UpdateVBO();
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[0]), (std::vector<float>{7, 8, -9, 2, 2, -2}));

  // After FreeVBO the next upload makes and fills fresh buffers.
  s.FreeVBO();
  for (unsigned id : ids) EXPECT_FALSE(glIsBuffer(id)) << id;
  EXPECT_EQ(s.vbo_id[0], 0u);
  s.reset_vbo = -1;
  s.UpdateVBO();
  EXPECT_NE(s.vbo_id[0], 0u);
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[0]), (std::vector<float>{7, 8, -9, 2, 2, -2}));
}

TEST_F(SurfaceBuffers, ShortArraysUploadOnlyWhatTheyHold) {
  // An animated surface holds positions only; its other buffers come out empty, not overread.
  Surface s;
  s.no_verts = 3;
  s.vert_coords = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  s.no_tris = 2;
  s.UpdateVBO();
  EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[0]).size(), 9u);
  EXPECT_TRUE(buffer_contents<float>(GL_ARRAY_BUFFER, s.vbo_id[3]).empty());
  EXPECT_TRUE(buffer_contents<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, s.vbo_id[5]).empty());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SurfaceBuffers, DestroyingASurfaceDeletesItsBuffers) {
  auto* s = Surface::NewSurface();
  s->AddVertex(0, 0, 0, 0, 0, 0);
  s->UpdateVBO();
  const unsigned first = s->vbo_id[0], last = s->vbo_id[5];
  ASSERT_TRUE(glIsBuffer(first));
  delete s;
  EXPECT_FALSE(glIsBuffer(first));
  EXPECT_FALSE(glIsBuffer(last));
}

}  // namespace
