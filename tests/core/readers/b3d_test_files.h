// What the B3D tests share: a temporary folder for model files, the scene's object counts to
// compare before and after a load, and the standard output of a call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/files/file.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace b3dtest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-b3d-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes as name in the folder and gives its path.
  std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = File(name);
    EXPECT_TRUE(b3dw::WriteFile(bytes, path)) << path;
    return path;
  }

 private:
  std::string path_;
};

// The remembered resource folder, put back when the test's loads are done.
class KeepResourceDir {
 public:
  KeepResourceDir() : saved_(File::resource_dir) {}
  ~KeepResourceDir() { File::resource_dir = saved_; }

 private:
  std::string saved_;
};

// What a load may leave in the scene.
struct SceneCounts {
  std::size_t entities, top_level, brushes, live_brushes, textures, texture_loads;
  static SceneCounts Now() {
    std::size_t live = 0;
    Brush::ForEachLiveBrush([&](Brush&) { ++live; });
    return {Entity::entity_list.size(), Global::root_ent->child_list.size(), Brush::brush_list.size(), live,
            Texture::tex_list.size(), Texture::tex_list_all.size()};
  }
};

inline void ExpectSame(const SceneCounts& a, const SceneCounts& b, const std::string& what) {
  EXPECT_EQ(a.entities, b.entities) << what;
  EXPECT_EQ(a.top_level, b.top_level) << what;
  EXPECT_EQ(a.brushes, b.brushes) << what;
  EXPECT_EQ(a.live_brushes, b.live_brushes) << what;
  EXPECT_EQ(a.textures, b.textures) << what;
  EXPECT_EQ(a.texture_loads, b.texture_loads) << what;
}

}  // namespace b3dtest
