// Image files whose headers promise more than their bytes hold, on both texture loaders and through
// models that name them; real files keep their pixels; a model naming one file many times, or one
// material library in many spellings, reads it once.
#include <GL/glew.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tests/support/image_headers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/files/file.h"
#include "engine/core/material/texture.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/support/jpeg_files.h"
#include "tools/b3d_writer/b3d_shapes.h"

namespace {

using imagefiles::Bytes;
using imagefiles::Kind;

// The side given to HostileFiles. At four bytes a pixel, a full image of 4096 x 4096 would take 64
// MiB.
constexpr int kClaimedSide = 4096;

// Each test must leave the core's texture cache as long as it found it: SetUp records the length
// and TearDown compares. A test that loads a texture successfully therefore has to free it before
// it ends.
class ImageHeaders : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
    // Taken after the base SetUp, so that anything cached by then counts as the starting point and
    // not as the test's own.
    cached_ = Texture::tex_list.size();
  }
  void TearDown() override {
    // Compared before the base TearDown runs, so that the count is what the test itself left
    // behind.
    EXPECT_EQ(Texture::tex_list.size(), cached_);
    ObjectsTest::TearDown();
  }
  std::string put(const std::string& name, const std::string& text) {
    return dir_.Put(name, Bytes(text.begin(), text.end()));
  }
  // The texture of the first surface of the model (a B3D or OBJ file) through the object layer.
  std::shared_ptr<TTexture> model_texture(const std::string& path) {
    std::shared_ptr<TMesh> m = LoadMesh(path);
    // A model that fails to load is reported here, because the null returned next looks the same
    // as the refused texture some callers expect. The model must load even when its texture does
    // not.
    EXPECT_NE(m, nullptr) << path;
    if (!m || CountSurfaces(m) < 1) return nullptr;
    std::shared_ptr<TBrush> brush = GetSurfaceBrush(GetSurface(m, 1));
    // The texture handle is taken while the brush still exists; the brush and the mesh are then
    // freed and only the texture goes back to the caller.
    std::shared_ptr<TTexture> t = GetBrushTexture(brush);
    FreeBrush(brush);
    FreeEntity(m);
    return t;
  }
  b3dtest::TempDir dir_;
  // Built from Texture_Loader with the fixture, before a test body switches it between 1 and 2;
  // the bodies do not set it back themselves.
  objtest::KeepInt loader_{TGlobal3D::Texture_Loader};
  std::size_t cached_ = 0;
};

// Matches whole lines exactly, so the leading space in the texture messages counts.
int count_lines(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST_F(ImageHeaders, FilesThatPromiseMoreThanTheyHoldAreFailedLoadsOnBothRoads) {
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    for (const auto& c : imagefiles::HostileFiles(kClaimedSide)) {
      const std::string path = dir_.Put(c.name, c.bytes);
      {
        // The capture lasts for this one load; the cube map, frame and model loads below would
        // otherwise add to the count.
        objtest::LogCapture log;
        EXPECT_EQ(LoadTexture(path, 1), nullptr) << c.what << ", loader " << loader;
        if (loader == 1) {
          EXPECT_EQ(count_lines(log.lines, " No pixmap texture loaded: " + path), 1) << c.what;
        }
      }
      EXPECT_EQ(LoadTexture(path, 1 + Texture::kCubeMap), nullptr) << c.what << ", cube map, loader " << loader;
      EXPECT_EQ(LoadAnimTexture(path, 1, 8, 8, 0, 4), nullptr) << c.what << ", frames, loader " << loader;

      // The model names the file without a directory, and both are put in the same directory.
      b3dw::Model model = b3dw::Cube(c.name);
      model.textures[0].flags = 1 + Texture::kCubeMap;
      EXPECT_EQ(model_texture(dir_.Put("named.b3d", b3dw::Write(model))), nullptr) << c.what << ", " << loader;
      put("named.mtl", std::string("newmtl Paint\nmap_Kd ") + c.name + "\n");
      // One triangle painted with the material, which gives model_texture a first surface to look
      // at. The library is written before the model is loaded, and both are rewritten on each
      // pass.
      const std::string obj = put("named.obj", "mtllib named.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl Paint\nf 1 2 3\n");
      EXPECT_EQ(model_texture(obj), nullptr) << c.what << ", OBJ, loader " << loader;
    }
  }
}

