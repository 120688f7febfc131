// Built-in models of the 3DS writer, for the tools' command line, the fuzz seeds and the tests.
#pragma once

#include <string>
#include <vector>

#include "tools/3ds_writer/3ds_writer.h"

namespace m3dsw {

// A unit cube of 8 shared corners and 12 faces, with texture coordinates, centred at centre.
Object Cube(const std::string& name, float size, const float centre[3]);

// Objects for the bounds of smoothing, each face in a group word of its own (1, 2, 3, ...): a
// stack of faces on three vertices at one place, and a fan of faces around one vertex (a flat
// disc facing +z, the rim one vertex a face).
Object SmoothingStack(int faces);
Object SmoothingFan(int faces);

// The named model: "cube" (one object, a textured material on half its faces and a coloured one
// on the rest), "objects" (two objects, one with a matrix, one without materials) or "animated"
// (two objects and a keyframer with a dummy node and tracks). texture names the textured
// material's map; false for an unknown name.
bool Shape(const std::string& name, const std::string& texture, Model& out);
std::vector<std::string> ShapeNames();

}  // namespace m3dsw
