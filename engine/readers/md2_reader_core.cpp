// The core MD2 reader; until it is built no model loads.
#include "engine/readers/md2_reader_core.h"

Mesh* LoadMD2Mesh(const std::string&, Entity*) { return nullptr; }
