// Drawing a fluid: its isosurface rebuilt around the camera in use, then drawn as a plain triangle
// list of world positions with the entity's brush or the surface's shader material.
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/global.h"
#include "engine/core/special/fluid.h"

namespace {

constexpr float kFarBound = 1000000000.0f;
constexpr float kShininessExponent = 100.0f;

// Records what set_layers set up, so that release_layers undoes just that. The default value
// releases nothing, which the shader path of Render relies on.
struct Layers {
  int count = 0;
  bool generation = false;
  bool used[Brush::kSlots] = {};
};

// The fluid has no texture coordinates: a plain texture is laid on by object-linear generation.
void generate_object_linear() {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

Layers set_layers(const Brush& b) {
  Layers layers;
  // Bounded by both the hardware's units and the brush's slots: a brush with 5 textures on 2 units
  // lays on the first 2, and a negative count gives none.
  layers.count = std::clamp(b.no_texs, 0, std::min(gl_state::unit_limits().fixed_units, Brush::kSlots));
  gl_state::release_left_units(0);
  for (int i = 0; i < layers.count; ++i) {
    const Texture* t = b.tex[i];
    // An empty slot keeps its unit number unused, so later textures stay on their own units.
    if (!t) continue;
    const bool cube = t->flags & Texture::kCubeMap;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl_state::select_unit(i);
    gl_state::take_over_unit(i, cube);
    layers.used[i] = true;
    gl_state::set_texture(i, target, b.cache_frame[i], true);
    // The alpha test is one switch for all units, so the last texture laid on decides it.
    if (t->flags & Texture::kMasked)
      glEnable(GL_ALPHA_TEST);
    else
      glDisable(GL_ALPHA_TEST);
    gl_state::set_texture_parameters(target, t->flags);
    if (!cube) {
      gl_state::forget_parameters();  // the filters below are not the flags'
      glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                      (t->flags & Texture::kMipmapped) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    // This compares the whole flag word as a number: a flag of kSphereMap's value or higher sends
    // the texture to the other branch, whatever its lower flags.
    if (t->flags < Texture::kSphereMap) {
      if (layers.generation) gl_state::disable_cube_and_generation();
      generate_object_linear();
      layers.generation = true;
    } else {
      gl_state::set_generation(t->flags, t->cube_mode, layers.generation);
    }
    gl_state::set_texture_environment(t->blend);
    gl_state::set_coordinate_array(2, 0, nullptr, 0);
    gl_state::set_texture_matrix(t->u_pos, t->v_pos, t->angle, t->u_scale, t->v_scale, t->flags);
  }
  // The loop leaves the last layer's unit selected; later calls expect the first one and the
  // modelview matrix.
  glMatrixMode(GL_MODELVIEW);
  gl_state::select_unit(0);
  return layers;
}

void release_layers(const Layers& layers) {
  for (int i = 0; i < layers.count; ++i)
    if (layers.used[i]) gl_state::release_unit(i, layers.generation);
}

}  // namespace

void Fluid::Render() {
  Camera* cam = Global::camera_in_use;
  if (!cam || surf_list.empty()) return;
  // The camera's world position: the cube and the frustum planes must agree for a parented one.
  const float cx = cam->EntityX(1), cy = cam->EntityY(1), cz = cam->EntityZ(1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // This must come before anything reads the surface, since it replaces the vertices and their
  // count. With a far range not above 0 the surface is empty and the draw below is skipped.
  BuildIsosurface(cx, cy, cz, cam->frustum, cam->range_far);

  // The box stays the far bound whatever recomputes it: the vertices are world positions.
  min_x = min_y = min_z = -kFarBound;
  max_x = max_y = max_z = kFarBound;
  BoundsTaken();

  Surface& surf = *surf_list.front();
  glDisable(GL_ALPHA_TEST);
  // Either brush can ask for blending; one is enough.
  const bool blended = brush_asks_blending(brush) || brush_asks_blending(*surf.brush);
  gl_state::set_blending(blended);
  // An ordered fluid neither tests nor writes depth. Otherwise depth is tested, but a blended
  // fluid does not write it, so that it hides nothing drawn behind it later.
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
  }
  gl_state::set_blend_mode(brush.blend, surf.brush->gl_blend_src, surf.brush->gl_blend_dst);
  const bool full_bright = brush.fx & 1;
  gl_state::set_full_bright(full_bright);
  gl_state::set_vertex_colours(false);
  glShadeModel((brush.fx & 4) ? GL_FLAT : GL_SMOOTH);
  bool restore_fog = false;
  // Fog is touched only if it is on globally, and restore_fog remembers that it has to come back
  // after the draw.
  if ((brush.fx & 8) && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    restore_fog = true;
  }
  if (brush.fx & 16)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  const float colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
  // Full bright replaces the global ambient light by 1 in each channel.
  const float ambient[4] = {full_bright ? 1.0f : Global::ambient_red, full_bright ? 1.0f : Global::ambient_green,
                            full_bright ? 1.0f : Global::ambient_blue, 1.0f};
  gl_state::set_material(colour, brush.shine, kShininessExponent, ambient);

  Shader* shader = surf.ShaderMat;
  Layers layers;
  if (shader) {
    gl_state::release_left_units(0);
    // The rebuild changed all three arrays, so each is marked before UpdateVBO. The brush's
    // textures are not laid on in this path.
    surf.reset_vbo = Surface::kCoords | Surface::kTexCoords | Surface::kNormals;
    surf.UpdateVBO();
    shader->Activate(&mat, &surf, nullptr, surf.no_verts);
  } else {
    layers = set_layers(brush);
  }

  glMatrixMode(GL_MODELVIEW);
  // The pointers below are addresses in client memory; with a buffer still bound, GL would take
  // them as offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // Never more vertices than there are whole coordinate triples: 900 floats allow 300 vertices, or
  // 100 triangles, even if no_verts says 303.
  const GLsizei count = GLsizei(std::min<std::size_t>(std::size_t(surf.no_verts), surf.vert_coords.size() / 3));
  // Normals are read for each vertex drawn, so too short an array skips the draw rather than being
  // read past its end.
  if (count > 0 && surf.vert_norm.size() >= std::size_t(count) * 3) {
    glVertexPointer(3, GL_FLOAT, 0, surf.vert_coords.data());
    glNormalPointer(GL_FLOAT, 0, surf.vert_norm.data());
    // The colour array has to be off during the draw, for this pointer is null.
    glColorPointer(4, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, count);
  }

  release_layers(layers);
  // The depth mask also governs glClear: left off, it would keep the next clear from resetting the
  // depth buffer.
  if (order != 0 || blended) glDepthMask(GL_TRUE);
  if (restore_fog && Global::fog_enabled == 1) glEnable(GL_FOG);
  // Deactivation waits until after the draw, which needs the shader active.
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
  }
}
