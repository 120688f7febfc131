// A camera handle at the origin looking along +z on the test window, for the object-layer tests
// that render and read pixels back; the window's statics come back afterwards.
#pragma once

#include <GL/glew.h>

#include "engine/core/flat/flat.h"
#include "engine/core/scene/global.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"

namespace objtest {

class RenderHandlesTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
    saved_width_ = Global::width;
    saved_height_ = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
    cam = CreateCamera();
    CameraClsColor(cam, 128, 128, 128);
  }
  void TearDown() override {
    FreeEntity(cam);
    ObjectsTest::TearDown();
    Global::width = saved_width_;
    Global::height = saved_height_;
  }
  // A pixel by its offset from the centre of the window.
  static gltest::Rgba px(int dx, int dy) {
    return gltest::ReadPixel(gltest::kWidth / 2 + dx, gltest::kHeight / 2 + dy);
  }

  std::shared_ptr<TCamera> cam;

 private:
  int saved_width_ = 0, saved_height_ = 0;
};

}  // namespace objtest
