// The GL state a draw takes from a brush, shared by the mesh, terrain and geosphere draws: depth,
// blending, lighting, vertex colours, shading, fog, culling and the material, and the fixed-function
// texture units of the brush's texture slots. Where the draws differ, they say so by parameters.
#pragma once

class Brush;
class Texture;

namespace brush_state {

// What one draw is drawn with.
struct Look {
  float colour[4] = {1, 1, 1, 1};
  float specular = 0;
  int blend = 0;
  int fx = 0;  // the low byte of the effect flags
  // The factors of blend mode 6.
  int blend_src = 0, blend_dst = 0;
};

// A terrain's or geosphere's own brush.
Look look_of(const Brush& brush);
// A mesh surface: the entity's brush combined with the surface's (colours multiplied, the shines
// combined, the entity's blend mode unless 0, the effect flags together; mode 6 takes the surface
// brush's factors).
Look combined_look(const Brush& ent, const Brush& surf);

// Marks of one draw, undone by finish_draw.
struct Marks {
  bool restore_depth_mask = false;
  bool restore_fog = false;
};

// The alpha test off and the depth test by the draw order: an ordered draw turns the depth test
// and depth writes off (writes come back at finish_draw); an unordered one turns the test on, and
// depth writes on too when writes_on_unordered says so.
void set_depth(int order, bool writes_on_unordered, Marks& marks);

// Where the draws differ in their brush state.
struct Rules {
  // Vertex colours by effect flag 2 (meshes); without, always off.
  bool vertex_colours = true;
  // Blend mode 6 sets the look's own factors; without, mode 6 sets no blend function.
  bool own_blend_factors = true;
};

// Blending (depth writes off while blended), blend function, full-bright, vertex colours, shading,
// fog (off with flag 8, back at finish_draw), culling and the material with the light model's
// ambient light.
void set_look(const Look& look, bool blended, const Rules& rules, Marks& marks);

// Depth writes and fog back as the marks say.
void finish_draw(const Marks& marks);

// The fixed-function units a draw set up.
struct Units {
  int count = 0;
  bool generation = false;
  unsigned set_up = 0;  // bit i: unit i was given a texture
};

struct TextureRules {
  // Every texture blend mode (6 to 9 as well, meshes); without, modes 0 to 5 and modulate.
  bool all_environments = true;
  // Linear magnification, and linear or trilinear minification by the mipmap flag, whatever the
  // filter flags say (terrains).
  bool linear_filters = false;
  // Points the selected unit's coordinate array for the texture.
  void (*coordinates)(const Texture& tex, void* context) = nullptr;
  void* context = nullptr;
};

// The units of the larger texture count of the two brushes (surf may be null): in each slot the
// entity brush's texture wins over the surface brush's. Units other draws left set up and this one
// does not use are released first. Leaves the modelview and unit 0 selected.
Units set_textures(const Brush& ent, const Brush* surf, const TextureRules& rules);

// After the draw: inside a unit batch the units stay set up for the next draw, else every unit
// counted is released (with none counted, the selected unit's coordinate array is switched off).
void leave_textures(const Units& units);

// A mesh surface's draw often reads exactly what the draw before it read (copies of one mesh one
// after another in a pass). Its setters then find every cached state already right and call GL
// for nothing but the depth-write and fog marks and each unit's coordinate array: the draw may
// skip them when, besides, no cached state changed since the last draw ended.
//
// What the setters of a mesh surface's draw (set_look with the default rules, set_textures with
// every environment and the draw's coordinate arrays) read, with the cached states of Global that
// code may write directly; compared byte for byte with the last draw's.
struct SurfaceInputs {
  // Every field is written by gather_surface.
  Look look;
  int blended;
  int fog_enabled;
  float ambient[3];
  int alpha_enable, blend_mode, fx1, fx2;
  int count;
  struct Unit {
    unsigned int name;
    int flags, blend;
    float u_pos, v_pos, angle, u_scale, v_scale;
  };
  static constexpr int kSlots = 8;
  Unit units[kSlots];
};

struct SurfaceRepeat {
  SurfaceInputs inputs;
  const Texture* textures[SurfaceInputs::kSlots];
  bool shader = false;  // the surface draws with a shader material
  // No shader material, and the inputs equal the last noted draw's, which the setters could repeat
  // (no vertex colours; every unit a distinct 2D texture in place, with no coordinate generation
  // and a blend mode of 0 to 5), and no cached state changed since.
  bool again = false;
};

// Gathers a mesh surface's inputs (ent: the entity's brush, surf: the surface's, combined into
// draw.inputs.look; shader: the surface draws with a shader material) and compares them with the
// last noted draw's.
void gather_surface(const Brush& ent, const Brush& surf, bool blended, bool shader, SurfaceRepeat& draw);
// In place of set_look when draw.again: the marks.
void repeat_look(const SurfaceRepeat& draw, Marks& marks);
// In place of set_textures when draw.again: the coordinate arrays. The units stay set up as the
// last draw left them, so leave_textures has nothing to do after. Leaves unit 0 selected.
void repeat_textures(const SurfaceRepeat& draw, const TextureRules& rules);
// At the end of a mesh surface's draw: the inputs a next draw is compared with; a draw with
// a shader material, or outside a mesh run and unit batch, leaves none.
void note_surface(const SurfaceRepeat& draw);
// Draws that took the repeat so far.
unsigned long long repeated_surfaces();

}  // namespace brush_state
