// The generated textures and environment strip: what the demos' loaders and metal probe read,
// and that the committed files are what the generator makes.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/demo_data/demo_paths.h"

namespace {

using demodata::data_path;
using demodata::read_file;

const char* const kFamilies[] = {"panel", "gold", "rock", "normals"};

struct MapCase {
  const char* suffix;
  int channels;  // what the file holds: the normal map carries the height in its alpha
};
const MapCase kMaps[] = {{"", 3}, {"_NRM", 4}, {"_PBR", 3}, {"_EMI", 3}};

struct Pixels {
  std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
  int width = 0, height = 0;
};

Pixels load_rgba(const std::string& path) {
  Pixels p;
  int channels = 0;
  p.data.reset(stbi_load(path.c_str(), &p.width, &p.height, &channels, 4));
  return p;
}

TEST(DemoTextures, EveryMapOfEveryFamilyIs512SquareWithItsChannels) {
  for (const char* family : kFamilies)
    for (const MapCase& m : kMaps) {
      const std::string path = data_path(std::string("textures/") + family + m.suffix + ".tga");
      int w = 0, h = 0, channels = 0;
      ASSERT_EQ(stbi_info(path.c_str(), &w, &h, &channels), 1) << path;
      EXPECT_EQ(w, 512) << path;
      EXPECT_EQ(h, 512) << path;
      EXPECT_EQ(channels, m.channels) << path;
    }
}

// The metal probe reads the blue channel of the property map at random texels: a metal must have
// it non-zero everywhere, the others nowhere, or the probe's answer would depend on its luck.
TEST(DemoTextures, OnlyGoldsPropertyMapHasBlueAndAtEveryTexel) {
  const struct {
    const char* family;
    bool metal;
  } kCases[] = {{"gold", true}, {"panel", false}, {"rock", false}, {"normals", false}};
  for (const auto& c : kCases) {
    const Pixels p = load_rgba(data_path(std::string("textures/") + c.family + "_PBR.tga"));
    ASSERT_TRUE(p.data) << c.family;
    long long blue_texels = 0;
    const long long texels = static_cast<long long>(p.width) * p.height;
    for (long long i = 0; i < texels; ++i) blue_texels += p.data.get()[i * 4 + 2] != 0;
    EXPECT_EQ(blue_texels, c.metal ? texels : 0) << c.family;
  }
}

TEST(DemoTextures, NormalMapsHoldUnitNormalsFacingOutAndAVaryingHeight) {
  for (const char* family : kFamilies) {
    const Pixels p = load_rgba(data_path(std::string("textures/") + family + "_NRM.tga"));
    ASSERT_TRUE(p.data) << family;
    int min_alpha = 255, max_alpha = 0, worst_length_error = 0;
    for (long long i = 0; i < static_cast<long long>(p.width) * p.height; ++i) {
      const unsigned char* t = p.data.get() + i * 4;
      const double x = t[0] / 127.5 - 1, y = t[1] / 127.5 - 1, z = t[2] / 127.5 - 1;
      ASSERT_GT(z, 0) << family << " texel " << i;
      worst_length_error = std::max(worst_length_error, static_cast<int>(std::abs(x * x + y * y + z * z - 1) * 100));
      min_alpha = std::min<int>(min_alpha, t[3]);
      max_alpha = std::max<int>(max_alpha, t[3]);
    }
    EXPECT_LE(worst_length_error, 3) << family;  // 8-bit rounding keeps the length within a few per cent
    EXPECT_GT(max_alpha - min_alpha, 10) << family;
  }
}

TEST(DemoTextures, PanelAndRockGlowSomewhereAndGoldNowhere) {
  const struct {
    const char* family;
    bool glows;
  } kCases[] = {{"panel", true}, {"rock", true}, {"gold", false}, {"normals", false}};
  for (const auto& c : kCases) {
    const Pixels p = load_rgba(data_path(std::string("textures/") + c.family + "_EMI.tga"));
    ASSERT_TRUE(p.data) << c.family;
    long long lit = 0;
    for (long long i = 0; i < static_cast<long long>(p.width) * p.height; ++i) {
      const unsigned char* t = p.data.get() + i * 4;
      lit += (t[0] | t[1] | t[2]) != 0;
    }
    if (c.glows)
      EXPECT_GT(lit, 100) << c.family;
    else
      EXPECT_EQ(lit, 0) << c.family;
  }
}

// Six 256 x 256 frames side by side; frame 4 is what lies below, frame 5 the sky above.
TEST(DemoTextures, EnvironmentStripIsSixFramesWithGroundThenSky) {
  const Pixels p = load_rgba(data_path("fx/env.tga"));
  ASSERT_TRUE(p.data);
  EXPECT_EQ(p.width, 1536);
  EXPECT_EQ(p.height, 256);
  auto mean = [&](int frame, int channel) {
    long long sum = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) sum += p.data.get()[(static_cast<long long>(y) * p.width + frame * 256 + x) * 4 + channel];
    return sum / (256 * 256);
  };
  EXPECT_GT(mean(5, 2), mean(5, 0) + 60);  // the sky is blue
  EXPECT_GT(mean(4, 0), mean(4, 2) + 30);  // the ground is brown
  // The four side frames: sky over ground, so their top rows are bluer than their bottom rows.
  for (int frame = 0; frame < 4; ++frame) {
    const unsigned char* top = p.data.get() + (frame * 256 + 128) * 4;
    const unsigned char* bottom = p.data.get() + (255LL * p.width + frame * 256 + 128) * 4;
    EXPECT_GT(top[2] - top[0], 40) << frame;
    EXPECT_LT(bottom[2] - bottom[0], 0) << frame;
  }
}

std::vector<std::string> generated_files() {
  std::vector<std::string> files = {"fx/env.tga"};
  for (const char* family : kFamilies)
    for (const MapCase& m : kMaps) files.push_back(std::string("textures/") + family + m.suffix + ".tga");
  return files;
}

bool generate_into(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "textures");
  std::filesystem::create_directories(dir / "fx");
  const std::string tool = TARNEL_TEXGEN;
  for (const char* family : kFamilies) {
    const std::string command = "'" + tool + "' material " + family + " '" + (dir / "textures").string() + "'";
    if (std::system(command.c_str()) != 0) return false;
  }
  return std::system(("'" + tool + "' env '" + (dir / "fx/env.tga").string() + "'").c_str()) == 0;
}

// Two runs give the same bytes, and they are the bytes in the repository: the committed data is
// what the generator makes now.
TEST(DemoTextures, GeneratorIsDeterministicAndMatchesTheCommittedData) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("tarnel_texgen_" + std::to_string(::getpid()));
  ASSERT_TRUE(generate_into(base / "a"));
  ASSERT_TRUE(generate_into(base / "b"));
  for (const std::string& f : generated_files()) {
    const std::string a = read_file((base / "a" / f).string());
    EXPECT_FALSE(a.empty()) << f;
    EXPECT_TRUE(a == read_file((base / "b" / f).string())) << f << " differs between two runs";
    EXPECT_TRUE(a == read_file(data_path(f))) << f << " differs from the committed file";
  }
  std::filesystem::remove_all(base);
}

TEST(DemoTextures, GeneratorRefusesAnUnknownFamily) {
  const std::string command = "'" + std::string(TARNEL_TEXGEN) + "' material marble /tmp 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
