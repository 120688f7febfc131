// The one owner of the GL state that the renderers cache in Global (blending on, the blend
// function, full-bright with the lights off, vertex colours) and of the fixed-function texture
// units the mesh draws leave set up: each setter makes the GL call and updates the cache
// together, and calls GL only when the cache says the state differs.
#pragma once

namespace gl_state {

// Marks all four states undetermined (-1) and forgets the material, so that the next setter of
// each calls GL whatever the cache held. Each camera pass and each 2D bracket starts so: both
// change GL behind the cache.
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

// The texture environment of the active unit for texture blend modes 0 to 5 (any other mode
// modulates); the combine modes set their RGB scale, so mode 5's doubling never lingers.
void set_texture_environment(int blend);

// The texture matrix of the selected unit: the texture's position, rotation and scale, the flip of
// a sphere map, and for a cube map the view's rotation taken back out (the modelview must hold the
// camera's view). Leaves GL_TEXTURE selected.
void set_texture_matrix(float u_pos, float v_pos, float angle, float u_scale, float v_scale, int flags);

// Fixed-function texture units. Inside a unit batch (a camera pass draws its render list in one)
// a draw leaves the units it set up as they are and the next draw releases only those it does not
// set up itself: switching texturing off after every mesh and on again for the next one is what
// costs most in a scene of many textured meshes. Outside a batch every draw releases its own
// units at its end. Batches nest; ending one releases every unit left set up.
void begin_unit_batch();
void end_unit_batch();
bool unit_batch_open();
// Marks a unit as left set up by a draw; generation says texture coordinate generation or cube
// mapping may be on there (the draw that takes the unit over turns them off first).
void leave_unit_set_up(int unit, bool generation);
bool unit_left_set_up(int unit);
bool unit_left_with_generation(int unit);
// The unit at rest: identity texture matrix, 2D texturing and its coordinate array off, and
// generation and cube mapping off too when asked; its mark is cleared. Leaves GL_MODELVIEW and
// unit 0 selected.
void release_unit(int unit, bool generation);
// Releases every unit from first on that a draw left set up.
void release_left_units(int first);
// Binds a 2D texture on the selected unit. Inside a unit batch the name each unit has bound is
// kept and the same name is not bound again (a bind costs much once the GL objects are shared by
// several contexts); outside a batch every call binds. Code inside a batch that binds textures
// itself (shader materials) forgets the names afterwards; a batch starts and ends knowing none.
void bind_texture_2d(int unit, unsigned int name);
void forget_bound_textures();
// Turns off cube mapping and the generation of s, t and r on the selected unit.
void disable_cube_and_generation();

}  // namespace gl_state
