// Particle batches: the batch of a texture, blend mode and order, drawing its points as GL point
// sprites (or through the surface's shader material), and the trail motion and ageing after it.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"

std::vector<ParticleBatch*> ParticleBatch::batch_list;

namespace {

// The pixels of a batch's points: the texture's width times the viewport height, halved. A batch
// without a texture draws untextured points of one pixel.
float point_size(const Texture* tex) {
  if (!tex) return 1;
  const Camera* cam = Global::camera_in_use;
  const int height = cam ? cam->vheight : 0;
  const float size = static_cast<float>(tex->width * height) * 0.5f;
  return size >= 1 ? size : 1;
}

void set_point_sprite_texture(const Texture& tex) {
  gl_state::select_unit(0);
  gl_state::take_over_unit(0, false);
  gl_state::set_texture(0, GL_TEXTURE_2D, tex.texture, true);
  if (tex.flags & Texture::kMasked) glEnable(GL_ALPHA_TEST);
  gl_state::set_texture_environment(tex.blend);
  glTexEnvf(GL_POINT_SPRITE, GL_COORD_REPLACE, 1);
  // The coordinates come from the sprite itself: no array, no texture matrix.
  gl_state::set_coordinate_array(2, 0, nullptr, 0);
  gl_state::set_texture_matrix(0, 0, 0, 1, 1, 0);
  glMatrixMode(GL_MODELVIEW);
}

void leave_point_sprite_texture() {
  if (gl_state::unit_batch_open())
    gl_state::leave_unit_set_up(0, false);
  else
    gl_state::release_unit(0, false);
}

// Drops the first count vertices of an array of comps floats a vertex.
void drop_oldest(VertexArray& array, int count, std::size_t comps) {
  const std::size_t n = std::min(array.size(), static_cast<std::size_t>(count) * comps);
  array.erase(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

ParticleBatch* ParticleBatch::GetParticleBatch(Texture* tex, int blend, int order) {
  for (ParticleBatch* b : batch_list)
    if (b->brush.tex[0] == tex && b->brush.blend == blend && b->order == order) return b;

  auto* batch = new ParticleBatch;
  Surface* surf = batch->CreateSurface();
  surf->vbo_enabled = 0;
  surf->ShaderMat = Global::ambient_shader;
  Register(batch, nullptr, "Mesh");
  batch->brush.tex[0] = tex;
  batch->brush.blend = blend;
  batch->order = order;
  batch_list.push_back(batch);
  return batch;
}

void ParticleBatch::FreeEntity() {
  // A freed batch must not be found again by the next lookup.
  std::erase(batch_list, this);
  Mesh::FreeEntity();
}

void ParticleBatch::Render() {
  if (surf_list.empty()) return;
  Surface& s = *surf_list.front();
  Texture* tex = brush.tex[0];
  const int n = std::max(s.no_verts, 0);

  glDisable(GL_ALPHA_TEST);
  if (order != 0)
    glDisable(GL_DEPTH_TEST);
  else
    glEnable(GL_DEPTH_TEST);
  // Points are drawn full-bright: the lights off through the cache, and a white light-model
  // ambient, so that each point shows its own colour as full-bright meshes do.
  gl_state::set_full_bright(true);
  gl_state::set_vertex_colours(true);
  const float white[4] = {1, 1, 1, 1};
  gl_state::set_material(white, 0, 0, white);
  const bool blended = s.alpha_enable == 1;
  gl_state::set_blending(blended);
  if (blended) glDepthMask(GL_FALSE);
  gl_state::set_blend_mode(brush.blend, s.brush->gl_blend_src, s.brush->gl_blend_dst);

  Shader* shader = s.ShaderMat;
  if (shader) {
    gl_state::release_left_units(0);
    shader->Activate(&mat, &s, nullptr, n);
  } else {
    glEnable(GL_POINT_SPRITE);
    const GLfloat attenuation[3] = {0, 0, 1};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(point_size(tex));
    gl_state::release_left_units(tex ? 1 : 0);
    if (tex) set_point_sprite_texture(*tex);
  }

  // The draw reads only as many points as both arrays hold; no normals are read.
  const std::size_t held = std::min(s.vert_coords.size() / 3, s.vert_col.size() / 4);
  const int drawn = static_cast<int>(std::min(static_cast<std::size_t>(n), held));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_NORMAL_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, s.vert_col.data());
  glVertexPointer(3, GL_FLOAT, 0, s.vert_coords.data());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&mat.grid[0][0]);
  if (drawn > 0) glDrawArrays(GL_POINTS, 0, drawn);
  glPopMatrix();
  glEnableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_POINT_SPRITE);
  glDisable(GL_POINT_SMOOTH);
  if (blended) glDepthMask(GL_TRUE);

  if (!shader && tex) leave_point_sprite_texture();
  AgePoints();
  if (shader) {
    shader->Deactivate();
    gl_state::forget_bound_textures();
  }
}

void ParticleBatch::AgePoints() {
  if (surf_list.empty()) return;
  Surface& s = *surf_list.front();
  const int n = std::max(s.no_verts, 0);
  const int t = std::max(trail, 1);

  if (t > 1) {
    const float k = 1.0f / static_cast<float>(t);
    const float dc[4] = {(brush.red - 2) * k, (brush.green - 2) * k, (brush.blue - 2) * k, (brush.alpha - 2) * k};
    const float dp[3] = {px, py, pz};
    const std::size_t cols = std::min(static_cast<std::size_t>(n), s.vert_col.size() / 4);
    for (std::size_t i = 0; i < cols; ++i)
      for (int c = 0; c < 4; ++c) s.vert_col[i * 4 + static_cast<std::size_t>(c)] += dc[c];
    const std::size_t coords = std::min(static_cast<std::size_t>(n), s.vert_coords.size() / 3);
    for (std::size_t i = 0; i < coords; ++i)
      for (int c = 0; c < 3; ++c) s.vert_coords[i * 3 + static_cast<std::size_t>(c)] += dp[c];
  }

  const int d = n / t;
  if (d <= 0) return;
  s.vert_tex_coords0.clear();
  s.vert_tex_coords1.clear();
  if (d < n) {
    drop_oldest(s.vert_coords, d, 3);
    drop_oldest(s.vert_col, d, 4);
    s.no_verts -= d;
  } else {
    s.vert_coords.clear();
    s.vert_col.clear();
    s.no_verts = 0;
  }
}
