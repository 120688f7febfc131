// The display tests' base: the hardware record kept, the stack depths read, the test window's
// context handed back as it was found.
#include "tests/objects/display_fixture.h"

#include <GL/glew.h>

#include <ostream>

#include "platform/gl_window.h"
#include "platform/graphics.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"

namespace displaytest {
namespace {

using H = THardwareInfo;

int* const screen[4] = {&H::ScreenWidth, &H::ScreenHeight, &H::ScreenDepth, &H::ScreenHertz};
int* const limits[3] = {&H::MaxTextures, &H::MaxTexSize, &H::MaxLights};
int* const flags[17] = {&H::TexBlendSupport, &H::AnIsoSupport, &H::GLTCSupport,   &H::S3TCSupport, &H::MultiTexSupport,
                        &H::CubemapSupport,  &H::DepthmapSupport, &H::VPSupport,   &H::FPSupport,   &H::VBOSupport,
                        &H::ShaderSupport,   &H::VSSupport,    &H::FSSupport,     &H::SLSupport,   &H::FBOSupport,
                        &H::DepthStencil,    &H::MultisampleSupport};
std::string* const strings[4] = {&H::Vendor, &H::Renderer, &H::OGLVersion, &H::Extensions};

int get(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

}  // namespace

SavedHardwareInfo::SavedHardwareInfo() {
  for (int i = 0; i < 4; ++i) screen_[i] = *screen[i], strings_[i] = *strings[i];
  for (int i = 0; i < 3; ++i) limits_[i] = *limits[i];
  for (int i = 0; i < 17; ++i) flags_[i] = *flags[i];
}

SavedHardwareInfo::~SavedHardwareInfo() {
  for (int i = 0; i < 4; ++i) *screen[i] = screen_[i], *strings[i] = strings_[i];
  for (int i = 0; i < 3; ++i) *limits[i] = limits_[i];
  for (int i = 0; i < 17; ++i) *flags[i] = flags_[i];
}

std::ostream& operator<<(std::ostream& out, const Depths& d) {
  return out << "attrib " << d.attrib << ", client " << d.client_attrib << ", modelview " << d.modelview
             << ", projection " << d.projection << ", texture " << d.texture;
}

Depths StackDepths() {
  return {get(GL_ATTRIB_STACK_DEPTH), get(GL_CLIENT_ATTRIB_STACK_DEPTH), get(GL_MODELVIEW_STACK_DEPTH),
          get(GL_PROJECTION_STACK_DEPTH), get(GL_TEXTURE_STACK_DEPTH)};
}

void DisplayTest::SetUp() {
  ASSERT_NE(gltest::Window(), nullptr) << "no GL context: the tests need a display (run them under Xvfb)";
  objtest::StartObjects();
  gl_version_ = TGlobal3D::GL_Version;
  // A display opened by an earlier test on this window left its 2D level saved on the stacks:
  // these tests count from the window's own state.
  if (TZantor2D::StateSaved()) TZantor2D::BeginDraw2D(0);
  start_ = StackDepths();
}

void DisplayTest::TearDown() {
  close_own_window();
  if (TZantor2D::StateSaved()) TZantor2D::BeginDraw2D(0);
  EXPECT_EQ(StackDepths(), start_);
  TGlobal3D::GL_Version = gl_version_;
  platform::SelectGLDraw2DDriver(62);
}

void DisplayTest::close_own_window() {
  if (!TGlobal3D::gfx_obj) return;
  // The saved level lives in that window's context and goes with it.
  if (TZantor2D::StateSaved()) TZantor2D::BeginDraw2D(0);
  platform::SetGraphics(nullptr);
  TGlobal3D::gfx_obj.reset();
  gltest::Window();
}

}  // namespace displaytest
