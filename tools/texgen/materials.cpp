// The four maps of a material family, sampled from its surface description.
#include "tools/texgen/materials.h"

#include <cmath>
#include <vector>

#include "tools/texgen/image.h"
#include "tools/texgen/surface.h"

namespace texgen {

namespace {

struct Family {
  const char* name;
  SurfaceFunction surface;
  float relief;  // slope of the normal map per unit of height change across one pixel
};

const Family kFamilies[] = {
    {"panel", panel_surface, 6.0f},
    {"gold", gold_surface, 3.0f},
    {"rock", rock_surface, 24.0f},
    {"normals", normals_surface, 10.0f},
};

const Family* find_family(const std::string& name) {
  for (const Family& f : kFamilies)
    if (name == f.name) return &f;
  return nullptr;
}

int wrap(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

bool is_material(const std::string& name) { return find_family(name) != nullptr; }

bool write_material(const std::string& name, const std::string& dir) {
  const Family* family = find_family(name);
  if (!family) return false;
  const int n = kMaterialSize;
  std::vector<SurfacePoint> points(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      points[static_cast<std::size_t>(y) * n + x] =
          family->surface((static_cast<float>(x) + 0.5f) / n, (static_cast<float>(y) + 0.5f) / n);
  auto at = [&](int x, int y) -> const SurfacePoint& {
    return points[static_cast<std::size_t>(wrap(y, n)) * n + wrap(x, n)];
  };

  Image colour(n, n, 3), normal(n, n, 4), props(n, n, 3), emission(n, n, 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const SurfacePoint& p = at(x, y);
      colour.Set(x, y, p.albedo);
      // Tangent-space normal: x along the image's right, y along its downward direction (the
      // way texture coordinates grow), z out of the surface; stored as n / 2 + 1/2.
      const float dx = (at(x + 1, y).height - at(x - 1, y).height) * 0.5f * family->relief;
      const float dy = (at(x, y + 1).height - at(x, y - 1).height) * 0.5f * family->relief;
      const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
      normal.Set(x, y, {0.5f - 0.5f * dx / len, 0.5f - 0.5f * dy / len, 0.5f + 0.5f / len}, p.height);
      props.Set(x, y, {p.roughness, p.occlusion, p.metal});
      emission.Set(x, y, p.emission);
    }
  const std::string base = dir + "/" + name;
  return colour.WriteTga(base + ".tga") && normal.WriteTga(base + "_NRM.tga") && props.WriteTga(base + "_PBR.tga") &&
         emission.WriteTga(base + "_EMI.tga");
}

}  // namespace texgen
