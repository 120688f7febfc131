// The core's B3D reader, which builds a model's entity tree straight from core objects, and the
// vertex trimming the readers use.
#pragma once

#include <string>

class Entity;
class Mesh;
class Surface;

// Reads a B3D model under parent (null: top level); its root mesh, or null.
Mesh* LoadB3DMesh(const std::string& file, Entity* parent_ent);
// Cuts a surface that has triangles down to its vertices vmin to vmax.
void TrimVerts(Surface* surf);