// Power-of-two sides, so that the upload keeps the decoded pixels as they are.
TEST_F(ImageHeaders, RealFilesKeepTheirPixelsOnBothRoads) {
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    for (const auto& c : imagefiles::RealCases()) {
      // The sides differ, so that an image read with width and height swapped would not pass.
      const int w = 64, h = 32;
      const std::string path = dir_.Put(c.name, imagefiles::Real(c.kind, w, h));
      std::shared_ptr<TTexture> t = LoadTexture(path, 1);
      ASSERT_NE(t, nullptr) << c.name << ", loader " << loader;
      std::vector<unsigned char> texels(static_cast<std::size_t>(w) * h * 4);
      glBindTexture(GL_TEXTURE_2D, *t->texture);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      EXPECT_LE(imagefiles::WorstDifference(texels.data(), w, h, c.kind), c.tolerance) << c.name << ", loader " << loader;
      // The second loader uses the same path, so the texture must leave the cache here, or that
      // pass could be given this one's texture and decode nothing.
      FreeTexture(t);
    }
  }
}

// The RGBA texels of level 0 of a 2D texture (its first frame).
std::vector<unsigned char> texels_of(const std::shared_ptr<TTexture>& t, int w, int h) {
  // The sides must be those of the texture's level 0: glGetTexImage writes the whole level and
  // knows nothing of the vector's size. Four-byte texels keep rows free of padding under GL's
  // default pack alignment, even at a width of 2 (8 bytes).
  std::vector<unsigned char> texels(static_cast<std::size_t>(w) * h * 4);
  glBindTexture(GL_TEXTURE_2D, *t->gltex());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

// Files the decoder once read wrong (16-bit PNM, a PSD with alpha) give their pixels through every
// texture command on both roads.
TEST_F(ImageHeaders, FilesTheDecoderReadWrongGiveTheirPixelsByEveryCommandOnBothRoads) {
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    for (const auto& c : imagefiles::ExactCases()) {
      // A file of its own for each command, so that none is given another's cached texture.
      const std::string name = std::to_string(loader) + c.what;
      // The images are two pixels wide, so the height follows from the pixel count: 8 pixels make
      // 4 rows.
      const int w = 2, h = static_cast<int>(c.argb.size()) / 2;
      std::shared_ptr<TBrush> brush = LoadBrush(dir_.Put(name + "brush" + c.name, c.file));
      ASSERT_NE(brush, nullptr) << c.what << ", loader " << loader;
      std::shared_ptr<TTexture> from_brush = GetBrushTexture(brush);
      FreeBrush(brush);
      for (const std::shared_ptr<TTexture>& t : {LoadTexture(dir_.Put(name + c.name, c.file), 1),
                                                 LoadAnimTexture(dir_.Put(name + "anim" + c.name, c.file), 1, w, h, 0, 1),
                                                 from_brush}) {
        ASSERT_NE(t, nullptr) << c.what << ", loader " << loader;
        const std::vector<unsigned char> texels = texels_of(t, w, h);
        for (std::size_t i = 0; i < c.argb.size(); ++i) {
          const unsigned char* p = &texels[i * 4];
          // Packs the RGBA bytes GL returns into one ARGB number: 11 22 33 FF in hex becomes
          // FF112233. The cast keeps an alpha of 128 or more from overflowing a signed int when
          // shifted by 24.
          EXPECT_EQ(std::uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2], c.argb[i])
              << c.what << ", loader " << loader << ", pixel " << i;
        }
        FreeTexture(t);
      }
    }
  }
}

