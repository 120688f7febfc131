// The one owner of the GL state that the renderers cache in Global (blending on, the blend
// function, full-bright with the lights off, vertex colours, the material) and, in
// gl_state_units.h, of the texture units: each setter makes the GL call and updates the cache
// together, and calls GL only when the cache says the state differs.
#pragma once

// The texture units belong to the same owner; every user of the cached state sees them.
#include "engine/core/render/gl_state_units.h"

namespace gl_state {

// Marks all four states undetermined (-1) and forgets the material and the arrays and switches of
// gl_state_arrays.h, so that the next setter of each calls GL whatever the cache held. Each camera
// pass and each 2D bracket starts so: both change GL behind the cache.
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

// The material of a fixed-function draw (ambient and diffuse colour, a grey specular level and
// the shininess, front and back) and the light model's ambient light. A draw with vertex colours
// on overwrites the material's colours, so after one the material is set again whatever it was.
void set_material(const float colour[4], float specular, float shininess, const float ambient_light[4]);
// For code that sets the material or the light model's ambient light itself.
void forget_material();

// The camera's view on the modelview during a camera pass (column order), so that a draw loads
// its model matrix times the view instead of pushing, multiplying and popping. Known from
// set_view until forget_view; view() is null while not known.
void set_view(const float view[16]);
void forget_view();
const float* view();
// Loads view times the drawn matrix (GL column order) on the modelview when the view is known and
// returns true; else pushes the modelview, multiplies it by the matrix and returns false. After
// the draw, end_model puts back what the modelview held.
bool load_model(const float drawn[16]);
// While the view is known the modelview keeps the drawn matrix until restore_view (which
// forget_arrays and forget_view call) puts the view back; code of the pass that reads or multiplies
// the modelview calls restore_view first.
void end_model(bool loaded);
void restore_view();

// Switches one GL light (GL_LIGHT0 + n) on or off; a light switched on while the cache holds
// full-bright leaves full-bright undetermined, so the next setter calls GL again.
void switch_light(int gl_light, bool on);

}  // namespace gl_state

