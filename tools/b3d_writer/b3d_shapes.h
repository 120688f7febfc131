// Built-in models for the B3D writer: the shapes the command-line tool names, which the tests and
// the fuzz seeds start from.
#pragma once

#include <string>
#include <vector>

#include "tools/b3d_writer/b3d_writer.h"

namespace b3dw {

// A unit cube of six faces (24 vertices with normals and texture coordinates) under one brush,
// textured with texture_file when it is not empty.
Model Cube(const std::string& texture_file);
// A root node with two children, the second holding a grandchild, each moved, turned and scaled.
Model Hierarchy();
// A strip of two quads under two surfaces of different brushes, skinned by a chain of two bones
// with weights and position, scale and rotation keys over 10 frames.
Model Skinned();
// A material-preview model: a smooth ball resting on a round plinth with rounded edges, one surface
// of smooth normals and continuous texture coordinates (about 10000 triangles).
Model MaterialPreview();
// A cube of side 2 with rounded edges and corners: flat faces, each mapped 0..1, smooth normals.
Model RoundedCube();

// The names Shape knows, and the model of each; an empty model (no root name) for any other.
std::vector<std::string> ShapeNames();
bool Shape(const std::string& name, const std::string& texture_file, Model& out);

}  // namespace b3dw