// A progressive JPEG as an image editor's web export writes it gives the same texels on both
// roads: one decoder reads JPEG files for both.
TEST_F(ImageHeaders, ProgressiveJpegFilesGiveTheSameTexelsOnBothRoads) {
  const int w = 64, h = 32;
  const std::string path = dir_.Put("progressive.jpg", jpegfiles::Write(w, h, false));
  std::vector<unsigned char> texels[2];
  for (int loader : {1, 2}) {
    TGlobal3D::Texture_Loader = loader;
    std::shared_ptr<TTexture> t = LoadTexture(path, 1);
    ASSERT_NE(t, nullptr) << "loader " << loader;
    texels[loader - 1] = texels_of(t, w, h);
    FreeTexture(t);
  }
  EXPECT_EQ(texels[0], texels[1]);
}

TEST_F(ImageHeaders, AModelNamingOneFileManyTimesReadsItOnce) {
  Bytes not_an_image(200000);
  for (std::size_t i = 0; i < not_an_image.size(); ++i) not_an_image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::string library = dir_.Put("library.so", not_an_image);
  constexpr int kTimes = 200;
  b3dw::Model model = b3dw::Cube("library.so");
  // Starts at 1 because the cube already has the first entry, which makes 200 in all.
  for (int i = 1; i < kTimes; ++i) model.textures.push_back(model.textures[0]);
  const std::string b3d = dir_.Put("many.b3d", b3dw::Write(model));

  TGlobal3D::Texture_Loader = 1;
  {
    objtest::LogCapture log;
    EXPECT_EQ(model_texture(b3d), nullptr);
    EXPECT_EQ(count_lines(log.lines, " No pixmap texture loaded: library.so"), 1);
    // The first entry is tried and fails; the other 199 are answered from the remembered failure.
    EXPECT_EQ(count_lines(log.lines, " Texture already failed: library.so"), kTimes - 1);
  }
  TGlobal3D::Texture_Loader = 2;
  long long opens[2] = {};
  for (int times : {1, kTimes}) {
    b3dw::Model m = b3dw::Cube("library.so");
    for (int i = 1; i < times; ++i) m.textures.push_back(m.textures[0]);
    const std::string path = dir_.Put("times.b3d", b3dw::Write(m));
    // The difference also includes opening the model file itself, which is why the model with one
    // name is measured too: equal counts mean the other 199 names opened nothing more.
    const long long before = File::read_opens;
    EXPECT_EQ(model_texture(path), nullptr);
    opens[times == 1 ? 0 : 1] = File::read_opens - before;
  }
  EXPECT_EQ(opens[1], opens[0]);
  // Outside a model load a failure is not remembered.
  objtest::LogCapture log;
  EXPECT_EQ(LoadTexture(library, 1), nullptr);
  TGlobal3D::Texture_Loader = 1;
  // Loader 2 has just failed on this path, yet loader 1 must try it afresh and log its own failure
  // line.
  EXPECT_EQ(LoadTexture(library, 1), nullptr);
  EXPECT_EQ(count_lines(log.lines, " No pixmap texture loaded: " + library), 1);
}

TEST_F(ImageHeaders, OneMaterialLibraryInManySpellingsIsReadOnce) {
  // The directory has to exist for the spellings that pass through sub/.. to resolve on file
  // systems that check each step.
  std::filesystem::create_directory(dir_.File("sub"));
  put("lib.mtl", "newmtl Paint\nKd 1 0 0\n");
  std::string text;
  const std::string spellings[] = {"lib.mtl", "./lib.mtl", "sub/../lib.mtl", ".//lib.mtl", "sub/.././lib.mtl",
                                   dir_.File("lib.mtl"), dir_.File("sub/../lib.mtl")};
  for (const std::string& s : spellings) text += "mtllib " + s + "\n";
  text += "v 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl Paint\nf 1 2 3\n";
  objtest::KeepInt log_obj(TGlobal3D::Log_OBJ);
  TGlobal3D::Log_OBJ = 1;
  objtest::LogCapture log;
  std::shared_ptr<TMesh> m = LoadMesh(put("spelt.obj", text));
  ASSERT_NE(m, nullptr);
  // The line is logged when the material is read, so seven separate readings of the library would
  // give seven of them.
  EXPECT_EQ(count_lines(log.lines, "Matname: Paint"), 1);
  FreeEntity(m);
}

}  // namespace
