// Triangle sets and collision trees: their lifetime now; filling and building come with the
// collision code, and until then no tree is built.
#include "engine/core/collision/coltree.h"

MeshInfo* NewMeshInfo() { return new MeshInfo; }

void FreeMeshInfo(MeshInfo* info) { delete info; }

void MeshInfo::AddSurface(int, int, const std::uint16_t*, const float*, int) {}

ColTree* CreateColTree(MeshInfo*) { return nullptr; }

void FreeColTree(ColTree* tree) { delete tree; }
