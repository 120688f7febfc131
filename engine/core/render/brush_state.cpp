// The brush's GL state for the mesh, terrain and geosphere draws: depth, the cached blending and
// lighting state, fog, culling, the material and the fixed-function texture units.
#include "engine/core/render/brush_state.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/scene/global.h"

namespace brush_state {

namespace {

// Shared by every material set here; only the specular strength varies from brush to brush.
constexpr float kShininessExponent = 100.0f;

// Marked hot: on the path of every mesh draw (see mesh_render.cpp).
//
// Fixed-function texture units a brush can use: one per slot, as far as GL offers them.
[[gnu::hot]] int fixed_units() { return std::min(gl_state::unit_limits().fixed_units, Brush::kSlots); }

[[gnu::hot]] void set_material(const Look& look) {
  // Effect flag 1 replaces the scene's ambient light with full white for this draw. The ambient
  // array is rebuilt on each call, so a change to the Global values shows at the next draw.
  const bool bright = look.fx & 1;
  const float ambient_light[4] = {
      bright ? 1.0f : Global::ambient_red,
      bright ? 1.0f : Global::ambient_green,
      bright ? 1.0f : Global::ambient_blue,
      1.0f,
  };
  gl_state::set_material(look.colour, look.specular, kShininessExponent, ambient_light);
}

void set_environment(const Texture& t) {
  // Modes 6 to 9 are fixed-function only; the combine modes reset the scale mode 5 may have left.
  const float env_colour[4] = {1, 1, 1, t.multitex_factor};
  // These modes write the unit's environment straight to GL, behind the back of gl_state. Without
  // this, a later set_texture_environment could rely on a remembered mode that the unit no longer
  // has.
  if (t.blend >= 6 && t.blend <= 9) gl_state::forget_environment();
  switch (t.blend) {
    case 6:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
      break;
    case 7:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      // Gives the previous colour minus the texture, clamped at 0: 0.8 and 0.3 give 0.5.
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 8:
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env_colour);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      // Source 2 is the weight, here the alpha of the constant colour, which is multitex_factor. A
      // factor of 0.25 gives a quarter of the texture and three quarters of the previous colour.
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
      break;
    case 9: {
      // The count is held to the size of the entry arrays, so a negative or too large one cannot
      // read outside them.
      const int n = std::clamp(t.glenv_count, 0, Texture::kEnvEntries);
      for (int i = 0; i < n; ++i) {
        const GLenum target = static_cast<GLenum>(t.glenv_target[i]);
        const GLenum pname = static_cast<GLenum>(t.glenv_pname[i]);
        // An entry without a parameter name is skipped, and the ones after it still apply.
        if (pname == 0) continue;
        if (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE)
          glTexEnvf(target, pname, t.glenv_fvalue[i]);
        else if (pname == GL_TEXTURE_ENV_COLOR)
          glTexEnvfv(target, pname, env_colour);
        else
          glTexEnvf(target, pname, static_cast<float>(t.glenv_ivalue[i]));
      }
      break;
    }
    default:
      gl_state::set_texture_environment(t.blend);
      break;
  }
}

void set_linear_filters(const Texture& t) {
  if (t.flags & Texture::kCubeMap) return;  // a cube map is sampled nearest
  gl_state::forget_parameters();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  (t.flags & Texture::kMipmapped) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
}

// What set_look sets whatever the cache holds, undone by finish_draw: depth writes off while
// blended, fog off with flag 8.
[[gnu::hot]] void set_marks(const Look& look, bool blended, Marks& marks) {
  // Marks are only ever raised here, so one already raised by set_depth for the same draw
  // survives.
  if (blended) {
    glDepthMask(GL_FALSE);
    marks.restore_depth_mask = true;
  }
  if ((look.fx & 8) && Global::fog_enabled == 1) {
    glDisable(GL_FOG);
    marks.restore_fog = true;
  }
}

}  // namespace

Look look_of(const Brush& b) {
  Look look;
  look.colour[0] = b.red;
  look.colour[1] = b.green;
  look.colour[2] = b.blue;
  look.colour[3] = b.alpha;
  look.specular = b.shine;
  look.blend = b.blend;
  look.fx = b.fx & 0xff;
  look.blend_src = b.gl_blend_src;
  look.blend_dst = b.gl_blend_dst;
  return look;
}

[[gnu::hot]] Look combined_look(const Brush& ent, const Brush& surf) {
  Look look;
  look.colour[0] = ent.red * surf.red;
  look.colour[1] = ent.green * surf.green;
  look.colour[2] = ent.blue * surf.blue;
  look.colour[3] = ent.alpha * surf.alpha;
  // A shine of 0 counts as unset, not as a factor: entity 0.5 with surface 0.4 gives 0.2, while
  // entity 0.5 with surface 0 stays 0.5.
  float shine = ent.shine != 0 ? ent.shine : surf.shine;
  if (shine != 0 && surf.shine != 0) shine *= surf.shine;
  look.specular = shine;
  look.blend = ent.blend != 0 ? ent.blend : surf.blend;
  look.fx = (ent.fx | surf.fx) & 0xff;
  // The factors come from the surface even where the entity's blend mode won.
  look.blend_src = surf.gl_blend_src;
  look.blend_dst = surf.gl_blend_dst;
  return look;
}

