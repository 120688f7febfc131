// The demo materials' texture families: colour, normal (height in alpha), property and emission
// maps, each made from one procedural description of the surface.
#pragma once

#include <string>

namespace texgen {

constexpr int kMaterialSize = 512;

// The names the demos load: "panel", "gold", "rock", "normals".
bool is_material(const std::string& name);

// Writes NAME.tga, NAME_NRM.tga, NAME_PBR.tga and NAME_EMI.tga into dir; false when the name is
// unknown or a file cannot be written.
bool write_material(const std::string& name, const std::string& dir);

}  // namespace texgen
