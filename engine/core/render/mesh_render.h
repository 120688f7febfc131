// The mesh renderer's two operations besides Mesh::Render: the transparency decision the camera
// pass asks first, and the bare geometry pass of the stencil shadows and stencils.
#pragma once

class Brush;
class Mesh;

// 1 when the brush asks to be drawn blended: alpha below 1, blend 2 or 3, or effect flag 32, unless
// its first texture replaces the colour (blend 0).
int brush_asks_blending(const Brush& brush);

// Mesh::Alpha: sets alpha_enable on every surface (once one surface asks, every later one is
// blended too) and returns 1 when the entity or any surface is drawn blended, else 0.
int mesh_alpha(Mesh* mesh);

// Mesh::UpdateShadow: every surface's triangles from client arrays (positions, normals, colours)
// under the mesh's matrix; no material, blend or texture state, and no client state is enabled.
void mesh_update_shadow(Mesh* mesh);
