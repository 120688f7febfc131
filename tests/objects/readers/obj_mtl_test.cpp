// The OBJ reader's materials: libraries and their interpretation rules, material switching, the
// paths of libraries and textures, and the messages when they are missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/objects/readers/obj_reader.h"
#include "tests/objects/readers/obj_test_files.h"
#include "tests/support/gl_context.h"

namespace {

using objfiles::ObjTest;
using objfiles::surfaces_of;

const char* kTwoTriangles = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// The library's lines as the reader takes them: the diffuse colour and alpha are used, "Tr" is the
// transparency (one minus the alpha) unless a "d" gives the alpha, everything else (ambient,
// specular, shininess) is ignored and the brush keeps its white, opaque, untextured defaults.
TEST_F(ObjTest, LibraryLinesGiveTheBrushAsWritten) {
  struct Case {
    const char* lines;
    float r, g, b, a;
  };
  const Case cases[] = {
      {"Kd 1 0.5 0.25\n", 1, 0.5f, 0.25f, 1},
      {"KD 0 1 0\n", 0, 1, 0, 1},
      {"Kd 0.5\n", 0.5f, 0, 0, 1},
      {"d 0.25\n", 1, 1, 1, 0.25f},
      {"d 0.25\nd 0.5\n", 1, 1, 1, 0.5f},  // the later line wins
      {"Tr 0.25\n", 1, 1, 1, 0.75f},
      {"Tr 0.000000\n", 1, 1, 1, 1},  // as exporters write an opaque material
      {"Tr 1\n", 1, 1, 1, 0},
      {"d 0.5\nTr 0.75\n", 1, 1, 1, 0.5f},  // "d" wins, before or after
      {"Tr 0.75\nd 0.5\n", 1, 1, 1, 0.5f},
      {"Ka 0.1 0.2 0.3\nKs 1 1 1\nNs 96\nillum 2\nmap_Ks x.tga\n", 1, 1, 1, 1},
      {"", 1, 1, 1, 1},
      {"  Kd 0 0 0\n\tKd 0 0 0\nKd\t0 0 0\n", 1, 1, 1, 1},  // not at the start or no space: ignored
  };
  for (const Case& c : cases) {
    put("m.mtl", std::string("newmtl  Paint \n") + c.lines);
    std::shared_ptr<TMesh> root = load(std::string("mtllib m.mtl\n") + kTwoTriangles + "usemtl Paint\nf 1 2 3\n");
    ASSERT_NE(root, nullptr) << c.lines;
    const std::vector<Surface*> s = surfaces_of(root);
    ASSERT_EQ(s.size(), 1u) << c.lines;
    const Brush* b = s[0]->brush;
    EXPECT_EQ(b->name, "Paint") << c.lines;
    EXPECT_NEAR(b->red, c.r, 1e-5) << c.lines;
    EXPECT_NEAR(b->green, c.g, 1e-5) << c.lines;
    EXPECT_NEAR(b->blue, c.b, 1e-5) << c.lines;
    EXPECT_NEAR(b->alpha, c.a, 1e-5) << c.lines;
    EXPECT_EQ(b->shine, 0) << c.lines;
    EXPECT_EQ(b->fx, 0) << c.lines;
    EXPECT_EQ(b->tex[0], nullptr) << c.lines;
    root->FreeEntity();
  }
}

// Each material has one surface, in the mesh where it was first used; switching back goes on in it,
// and says so in the debug log, which the reader's own log switch leaves off.
TEST_F(ObjTest, UsemtlSwitchesBetweenTheMaterialsSurfaces) {
  const std::size_t brushes = Brush::brush_list.size();
  put("a.mtl", "newmtl Red\nKd 1 0 0\n");
  put("b.mtl", "newmtl Blue\nKd 0 0 1\nnewmtl Red\nKd 0 1 0\n");
  objtest::LogCapture log;
  std::shared_ptr<TMesh> root = load(
      "mtllib a.mtl\nmtllib b.mtl\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "usemtl Red\nf 1 2 3\nusemtl Blue\nf 1 3 4\nusemtl Red\nf 1 3 4\n"
      "usemtl nothing\nf 2 3 4\n"  // an unknown name keeps the material
      "v 5 5 5\nv 6 5 5\nv 6 6 5\n"
      "usemtl Blue\nf 5 6 7\n");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->CountChildren(), 2);
  auto first = std::dynamic_pointer_cast<TMesh>(root->GetChild(1));
  auto second = std::dynamic_pointer_cast<TMesh>(root->GetChild(2));
  ASSERT_EQ(first->CountSurfaces(), 2);
  EXPECT_EQ(second->CountSurfaces(), 0);  // the material's surface stays in the earlier mesh
  Surface* red = first->GetSurface(1)->instance;
  Surface* blue = first->GetSurface(2)->instance;
  EXPECT_FLOAT_EQ(red->brush->red, 1);  // the first material of that name
  EXPECT_FLOAT_EQ(red->brush->green, 0);
  EXPECT_FLOAT_EQ(blue->brush->blue, 1);
  EXPECT_EQ(red->no_tris, 3);
  EXPECT_EQ(blue->no_tris, 2);
  EXPECT_FLOAT_EQ(blue->VertexX(blue->TriangleVertex(1, 0)), 5);
  // The unknown name's line too, which goes on with Red.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"--mtlmatch Red", "--mtlmatch Red", "--mtlmatch Blue"}));
  root->FreeEntity();
  // The surfaces hold copies: the libraries' brushes do not outlive the load.
  EXPECT_EQ(Brush::brush_list.size(), brushes);
}

