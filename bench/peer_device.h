// The peer engine's devices, made once per process: one with its OpenGL driver in its own window
// and context, one with its null driver for the scene-only benchmarks.
#pragma once

namespace irr {
class IrrlichtDevice;
}

namespace bench {

irr::IrrlichtDevice* PeerGLDevice();     // null when it cannot be made here
irr::IrrlichtDevice* PeerNullDevice();
// The peer's GL context made current again after another renderer's.
void MakePeerCurrent(irr::IrrlichtDevice* device);

}  // namespace bench
