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

}  // namespace brush_state
