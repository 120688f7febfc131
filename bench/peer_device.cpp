// The peer engine's devices: windowed OpenGL at the viewport size with the same buffers as ours
// (32-bit colour, depth 24, stencil, double-buffered, no waiting for the vertical blank).
#include "bench/peer_device.h"

#include <irrlicht.h>
// After the peer's headers: X11's macros clash with its names.
#include <GL/glx.h>

#include "bench/bench_scene.h"

namespace bench {

using namespace irr;

IrrlichtDevice* PeerGLDevice() {
  static IrrlichtDevice* device = [] {
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = core::dimension2d<u32>(kViewportSize, kViewportSize);
    p.Bits = 32;
    p.ZBufferBits = 24;
    p.Stencilbuffer = true;
    p.Doublebuffer = true;
    p.Vsync = false;
    p.AntiAlias = 0;
    IrrlichtDevice* made = createDeviceEx(p);
    if (made) made->getLogger()->setLogLevel(ELL_NONE);
    return made;
  }();
  return device;
}

IrrlichtDevice* PeerNullDevice() {
  static IrrlichtDevice* device = [] {
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_NULL;
    IrrlichtDevice* made = createDeviceEx(p);
    if (made) made->getLogger()->setLogLevel(ELL_NONE);
    return made;
  }();
  return device;
}

void MakePeerCurrent(IrrlichtDevice* device) {
  const video::SExposedVideoData& data = device->getVideoDriver()->getExposedVideoData();
  glXMakeCurrent(static_cast<Display*>(data.OpenGLLinux.X11Display), data.OpenGLLinux.X11Window,
                 static_cast<GLXContext>(data.OpenGLLinux.X11Context));
}

}  // namespace bench
