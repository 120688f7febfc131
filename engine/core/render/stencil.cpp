// Stencils: the stencil's meshes and settings, drawing the mask with saturating counts, the colour
// quad and the comparison that stays on for later drawing.
#include "engine/core/render/stencil.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/scene/draw_marks.h"
#include "engine/core/material/shader.h"
#include "engine/core/render/screen_quad.h"

int Stencil::stencil_base = 0;
std::vector<Stencil*> Stencil::live;

namespace {

constexpr float kColourFactor = 1.0f / 255.0f;

// Modes 2 and -2 need culling on to separate front from back faces, whatever the last surface left.
class CullingOn {
 public:
  CullingOn() : was_on_(glIsEnabled(GL_CULL_FACE)) {
    glGetIntegerv(GL_CULL_FACE_MODE, &mode_);
    glEnable(GL_CULL_FACE);
  }
  ~CullingOn() {
    glCullFace(static_cast<GLenum>(mode_));
    if (!was_on_) glDisable(GL_CULL_FACE);
  }
  CullingOn(const CullingOn&) = delete;
  CullingOn& operator=(const CullingOn&) = delete;

 private:
  GLboolean was_on_;
  GLint mode_ = GL_BACK;
};

void draw_counted(Mesh* mesh, GLenum op) {
  glStencilOp(GL_KEEP, GL_KEEP, op);
  mesh_update_shadow(mesh);
}

void draw_two_sided(Mesh* mesh, GLenum back_op, GLenum front_op) {
  CullingOn culling;
  glCullFace(GL_FRONT);
  draw_counted(mesh, back_op);
  glCullFace(GL_BACK);
  draw_counted(mesh, front_op);
}

}  // namespace

Stencil* Stencil::CreateStencil() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  stencil_base = (bits - 1) ^ 2;
  auto* stencil = new Stencil;
  live.push_back(stencil);
  return stencil;
}

void Stencil::FreeStencil(Stencil* stencil) {
  if (!stencil) return;
  std::erase(live, stencil);
  delete stencil;
}

void Stencil::UseStencil(Stencil* stencil) {
  if (stencil)
    stencil->UseStencil();
  else
    glDisable(GL_STENCIL_TEST);
}

void Stencil::StencilMesh(Mesh* mesh, int mode) {
  if (!mesh) return;
  EntityRegistry& siblings = mesh->parent ? mesh->parent->child_list : Global::root_ent->child_list;
  siblings.remove(mesh);
  // The camera passes draw from what they last walked; the tree just lost a mesh.
  draw_marks::structure_changed();
  meshes.push_back(mesh);
  modes.push_back(mode);
}

void Stencil::StencilClsColor(float red, float green, float blue) {
  cls_r = red * kColourFactor;
  cls_g = green * kColourFactor;
  cls_b = blue * kColourFactor;
}

void Stencil::StencilClsMode(int colour, int depth) {
  cls_color = colour != 0 ? 1 : 0;
  cls_zbuffer = depth != 0 ? 1 : 0;
}

void Stencil::StencilMode(int value, int mode) {
  stencil_value = value;
  stencil_mode = mode;
}

void Stencil::UseStencil() {
  // The mask's own GL calls go past the draw's caches: they are forgotten on the way in and out.
  gl_state::forget_arrays();
  // The ambient shader's program, if bound, would draw the mask and the quad.
  glUseProgram(0);
  glClearStencil(stencil_base);
  glClear(GL_STENCIL_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glMatrixMode(GL_MODELVIEW);
  glEnableClientState(GL_VERTEX_ARRAY);

  for (std::size_t i = 0; i < meshes.size() && i < modes.size(); ++i) {
    Mesh* mesh = meshes[i];
    switch (modes[i]) {
      case 1:
        draw_counted(mesh, GL_INCR);
        break;
      case -1:
        draw_counted(mesh, GL_DECR);
        break;
      case 2:
        draw_two_sided(mesh, GL_DECR, GL_INCR);
        break;
      case -2:
        draw_two_sided(mesh, GL_INCR, GL_DECR);
        break;
      default:
        mesh_update_shadow(mesh);
        break;
    }
  }

  glColorMask(cls_color, cls_color, cls_color, GL_TRUE);
  const GLint reference = stencil_base + stencil_value;
  switch (stencil_mode) {
    case 0:
      glStencilFunc(GL_NOTEQUAL, reference, ~0u);
      break;
    case 1:
      glStencilFunc(GL_EQUAL, reference, ~0u);
      break;
    case 2:
      glStencilFunc(GL_LEQUAL, reference, ~0u);
      break;
    case 3:
      glStencilFunc(GL_GEQUAL, reference, ~0u);
      break;
    default:
      break;
  }
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

  screen_quad::begin();
  // Blending is set either way: what the last surface left must not make an opaque quad blend.
  gl_state::set_blending(alpha < 1);
  if (alpha < 1) gl_state::set_blend_mode(1, 0, 0);
  if (cls_zbuffer) {
    // The far depth is written only with the depth test and depth writes on.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthRange(1, 1);
    glDepthFunc(GL_ALWAYS);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  screen_quad::draw_material(cls_r, cls_g, cls_b, alpha);

  if (cls_zbuffer) {
    glDepthRange(0, 1);
    glDepthFunc(GL_LEQUAL);
  } else {
    glEnable(GL_DEPTH_TEST);
  }
  screen_quad::end();
  if (!cls_color) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_state::set_blending(false);
  glUseProgram(Shader::current_program);
}

void Stencil::EntityFreed(Entity* ent) {
  for (Stencil* s : live) {
    for (std::size_t i = 0; i < s->meshes.size();) {
      Mesh* mesh = s->meshes[i];
      if (mesh == ent) {
        s->meshes.erase(s->meshes.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < s->modes.size()) s->modes.erase(s->modes.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (mesh->parent == ent) mesh->parent = nullptr;
      ++i;
    }
  }
}
