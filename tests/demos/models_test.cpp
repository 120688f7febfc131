// The demos' models as the writer makes them: one surface within the 16-bit index range, unit
// normals, every triangle wound outward, and no triangle that is flat in its texture coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/b3d_writer/b3d_shapes.h"

namespace {

// Builds the "mat" and "rounded" shapes in memory and checks them from two sides. The first test
// walks the mesh's vertices and triangles for sound geometry; the second serialises the same
// models and compares them byte for byte with the files under demos/data/models. Each test builds
// its own models, so neither depends on the other having run. A change to a shape can therefore
// pass the first test and still fail the second until the files are made again.
TEST(DemoModels, SmoothClosedShapesWoundOutward) {
  struct Case {
    std::string shape;
    std::size_t min_triangles;
  };
  const Case cases[] = {{"mat", 5000}, {"rounded", 5000}};
  for (const Case& c : cases) {
    b3dw::Model m;
    ASSERT_TRUE(b3dw::Shape(c.shape, "", m));
    ASSERT_TRUE(m.root.mesh.has_value());
    const b3dw::Mesh& mesh = *m.root.mesh;
    EXPECT_EQ(mesh.flags, 1);
    EXPECT_LT(mesh.vertices.size(), 65536u) << c.shape;
    // Fatal, because the next line indexes surfaces[0].
    ASSERT_EQ(mesh.surfaces.size(), 1u);
    const auto& tris = mesh.surfaces[0].tris;
    EXPECT_GE(tris.size(), c.min_triangles) << c.shape;
    for (const auto& v : mesh.vertices) {
      const float len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
      EXPECT_NEAR(len, 1.0f, 1e-4) << c.shape;
    }
    int inward = 0, flat_uv = 0;
    for (const auto& t : tris) {
      const auto& a = mesh.vertices[std::size_t(t[0])];
      const auto& b = mesh.vertices[std::size_t(t[1])];
      const auto& d = mesh.vertices[std::size_t(t[2])];
      float e1[3], e2[3];
      for (int k = 0; k < 3; ++k) {
        e1[k] = b.pos[k] - a.pos[k];
        e2[k] = d.pos[k] - a.pos[k];
      }
      const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      // The centre of the shape is inside: the face's normal points away from it, as the vertex normals do.
      const float out = n[0] * (a.normal[0] + b.normal[0] + d.normal[0]) + n[1] * (a.normal[1] + b.normal[1] + d.normal[1]) +
                        n[2] * (a.normal[2] + b.normal[2] + d.normal[2]);
      // A triangle without area has a zero cross product, so out is 0 and it counts as inward too.
      if (out <= 0) ++inward;
      // Twice the signed area in texture space: corners (0,0), (1,0), (0,1) give 1, and corners on
      // one line give 0. The sign is dropped below, so mirrored mapping passes.
      const float uv = (b.uvw[0][0] - a.uvw[0][0]) * (d.uvw[0][1] - a.uvw[0][1]) -
                       (b.uvw[0][1] - a.uvw[0][1]) * (d.uvw[0][0] - a.uvw[0][0]);
      if (std::fabs(uv) < 1e-9f) ++flat_uv;
    }
    EXPECT_EQ(inward, 0) << c.shape;
    EXPECT_EQ(flat_uv, 0) << c.shape;
  }
}

TEST(DemoModels, TheShippedFilesAreWhatTheWriterMakes) {
  for (const std::string shape : {"mat", "rounded"}) {
    b3dw::Model m;
    ASSERT_TRUE(b3dw::Shape(shape, "", m));
    const auto bytes = b3dw::Write(m);
    const std::string path = std::string(TARNEL_SOURCE_DIR) + "/demos/data/models/" + shape + ".b3d";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f) << path;
    // The spare byte exposes a longer file: with 100 bytes expected and 120 on disk, got is 101
    // and the sizes differ. A shorter file shrinks the vector to what was read.
    std::vector<std::uint8_t> file(bytes.size() + 1);
    const std::size_t got = std::fread(file.data(), 1, file.size(), f);
    std::fclose(f);
    file.resize(got);
    EXPECT_TRUE(file == bytes) << path << " differs from the writer's output: run scripts/make-demo-data.sh";
  }
}

}  // namespace
