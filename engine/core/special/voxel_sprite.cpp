// Voxel sprites: the three slice stacks with their coarser levels, the volumes, the choice of stack
// and level for a view, and the draw of the chosen run through the 3D texture units.
#include "engine/core/special/voxel_sprite.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"

namespace voxel_vertex {

int Add(Surface& s, float x, float y, float z, float u, float v, float w) {
  if (s.no_verts < 0) s.no_verts = 0;
  if (s.no_verts >= Surface::kMaxVertices) return -1;
  // Each array is cut to the vertices it holds first, so that set 1 stays three floats a vertex
  // whatever slack the arrays had.
  const std::size_t n = static_cast<std::size_t>(s.no_verts);
  s.vert_coords.resize(n * 3);
  s.vert_norm.resize(n * 3);
  s.vert_tex_coords0.resize(n * 2);
  s.vert_tex_coords1.resize(n * 3);
  s.vert_col.resize(n * 4);
  s.vert_coords.insert(s.vert_coords.end(), {x, y, -z});
  s.vert_norm.insert(s.vert_norm.end(), {0, 0, -1});
  s.vert_tex_coords0.insert(s.vert_tex_coords0.end(), {0, 0});
  s.vert_tex_coords1.insert(s.vert_tex_coords1.end(), {u, v, w});
  s.vert_col.insert(s.vert_col.end(), {1, 1, 1, 1});
  s.vert_array_size = std::max(s.vert_array_size, s.no_verts + 1);
  s.reset_vbo |= Surface::kCoords | Surface::kTexCoords | Surface::kNormals | Surface::kColors;
  return s.no_verts++;
}

int AddAtXPlus(Surface& s, float y, float z, float v, float w) { return Add(s, 1, y, z, 1, v, w); }
int AddAtXMinus(Surface& s, float y, float z, float v, float w) { return Add(s, -1, y, z, 0, v, w); }
int AddAtZPlus(Surface& s, float x, float y, float u, float v) { return Add(s, x, y, -1, u, v, 0); }
int AddAtZMinus(Surface& s, float x, float y, float u, float v) { return Add(s, x, y, 1, u, v, 1); }

}  // namespace voxel_vertex

