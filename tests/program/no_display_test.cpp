// A program run where there is no display: opening it fails in a way the program can see, and
// rendering and texture loads (on their own or inside a model) give nothing instead of calling into
// a GL that is not there. Its own binary: it takes the display away before anything asks for one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/objects/tarnel.h"
#include "platform/debug_log.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "tests/platform/test_dir.h"
#include "tools/b3d_writer/b3d_writer.h"
#include "tools/md2_writer/md2_writer.h"

namespace {

struct LogLines {
  std::vector<std::string> lines;
  platform::DebugLogHook previous;
  LogLines() {
    previous = platform::SetDebugLogHook([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogLines() { platform::SetDebugLogHook(previous); }
  bool Has(const std::string& a, const std::string& b = "") const {
    for (const auto& line : lines)
      if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
    return false;
  }
};

// A 2 x 2 uncompressed 32-bit TGA: a file both texture loaders decode.
void write_tga(const std::string& path) {
  std::vector<unsigned char> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = 2;
  bytes[14] = 2;
  bytes[16] = 32;
  bytes[17] = 8;
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), {0, 0, 255, 255});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// One textured triangle whose brush names the texture file.
void write_textured_b3d(const std::string& path, const std::string& texture) {
  b3dw::Model m;
  m.textures.push_back({texture});
  b3dw::Brush brush;
  brush.textures = {0};
  m.brushes.push_back(brush);
  b3dw::Mesh mesh;
  mesh.vertices.resize(3);
  mesh.vertices[1].pos[0] = 1;
  mesh.vertices[2].pos[1] = 1;
  mesh.surfaces.push_back({0, {{0, 1, 2}}});
  m.root.name = "tri";
  m.root.mesh = mesh;
  ASSERT_TRUE(b3dw::WriteFile(b3dw::Write(m), path));
}

void write_textured_obj(const std::string& dir, const std::string& texture) {
  std::ofstream(dir + "/tri.mtl") << "newmtl red\nmap_Kd " << texture << "\n";
  std::ofstream(dir + "/tri.obj") << "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                  << "usemtl red\nf 1/1 2/2 3/3\n";
}

class NoDisplay : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineModule(); }
  void TearDown() override {
    TGlobal3D::Texture_Loader = texture_loader_;
    TGlobal3D::Mesh_Loader = mesh_loader_;
    ClearWorld(1, 1, 1);
  }
  int texture_loader_ = TGlobal3D::Texture_Loader, mesh_loader_ = TGlobal3D::Mesh_Loader;
};

// No display has made the MD2 axis matrix yet (this test comes first, before any opening is
// tried): the model stands all the same, the file's z up as y, 30 x 2 high and 20 deep.
TEST_F(NoDisplay, AnMD2ModelStandsAsItDoesWithADisplay) {
  ptest::TempDir dir;
  const std::vector<std::uint8_t> bytes = md2w::Write(md2w::Sample());
  std::ofstream(dir.File("sample.md2"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  auto mesh = LoadMesh(dir.File("sample.md2"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_NEAR(MeshHeight(mesh), 60.0f, 1e-3f);
  EXPECT_NEAR(MeshDepth(mesh), 20.0f, 1e-3f);
  FreeEntity(mesh);
}

// A program that never asks for a display hears nothing of there being none; the one that asks is
// told once, with the reason.
TEST(NoDisplayQuiet, NothingIsSaidUntilADisplayIsAskedFor) {
  ::testing::internal::CaptureStderr();
  InitEngineModule();
  auto cube = CreateCube();
  UpdateWorld();
  RenderWorld();
  platform::KeyHit(1);
  FreeEntity(cube);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::testing::internal::CaptureStderr();
  OpenDisplay3D(256, 256, 0, 2, 60, -1, 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("OpenDisplay3D: no window could be opened (X11: The DISPLAY environment variable is missing)"),
            std::string::npos)
      << err;
  ClearWorld(1, 1, 1);
}

TEST_F(NoDisplay, OpenDisplay3DSaysWhyAndLeavesNoGraphicsCurrent) {
  struct Case {
    int usecanvas;
    const char* why;
  };
  for (const Case c : {Case{0, "no window could be opened"}, Case{1, "no GL context is current"}}) {
    LogLines log;
    ::testing::internal::CaptureStderr();
    OpenDisplay3D(256, 256, 0, 2, 60, -1, c.usecanvas);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("OpenDisplay3D: ") + c.why), std::string::npos) << c.usecanvas << ": " << err;
    EXPECT_TRUE(log.Has("OpenDisplay3D: ", c.why)) << c.usecanvas;
    EXPECT_EQ(platform::CurrentGraphics(), nullptr) << c.usecanvas;
    EXPECT_EQ(TGlobal3D::gfx_obj, nullptr) << c.usecanvas;
  }
}

// A scene of every kind of surface the upload sees, drawn before the display is opened and after
// opening it failed.
TEST_F(NoDisplay, RenderWorldDrawsNothingAndReturns) {
  auto camera = CreateCamera();
  CreateLight();
  auto cube = CreateCube();
  PositionEntity(cube, 0, 0, 5);
  auto sphere = CreateSphere(16);
  PositionEntity(sphere, 2, 0, 5);
  auto texture = CreateTexture(4, 4);  // made by the program, freed by it
  EntityTexture(sphere, texture);
  CreateSprite();
  EXPECT_EQ(RenderWorld(), 0);
  ::testing::internal::CaptureStderr();
  OpenDisplay3D(256, 256, 0, 2, 60, -1, 0);
  ::testing::internal::GetCapturedStderr();
  UpdateWorld();
  EXPECT_EQ(RenderWorld(), 0);
  EXPECT_EQ(RenderWorld(), 0);
  FreeTexture(texture);
}

TEST_F(NoDisplay, TextureLoadsGiveNullAndSayWhy) {
  ptest::TempDir dir;
  const std::string file = dir.File("red.tga");
  write_tga(file);
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    LogLines log;
    EXPECT_EQ(LoadTexture(file, 1), nullptr) << loader;
    EXPECT_EQ(LoadAnimTexture(file, 1, 1, 1, 0, 4), nullptr) << loader;
    EXPECT_EQ(LoadAnimTexture(file, 129, 1, 1, 0, 0), nullptr) << loader;
    EXPECT_EQ(LoadMaterial(file, 1, 1, 1, 0, 2), nullptr) << loader;
    auto given = NewTexture();
    EXPECT_EQ(LoadTexture(file, 1, given), nullptr) << loader;
    FreeTexture(given);
    EXPECT_TRUE(log.Has("No GL context", "red.tga")) << loader;
    auto brush = LoadBrush(file);
    EXPECT_EQ(GetBrushTexture(brush, 0), nullptr) << loader;
  }
}

// Both model readers of each road, each with both texture loaders: the model comes without its
// texture.
TEST_F(NoDisplay, ModelsWithTexturesLoadWithoutThem) {
  ptest::TempDir dir;
  write_tga(dir.File("red.tga"));
  write_textured_b3d(dir.File("tri.b3d"), "red.tga");
  write_textured_obj(dir.path(), "red.tga");
  struct Case {
    const char* model;
    int mesh_loader;
  };
  for (const Case c : {Case{"tri.b3d", 1}, Case{"tri.b3d", 2}, Case{"tri.obj", 1}}) {
    for (int texture_loader : {1, 2}) {
      TGlobal3D::Mesh_Loader = c.mesh_loader;
      TGlobal3D::Texture_Loader = texture_loader;
      const std::string where = std::string(c.model) + " mesh loader " + std::to_string(c.mesh_loader) +
                                " texture loader " + std::to_string(texture_loader);
      LogLines log;
      auto mesh = LoadMesh(dir.File(c.model));
      ASSERT_NE(mesh, nullptr) << where;
      ASSERT_EQ(CountSurfaces(mesh), 1) << where;
      auto brush = GetSurfaceBrush(GetSurface(mesh, 1));
      EXPECT_EQ(GetBrushTexture(brush, 0), nullptr) << where;
      // The core's reader says it on standard output; the object layer's readers on the log.
      if (c.mesh_loader == 1) {
        EXPECT_TRUE(log.Has("No GL context", "red.tga")) << where;
      }
      EXPECT_EQ(RenderWorld(), 0) << where;
      FreeEntity(mesh);
    }
  }
}

// A texture that is there but finds no GL context to go into is not reported as a missing file.
TEST_F(NoDisplay, AnOBJTextureWithoutAContextIsSaidToBeSo) {
  ptest::TempDir dir;
  write_tga(dir.File("red.tga"));
  write_textured_obj(dir.path(), "red.tga");
  for (int texture_loader : {1, 2}) {
    TGlobal3D::Texture_Loader = texture_loader;
    ::testing::internal::CaptureStdout();
    auto mesh = LoadMesh(dir.File("tri.obj"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(mesh, nullptr) << texture_loader;
    EXPECT_EQ(out.find("texture file not found"), std::string::npos) << texture_loader << ": " << out;
    EXPECT_NE(out.find("Error: texture not loaded - " + dir.File("red.tga") + ": no GL context"), std::string::npos)
        << texture_loader << ": " << out;
    FreeEntity(mesh);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the test run was started under, this program has no display.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
