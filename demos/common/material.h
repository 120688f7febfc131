// The demos' physically based materials: the shared shader sources, one material per texture family
// (maps, environment map, metal probe, uniforms), and the steps a set-up sends to the material.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "demos/common/demo_values.h"
#include "engine/objects/tarnel.h"

namespace platform {
class Pixmap;
}

// Reads shader/<base>.vert and .frag and compiles them once into values' two shader objects; a file
// that cannot be read leaves its object Null.
void LoadShaderSources(DemoValues& values);
std::shared_ptr<TShader> CreateDemoMaterial(const std::shared_ptr<TShaderObject>& vertex,
                                            const std::shared_ptr<TShaderObject>& fragment);

// 1 when a sample of the texture's texels has some blue (the property map's metalness), else 0; 0
// for Null and for fewer than 100 texels.
int ProbeTexture(const std::shared_ptr<TTexture>& texture);
// The same over the pixels: (w x h) / 100 random texels, each drawn y first, then x.
int ProbePixmap(const platform::Pixmap& pixels);

// The colour, normal, property and emission file of a family, and whether a file can be read.
std::array<std::string, 4> MaterialFiles(const std::string& base, const std::string& ext);
bool FilePresent(const std::string& path);

// What differs between the three programs' materials: a switch bound to a program variable, or set
// to 1 once when its pointer is null; likewise "POmulti" (1.0 once) and "timer" (not set at all).
struct MaterialSwitches {
  bool probe = true;  // false: no probe, the environment map always and "isMetal", "setENV" 1
  int* pbr = nullptr;
  int* parallax = nullptr;
  int* environment = nullptr;
  int* emission = nullptr;
  int* tone_map = nullptr;
  float* parallax_strength = nullptr;
  int* timer = nullptr;
};

// One uniform call of a set-up, in the order they are sent.
struct UniformStep {
  enum Kind { kInteger, kFloat, kFloat2, kUseInteger, kUseFloat } kind;
  std::string name;
  float a = 0, b = 0;
  int* int_var = nullptr;
  float* float_var = nullptr;
};
std::vector<UniformStep> MaterialUniforms(const DemoValues& values, const std::array<float, 4>& scale, int metal,
                                          const MaterialSwitches& switches);
void ApplyUniforms(const std::shared_ptr<TShader>& shader, const std::vector<UniformStep>& steps);

// Binds the family's maps on units 0 to 3 (a blank 32 x 32 texture for a missing file), the
// environment map or a blank cube on unit 4, and sends the uniforms. Returns the probe result.
int SetupDemoMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                      const std::array<float, 4>& scale, const MaterialSwitches& switches);

// The full demo's switches, all bound, and the tick count bound to "timer".
struct FullSwitches {
  int* pbr;
  int* parallax;
  int* environment;
  int* emission;
  int* tone_map;
  int* timer;
};
int SetupMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                  const std::array<float, 4>& scale, const FullSwitches& bound);
// The parallax demo's: its parallax switch, strength and tick count bound, the rest on.
int SetupParallaxMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                          const std::array<float, 4>& scale, int* parallax, float* strength, int* timer);
// The minimal demo's: everything on, the environment map always.
int SetupMinimalMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                         const std::array<float, 4>& scale);
