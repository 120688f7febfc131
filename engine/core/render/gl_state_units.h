// The texture units of the GL-state owner: the limits GL reports, asked once per context, and
// every step that sets a unit up or puts it back at rest, for mesh drawing, shader sampler slots
// and post passes alike.
#pragma once

namespace gl_state {

struct UnitLimits {
  // Units that take the texturing switches, environments, coordinate arrays and texture
  // matrices; at most kUnits.
  int fixed_units = 0;
  // Units a sampler can read; those past the fixed ones only take a bound texture.
  int image_units = 0;
  // The driver's largest anisotropy; 1 without anisotropic filtering.
  float max_anisotropy = 1;
};
constexpr int kUnits = 32;

// Asked of GL on first use after a context was set up (GraphicsInit forgets them: a new context
// may report others).
const UnitLimits& unit_limits();
void forget_unit_limits();

// Makes the unit active for texturing and, for the arrays, client-active; a unit past the fixed
// ones is only made active.
void select_unit(int unit);

// Binds name to target (GL_TEXTURE_2D, GL_TEXTURE_3D or GL_TEXTURE_CUBE_MAP) on the selected unit,
// and switches that target on when enable says so (fixed units only). A 2D bind goes through
// bind_texture_2d.
void set_texture(int unit, unsigned int target, unsigned int name, bool enable);
// Filters, wrap and anisotropy of the bound target by a texture's flags; a cube map is clamped on
// all three axes and sampled nearest.
void set_texture_parameters(unsigned int target, int flags);
// Sphere-map or cube-map coordinate generation on the selected fixed unit, by a texture's flags
// and cube mode. generation is set once a unit of the draw uses it; a later unit without it then
// has it turned off, since an earlier draw may have left it on there.
void set_generation(int flags, int cube_mode, bool& generation);
// The selected unit's coordinate array: comps floats a vertex from the buffer object buffer when
// not 0, else from pointer; with neither the array is switched off rather than left reading
// whatever it pointed at before. Expects no array buffer bound and leaves none bound.
void set_coordinate_array(int comps, unsigned int buffer, const float* pointer, int stride);

// The texture environment of the active unit for texture blend modes 0 to 5 (any other mode
// modulates); the combine modes set their RGB scale, so mode 5's doubling never lingers.
void set_texture_environment(int blend);

// The texture matrix of the selected unit: the texture's position, rotation and scale, the flip of
// a sphere map, and for a cube map the view's rotation taken back out (the modelview must hold the
// camera's view). Leaves GL_TEXTURE selected, unless inside a batch the unit already held the
// identity and the identity is what is asked (then nothing is called).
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
// Before a draw sets the selected unit up again: what a release would leave, apart from what the
// set-up sets anyway (texture matrix, coordinate array, the texturing switch of a 2D texture).
void take_over_unit(int unit, bool cube);
// The unit at rest: identity texture matrix, 2D texturing (and 3D when asked) and its coordinate
// array off, and generation and cube mapping off too when asked; its mark is cleared. Leaves
// GL_MODELVIEW and unit 0 selected.
void release_unit(int unit, bool generation, bool three_d = false);
// Releases every unit from first on that a draw left set up.
void release_left_units(int first);
// Counts every fixed unit as left set up, generation included: what ran behind the cache (2D
// drawing, a program's own GL) may have left texturing on, and the next draws then put each unit
// they do not use at rest.
void forget_units();
// Binds a 2D texture on the selected unit. Inside a unit batch the name each unit has bound is
// kept and the same name is not bound again (a bind costs much once the GL objects are shared by
// several contexts); outside a batch every call binds. Code inside a batch that binds textures
// itself (shader materials) forgets the names afterwards; a batch starts and ends knowing none.
void bind_texture_2d(int unit, unsigned int name);
// Inside a batch the setters of filters and wrap, environment and texture matrix also call no GL
// when the unit already holds what they set: forget_bound_textures forgets that too, and
// forget_parameters (a texture's filters or wrap set elsewhere) and forget_environment (the
// selected unit's environment set elsewhere) forget a part.
void forget_bound_textures();
void forget_parameters();
void forget_environment();
// Turns off cube mapping and the generation of s, t and r on the selected unit.
void disable_cube_and_generation();

}  // namespace gl_state