[[gnu::hot]] void set_depth(int order, bool writes_on_unordered, Marks& marks) {
  gl_state::switch_depth_caps(order == 0);
  if (order != 0) {
    glDepthMask(GL_FALSE);
    marks.restore_depth_mask = true;
  } else if (writes_on_unordered) {
    // Needs no mark, since writes on is also the state finish_draw goes back to.
    glDepthMask(GL_TRUE);
  }
}

// Call it after set_depth: for an unordered blended draw, set_depth may turn depth writes on, and
// set_marks must then turn them off again.
[[gnu::hot]] void set_look(const Look& look, bool blended, const Rules& rules, Marks& marks) {
  gl_state::set_blending(blended);
  // When mode 6 is skipped, the blend function of an earlier draw stays in force.
  if (look.blend != 6 || rules.own_blend_factors) gl_state::set_blend_mode(look.blend, look.blend_src, look.blend_dst);
  gl_state::set_full_bright(look.fx & 1);
  gl_state::set_vertex_colours(rules.vertex_colours && (look.fx & 2));
  gl_state::set_shade_model((look.fx & 4) ? GL_FLAT : GL_SMOOTH);
  gl_state::switch_cap(GL_CULL_FACE, !(look.fx & 16));
  set_material(look);
  set_marks(look, blended, marks);
}

[[gnu::hot]] void finish_draw(const Marks& marks) {
  if (marks.restore_depth_mask) glDepthMask(GL_TRUE);
  // Fog is checked again, so it does not come on if it was switched off globally since the mark
  // was made.
  if (marks.restore_fog && Global::fog_enabled == 1) glEnable(GL_FOG);
}

[[gnu::hot]] Units set_textures(const Brush& ent, const Brush* surf, const TextureRules& rules) {
  Units used;
  // With 1 entity texture, 3 surface textures and 2 units, the count is 2 and the third slot is
  // not drawn.
  used.count = std::clamp(std::max(ent.no_texs, surf ? surf->no_texs : 0), 0, fixed_units());
  gl_state::release_left_units(used.count);
  for (int i = 0; i < used.count; ++i) {
    // The choice looks at the slot pointers, not at each brush's own count, so unused slots must
    // hold null.
    const Brush* winner = ent.tex[i] ? &ent : (surf && surf->tex[i]) ? surf : nullptr;
    if (!winner) {
      // An empty slot between used ones must not show a texture kept from an earlier draw. It
      // stays within the count, but its bit in set_up stays clear.
      if (gl_state::unit_left_set_up(i)) gl_state::release_unit(i, false);
      continue;
    }
    const Texture& t = *winner->tex[i];
    // A cube map is bound as a cube map only: GL refuses a cube map's name as a 2D texture.
    const bool cube = t.flags & Texture::kCubeMap;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;

    // The texture, environment and matrix calls below act on the selected unit, so this comes
    // before them.
    gl_state::select_unit(i);
    gl_state::take_over_unit(i, cube);
    used.set_up |= 1u << i;
    gl_state::set_texture(i, target, winner->cache_frame[i], true);
    // GL has one alpha test for the whole draw, not one per unit, so the last textured slot
    // decides it.
    gl_state::switch_cap(GL_ALPHA_TEST, t.flags & Texture::kMasked);
    gl_state::set_texture_parameters(target, t.flags);
    // Must follow set_texture_parameters, whose filters it overrides.
    if (rules.linear_filters) set_linear_filters(t);
    gl_state::set_generation(t.flags, t.cube_mode, used.generation);
    if (rules.all_environments)
      set_environment(t);
    else
      gl_state::set_texture_environment(t.blend);
    if (rules.coordinates) rules.coordinates(t, rules.context);
    gl_state::set_texture_matrix(t.u_pos, t.v_pos, t.angle, t.u_scale, t.v_scale, t.flags);
  }
  gl_state::select_matrix(GL_MODELVIEW);
  gl_state::select_unit(0);
  return used;
}

[[gnu::hot]] void leave_textures(const Units& used) {
  // Only units whose bit is set are left for the next draw; empty slots within the count are
  // passed over.
  if (gl_state::unit_batch_open()) {
    for (int i = 0; i < used.count; ++i)
      if (used.set_up & (1u << i)) gl_state::leave_unit_set_up(i, used.generation);
    return;
  }
  if (used.count <= 0) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The array was switched off directly in GL, so gl_state's record of it is brought into line.
    gl_state::note_coordinate_array(0, 0, 0, nullptr, 0, false);
    return;
  }
  for (int i = 0; i < used.count; ++i) gl_state::release_unit(i, used.generation);
}

}  // namespace brush_state
