// The core's MD2 reader, which reads a vertex-animated model into one mesh. Reading comes with
// the reader code.
#pragma once

#include <string>

class Entity;
class Mesh;

// Reads an MD2 model ("IDP2", version 8) into a mesh under parent; null on a missing file, a
// wrong magic or a wrong version.
Mesh* LoadMD2Mesh(const std::string& file, Entity* parent_ent);
// Makes a mesh that holds its frames one after the other (an MD2 model, surface count -1) an
// ordinary one of its first frame: each surface keeps only its vertices' entries, and the surfaces
// are counted. Any other mesh stays as it is.
void KeepFirstFrame(Mesh* mesh);
