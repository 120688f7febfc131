// The benchmark windows of our own renderers: a kViewportSize square with a compatibility
// context (depth 24, stencil 8, no accumulation buffer), GLEW initialised, placed side by side
// so that no window covers another.
#pragma once

#include <memory>

#include "platform/gl_window.h"

namespace bench {

// Null when there is no display or no context.
std::unique_ptr<platform::GLWindow> OpenBenchWindow(int slot);

}  // namespace bench
