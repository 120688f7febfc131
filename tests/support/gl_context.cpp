// The shared test window: a compatibility context with depth 24, stencil 8 and accumulation
// bits, on the display the tests run on (Xvfb under CI), with GLEW initialised.
#include "tests/support/gl_context.h"

#include <GL/glew.h>

#include <cstdlib>
#include <memory>

#include "platform/gl_window.h"
#include "tests/support/display_watch.h"

namespace gltest {
namespace {

// One window is opened on first demand, its untouched GL state is saved, and that state is brought
// back between tests. Window() opens, saves and makes the context current; RestoreDefaultState()
// pops the saved entries and pushes them anew. Both share this pointer, which lets a reset find
// the window without opening one. The functions that read pixels, fog and buffer sizes ask the
// current context, so Window() has to come first, as GLTest::SetUp sees to.
platform::GLWindow* made = nullptr;

// Each state that glPushAttrib does not save: the bindings, the program and the matrices.
void reset_unsaved_state() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glUseProgram(0);
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
  // Each unit has its own texture matrix; counting down leaves unit 0 active at the end.
  for (int unit = units - 1; unit >= 0; --unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

platform::GLWindow* Window() {
  // The initialiser runs once, so a failed opening stays null and is not tried again.
  static std::unique_ptr<platform::GLWindow> window = [] {
    WatchDisplay();
    platform::GLContextSettings settings;
    auto w = platform::GLWindow::Open("tarnel tests", 0, 0, kWidth, kHeight, settings);
    if (w) {
      glewExperimental = GL_TRUE;
      if (glewInit() != GLEW_OK) w.reset();
    }
    if (w) {
      // The state of a fresh context, kept on the attribute stacks for RestoreDefaultState.
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    }
    made = w.get();
    return w;
  }();
  if (window) window->MakeCurrent();
  return window.get();
}

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

Rgba ReadPixel(int x, int y) {
  Rgba c{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
  return c;
}

::testing::AssertionResult ColorNear(const Rgba& c, int r, int g, int b, int tolerance) {
  if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << c << " is not within " << tolerance << " of (" << r << ", "
                                       << g << ", " << b << ")";
}

void RestoreDefaultState() {
  if (!made) return;
  made->MakeCurrent();
  // Framebuffer 0 has to be bound before the pops: the saved draw buffer is the window's and would
  // otherwise be applied to a test's framebuffer object.
  reset_unsaved_state();
  // What a test pushed and left is dropped; the bottom entry is the fresh context's state.
  GLint depth = 0;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  // If a test left three entries the depth is 4: three pops drop them and the fourth, below,
  // restores the fresh state.
  for (; depth > 1; --depth) glPopAttrib();
  if (depth == 1) glPopAttrib();
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  for (; depth > 1; --depth) glPopClientAttrib();
  if (depth == 1) glPopClientAttrib();
  // The last pop used up the saved entry, so it is pushed again for the next reset.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  while (glGetError() != GL_NO_ERROR) {
  }
}

FogState CurrentFog() {
  FogState fog;
  fog.enabled = glIsEnabled(GL_FOG) == GL_TRUE;
  glGetFloatv(GL_FOG_START, &fog.start);
  glGetFloatv(GL_FOG_END, &fog.end);
  glGetFloatv(GL_FOG_COLOR, fog.colour);
  glGetIntegerv(GL_FOG_MODE, &fog.mode);
  return fog;
}

BufferBits CurrentBufferBits() {
  BufferBits bits;
  glGetIntegerv(GL_DEPTH_BITS, &bits.depth);
  glGetIntegerv(GL_STENCIL_BITS, &bits.stencil);
  glGetIntegerv(GL_ACCUM_RED_BITS, &bits.accum_red);
  return bits;
}

// Both shortages are listed together: 16 and 0 bits give "depth 16 bits, 24 asked; stencil 0 bits,
// 8 asked; ".
std::string MissingDepthOrStencil(const BufferBits& bits) {
  std::string missing;
  if (bits.depth < 24) missing += "depth " + std::to_string(bits.depth) + " bits, 24 asked; ";
  if (bits.stencil < 8) missing += "stencil " + std::to_string(bits.stencil) + " bits, 8 asked; ";
  return missing;
}

std::string MissingAccumulation(const BufferBits& bits) {
  if (bits.accum_red >= 16) return "";
  return "the driver offers " + std::to_string(bits.accum_red) + " accumulation bits a channel, 16 asked";
}

void GLTest::SetUp() {
  // The fatal failure keeps the test body from running without a context.
  ASSERT_NE(Window(), nullptr) << "no GL context: the tests need a display (run them under Xvfb); DISPLAY is "
                               << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set");
}

}  // namespace gltest
