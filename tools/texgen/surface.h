// What one point of a material's surface is: the values its four maps are made from.
#pragma once

#include "tools/texgen/image.h"

namespace texgen {

struct SurfacePoint {
  Rgb albedo;
  float height = 0.5f;  // 1 is the top of the relief, 0 its deepest point
  float roughness = 0.5f;
  float occlusion = 1.0f;
  float metal = 0.0f;
  Rgb emission;
};

// A family: the point at (u, v) in 0..1, the image's right and downward directions; it must
// tile, so that the point at u = 1 is the point at u = 0.
using SurfaceFunction = SurfacePoint (*)(float u, float v);

SurfacePoint panel_surface(float u, float v);
SurfacePoint gold_surface(float u, float v);
SurfacePoint rock_surface(float u, float v);
SurfacePoint normals_surface(float u, float v);

}  // namespace texgen
