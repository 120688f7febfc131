// The benchmark scene, described once for every renderer that draws it: the cube's vertices and
// triangles (taken from the engine's own cube), the checker texture, where the N cubes stand, and
// the camera and light they are seen with.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

constexpr int kViewportSize = 256;
constexpr int kTextureSize = 64;
constexpr float kFieldOfView = 90.0f;  // degrees, both axes (square viewport)
constexpr float kNear = 1.0f, kFar = 1000.0f;
constexpr float kDistance = 100.0f;  // of the cube grid in front of the camera
constexpr float kClear[3] = {0.1f, 0.1f, 0.3f};
constexpr float kAmbient = 0.5f;

// One vertex in the engine's interface frame: x right, y up, z forward (left-handed).
struct CubeVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// The front of a triangle is where its corners run clockwise in the interface frame.
struct CubeData {
  std::vector<CubeVertex> vertices;
  std::vector<std::uint16_t> indices;  // three per triangle, in the interface winding
};

const CubeData& Cube();

// kTextureSize x kTextureSize RGBA, rows from the top.
const std::vector<unsigned char>& CheckerPixels();

// A cube of half-size scale at (x, y, z), interface frame.
struct Placement {
  float x, y, z, scale;
};

// n cubes on a square grid at kDistance, all in view; with half_outside every second one stands
// behind the camera instead, outside the frustum.
std::vector<Placement> Layout(int n, bool half_outside);

// The camera looks from the origin along +z. The light is directional and shines along +z.

}  // namespace bench
