// A program on the engine's commands alone: it opens its own window, builds a camera, a light, a red
// cube and a blue sphere, renders, and reads the frame back through a texture; grabs, saves and
// writes on the frame, loads an X file, and hears failed loads on the debug log, with tarnel.h
// alone. Also holds the README's programs to the example files that the build compiles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/tarnel.h"

namespace {

constexpr int kSize = 256;

struct Rgb {
  int r, g, b;
};

class FirstProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitEngineModule();
    OpenDisplay3D(kSize, kSize, 0, 2, 60, -1, 0);
  }

  // The back buffer, row 0 at the bottom, copied out through a texture of the same size.
  std::vector<unsigned char> Frame() {
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    auto tex = CreateTexture(kSize, kSize, 1);
    BackBufferToTex(tex);
    TexToBuffer(tex, pixels.data());
    FreeTexture(tex);
    return pixels;
  }
  // A pixel by its offset from the centre, y upwards.
  static Rgb At(const std::vector<unsigned char>& f, int dx, int dy) {
    const unsigned char* p = &f[((kSize / 2 + dy) * kSize + kSize / 2 + dx) * 4];
    return {p[0], p[1], p[2]};
  }
};

TEST_F(FirstProgram, OpensItsOwnWindow) {
  ASSERT_NE(TGlobal3D::gfx_obj, nullptr);
  EXPECT_EQ(DisplayWidth(), kSize);
  EXPECT_EQ(DisplayHeight(), kSize);
}

// Camera at the origin looking along +z with a 90 degree view: a point (x, y, z) lands x / z * 128
// pixels right of the centre. The light turned by yaw -45 shines towards +x and +z, so it reaches
// the faces turned to -x and -z: the cube's front and the sphere's left side.
TEST_F(FirstProgram, DrawsTheColouredShapesLitOnTheSideFacingTheLight) {
  ASSERT_NE(TGlobal3D::gfx_obj, nullptr);
  auto camera = CreateCamera();
  CameraClsColor(camera, 0, 255, 0);
  auto light = CreateLight(1);
  RotateEntity(light, 0, -45, 0);
  auto cube = CreateCube();
  EntityColor(cube, 255, 0, 0);
  PositionEntity(cube, -2, 0, 6);
  auto sphere = CreateSphere(32);
  EntityColor(sphere, 0, 0, 255);
  PositionEntity(sphere, 2, 0, 6);
  RenderWorld();
  const auto frame = Frame();

  const Rgb background = At(frame, 0, 100);
  EXPECT_LT(background.r, 10);
  EXPECT_GT(background.g, 245);

  const Rgb cube_front = At(frame, -51, 0);  // (-2, 0, 5): 2 / 5 of 128 to the left
  EXPECT_GT(cube_front.r, 150) << cube_front.r;
  EXPECT_LT(cube_front.g, 20);
  EXPECT_LT(cube_front.b, 20);

  const Rgb sphere_left = At(frame, 31, 0);    // (1.3, 0, 5.3): normal towards the light
  const Rgb sphere_right = At(frame, 65, 0);   // (2.7, 0, 5.3): normal across it
  EXPECT_LT(sphere_left.r, 20);
  EXPECT_LT(sphere_left.g, 20);
  EXPECT_GT(sphere_left.b, 150) << sphere_left.b;
  EXPECT_LT(sphere_right.r, 20);
  EXPECT_GT(sphere_right.b, 20) << "the ambient light still shows it";
  EXPECT_GT(sphere_left.b, sphere_right.b + 60) << sphere_left.b << " " << sphere_right.b;

  // Upwards on the screen is +y: the cube lifted out of the row leaves the background there.
  PositionEntity(cube, -2, 3, 6);
  RenderWorld();
  const Rgb lifted = At(Frame(), -51, 0);
  EXPECT_GT(lifted.g, 245);

  for (const Ent& e : {Ent(sphere), Ent(cube), Ent(light), Ent(camera)}) FreeEntity(e);
}

// The turns a newcomer reads about in the README, checked on a pivot: where its forward (+z) and
// up (+y) axes end up in world space.
TEST_F(FirstProgram, PitchYawAndRollTurnAsTheReadmeSays) {
  struct Turn {
    float pitch, yaw, roll;
    float x, y, z;  // the turned axis
    bool up_axis;
    const char* what;
  };
  const Turn turns[] = {
      {30, 0, 0, 0, -0.5f, 0.8660254f, false, "positive pitch looks down"},
      {0, 90, 0, -1, 0, 0, false, "positive yaw turns to the left"},
      {0, 0, 90, -1, 0, 0, true, "positive roll leans the top to the left"},
  };
  for (const auto& t : turns) {
    auto p = CreatePivot();
    RotateEntity(p, t.pitch, t.yaw, t.roll);
    TFormVector(0, t.up_axis ? 1.0f : 0.0f, t.up_axis ? 0.0f : 1.0f, p, nullptr);
    EXPECT_NEAR(TFormedX(), t.x, 1e-4) << t.what;
    EXPECT_NEAR(TFormedY(), t.y, 1e-4) << t.what;
    EXPECT_NEAR(TFormedZ(), t.z, 1e-4) << t.what;
    FreeEntity(p);
  }
}

