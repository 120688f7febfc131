// The swap interval spy: Xvfb's GLX offers no way to read a context's interval back, so the tests
// read what the platform layer handed GLFW instead of the member it keeps for itself.
#include "tests/platform/swap_interval_spy.h"

#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <map>

namespace {

std::map<GLFWwindow*, int>& asked() {
  static std::map<GLFWwindow*, int> intervals;
  return intervals;
}

}  // namespace

extern "C" void glfwSwapInterval(int interval) {
  asked()[glfwGetCurrentContext()] = interval;
  using Real = void (*)(int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glfwSwapInterval"));
  if (real) real(interval);
}

namespace swapspy {

int LastInterval(GLFWwindow* window) {
  const auto it = asked().find(window);
  return it == asked().end() ? -1 : it->second;
}

}  // namespace swapspy