namespace {

// Slice j of a stack, at p = j / n with texture coordinate t = (n + j) / 2n along the stack's axis.
void add_slice(Surface& s, int stack, float p, float t) {
  using namespace voxel_vertex;
  switch (stack) {
    case 0:
      AddAtZPlus(s, p, -1, t, 0);
      AddAtZPlus(s, p, 1, t, 1);
      AddAtZMinus(s, p, 1, t, 1);
      AddAtZMinus(s, p, -1, t, 0);
      break;
    case 1:
      AddAtZPlus(s, -1, p, 0, t);
      AddAtZPlus(s, 1, p, 1, t);
      AddAtZMinus(s, 1, p, 1, t);
      AddAtZMinus(s, -1, p, 0, t);
      break;
    default:
      AddAtXMinus(s, -1, p, 0, t);
      AddAtXPlus(s, -1, p, 0, t);
      AddAtXPlus(s, 1, p, 1, t);
      AddAtXMinus(s, 1, p, 1, t);
      break;
  }
}

void append_quad(Surface& s, int quad) {
  for (int k = 0; k < 4; ++k) s.tris.push_back(static_cast<std::uint16_t>(quad * 4 + k));
}

// The full-detail quads, then for v = 2, 4, 8, ... every v-th of them as one further level, up to
// the first v above n.
void build_stack(VoxelSprite& sprite, Surface& s, int stack, int n) {
  const int quads = 2 * n + 1;
  for (int j = -n; j <= n; ++j)
    add_slice(s, stack, static_cast<float>(j) / static_cast<float>(n), static_cast<float>(n + j) / static_cast<float>(2 * n));
  for (int q = 0; q < quads; ++q) append_quad(s, q);
  s.no_tris = quads;

  int level = 0;
  sprite.lod_start[stack][0] = 0;
  for (int v = 2; level + 1 < VoxelSprite::kMaxLevels; v *= 2) {
    ++level;
    sprite.lod_start[stack][level] = static_cast<int>(s.tris.size());
    for (int q = 0; q < quads; q += v) append_quad(s, q);
    if (v > n) break;
  }
  sprite.lod_count[stack] = level + 1;
  // The index array holds more than no_tris triangles' worth; growing it later must not cut it.
  s.tri_array_size = static_cast<int>(s.tris.size() / 3) + 1;
  s.reset_vbo |= Surface::kTris;
}

// The highest vertex a run of indices reaches, plus one.
std::size_t reach_of(const Surface& s, int first, int count) {
  std::uint16_t top = 0;
  for (int i = first; i < first + count; ++i) top = std::max(top, s.tris[static_cast<std::size_t>(i)]);
  return count > 0 ? static_cast<std::size_t>(top) + 1 : 0;
}

bool holds(const VertexArray& array, std::size_t reach, std::size_t comps) { return array.size() >= reach * comps; }

int texture_units_for(int materials) {
  return std::clamp(std::min(materials, gl_state::unit_limits().fixed_units), 0, VoxelSprite::kMaxMaterials);
}

void set_volume_unit(int unit, const Texture& tex, const Surface& s, bool coords) {
  gl_state::select_unit(unit);
  glEnable(GL_TEXTURE_3D);
  glBindTexture(GL_TEXTURE_3D, tex.texture);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // The stack's end slices sit at r = 0 and 1: repeating there would blend in the far end's slice.
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  if (tex.flags & Texture::kMasked)
    glEnable(GL_ALPHA_TEST);
  else
    glDisable(GL_ALPHA_TEST);
  const bool smooth = tex.flags & Texture::kMipmapped;
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  gl_state::set_texture_environment(tex.blend);
  gl_state::set_coordinate_array(3, 0, coords ? s.vert_tex_coords1.data() : nullptr, 0);
  // An earlier draw may have left a texture matrix on the unit.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

VoxelSprite* VoxelSprite::CreateVoxelSprite(int n, Entity* parent_ent) {
  // Subscribing again changes nothing; the sprites need the notice only once one exists.
  freed_notice::on_texture_freed(&VoxelSprite::TextureFreed);

  auto* sprite = new VoxelSprite;
  Register(sprite, parent_ent, "VoxelSprite");
  sprite->no_materials = 0;
  sprite->cull_radius = -1.7320508f;

  Surface* stacks[3];
  for (Surface*& s : stacks) {
    s = sprite->CreateSurface();
    // Drawn from client arrays: the surface's buffer upload knows neither three coordinates a
    // vertex in set 1 nor the index array's further levels.
    s->vbo_enabled = 0;
  }
  if (n >= 1 && n <= kMaxSlices)
    for (int stack = 0; stack < 3; ++stack) build_stack(*sprite, *stacks[stack], stack, n);

  sprite->min_x = sprite->min_y = sprite->min_z = -1;
  sprite->max_x = sprite->max_y = sprite->max_z = 1;
  sprite->BoundsTaken();
  return sprite;
}

void VoxelSprite::VoxelSpriteMaterial(Texture* tex) {
  if (!tex || tex->is3D != 1 || no_materials < 0 || no_materials >= kMaxMaterials) return;
  materials[no_materials++] = tex;
}

void VoxelSprite::TextureFreed(Texture* tex) {
  for (Entity* ent : Entity::entity_list) {
    auto* sprite = dynamic_cast<VoxelSprite*>(ent);
    if (!sprite) continue;
    const int n = std::clamp(sprite->no_materials, 0, kMaxMaterials);
    Texture** end = std::remove(sprite->materials, sprite->materials + n, tex);
    std::fill(end, sprite->materials + kMaxMaterials, nullptr);
    sprite->no_materials = static_cast<int>(end - sprite->materials);
  }
}

VoxelSprite::DrawPlan VoxelSprite::PlanDraw(const float m[16], float range_far) const {
  DrawPlan plan;
  const float a = std::fabs(m[2]), b = std::fabs(m[6]), c = std::fabs(m[10]);
  plan.stack = (a >= b && a >= c) ? 0 : (b >= c ? 1 : 2);

  const int levels = std::clamp(lod_count[plan.stack], 0, kMaxLevels);
  // Clamped as a float: a sprite behind the eye, at the eye or beyond every level built, and a far
  // range of 0, give no level outside the table and no conversion out of an int's range.
  const float want = (m[14] * -16.0f) / range_far;
  if (levels > 1 && want >= 1) plan.level = want >= static_cast<float>(levels - 1) ? levels - 1 : static_cast<int>(want);

  const std::size_t size = static_cast<std::size_t>(plan.stack) < surf_list.size() ? surf_list[plan.stack]->tris.size() : 0;
  if (levels < 1) return plan;
  // Each level draws its own run whole: the coarse levels keep both end slices.
  const int first = lod_start[plan.stack][plan.level];
  const int next = plan.level + 1 < levels ? lod_start[plan.stack][plan.level + 1] : static_cast<int>(size);
  if (first < 0 || next < first || static_cast<std::size_t>(next) > size) return plan;
  plan.first = first;
  plan.count = next - first;
  return plan;
}

void VoxelSprite::Render() {
  if (surf_list.size() < 3) return;
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  const bool on_top = order != 0;
  if (on_top)
    glDisable(GL_DEPTH_TEST);
  else
    glEnable(GL_DEPTH_TEST);

  // Blending, lighting and vertex colours as the brush asks, through the cached state, so that
  // none of them is whatever the previous draw left.
  const bool blended = brush_asks_blending(brush) == 1;
  gl_state::set_blending(blended);
  gl_state::set_blend_mode(brush.blend, brush.gl_blend_src, brush.gl_blend_dst);
  const bool full_bright = brush.fx & 1;
  gl_state::set_full_bright(full_bright);
  gl_state::set_vertex_colours(brush.fx & 2);
  const float colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
  const float ambient_light[4] = {full_bright ? 1.0f : Global::ambient_red, full_bright ? 1.0f : Global::ambient_green,
                                  full_bright ? 1.0f : Global::ambient_blue, brush.red};
  gl_state::set_material(colour, brush.shine, 100, ambient_light);
  if (blended || on_top) glDepthMask(GL_FALSE);

  glPushMatrix();
  glMultMatrixf(&mat.grid[0][0]);
  glEnableClientState(GL_NORMAL_ARRAY);
  GLfloat model_view[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  const Camera* cam = Global::camera_in_use;
  const DrawPlan plan = PlanDraw(model_view, cam ? cam->range_far : 1000.0f);
  Surface& s = *surf_list[static_cast<std::size_t>(plan.stack)];

  // Nothing is drawn from arrays shorter than the run's indices reach.
  const std::size_t reach = reach_of(s, plan.first, plan.count);
  const bool drawable = plan.count > 0 && holds(s.vert_coords, reach, 3) && holds(s.vert_norm, reach, 3) &&
                        holds(s.vert_col, reach, 4);
  const bool coords = holds(s.vert_tex_coords1, reach, 3);

  gl_state::release_left_units(0);
  const int units = texture_units_for(no_materials);
  for (int i = 0; i < units; ++i)
    if (materials[i]) set_volume_unit(i, *materials[i], s, coords);
  gl_state::select_unit(0);
  // Without a volume on unit 0 its coordinate array must not point at another draw's vertices.
  if (units == 0 || !materials[0]) glDisableClientState(GL_TEXTURE_COORD_ARRAY);

  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glVertexPointer(3, GL_FLOAT, 0, s.vert_coords.data());
  glNormalPointer(GL_FLOAT, 0, s.vert_norm.data());
  glColorPointer(4, GL_FLOAT, 0, s.vert_col.data());
  if (drawable)
    glDrawElements(GL_QUADS, plan.count, GL_UNSIGNED_SHORT, s.tris.data() + plan.first);
  glPopMatrix();

  // Every unit back at rest, coordinate arrays off and the model-view matrix selected: the next
  // draw may set up fewer units than this one did.
  for (int i = 0; i < units; ++i) gl_state::release_unit(i, false, true);
  if (blended || on_top) glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}
