// Image files whose headers promise more than their bytes hold, and images wider than a texture:
// failed loads through the image decoder, the texture loader, the geosphere loader and a model
// that names them; real files beside them keep their pixels; a model naming one file many times
// opens it once; tiny files of huge images are refused from their header; 16-bit PNM files keep
// their samples' high bytes and a PSD's colours under its matte stop at 0; JPEG files decode as the platform's decoder decodes them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tests/support/image_headers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/files/file.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/brush.h"
#include "engine/core/material/image_file.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/b3d_reader.h"
#include "engine/core/special/geosphere.h"
#include "tests/core/readers/b3d_test_files.h"
#include "platform/pixmap.h"
#include "platform/pixmap_loaders.h"
#include "platform/stream.h"
#include "tests/support/gl_context.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/peak_memory.h"
#include "tools/b3d_writer/b3d_shapes.h"

namespace {

using b3dtest::KeepResourceDir;
using b3dtest::TempDir;
using imagefiles::Bytes;
using imagefiles::Kind;

// A claimed side whose image would decode, before these checks, in a fraction of a second.
constexpr int kClaimedSide = 4096;

// The first texture of the loaded model's first surface, or null when the surface has none.
Texture* first_texture(Mesh* m) {
  if (!m || m->CountSurfaces() < 1 || !m->GetSurface(1)->brush) return nullptr;
  return m->GetSurface(1)->brush->tex[0];
}

TEST(ImageFileHeaders, FilesThatPromiseMoreThanTheyHoldAreFailedLoadsOnEveryRoad) {
  ASSERT_NE(gltest::Window(), nullptr);
  TempDir dir;
  KeepResourceDir keep;
  for (const auto& c : imagefiles::HostileFiles(kClaimedSide)) {
    const std::string path = dir.Put(c.name, c.bytes);
    const std::size_t cached = Texture::tex_list.size();
    ImageFile image;
    if (std::string(c.name).find(".dds") == std::string::npos) {
      EXPECT_FALSE(image.Load(path)) << c.what;
      EXPECT_EQ(image.pixels, nullptr) << c.what;
    }
    EXPECT_EQ(LoadTexture_(path.c_str(), 1, nullptr), nullptr) << c.what;
    EXPECT_EQ(LoadTexture_(path.c_str(), 1 + Texture::kCubeMap, nullptr), nullptr) << c.what << ", cube map";
    EXPECT_EQ(LoadAnimTexture_(path.c_str(), 1, 8, 8, 0, 4, nullptr), nullptr) << c.what << ", frames";
    EXPECT_EQ(Texture::tex_list.size(), cached) << c.what;

    // A geosphere of the file is the plain sphere of an image that does not load.
    std::string named = path;
    Geosphere* geo = Geosphere::LoadGeosphere(named, nullptr);
    ASSERT_NE(geo, nullptr) << c.what;
    EXPECT_EQ(geo->size, 128) << c.what;
    EXPECT_TRUE(std::all_of(geo->HeightMap.begin(), geo->HeightMap.end(), [](float h) { return h == 0; })) << c.what;
    geo->FreeEntity();

    // A model that names the file loads without it, on both the animated and the static road.
    b3dw::Model model = b3dw::Cube(c.name);
    model.textures[0].flags = 1 + Texture::kCubeMap;
    const std::string b3d = dir.Put(std::string(c.name) + ".b3d", b3dw::Write(model));
    for (Mesh* m : {LoadAnimMesh_(b3d.c_str(), nullptr), LoadMesh_(b3d.c_str(), nullptr)}) {
      ASSERT_NE(m, nullptr) << c.what;
      EXPECT_EQ(first_texture(m), nullptr) << c.what;
      m->FreeEntity();
    }
    EXPECT_EQ(Texture::tex_list.size(), cached) << c.what;
  }
}

TEST(ImageFileHeaders, RealFilesKeepTheirPixels) {
  TempDir dir;
  for (int side : {1, 37, 256}) {
    for (const auto& c : imagefiles::RealCases()) {
      const int h = side / 2 + 1;
      const std::string path = dir.Put(c.name, imagefiles::Real(c.kind, side, h));
      ImageFile image;
      ASSERT_TRUE(image.Load(path)) << c.name << " " << side;
      ASSERT_EQ(image.width, side) << c.name;
      ASSERT_EQ(image.height, h) << c.name;
      EXPECT_LE(imagefiles::WorstDifference(image.pixels.get(), side, h, c.kind), c.tolerance) << c.name << " " << side;
    }
  }
}

TEST(ImageFileHeaders, SidesPastTheLimitAreRefusedBeforeTheirPixels) {
  TempDir dir;
  const std::string path = dir.Put("wide.png", imagefiles::Real(Kind::kPng, 300, 2));
  ImageFile image;
  EXPECT_TRUE(image.Load(path, 300));
  EXPECT_FALSE(image.Load(path, 299));
  EXPECT_EQ(image.pixels, nullptr);
}

// A model that names one file many times: opens of files (the model's own and each lookup's
// test that the named file opens included) and folder listings are as many as when it names the
// file once.
TEST(ImageFileHeaders, AModelNamingOneFileManyTimesOpensItOnce) {
  ASSERT_NE(gltest::Window(), nullptr);
  TempDir dir;
  KeepResourceDir keep;
  Bytes not_an_image(200000);
  for (std::size_t i = 0; i < not_an_image.size(); ++i) not_an_image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  dir.Put("library.so", not_an_image);
  for (const char* named : {"library.so", "MISSING.PNG", "Library.SO"}) {
    long long opens[2] = {}, listings[2] = {};
    for (int times : {1, 200}) {
      b3dw::Model model = b3dw::Cube(named);
      for (int i = 1; i < times; ++i) model.textures.push_back(model.textures[0]);
      const std::string b3d = dir.Put("many.b3d", b3dw::Write(model));
      const long long opened = File::read_opens, listed = File::folder_listings;
      Mesh* m = LoadMesh_(b3d.c_str(), nullptr);
      opens[times == 1 ? 0 : 1] = File::read_opens - opened;
      listings[times == 1 ? 0 : 1] = File::folder_listings - listed;
      ASSERT_NE(m, nullptr) << named;
      EXPECT_EQ(first_texture(m), nullptr) << named;
      m->FreeEntity();
    }
    EXPECT_EQ(opens[1], opens[0]) << named;
    EXPECT_EQ(listings[1], listings[0]) << named;
  }
  // Outside a model load nothing is remembered: the same failure is tried again, and a file that
  // has since become an image loads.
  const std::string path = dir.File("library.so");
  EXPECT_EQ(LoadTexture_(path.c_str(), 1, nullptr), nullptr);
  dir.Put("library.so", imagefiles::Real(Kind::kPng, 4, 4));
  Texture* t = LoadTexture_(path.c_str(), 1, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 4);
  t->FreeTexture();
}

TEST(ImageFileHeaders, TinyFilesOfHugeImagesAreRefusedFromTheirHeader) {
  TempDir dir;
  for (const auto& c : imagefiles::TinyClaims(1 << 14)) {
    const std::string path = dir.Put(c.name, c.bytes);
    peak_memory::Growth growth;
    if (!growth.ok()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    ImageFile image;
    EXPECT_FALSE(image.Load(path)) << c.what;
    EXPECT_FALSE(image.Load(path, kImageMaxSide, 1)) << c.what << ", grey";
    EXPECT_LT(growth.Mb(), 32) << c.what << ": the pixels were made";
  }
}

TEST(ImageFileHeaders, FilesTheDecoderReadWrongGiveTheirPixels) {
  TempDir dir;
  for (const auto& c : imagefiles::ExactCases()) {
    const std::string path = dir.Put(c.name, c.file);
    ImageFile image;
    ASSERT_TRUE(image.Load(path)) << c.what;
    ASSERT_EQ(static_cast<std::size_t>(image.width) * image.height, c.argb.size()) << c.what;
    for (std::size_t i = 0; i < c.argb.size(); ++i) {
      const unsigned char* p = image.pixels.get() + 4 * i;
      EXPECT_EQ(std::uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2], c.argb[i]) << c.what << ", pixel " << i;
    }
  }
}

// The platform's JPEG decoder, as the program's texture loads have it.
std::shared_ptr<platform::Pixmap> platform_jpeg(const Bytes& file) {
  platform::MemoryStream stream(file);
  return platform::JpegPixmapLoader{}.LoadPixmap(stream);
}

// Progressive files as an image editor's web export writes them decode on the core's road, to the
// very pixels the platform's decoder gives: grey and RGBA alike.
TEST(ImageFileJpeg, ProgressiveFilesDecodeAsThePlatformDecodesThem) {
  TempDir dir;
  const Bytes grey = jpegfiles::Write(40, 24, true);
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"grey, tables up front", jpegfiles::TablesUpFront(grey)},
      {"grey", grey},
      {"colour", jpegfiles::Write(56, 40, false)},
  };
  for (const auto& [what, file] : files) {
    ASSERT_FALSE(file.empty()) << what;
    std::shared_ptr<platform::Pixmap> theirs = platform_jpeg(file);
    ASSERT_NE(theirs, nullptr) << what;
    const std::string path = dir.Put("progressive.jpg", file);
    int w = 0, h = 0;
    ASSERT_TRUE(ImageFile::ReadSides(path, w, h)) << what;
    EXPECT_EQ(w, theirs->width()) << what;
    EXPECT_EQ(h, theirs->height()) << what;
    for (int components : {4, 1}) {
      ImageFile image;
      ASSERT_TRUE(image.Load(path, kImageMaxSide, components)) << what << ", components " << components;
      ASSERT_EQ(image.width, theirs->width()) << what;
      ASSERT_EQ(image.height, theirs->height()) << what;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const unsigned char* p = image.pixels.get() + (static_cast<std::size_t>(y) * w + x) * components;
          const std::uint32_t argb = theirs->ReadPixel(x, y);
          if (components == 4) {
            ASSERT_EQ(std::uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2], argb) << what << " at " << x << ", " << y;
          } else if (theirs->format() == platform::PF_I8) {
            ASSERT_EQ(p[0], argb & 0xFF) << what << " at " << x << ", " << y;
          }
        }
    }
  }
}

}  // namespace
