// The core 3DS reader; until it is built no model loads.
#include "engine/readers/3ds_reader_core.h"

Mesh* Load3DSMesh(const std::string&, Entity*) { return nullptr; }