// What the README says tarnel.h passes on of the platform: the back buffer grabbed as a pixmap,
// saved as PNG and read back, and 2D text drawn over the frame.
TEST_F(FirstProgram, GrabsSavesAndWritesOnTheFrameThroughTarnelAlone) {
  ASSERT_NE(TGlobal3D::gfx_obj, nullptr);
  auto camera = CreateCamera();
  CameraClsColor(camera, 200, 40, 10);
  RenderWorld();
  std::shared_ptr<platform::Pixmap> shot = platform::GrabPixmap(0, 0, kSize, kSize);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width(), kSize);
  EXPECT_EQ(shot->ReadPixel(kSize / 2, kSize / 2) & 0xffffff, 0xc8280au);

  const std::string file = testing::TempDir() + "tarnel_first_program_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(platform::SavePixmapPNG(*shot, file));
  std::shared_ptr<platform::Pixmap> back = platform::LoadPixmap(file);
  std::remove(file.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ReadPixel(kSize / 2, kSize / 2) & 0xffffff, 0xc8280au);

  BeginDraw2D();
  platform::SetColor(255, 255, 255);
  platform::DrawText("Tarnel", 0, 0);
  EndDraw2D();
  std::shared_ptr<platform::Pixmap> text = platform::GrabPixmap(0, 0, 64, 16);
  ASSERT_NE(text, nullptr);
  int white = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) white += (text->ReadPixel(x, y) & 0xffffff) == 0xffffffu;
  }
  EXPECT_GT(white, 20) << "no text at the top left";
  EXPECT_EQ(platform::GrabPixmap(0, 100, 1, 1)->ReadPixel(0, 0) & 0xffffff, 0xc8280au) << "text below it";
  FreeEntity(camera);
}

// An X file is read by the core's readers only: Null with the default setting, the model after
// LibraryMeshes(1), as the README and LoadMesh's comment say.
TEST_F(FirstProgram, LoadsAnXFileThroughTheCoresReaders) {
  const std::string file = testing::TempDir() + "tarnel_first_program_" + std::to_string(::getpid()) + ".x";
  {
    std::ofstream out(file, std::ios::binary);
    out << "xof 0302txt 0032\nMesh Tri {\n 3;\n 0.0; 0.0; 0.0;,\n 1.0; 0.0; 0.0;,\n 0.0; 1.0; 0.0;;\n 1;\n 3;0,1,2;;\n}\n";
  }
  EXPECT_EQ(LoadMesh(file), nullptr) << "the default readers have no X reader";
  LibraryMeshes(1);
  auto mesh = LoadMesh(file);
  LibraryMeshes(0);
  std::remove(file.c_str());
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(CountSurfaces(mesh), 1);
  EXPECT_EQ(CountTriangles(GetSurface(mesh, 1)), 1);
  EXPECT_EQ(CountVertices(GetSurface(mesh, 1)), 3);
  FreeEntity(mesh);
}

