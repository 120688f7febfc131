// The core's reader of DirectX models in text form. Reading comes with the reader code.
#pragma once

#include <string>

class Entity;
class Mesh;

// Reads a text DirectX model under parent into one mesh; null when it cannot be read.
Mesh* LoadXMesh(const std::string& file, Entity* parent_ent);
