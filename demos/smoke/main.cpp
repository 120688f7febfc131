// A first program: opens the GL window, clears it every frame and ends on Esc.
#include <GL/glew.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/gl_window.h"

int main() {
  auto window = platform::GLWindow::Open("Tarnel", 0, 0, 800, 600);
  if (!window) {
    std::fprintf(stderr, "Could not open a GL window\n");
    return 1;
  }
  // Must be set before glewInit, so that entry points missing from the driver's extension list are
  // loaded too; glewInit itself needs the window's context.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    std::fprintf(stderr, "Could not load the GL entry points\n");
    return 1;
  }
  std::printf("GL %s (%s)\n", glGetString(GL_VERSION), glGetString(GL_RENDERER));
  while (!window->KeyDown(27) && !window->CloseRequested()) {
    // Climbs from 0 to just under 1 every 4 seconds, then snaps back: 1000 ms gives 0.25 and a
    // green of 0.35.
    float t = static_cast<float>(platform::MilliSecs() % 4000) / 4000.0f;
    glClearColor(0.2f, 0.3f + 0.2f * t, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->Flip(1);
    window->PollEvents();
  }
  return 0;
}