// Every failed load puts one line on the debug log, heard through the hook that tarnel.h declares:
// the command, the file and the reason, or a texture load's own line. A load that works, and a
// height image that is flat, say nothing of the kind.
TEST_F(FirstProgram, HearsWhyALoadFailedOnTheDebugLog) {
  ASSERT_NE(TGlobal3D::gfx_obj, nullptr);
  const std::string dir = testing::TempDir() + "tarnel_loads_" + std::to_string(::getpid()) + "_";
  const std::string missing = dir + "none";
  const std::string junk = dir + "junk";
  for (const char* ext : {".b3d", ".png", ".x", ".xyz"}) {
    std::ofstream(junk + ext, std::ios::binary) << "not what the name says, not at all";
  }
  // A black image of 128 pixels a side: the flat terrain it gives is no failure.
  auto camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 0);
  RenderWorld();
  const std::string black = dir + "black.png";
  ASSERT_TRUE(platform::SavePixmapPNG(*platform::GrabPixmap(0, 0, 128, 128), black));

  std::vector<std::string> heard;
  platform::DebugLogHook before =
      platform::SetDebugLogHook([&](std::string_view line) { heard.emplace_back(line); });
  struct Case {
    const char* command;
    std::string file;
    std::function<bool()> load;  // whether it gave what was asked for
    const char* reason;          // "" when the load works
  };
  const Case cases[] = {
      {"LoadMesh", missing + ".b3d", [&] { return LoadMesh(missing + ".b3d") != nullptr; }, "no such file"},
      {"LoadMesh", junk + ".b3d", [&] { return LoadMesh(junk + ".b3d") != nullptr; }, "not a valid B3D file"},
      {"LoadAnimMesh", junk + ".b3d", [&] { return LoadAnimMesh(junk + ".b3d") != nullptr; }, "not a valid B3D file"},
      {"LoadMesh", junk + ".x", [&] { return LoadMesh(junk + ".x") != nullptr; }, "LibraryMeshes(1)"},
      {"LoadMesh", junk + ".xyz", [&] { return LoadMesh(junk + ".xyz") != nullptr; }, "no reader for the extension"},
      {"LoadMD2", junk + ".png", [&] { return LoadMD2(junk + ".png") != nullptr; }, "not a valid MD2 file"},
      {"LoadBrush", missing + ".png",
       [&] { return GetBrushTexture(LoadBrush(missing + ".png")) != nullptr; }, "no such file"},
      {"LoadSprite", junk + ".png",
       [&] { return GetBrushTexture(GetEntityBrush(LoadSprite(junk + ".png"))) != nullptr; }, "not an image"},
      {"LoadTerrain", missing + ".png", [&] { return LoadTerrain(missing + ".png") != nullptr; }, "no such file"},
      {"LoadTerrain", junk + ".png", [&] { return LoadTerrain(junk + ".png") != nullptr; }, "not an image"},
      {"LoadTerrain", black, [&] { return LoadTerrain(black) != nullptr; }, ""},
      {"LoadGeosphere", missing + ".png", [&] { return LoadGeosphere(missing + ".png") != nullptr; }, "no such file"},
      {"LoadGeosphere", junk + ".png", [&] { return LoadGeosphere(junk + ".png") != nullptr; }, "not an image"},
      {"LoadGeosphere", black, [&] { return LoadGeosphere(black) != nullptr; }, ""},
      {"LoadTexture", black, [&] { return LoadTexture(black) != nullptr; }, ""},
  };
  for (const Case& c : cases) {
    heard.clear();
    const bool loaded = c.load();
    std::vector<std::string> failures;
    for (const std::string& line : heard) {
      if (line.find("cannot load") != std::string::npos) failures.push_back(line);
    }
    const std::string what = std::string(c.command) + " " + c.file;
    if (*c.reason == 0) {
      EXPECT_TRUE(loaded) << what;
      EXPECT_TRUE(failures.empty()) << what << ": " << failures.front();
      continue;
    }
    ASSERT_EQ(failures.size(), 1u) << what;
    const std::string& line = failures.front();
    EXPECT_EQ(line.rfind(std::string(c.command) + ": cannot load " + c.file + ": ", 0), 0u) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
  }
  // A texture load says why itself, in its own words: that is the failure's one line.
  const Case own_lines[] = {
      {"LoadTexture", missing + ".png", [&] { return LoadTexture(missing + ".png") != nullptr; },
       " Invalid texture stream: "},
      {"LoadTexture", junk + ".png", [&] { return LoadTexture(junk + ".png") != nullptr; },
       " No pixmap texture loaded: "},
      {"LoadAnimTexture", junk + ".png", [&] { return LoadAnimTexture(junk + ".png", 1, 8, 8, 0, 2) != nullptr; },
       " No pixmap texture loaded: "},
  };
  for (const Case& c : own_lines) {
    heard.clear();
    EXPECT_FALSE(c.load()) << c.command << " " << c.file;
    EXPECT_EQ(heard, std::vector<std::string>{c.reason + c.file}) << c.command << " " << c.file;
  }
  // With the hook it replaced put back, this one hears no more.
  platform::SetDebugLogHook(before);
  heard.clear();
  EXPECT_EQ(LoadMesh(missing + ".b3d"), nullptr);
  EXPECT_TRUE(heard.empty());
  ClearWorld();
  for (const char* ext : {".b3d", ".png", ".x", ".xyz"}) std::remove((junk + ext).c_str());
  std::remove(black.c_str());
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The README's first program is the file that the build compiles, byte for byte: the first C++
// block under its heading. The other examples are named there by their files.
TEST(FirstProgramReadme, ShowsTheProgramsTheBuildCompiles) {
  const std::string readme = Read(TARNEL_SOURCE_DIR "/README.md");
  const std::string program = Read(TARNEL_SOURCE_DIR "/examples/first_program.cpp");
  ASSERT_FALSE(program.empty());
  const std::string open = "```cpp\n";
  const std::size_t heading = readme.find("\n## A first program\n");
  ASSERT_NE(heading, std::string::npos);
  const std::size_t next_heading = readme.find("\n## ", heading + 1);
  const std::size_t start = readme.find(open, heading);
  ASSERT_NE(start, std::string::npos);
  ASSERT_LT(start, next_heading) << "no C++ block under the first program's heading";
  const std::size_t end = readme.find("```\n", start + open.size());
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(start + open.size(), end - start - open.size()), program);
  for (const char* file : {"first_program.cpp", "small_game.cpp", "model_viewer.cpp"}) {
    EXPECT_FALSE(Read(std::string(TARNEL_SOURCE_DIR "/examples/") + file).empty()) << file;
    EXPECT_NE(readme.find(std::string("`") + file + "`"), std::string::npos) << file << " is not named in the README";
  }
}

}  // namespace
