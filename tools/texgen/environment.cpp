// The environment strip. Frames go in the engine's default cube order (-X, +Z, +X, -Z, +Y, -Y
// faces) and are uploaded bottom row first and looked up through the texture matrix the engine
// sets for cube maps (y and z mirrored, back to world axes). Seen through that, the frames are the
// views to the left, ahead, to the right and behind, each upright, then straight down (ahead at the
// top of the frame) and straight up (ahead at the bottom). Directions here are the world's:
// x right, y up, z ahead.
#include "tools/texgen/environment.h"

#include <algorithm>
#include <cmath>

#include "tools/texgen/image.h"
#include "tools/texgen/noise.h"

namespace texgen {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Dir {
  float x, y, z;
};

Dir normalised(Dir d) {
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {d.x / len, d.y / len, d.z / len};
}

// a runs from -1 at the frame's left edge to 1 at its right, b from -1 at the top to 1 at the
// bottom.
Dir frame_direction(int frame, float a, float b) {
  switch (frame) {
    case 0: return {-1, -b, a};   // left
    case 1: return {a, -b, 1};    // ahead
    case 2: return {1, -b, -a};   // right
    case 3: return {-a, -b, -1};  // behind
    case 4: return {a, -1, -b};   // down
    default: return {a, 1, b};    // up
  }
}

Rgb mix(const Rgb& p, const Rgb& q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t};
}

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

Rgb sky(const Dir& d) {
  const Rgb horizon{0.78f, 0.84f, 0.92f}, zenith{0.16f, 0.36f, 0.82f};
  Rgb c = mix(horizon, zenith, std::sqrt(std::max(d.y, 0.0f)));
  // Clouds on a plane above, thinning towards the horizon.
  const float h = std::max(d.y, 0.05f);
  const float cu = d.x / h * 0.15f, cv = d.z / h * 0.15f;
  const float cloud = smoothstep(0.55f, 0.8f, fbm(cu - std::floor(cu), cv - std::floor(cv), 4, 4, 51));
  c = mix(c, {0.95f, 0.96f, 0.98f}, cloud * smoothstep(0.02f, 0.25f, d.y));
  // The sun ahead and to the right, high in the sky.
  const Dir sun = normalised({0.45f, 0.55f, 0.7f});
  const float toward = d.x * sun.x + d.y * sun.y + d.z * sun.z;
  const float glow = std::pow(std::max(toward, 0.0f), 64.0f);
  const float disc = smoothstep(0.9994f, 0.9997f, toward);
  c = mix(c, {1.0f, 0.93f, 0.75f}, std::min(1.0f, 0.5f * glow + disc));
  return c;
}

// The ridge line of the mountains as an elevation above the horizon, around the whole circle.
float ridge(const Dir& d) {
  const float turn = (std::atan2(d.x, d.z) + kPi) / (2.0f * kPi);
  return 0.03f + 0.16f * fbm(turn, 0.5f, 8, 4, 52);
}

Rgb mountains(const Dir& d, float top) {
  const float shade = d.y / top;
  return mix({0.24f, 0.28f, 0.34f}, {0.42f, 0.47f, 0.55f}, shade);
}

Rgb ground(const Dir& d) {
  // Fields on the ground plane, fading into haze at the horizon.
  const float h = std::max(-d.y, 0.02f);
  const float gu = d.x / h * 0.1f, gv = d.z / h * 0.1f;
  const float fields = fbm(gu - std::floor(gu), gv - std::floor(gv), 8, 4, 53);
  const Rgb c = mix({0.30f, 0.22f, 0.12f}, {0.36f, 0.36f, 0.16f}, fields);
  return mix(c, {0.62f, 0.62f, 0.6f}, 1.0f - smoothstep(0.0f, 0.2f, -d.y));
}

Rgb environment(const Dir& raw) {
  const Dir d = normalised(raw);
  if (d.y < 0) return ground(d);
  const float top = ridge(d);
  return d.y < top ? mountains(d, top) : sky(d);
}

}  // namespace

bool write_environment(const std::string& path) {
  const int n = kEnvFace;
  Image strip(6 * n, n, 3);
  for (int frame = 0; frame < 6; ++frame)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float a = 2.0f * (static_cast<float>(x) + 0.5f) / n - 1.0f;
        const float b = 2.0f * (static_cast<float>(y) + 0.5f) / n - 1.0f;
        strip.Set(frame * n + x, y, environment(frame_direction(frame, a, b)));
      }
  return strip.WriteTga(path);
}

}  // namespace texgen
