// The four procedural surfaces: seamed hull panels with glowing strips, brushed gold, cracked
// rock, and a normal-map test pattern of simple shapes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/texgen/noise.h"
#include "tools/texgen/surface.h"

namespace texgen {

namespace {

constexpr float kPi = 3.14159265358979f;

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

Rgb mix(const Rgb& a, const Rgb& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(const Rgb& c, float k) { return {c.r * k, c.g * k, c.b * k}; }

float frac(float x) { return x - std::floor(x); }

}  // namespace

SurfacePoint panel_surface(float u, float v) {
  // A 4 x 4 grid of plates; some plates are split in two along their width.
  constexpr int kCells = 4;
  constexpr float kPixel = 1.0f / 512.0f;
  const int cx = static_cast<int>(u * kCells) % kCells;
  const int cy = static_cast<int>(v * kCells) % kCells;
  const float lx = frac(u * kCells), ly = frac(v * kCells);
  const float id = lattice(cx, cy, 11);
  float edge = std::min(std::min(lx, 1.0f - lx), std::min(ly, 1.0f - ly)) / (kCells * kPixel);
  const bool split = id > 0.55f;
  if (split) edge = std::min(edge, std::abs(lx - 0.5f) / (kCells * kPixel));

  SurfacePoint p;
  p.height = 0.25f + 0.75f * smoothstep(1.0f, 5.0f, edge);
  // Rivets near the corners of each plate.
  for (float rx : {0.08f, 0.92f})
    for (float ry : {0.08f, 0.92f}) {
      const float d = std::hypot(lx - rx, ly - ry) * (512.0f / kCells);
      if (d < 5.0f) p.height = std::max(p.height, 1.0f - 0.3f * (d / 5.0f) * (d / 5.0f));
    }

  const float grime = fbm(u, v, 8, 5, 21);
  const Rgb paint = mix({0.36f, 0.40f, 0.45f}, {0.50f, 0.53f, 0.56f}, id);
  p.albedo = scale(paint, 0.8f + 0.25f * grime);
  p.albedo = scale(p.albedo, 0.55f + 0.45f * smoothstep(0.0f, 4.0f, edge));
  p.roughness = std::clamp(0.35f + 0.3f * lattice(cx, cy, 12) + 0.15f * (grime - 0.5f), 0.05f, 1.0f);
  p.occlusion = 0.5f + 0.5f * smoothstep(0.0f, 8.0f, edge);
  p.metal = 0.0f;

  // Every other plate has a recessed light strip across its middle.
  if ((cx + cy) % 2 == 0) {
    const float across = std::abs(ly - 0.5f) * (512.0f / kCells);
    const float along = std::min(lx, 1.0f - lx);
    if (across < 5.0f && along > 0.15f && (!split || std::abs(lx - 0.5f) > 0.06f)) {
      const Rgb glow = lattice(cx, cy, 13) > 0.5f ? Rgb{0.15f, 0.85f, 1.0f} : Rgb{1.0f, 0.55f, 0.12f};
      const float core = 1.0f - smoothstep(2.0f, 5.0f, across);
      p.emission = scale(glow, core);
      p.albedo = mix(p.albedo, {0.9f, 0.95f, 1.0f}, core);
      p.height = std::min(p.height, 0.7f);
      p.roughness = 0.2f;
    }
  }
  return p;
}

SurfacePoint gold_surface(float u, float v) {
  // Brushing runs along u: the streaks depend on v alone, with a slow wander across u.
  const float streak = 0.6f * value_noise(0.37f, v, 256, 31) + 0.4f * value_noise(0.71f, v, 64, 32);
  const float wander = value_noise(u, v, 4, 33);
  SurfacePoint p;
  const float k = 0.88f + 0.12f * streak + 0.05f * (wander - 0.5f);
  p.albedo = scale({1.0f, 0.766f, 0.336f}, k);
  p.height = 0.5f + 0.2f * (streak - 0.5f);
  p.roughness = 0.18f + 0.14f * streak;
  p.occlusion = 1.0f;
  p.metal = 1.0f;
  return p;
}

SurfacePoint rock_surface(float u, float v) {
  const float body = fbm(u, v, 4, 6, 41);
  const float ridge = 1.0f - std::abs(2.0f * value_noise(u, v, 6, 42) - 1.0f);
  const float crack = smoothstep(0.9f, 0.99f, ridge);
  const float detail = fbm(u, v, 32, 3, 43);

  SurfacePoint p;
  p.height = std::clamp(0.15f + 0.85f * body - 0.5f * crack, 0.0f, 1.0f);
  p.albedo = mix({0.30f, 0.26f, 0.23f}, {0.60f, 0.56f, 0.51f}, 0.6f * body + 0.4f * detail);
  p.albedo = scale(p.albedo, 1.0f - 0.6f * crack);
  p.roughness = 0.8f + 0.15f * detail;
  p.occlusion = 0.35f + 0.65f * smoothstep(0.0f, 0.7f, p.height);
  p.metal = 0.0f;
  // Embers glow at the bottom of the deepest cracks.
  const float ember = smoothstep(0.96f, 1.0f, ridge) * (0.6f + 0.4f * value_noise(u, v, 16, 44));
  p.emission = scale({1.0f, 0.32f, 0.05f}, ember);
  return p;
}

SurfacePoint normals_surface(float u, float v) {
  // A 4 x 4 board of shapes whose slopes are known at a glance: dome, dish, pyramid, ring, boss
  // and grooves, on a flat ground at half height.
  constexpr int kCells = 4;
  const int cx = static_cast<int>(u * kCells) % kCells;
  const int cy = static_cast<int>(v * kCells) % kCells;
  const float x = frac(u * kCells) * 2.0f - 1.0f;
  const float y = frac(v * kCells) * 2.0f - 1.0f;
  const float r = std::hypot(x, y);
  float h = 0.5f;
  switch ((cx + cy * kCells) % 6) {
    case 0:  // dome
      if (r < 0.8f) h = 0.5f + 0.5f * std::sqrt(1.0f - (r / 0.8f) * (r / 0.8f));
      break;
    case 1:  // dish
      if (r < 0.8f) h = 0.5f - 0.5f * std::sqrt(1.0f - (r / 0.8f) * (r / 0.8f));
      break;
    case 2: {  // pyramid
      const float m = std::max(std::abs(x), std::abs(y));
      if (m < 0.8f) h = 0.5f + 0.5f * (1.0f - m / 0.8f);
      break;
    }
    case 3:  // ring
      h = 0.5f + 0.4f * std::max(0.0f, std::cos((r - 0.55f) * kPi / 0.4f)) * (std::abs(r - 0.55f) < 0.2f ? 1.0f : 0.0f);
      break;
    case 4: {  // boss with bevelled sides
      const float m = std::max(std::abs(x), std::abs(y));
      h = 0.5f + 0.45f * (1.0f - smoothstep(0.55f, 0.8f, m));
      break;
    }
    default:  // grooves
      h = 0.5f - 0.35f * std::max(0.0f, std::cos(x * 4.0f * kPi)) * (std::abs(y) < 0.8f ? 1.0f : 0.0f);
      break;
  }
  SurfacePoint p;
  p.height = h;
  p.albedo = {0.72f, 0.72f, 0.74f};
  p.roughness = 0.4f;
  p.occlusion = 0.6f + 0.4f * h;
  p.metal = 0.0f;
  return p;
}

}  // namespace texgen
