// The core's reader of DirectX models in text form. Reading comes with the reader code.
#pragma once

#include <string>

class Entity;
class Mesh;

// Reads a text DirectX model under parent into one mesh; null when it cannot be read.
Mesh* LoadXMesh(const std::string& file, Entity* parent_ent);

// The most threads a load reads a long number list on (0, the start: as many as the machine
// has). The result is the same whatever the number.
void SetXReaderThreads(unsigned count);
