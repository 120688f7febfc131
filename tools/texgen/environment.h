// The environment cube map: one strip of six square frames, a sky with a sun, a mountain horizon
// and a ground, for the materials to reflect.
#pragma once

#include <string>

namespace texgen {

constexpr int kEnvFace = 256;

// Writes the 6 x kEnvFace by kEnvFace strip to path; false when it cannot be written.
bool write_environment(const std::string& path);

}  // namespace texgen
