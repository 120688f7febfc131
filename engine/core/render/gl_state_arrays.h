// The arrays each surface points GL at, the index buffer bound and a few switches (alpha test,
// depth test, culling, shading, texturing per unit, the active unit, the matrix mode), remembered
// as GL holds them: a setter that asks for what GL already holds calls nothing.
#pragma once

namespace gl_state {

// Forgets everything remembered here, so that the next setter of each calls GL, and unbinds the
// index buffer a draw left bound. Code that changes arrays, buffer bindings, the active unit or
// the remembered switches without these setters (a drawer of its own, a shader material, a buffer
// refresh) calls it after; gl_state::reset calls it too.
void forget_arrays();

// The vertex, normal and colour arrays (kinds below) from the buffer object buffer when not 0, else
// from pointer; leaves no array buffer bound.
enum ArrayKind { kPositions = 0, kNormals = 1, kColours = 2 };
void point_array(ArrayKind kind, unsigned int buffer, const void* pointer);
// The index buffer of the next draw (0: indices from memory).
void bind_index_buffer(unsigned int buffer);

// glEnable or glDisable of cap (GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, or GL_TEXTURE_2D on the
// selected unit) and glShadeModel, remembered.
void switch_cap(unsigned int cap, bool on);
// The alpha test off, then the depth test on or off, as switch_cap switches them; one call for
// the start of every mesh draw.
void switch_depth_caps(bool depth_test);
void set_shade_model(unsigned int model);
// glMatrixMode, remembered. Code that selects a matrix stack itself (a shader material's set-up)
// calls forget_matrix_mode after.
void select_matrix(unsigned int mode);
void forget_matrix_mode();

// The remembered state of the coordinate array of a unit: whether comps, buffer and pointer are
// what it holds (and it is on), and what was set.
bool coordinate_array_holds(int unit, int comps, unsigned int buffer, const void* pointer, int stride);
void note_coordinate_array(int unit, int comps, unsigned int buffer, const void* pointer, int stride, bool on);
// The active unit remembered: true when unit already is both active and client-active.
bool unit_selected(int unit);
void note_selected_unit(int unit);

}  // namespace gl_state
