// A grey world seen by one camera at the origin looking along +z, on the test window, for the
// rendering tests; it restores the window's statics and GL's own matrices afterwards.
#pragma once

#include <GL/glew.h>

#include "engine/core/material/texture.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "tests/support/gl_context.h"

inline void free_world() {
  while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
  Camera::render_list.clear();
}

// A 1 x 1 texture of one colour, nearest filtered.
inline Texture* solid_texture(unsigned char r, unsigned char g, unsigned char b) {
  Texture* tex = Texture::CreateTexture(1, 1, 0);
  tex->flags = 0;
  const unsigned char texel[4] = {r, g, b, 255};
  glBindTexture(GL_TEXTURE_2D, tex->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

class RenderScene : public gltest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    free_world();
    saved_width = Global::width;
    saved_height = Global::height;
    Global::width = gltest::kWidth;
    Global::height = gltest::kHeight;
    Global::GraphicsInit();
    cam = Camera::CreateCamera(nullptr);
    cam->CameraClsColor(128, 128, 128);
    Global::camera_in_use = cam;
  }
  void TearDown() override {
    free_world();
    Global::camera_in_use = nullptr;
    Global::width = saved_width;
    Global::height = saved_height;
    // Tests that draw without a camera expect GL's own matrices.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // The pixel a world point (interface z) projects to in the last pass.
  gltest::Rgba at(float x, float y, float z) {
    cam->CameraProject(x, y, z);
    const int px = static_cast<int>(Camera::ProjectedX());
    const int py = static_cast<int>(static_cast<float>(gltest::kHeight) - Camera::ProjectedY());
    return gltest::ReadPixel(px, py);
  }

  Camera* cam = nullptr;
  int saved_width = 0, saved_height = 0;
};
