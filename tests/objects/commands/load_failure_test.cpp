// The lines failed loads put on the debug log: models given in a stand-in's form, height images
// named in another case, and texture loads that say why themselves.
#include "engine/objects/commands/load_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/tarnel.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"

namespace {

using b3dtest::TempDir;
using objtest::KeepInt;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

class LoadFailureLines : public objtest::ObjectsTest {
 protected:
  b3dtest::KeepResourceDir keep_;
};

// The core reader gives a cube for an X file of another form or version: the cube comes, and the
// log says what it stands for. A file it reads says nothing.
TEST_F(LoadFailureLines, AnXFileTheReaderDoesNotReadIsSaidToGiveACube) {
  TempDir dir;
  KeepInt loader(TGlobal3D::Mesh_Loader);
  LibraryMeshes(1);
  const std::string body = "\nFrame F{Mesh T{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;}}\n";
  const struct {
    const char* header;
    std::string reason;  // "" for a file read as it is
  } cases[] = {
      {"xof 0302txt 0032", ""},
      {"xof 0303txt 0032", ""},
      {"xof 0201txt 0032", "DirectX version \"0201\", where only versions 0302 and 0303 are read"},
      {"xof 0302bin 0032", "DirectX format \"bin \", where only text (\"txt \") is read"},
      {"xof 0302tzip0032", "DirectX format \"tzip\", where only text (\"txt \") is read"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Put("model.x", bytes_of(c.header + body));
    objtest::LogCapture log;
    std::shared_ptr<TMesh> m = LoadMesh(path);
    ASSERT_NE(m, nullptr) << c.header;
    const std::vector<std::string> want =
        c.reason.empty() ? std::vector<std::string>{}
                         : std::vector<std::string>{"LoadMesh: cannot load " + path + ": " + c.reason + "; a cube instead"};
    EXPECT_EQ(log.lines, want) << c.header;
    EXPECT_EQ(CountVertices(GetSurface(m, 1)), c.reason.empty() ? 3 : 24) << c.header;
    FreeEntity(m);
  }
  // The animated load has no X reader, and says so rather than calling the file damaged.
  const std::string path = dir.Put("model.x", bytes_of(cases[0].header + body));
  objtest::LogCapture log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadAnimMesh(path), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(log.lines, std::vector<std::string>{"LoadAnimMesh: cannot load " + path +
                                                ": X files are read by LoadMesh only (after LibraryMeshes(1))"});
}

// The OBJ reader reads 8-bit text: a file in UTF-16 gives an empty mesh, which the log explains,
// through both commands; the same model in 8-bit text loads without a line.
TEST_F(LoadFailureLines, AnOBJFileInUTF16IsSaidToGiveAnEmptyMesh) {
  TempDir dir;
  const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  std::string wide_le = "\xFF\xFE", wide_be = "\xFE\xFF", no_mark;
  for (char ch : text) {
    wide_le += std::string{ch, '\0'};
    wide_be += std::string{'\0', ch};
    no_mark += std::string{ch, '\0'};
  }
  const struct {
    const char* what;
    std::string bytes;
    bool wide;
  } cases[] = {{"8-bit", text, false}, {"UTF-16 LE", wide_le, true}, {"UTF-16 BE", wide_be, true},
               {"UTF-16 without a mark", no_mark, true}};
  for (const auto& c : cases) {
    const std::string path = dir.Put("tri.obj", bytes_of(c.bytes));
    for (const bool anim : {false, true}) {
      const char* command = anim ? "LoadAnimMesh" : "LoadMesh";
      objtest::LogCapture log;
      std::shared_ptr<TMesh> m = anim ? LoadAnimMesh(path) : LoadMesh(path);
      ASSERT_NE(m, nullptr) << c.what << " " << command;
      const std::vector<std::string> want =
          c.wide ? std::vector<std::string>{std::string(command) + ": cannot load " + path +
                                            ": text in UTF-16, which the OBJ reader does not read; an empty mesh instead"}
                 : std::vector<std::string>{};
      EXPECT_EQ(log.lines, want) << c.what << " " << command;
      EXPECT_EQ(anim ? CountChildren(m) : CountSurfaces(m), c.wide ? 0 : 1) << c.what << " " << command;
      FreeEntity(m);
    }
  }
}

// A damaged image is found as the loader finds it, in another case too, and called damaged, not
// missing; a name nothing answers to is missing.
TEST_F(LoadFailureLines, AHeightImageInAnotherCaseIsFoundBeforeItsFaultIsNamed) {
  TempDir dir;
  dir.Put("Hills.PNG", bytes_of(std::string(64, '\x5a')));
  const std::string damaged = "not an image the loaders read, or damaged";
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {{dir.File("hills.png"), damaged}, {dir.File("Hills.PNG"), damaged}, {dir.File("dales.png"), "no such file"}};
  for (const auto& c : cases) {
    {
      objtest::LogCapture log;
      TerrainH t = LoadTerrain(c.file);
      EXPECT_EQ(log.lines, std::vector<std::string>{"LoadTerrain: cannot load " + c.file + ": " + c.reason +
                                                    "; a flat terrain of grid 128 instead"});
      FreeEntity(t);
    }
    objtest::LogCapture log;
    GeosphereH g = LoadGeosphere(c.file);
    EXPECT_EQ(log.lines, std::vector<std::string>{"LoadGeosphere: cannot load " + c.file + ": " + c.reason +
                                                  "; a plain sphere of grid 256 instead"});
    FreeEntity(g);
  }
}

// A texture load says why it failed in its own line; the command adds none of its own. Through the
// core's loading, which says it on standard output, the command's line is the one.
TEST_F(LoadFailureLines, AMissingTextureFilePutsOneLine) {
  TempDir dir;
  const std::string file = dir.File("none.png");
  KeepInt road(TGlobal3D::Texture_Loader);
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    const std::vector<std::string> want = {loader == 1 ? " Invalid texture stream: " + file
                                                       : "LoadTexture: cannot load " + file + ": no such file"};
    {
      objtest::LogCapture log;
      testing::internal::CaptureStdout();
      EXPECT_EQ(LoadTexture(file), nullptr) << loader;
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(log.lines, want) << loader;
    }
    objtest::LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadAnimTexture(file, 1, 8, 8, 0, 2), nullptr) << loader;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.lines.size(), 1u) << loader;
  }
}

}  // namespace
