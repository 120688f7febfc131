// The core B3D reader and vertex trimming; until the reader is built no model loads and no
// surface is trimmed.
#include "engine/readers/b3d_reader_core.h"

Mesh* LoadB3DMesh(const std::string&, Entity*) { return nullptr; }

void TrimVerts(Surface*) {}
