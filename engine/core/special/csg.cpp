// Constructive solid geometry of two meshes; it comes with the geometry code and makes no mesh
// until then.
#include "engine/core/mesh/mesh.h"

Mesh* Mesh::MeshCSG(Mesh*, int) { return nullptr; }
