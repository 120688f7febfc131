// The check for a usable GL context.
#include "engine/core/render/gl_context.h"

#include <GL/glew.h>

bool GLContextReady() {
  // GL answers no string without a current context; the entry points are null until GLEW has
  // been started on one.
  return glGetString(GL_VERSION) != nullptr && glGenBuffers != nullptr;
}
