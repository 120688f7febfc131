// The core DirectX text reader; until it is built no model loads.
#include "engine/readers/x_reader_core.h"

Mesh* LoadXMesh(const std::string&, Entity*) { return nullptr; }
