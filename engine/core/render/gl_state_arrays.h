// The mesh run of a camera pass: while its render list's meshes draw one after another, the
// arrays each surface points GL at, the index buffer bound and a few switches (alpha test, depth
// test, culling, shading, texturing per unit, the active unit, the matrix mode) are remembered, and a surface that
// sets what GL already holds calls nothing. Outside a run every setter calls GL.
#pragma once

#include <cstdint>

namespace gl_state {

// The run lasts from begin to end; both forget everything. Code that changes arrays, buffer
// bindings, the active unit or the remembered switches inside a run without these setters (a
// drawer of its own, a shader material, a buffer refresh) calls forget_run first or after: it
// also unbinds the index buffer the run leaves bound between surfaces.
void begin_mesh_run();
void end_mesh_run();
void forget_run();
bool mesh_run_open();
// A count of the changes to what the run remembers of the arrays, the coordinate arrays and the
// index buffer: every setter of them that calls GL adds one, and so does every begin, end and
// forget. Two equal readings mean every array GL draws from stayed as it was between them.
std::uint64_t array_changes();

// The vertex, normal and colour arrays (kinds below) from the buffer object buffer when not 0, else
// from pointer; leaves no array buffer bound.
enum ArrayKind { kPositions = 0, kNormals = 1, kColours = 2 };
void point_array(ArrayKind kind, unsigned int buffer, const void* pointer);
// The index buffer of the next draw (0: indices from memory). Outside a run, after_draw unbinds it.
void bind_index_buffer(unsigned int buffer);
void after_draw();

// glEnable or glDisable of cap (GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, or GL_TEXTURE_2D on the
// selected unit) and glShadeModel, remembered within a run.
void switch_cap(unsigned int cap, bool on);
// The alpha test off, then the depth test on or off, as switch_cap switches them; one call for
// the start of every mesh draw.
void switch_depth_caps(bool depth_test);
void set_shade_model(unsigned int model);
// glMatrixMode, remembered within a run. Code of the run that selects a matrix stack itself
// (a shader material's set-up) calls forget_matrix_mode after.
void select_matrix(unsigned int mode);
void forget_matrix_mode();

// The remembered state of the coordinate array of a unit: whether comps, buffer and pointer are
// what it holds (and it is on), and what was set.
bool coordinate_array_holds(int unit, int comps, unsigned int buffer, const void* pointer, int stride);
void note_coordinate_array(int unit, int comps, unsigned int buffer, const void* pointer, int stride, bool on);
// The active unit remembered within a run: true when unit already is both active and
// client-active.
bool unit_selected(int unit);
void note_selected_unit(int unit);

}  // namespace gl_state
