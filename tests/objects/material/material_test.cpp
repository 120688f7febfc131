// Material handles: 3D textures from frame strips, wrapped without fields, reached by shader
// materials, and dropped when their record is freed.
#include <GL/glew.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/objects/tarnel.h"
#include "tests/objects/objects_fixture.h"
#include "tests/platform/test_dir.h"
#include "tests/support/gl_context.h"

namespace {

using R = HandleRegistry;

// A strip of `frames` square frames side by side, frame f filled with grey 40 * (f + 1).
std::string write_strip(const ptest::TempDir& dir, int frame, int frames) {
  const int width = frame * frames;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * frame * 4, 255);
  for (int y = 0; y < frame; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c] = static_cast<unsigned char>(40 * (x / frame + 1));
  const std::string path = dir.File("strip.png");
  EXPECT_NE(stbi_write_png(path.c_str(), width, frame, 4, rgba.data(), width * 4), 0);
  return path;
}

class MaterialHandle : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
  }
  ptest::TempDir dir_;
};

TEST_F(MaterialHandle, AStripBecomesAVolumeWrappedWithoutFields) {
  const std::string strip = write_strip(dir_, 16, 4);
  const std::size_t mapped = R::tex_map.size(), listed = R::tex_list.size();
  auto mat = LoadMaterial(strip, 0, 16, 16, 0, 4);
  ASSERT_TRUE(mat);
  ASSERT_NE(mat->instance, nullptr);
  EXPECT_EQ(mat->instance->is3D, 1);
  EXPECT_EQ(mat->instance->no_frames, 4);
  EXPECT_EQ(TTexture::GetObject(mat->instance), mat);
  EXPECT_EQ(R::tex_map.size(), mapped + 1);
  // No fields and no mirror: the handle is reached through its record alone, which exists.
  EXPECT_EQ(mat->exists, 1);
  EXPECT_EQ(mat->texture, nullptr);
  EXPECT_EQ(mat->width, nullptr);
  EXPECT_EQ(R::tex_list.size(), listed);

  // Depth 4 of 16 x 16, the third slice grey 120.
  glBindTexture(GL_TEXTURE_3D, mat->instance->texture);
  GLint depth = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
  std::vector<unsigned char> volume(16 * 16 * 4 * 4);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, volume.data());
  glBindTexture(GL_TEXTURE_3D, 0);
  EXPECT_EQ(depth, 4);
  EXPECT_EQ(volume[16 * 16 * 4 * 2], 120);

  // Wrapping the record again gives the same handle; a record with a plain handle gives Null.
  EXPECT_EQ(TMaterial::CreateObject(mat->instance), mat);
  Texture* plain = CreateTexture_(4, 4, 0);
  auto plain_handle = TTexture::CreateObject(plain);
  EXPECT_EQ(TMaterial::CreateObject(plain), nullptr);
  EXPECT_EQ(TTexture::GetObject(plain), plain_handle) << "the plain handle keeps its entry";

  Texture* record = mat->instance;
  FreeTexture_(record);
  EXPECT_EQ(TTexture::GetObject(record), nullptr) << "a freed volume leaves the map";
  EXPECT_EQ(R::tex_map.size(), mapped + 1);
  plain_handle->FreeTexture();
  EXPECT_EQ(TTexture::GetObject(plain), nullptr);
}

TEST_F(MaterialHandle, LoadsThatCannotMakeAVolumeGiveNull) {
  const std::string strip = write_strip(dir_, 16, 2);
  struct Case {
    std::string file;
    int fw, fh, count;
  } cases[] = {
      {dir_.File("missing.png"), 16, 16, 2},
      {strip, 0, 16, 2},
      {strip, 16, -1, 2},
      {strip, 16, 16, 0},
      {strip, 64, 16, 1},  // a frame wider than the image
  };
  const std::size_t mapped = R::tex_map.size(), cached = Texture::tex_list.size();
  for (const Case& c : cases) {
    EXPECT_EQ(TMaterial::LoadMaterial(c.file, 0, c.fw, c.fh, 0, c.count), nullptr) << c.file << " " << c.fw;
    EXPECT_EQ(R::tex_map.size(), mapped);
    EXPECT_EQ(Texture::tex_list.size(), cached);
  }
}

TEST_F(MaterialHandle, AShaderMaterialSamplesItThroughAVolumeSlot) {
  auto shader = CreateShaderMaterial("volume");
  ASSERT_TRUE(shader);
  auto mat = LoadMaterial(write_strip(dir_, 8, 2), 0, 8, 8, 0, 2);
  ASSERT_TRUE(mat);
  EXPECT_EQ(ShaderMaterial(shader, mat, "vol", 2), 0);
  ASSERT_NE(shader->instance->slots[2], nullptr);
  EXPECT_EQ(shader->instance->slots[2]->is3D, 1);
  FreeShader(shader);
  FreeTexture_(mat->instance);
}

// CopyTexture of every kind of texture: one loaded from a file copies (a strip with its frames);
// a 3D material, reached itself or through a brush's slot, and a texture of no file give Null
// with a line on the debug log saying why.
TEST_F(MaterialHandle, EveryKindOfTextureCopiesOrGivesNullWithALine) {
  const std::string strip = write_strip(dir_, 8, 2);
  Tex loaded = LoadTexture(strip, 1);
  Tex frames = LoadAnimTexture(strip, 1, 8, 8, 0, 2);
  ASSERT_TRUE(loaded && frames);
  for (const Tex& t : {loaded, frames}) {
    Tex copy = CopyTexture(t);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, t);
    EXPECT_EQ(copy->instance->no_frames, t->instance->no_frames);
    FreeTexture(copy);
  }
  auto mat = LoadMaterial(strip, 0, 8, 8, 0, 2);
  ASSERT_TRUE(mat);
  auto brush = CreateBrush();
  BrushTexture(brush, mat);
  Tex through_brush = GetBrushTexture(brush);
  ASSERT_TRUE(through_brush);
  Tex made = CreateTexture(16, 16), bare = NewTexture();
  for (const Tex& t : {Tex(mat), through_brush, made, bare}) {
    objtest::LogCapture log;
    const std::size_t cached = Texture::tex_list.size();
    EXPECT_EQ(CopyTexture(t), nullptr);
    EXPECT_EQ(Texture::tex_list.size(), cached);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("not copied"), std::string::npos) << log.lines[0];
  }
  FreeBrush(brush);
  FreeTexture_(mat->instance);
  for (const Tex& t : {loaded, frames, made, bare}) FreeTexture(t);
}

// A material is no render target: a camera's render into one does nothing.
TEST_F(MaterialHandle, ACameraRendersIntoNoMaterial) {
  auto mat = LoadMaterial(write_strip(dir_, 8, 2), 0, 8, 8, 0, 2);
  ASSERT_TRUE(mat);
  auto cam = CreateCamera();
  EXPECT_EQ(CameraToTex(mat, cam), 0);
  EXPECT_EQ(DepthBufferToTex(mat, cam), 0);
  EXPECT_EQ(mat->exists, 1);
  FreeEntity(cam);
  FreeTexture_(mat->instance);
}

}  // namespace