// A material chosen before any vertex line paints the surface that the first face makes.
TEST_F(ObjTest, AMaterialChosenBeforeTheVerticesPaintsTheFirstFace) {
  put("m.mtl", "newmtl Green\nKd 0 1 0\n");
  std::shared_ptr<TMesh> root = load(std::string("mtllib m.mtl\nusemtl Green\nf 1 2 3\n") + kTwoTriangles + "f 1 2 3\n");
  ASSERT_NE(root, nullptr);
  const std::vector<Surface*> s = surfaces_of(root);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0]->brush->name, "Green");
  EXPECT_FLOAT_EQ(s[0]->brush->red, 0);
  EXPECT_EQ(s[0]->no_tris, 1);
  root->FreeEntity();
}

// Libraries are found in the model's folder, and in the current one for a model named without a
// folder.
TEST_F(ObjTest, LibrariesAreNamedRelativeToTheModel) {
  std::filesystem::create_directory(dir_.File("models"));
  put("models/m.mtl", "newmtl Paint\nKd 0 0 1\n");
  const std::string model = std::string("mtllib m.mtl\n") + kTwoTriangles + "usemtl Paint\nf 1 2 3\n";
  put("models/m.obj", model);
  for (const std::string& url : {dir_.File("models/m.obj"), std::string("models/m.obj"), std::string("m.obj")}) {
    ASSERT_TRUE(platform::ChangeDir(url == "m.obj" ? dir_.File("models") : dir_.File("")));
    std::shared_ptr<TMesh> root = LoadAnimMesh(url);
    platform::ChangeDir(cwd_);
    ASSERT_NE(root, nullptr) << url;
    EXPECT_EQ(TOBJ::MaterialPath, platform::ExtractDir(url)) << url;
    const std::vector<Surface*> s = surfaces_of(root);
    ASSERT_EQ(s.size(), 1u) << url;
    EXPECT_FLOAT_EQ(s[0]->brush->blue, 1) << url;
    EXPECT_FLOAT_EQ(s[0]->brush->red, 0) << url;
    root->FreeEntity();
  }
}

TEST_F(ObjTest, AMissingLibraryLeavesTheFacesUnpainted) {
  const std::string path = dir_.File("gone.mtl");
  testing::internal::CaptureStdout();
  std::shared_ptr<TMesh> root = load(std::string("mtllib gone.mtl\n") + kTwoTriangles + "usemtl Paint\nf 1 2 3\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Error: invalid .OBJ stream - " + path + "\n");
  ASSERT_NE(root, nullptr);
  const std::vector<Surface*> s = surfaces_of(root);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0]->brush->name, "");
  EXPECT_EQ(s[0]->no_tris, 1);
  root->FreeEntity();
}

// The texture is the name's last part, in the model's folder, loaded with the load's flags; one
// that does not load is reported and the brush stays untextured.
TEST_F(ObjTest, DiffuseTexturesLoadFromTheModelsFolder) {
  ASSERT_NE(gltest::Window(), nullptr);
  const int global_flags = TGlobal3D::Texture_Flags;
  dir_.Put("tex.tga", objfiles::tga_2x2());
  std::filesystem::create_directory(dir_.File("dir.tga"));
  struct Case {
    const char* map;
    int flags;
    bool loads;
    std::string missing;  // the file named in the message
  };
  const Case cases[] = {
      {"map_Kd tex.tga", 1, true, ""},
      {"MAP_KD C:\\art\\maps\\tex.tga", 1 + 8, true, ""},
      {"map_Kd ../elsewhere/tex.tga", -1, true, ""},
      {"map_Kd a\\b/tex.tga", 2, true, ""},
      {"map_Kd none.tga", 1, false, "none.tga"},
      {"map_Kd dir.tga", 1, false, "dir.tga"},
  };
  for (const Case& c : cases) {
    put("m.mtl", std::string("newmtl Paint\nKd 1 1 0\n") + c.map + "\n");
    testing::internal::CaptureStdout();
    std::shared_ptr<TMesh> root =
        load(std::string("mtllib m.mtl\n") + kTwoTriangles + "usemtl Paint\nf 1 2 3\n", "m.obj", c.flags);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr) << c.map;
    const Brush* b = surfaces_of(root).at(0)->brush;
    EXPECT_FLOAT_EQ(b->blue, 0) << c.map;
    if (c.loads) {
      EXPECT_EQ(out, "") << c.map;
      ASSERT_NE(b->tex[0], nullptr) << c.map;
      EXPECT_EQ(b->tex[0]->width, 2) << c.map;
      EXPECT_EQ(TOBJ::override_texflags, c.flags == -1 ? global_flags : c.flags) << c.map;
      EXPECT_EQ(b->tex[0]->flags & 15, TOBJ::override_texflags & 15) << c.map;
      Texture* t = b->tex[0];
      root->FreeEntity();
      TTexture::GetObject(t)->FreeTexture();
    } else {
      EXPECT_EQ(out, "Error: texture file not found - " + dir_.File(c.missing) + "\n") << c.map;
      EXPECT_EQ(b->tex[0], nullptr) << c.map;
      root->FreeEntity();
    }
  }
}

}  // namespace
