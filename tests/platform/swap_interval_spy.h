// What GLFW was last asked for as the swap interval of a context: the test binary's own
// glfwSwapInterval stands in front of GLFW's, notes the call and passes it on.
#pragma once

struct GLFWwindow;

namespace swapspy {

// The interval last asked for while the window's context was current; -1 when none was.
int LastInterval(GLFWwindow* window);

}  // namespace swapspy
