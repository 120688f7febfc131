// Display opening, the object layer's default GL state and the framebuffer status line.
#include "engine/objects/world/display.h"

#include <GL/glew.h>

#include <cstdio>
#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/objects/world/draw2d_bracket.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/world/hardware_info.h"
#include "platform/debug_log.h"
#include "platform/gl_window.h"
#include "platform/graphics.h"

// Turns a GL context into the engine's display. OpenDisplay3D settles flags and depth, has
// TGlobal3D bind its pointers, writes the sizes through them and opens a window when usecanvas is
// 0; then it starts GLEW, sets the GL state and copies out the driver's capabilities. The order
// matters: the writes need bound pointers, and the GL calls need a context and loaded entry
// points. A failed window or GLEW start ends in display_failure and skips the steps after it.
int DisplayFlags(int flags) {
  if (flags == -1) return 62;
  if (flags == -2) return 30;
  return flags;
}

int DisplayDepth(int mode, int depth, int desktop_depth) {
  // The cast also catches negative modes: -1 becomes a huge unsigned number and gives 0, as mode 2
  // does.
  if (static_cast<unsigned>(mode) > 1) return 0;
  return depth == 0 ? desktop_depth : depth;
}

float GLVersionNumber(const std::string& version) {
  std::size_t at = version.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  float whole = 0, fraction = 0, scale = 1;
  bool any = false;
  // Digits build up from the left: "46" gives 4, then 4 * 10 + 6. With no leading digit, any stays
  // false and the result is 0.
  for (; at < version.size() && version[at] >= '0' && version[at] <= '9'; ++at, any = true)
    whole = whole * 10 + static_cast<float>(version[at] - '0');
  // For "4.6.0" the 6 adds 6 * 0.1 to the whole 4, and the loop stops at the second point. A point
  // with no digit after it is ignored, so "4." gives 4.
  if (any && at + 1 < version.size() && version[at] == '.' && version[at + 1] >= '0' && version[at + 1] <= '9')
    for (++at; at < version.size() && version[at] >= '0' && version[at] <= '9'; ++at)
      fraction += static_cast<float>(version[at] - '0') * (scale /= 10);
  return any ? whole + fraction : 0;
}

std::string FramebufferStatusLine(int status) {
  switch (status) {
    case 36053: return " FBO created";
    case 36054: return " Incomplete attachment";
    case 36055: return " Missing attachment";
    case 36057: return " Incomplete dimensions";
    case 36058: return " Incomplete formats";
    case 36059: return " Incomplete draw buffer";
    case 36060: return " Incomplete read buffer";
    case 36061: return " Type is not supported";
    default: return " FBO failed: " + std::to_string(status);
  }
}

int TGlobal3D::GraphicsInit() {
  // Comes before the changes below, so that a later BeginDraw2D can pop the state from before
  // them.
  TZantor2D::SaveState();
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);

  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_NORMALIZE}) glEnable(cap);
  glDepthMask(GL_TRUE);
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY}) glEnableClientState(array);

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);

  const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  // The empty text is in every name: every texture loaded from here on gets the flags 1 and 8.
  TextureFilter_("", 9);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  return 0;
}

// Switches on a subset of what GraphicsInit does: the colour array, blending, depth function and
// light model are left as they are.
int TGlobal3D::EnableStates() {
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_NORMALIZE}) glEnable(cap);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  return 0;
}

int TGlobal3D::CheckFramebufferStatus(int target) {
  // The entry point is null until GLEW has loaded it, or if the driver lacks it; status 0 then
  // gives " FBO failed: 0".
  const int status = glCheckFramebufferStatusEXT ? static_cast<int>(glCheckFramebufferStatusEXT(target)) : 0;
  platform::DebugLog(FramebufferStatusLine(status));
  return 0;
}

namespace {

void write_display_statics(int width, int height, int depth, int mode, int rate) {
  // Targets and values are paired by index, so both lists must keep the same order; the value for
  // a null pointer is dropped.
  int* const targets[] = {TGlobal3D::width, TGlobal3D::height, TGlobal3D::depth, TGlobal3D::Mode, TGlobal3D::rate};
  const int values[] = {width, height, depth, mode, rate};
  for (int i = 0; i < 5; ++i)
    if (targets[i]) *targets[i] = values[i];
}

// A display that cannot be opened is said on the debug log and on stderr (the log discards by
// default, and a program would otherwise go on to draw into nothing), and leaves no graphics
// current.
void display_failure(const std::string& why) {
  const std::string line = "OpenDisplay3D: " + why;
  platform::DebugLog(" " + line);
  std::fprintf(stderr, "%s\n", line.c_str());
  platform::SetGraphics(nullptr);
}

}  // namespace

void OpenDisplay3D(int width, int height, int depth, int mode, int rate, int flags, int usecanvas) {
  flags = DisplayFlags(flags);
  depth = DisplayDepth(mode, depth, platform::DesktopDepth());
  TGlobal3D::InitGlobals();
  write_display_statics(width, height, depth, mode, rate);
  platform::SelectGLDraw2DDriver(flags);

  if (usecanvas == 0) {
    TGlobal3D::gfx_obj = platform::CreateGraphics(width, height, depth, rate, flags, -1, -1, true);
    if (!TGlobal3D::gfx_obj) {
      const std::string& why = platform::GLWindow::OpenError();
      return display_failure("no window could be opened (" + (why.empty() ? "no display?" : why) + ")");
    }
    platform::SetGraphics(TGlobal3D::gfx_obj.get());
    const int opened = TGlobal3D::gfx_obj->Height();
    // The opened height replaces the requested one for GraphicsInit_ below; the height already
    // written to the statics is not changed here. The depth tested is the one DisplayDepth
    // settled, so in mode 0 it is 0 only if the desktop's depth is 0 too.
    if ((mode == 2 || (mode == 0 && depth == 0)) && opened > 0) height = opened;
  }

  // Without a current context there is nothing to set up: the GL steps need one.
  glewExperimental = GL_TRUE;
  // With usecanvas nonzero no window was tried, so a program without its own context is stopped
  // here, after the statics were written.
  if (glewInit() != GLEW_OK) return display_failure("no GL context is current, nothing was set up");
  TGlobal3D::GraphicsInit();
  GraphicsInit_(width, height, depth, mode, rate);
  // Runs before the lines below, which copy the THardwareInfo fields.
  THardwareInfo::GetInfo();
  if (TGlobal3D::vbo_enabled) *TGlobal3D::vbo_enabled = THardwareInfo::VBOSupport;
  if (int* aniso = StaticIntPtr(kClassTexture, kTextureVar_AnIsoSupport)) *aniso = THardwareInfo::AnIsoSupport;
  TGlobal3D::GL_Version = GLVersionNumber(THardwareInfo::OGLVersion);
}
