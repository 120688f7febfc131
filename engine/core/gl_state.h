// The one owner of the GL state that the renderers cache in Global (blending on, the blend
// function, full-bright with the lights off, vertex colours): each setter makes the GL call and
// updates the cache together, and calls GL only when the cache says the state differs.
#pragma once

namespace gl_state {

// Marks all four states undetermined (-1), so that the next setter of each calls GL whatever the
// cache held. Each camera pass and each 2D bracket starts so: both change GL behind the cache.
void reset();

// GL blending on or off (Global::alpha_enable).
void set_blending(bool on);

// The blend function of a blend mode (Global::blend_mode): 0 and 1 alpha, 2 multiply, 3 add,
// 6 the factors src and dst given (a surface brush's own); any other mode calls nothing but is
// remembered. Mode 6 is set again whenever its factors differ from the last ones set.
void set_blend_mode(int mode, int src, int dst);

// Full-bright (Global::fx1): on disables the eight GL lights; off enables the GL light of every
// light of the light list by its place in the list, or disables it when the light is hidden.
void set_full_bright(bool on);

// Vertex colours (Global::fx2): the colour array and colour-material together.
void set_vertex_colours(bool on);

// The texture environment of the active unit for texture blend modes 0 to 5 (any other mode
// modulates); the combine modes set their RGB scale, so mode 5's doubling never lingers.
void set_texture_environment(int blend);

}  // namespace gl_state
