// What the OBJ reader tests share: model and library text written to a temporary folder, loads
// through the chain, and the surfaces of what loaded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/mesh/surface.h"
#include "engine/objects/tarnel.h"
#include "platform/filesystem.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"

namespace objfiles {

inline std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A 2 x 2 red TGA.
inline std::vector<std::uint8_t> tga_2x2() {
  std::vector<std::uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = 2;
  t[14] = 2;
  t[16] = 32;
  for (int i = 0; i < 4; ++i) t.insert(t.end(), {0, 0, 255, 255});
  return t;
}

// Every surface of the root's child meshes, in order.
inline std::vector<Surface*> surfaces_of(const std::shared_ptr<TMesh>& root) {
  std::vector<Surface*> out;
  for (int i = 1; i <= root->CountChildren(); ++i) {
    auto m = std::dynamic_pointer_cast<TMesh>(root->GetChild(i));
    if (!m) continue;
    for (int j = 1; j <= m->CountSurfaces(); ++j) out.push_back(m->GetSurface(j)->instance);
  }
  return out;
}

class ObjTest : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    cwd_ = platform::CurrentDir();
  }
  void TearDown() override {
    EXPECT_EQ(platform::CurrentDir(), cwd_) << "the current directory was not put back";
    platform::ChangeDir(cwd_);
    ObjectsTest::TearDown();
  }
  std::string put(const std::string& name, const std::string& text) { return dir_.Put(name, bytes_of(text)); }
  // The model text loaded through the chain from the temporary folder.
  std::shared_ptr<TMesh> load(const std::string& text, const std::string& name = "m.obj", int flags = -1) {
    return LoadAnimMesh(put(name, text), nullptr, flags);
  }
  std::string cwd_;
  b3dtest::TempDir dir_;
};

}  // namespace objfiles
