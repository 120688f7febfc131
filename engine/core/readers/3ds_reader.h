// The core's 3DS reader, which reads a model into one mesh: a surface for each triangle mesh and
// one more for each material group.
#pragma once

#include <string>

class Entity;
class Mesh;

// Reads a 3DS model into a mesh under parent; null when the file is missing or malformed.
Mesh* Load3DSMesh(const std::string& file, Entity* parent_ent);
