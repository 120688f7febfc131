// Internal to the platform layer: GLFW start-up and the event hooks between its modules.
// Nothing outside platform/ includes this header.
#pragma once

struct GLFWwindow;

namespace platform {

class GLWindow;

namespace detail {

// Initialises GLFW once; false when there is no display (pure-CPU programs and tests go on without it).
bool InitGlfw();

// The GLWindow whose context is current on this thread, or null.
GLWindow* CurrentGLWindow();
// The open window that has the input focus, or null.
GLWindow* FocusedGLWindow();
// The most recently opened window still open, or null.
GLWindow* NewestGLWindow();

// Input events from the windows' GLFW callbacks into the polled-input state.
void OnKeyEvent(int glfw_key, int action);
void OnScrollEvent(double y_offset);
void OnMouseButtonEvent(int glfw_button, int action);
void OnWindowDestroyed(GLWindow* window);

// Called by SetGraphics: the 2D module's viewport becomes the whole of the new graphics.
void ResetDraw2DViewport(int width, int height);

}  // namespace detail
}  // namespace platform
