// The core's reader of DirectX models in text form. Reading comes with the reader code.
#pragma once

#include <string>
#include <string_view>

class Entity;
class Mesh;

// Reads a text DirectX model under parent into one mesh; null when it cannot be read. A file of
// another form or version gives a cube at top level.
Mesh* LoadXMesh(const std::string& file, Entity* parent_ent);

// Why a file starting with these bytes is not the one form LoadXMesh reads (text, version 0302 or
// 0303), for which it makes a cube; empty when it is.
std::string XHeaderProblem(std::string_view head);
