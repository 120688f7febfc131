// The material set-up against a real GL program: the presence switches as GL holds them after the
// set-up, and what stands on texture units 3 and 4 when a material has no emission map or is not
// metallic (the blank stand-ins) and when it has and is (its own map, the environment).
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <vector>
#include <filesystem>
#include <string>

#include "demos/common/material.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/material/texture.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(TARNEL_SOURCE_DIR) / "demos" / "data";

int uniform_int(const std::shared_ptr<TShader>& shader, const char* name) {
  const GLuint program = TShader::GetInstance(shader)->program->program;
  GLint value = -1;
  glGetUniformiv(program, glGetUniformLocation(program, name), &value);
  return value;
}

// The texture the material holds for unit, or null.
Texture* unit_texture(const std::shared_ptr<TShader>& shader, int unit) {
  const auto& slot = TShader::GetInstance(shader)->slots[std::size_t(unit)];
  return slot ? slot->texture : nullptr;
}

class DemoMaterialGL : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    if (!gltest::Window()) GTEST_SKIP() << "no GL window";
    ObjectsTest::SetUp();
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("tarnel_material_gl_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "shader");
    fs::create_directories(folder_ / "textures");
    for (const char* f : {"pbr.vert", "pbr.frag"}) fs::copy_file(kData / "shader" / f, folder_ / "shader" / f);
    fs::current_path(folder_);
    LoadShaderSources(values_);
    ASSERT_TRUE(values_.vertex_object && values_.fragment_object);
    values_.environment_map = LoadAnimTexture((kData / "fx" / "env.tga").string(), 129, 256, 256, 0, 0);
    ASSERT_TRUE(values_.environment_map);
  }

  void TearDown() override {
    if (IsSkipped()) return;
    fs::current_path(previous_);
    fs::remove_all(folder_);
    // The blank stand-ins are made in no texture list, so the world's clearing leaves them: they
    // are the program's to free.
    std::vector<std::shared_ptr<TTexture>> unlisted;
    for (const auto& [address, handle] : HandleRegistry::tex_map) {
      Texture* tex = TTexture::GetInstance(handle);
      if (tex && std::find(Texture::tex_list.begin(), Texture::tex_list.end(), tex) == Texture::tex_list.end())
        unlisted.push_back(handle);
    }
    for (const auto& handle : unlisted) FreeTexture(handle);
    ClearWorld(1, 1, 1);
    ObjectsTest::TearDown();
  }

  // Copies the demo family's files named by suffix ("", "_NRM", "_PBR", "_EMI") as textures/NAME*.
  void copy_family(const std::string& family, const std::string& name, std::initializer_list<const char*> suffixes) {
    for (const char* s : suffixes)
      fs::copy_file(kData / "textures" / (family + s + ".tga"), folder_ / "textures" / (name + s + ".tga"));
  }

  std::shared_ptr<TShader> set_up(const std::string& name, int& metal) {
    std::shared_ptr<TShader> shader = CreateDemoMaterial(values_.vertex_object, values_.fragment_object);
    EXPECT_NE(TShader::GetInstance(shader)->program->program, 0u) << "the demo shader must link";
    metal = SetupMaterial(values_, shader, "textures/" + name, {1, 1, 0, 0}, bound_);
    return shader;
  }

  DemoValues values_;
  int pbr_ = 1, parallax_ = 1, environment_ = 1, emission_ = 1, tone_map_ = 0, timer_ = 0;
  FullSwitches bound_{&pbr_, &parallax_, &environment_, &emission_, &tone_map_, &timer_};
  fs::path previous_, folder_;
};

TEST_F(DemoMaterialGL, PresenceSwitchesFollowTheFilesFound) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> files;
    std::array<int, 4> presence;  // texAL, texNM, texPR, texEM as GL holds them
  };
  const Case cases[] = {
      {"whole", {"", "_NRM", "_PBR", "_EMI"}, {1, 1, 1, 1}},
      {"colour_only", {""}, {1, 0, 0, 0}},
      {"no_colour", {"_NRM", "_EMI"}, {0, 1, 0, 1}},
      {"none", {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    copy_family("panel", c.name, c.files);
    int metal = -1;
    std::shared_ptr<TShader> shader = set_up(c.name, metal);
    const char* names[4] = {"texAL", "texNM", "texPR", "texEM"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(uniform_int(shader, names[i]), c.presence[std::size_t(i)]) << names[i];
    // Every sampler is bound to its own unit whether its file was there or not.
    const char* samplers[5] = {"colorMap", "normalMap", "propMap", "emissionMap", "envMap"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(uniform_int(shader, samplers[i]), i) << samplers[i];
      EXPECT_NE(unit_texture(shader, i), nullptr) << samplers[i];
    }
  }
}

TEST_F(DemoMaterialGL, MissingMapsAndNonMetalsGetTheBlankStandIns) {
  // Panel has no blue in its property map (not metallic); gold has.
  copy_family("panel", "panel_no_emission", {"", "_NRM", "_PBR"});
  copy_family("gold", "gold", {"", "_NRM", "_PBR", "_EMI"});
  Texture* env = TTexture::GetInstance(values_.environment_map);

  int metal = -1;
  std::shared_ptr<TShader> panel = set_up("panel_no_emission", metal);
  EXPECT_EQ(metal, 0);
  EXPECT_EQ(uniform_int(panel, "isMetal"), 0);
  EXPECT_EQ(uniform_int(panel, "setENV"), 0);
  Texture* emission = unit_texture(panel, 3);
  ASSERT_NE(emission, nullptr);
  EXPECT_EQ(emission->width, 32);
  EXPECT_EQ(emission->height, 32);
  EXPECT_FALSE(emission->flags & 128);
  Texture* blank_env = unit_texture(panel, 4);
  ASSERT_NE(blank_env, nullptr);
  EXPECT_NE(blank_env, env);
  EXPECT_TRUE(blank_env->flags & 128) << "the stand-in environment is a cube map";
  EXPECT_EQ(blank_env->width, 192) << "made at the size of a strip of six 32 x 32 faces";
  EXPECT_EQ(blank_env->height, 32);
  // The map it does have stands on its unit at its own size.
  EXPECT_EQ(unit_texture(panel, 2)->width, 512);

  std::shared_ptr<TShader> gold = set_up("gold", metal);
  EXPECT_EQ(metal, 1);
  EXPECT_EQ(uniform_int(gold, "isMetal"), 1);
  EXPECT_EQ(uniform_int(gold, "setENV"), 1);
  EXPECT_EQ(unit_texture(gold, 3)->width, 512) << "its own emission map";
  EXPECT_EQ(unit_texture(gold, 4), env) << "a metal reflects the environment";
}

TEST_F(DemoMaterialGL, TheMinimalSetUpSwitchesEverythingOnAndReflectsWithoutProbing) {
  // Panel is no metal, yet the minimal set-up does not probe: it reflects all the same.
  copy_family("panel", "panel", {"", "_NRM", "_PBR", "_EMI"});
  std::shared_ptr<TShader> shader = CreateDemoMaterial(values_.vertex_object, values_.fragment_object);
  EXPECT_EQ(SetupMinimalMaterial(values_, shader, "textures/panel", {1, 1, 0, 0}), 1);
  for (const char* name : {"flagPB", "flagPM", "flagEN", "flagEM", "flagTM", "isMetal", "setENV"})
    EXPECT_EQ(uniform_int(shader, name), 1) << name;
  EXPECT_EQ(unit_texture(shader, 4), TTexture::GetInstance(values_.environment_map));
  EXPECT_EQ(uniform_int(shader, "envMap"), 4);
}

}  // namespace
