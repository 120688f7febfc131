// The material helpers. The presence test opens read-only: a read-write open would count installed,
// read-only data as missing (and could create files).
#include "demos/common/material.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/pixmap.h"
#include "platform/random.h"

namespace {

// Returns false and leaves out untouched if the file cannot be opened. An empty file still counts
// as read and gives an empty string. Binary mode keeps the bytes as stored, with no newline
// translation.
bool read_text(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Both tables share the index order of MaterialFiles: colour, _NRM, _PBR, _EMI. SetupDemoMaterial
// also uses that index as the texture unit, so reorder all three together.
const char* const kPresence[4] = {"texAL", "texNM", "texPR", "texEM"};
const char* const kSamplers[4] = {"colorMap", "normalMap", "propMap", "emissionMap"};

// A switch that the program binds, or 1 once.
void switch_step(std::vector<UniformStep>& steps, const char* name, int* bound) {
  // The step stores the pointer rather than the value, so the int must still exist when
  // ApplyUniforms dereferences it.
  if (bound)
    steps.push_back({UniformStep::kUseInteger, name, 0, 0, bound, nullptr});
  else
    steps.push_back({UniformStep::kInteger, name, 1, 0, nullptr, nullptr});
}

}  // namespace

// Paths are relative to the working directory, e.g. shader/pbr.vert for the default shader_base.
// Each stage is handled on its own: a file that can't be read sets its object to null, replacing
// any earlier one.
void LoadShaderSources(DemoValues& values) {
  std::string vertex, fragment;
  const bool have_vertex = read_text("shader/" + values.shader_base + ".vert", vertex);
  const bool have_fragment = read_text("shader/" + values.shader_base + ".frag", fragment);
  // Both objects are created through this temporary material, which is never linked here. The
  // results are kept in values so that many materials can attach them.
  std::shared_ptr<TShader> scratch = CreateShaderMaterial("");
  values.fragment_object = have_fragment ? CreateFragShaderString(scratch, fragment) : nullptr;
  values.vertex_object = have_vertex ? CreateVertShaderString(scratch, vertex) : nullptr;
}

std::shared_ptr<TShader> CreateDemoMaterial(const std::shared_ptr<TShaderObject>& vertex,
                                            const std::shared_ptr<TShaderObject>& fragment) {
  std::shared_ptr<TShader> material = CreateShaderMaterial("");
  AttachFragShader(material, fragment);
  AttachVertShader(material, vertex);
  // Linking comes last because it builds the program from the stages attached by then.
  LinkShader(material);
  return material;
}

// Estimates whether the image holds anything in the low byte of its pixels by reading one random
// pixel per hundred. A 512x512 image gets 262144 / 100 = 2621 reads, and a single nonzero one is
// enough to return 1.
int ProbePixmap(const platform::Pixmap& pixels) {
  const int w = pixels.width(), h = pixels.height();
  // Below 100 pixels the division would give no samples, so the answer is 0 straight away.
  if (w * h < 100) return 0;
  const int samples = (w * h) / 100;
  long sum = 0;
  for (int i = 0; i < samples; ++i) {
    const int y = platform::Rand(0, h - 1);
    const int x = platform::Rand(0, w - 1);
    sum += pixels.ReadPixel(x, y) & 0xff;
  }
  return sum > 0 ? 1 : 0;
}

// Copies the texture into a temporary pixmap of the same size and probes that. A null texture, one
// too small to sample or a failed allocation all give 0, the same answer as not metallic.
int ProbeTexture(const std::shared_ptr<TTexture>& texture) {
  if (!texture) return 0;
  const int w = TextureWidth(texture), h = TextureHeight(texture);
  if (w <= 0 || h <= 0 || w * h < 100) return 0;
  std::shared_ptr<platform::Pixmap> pixels = platform::CreatePixmap(w, h, platform::PF_RGBA8888, 4);
  if (!pixels) return 0;
  TexToBuffer(texture, pixels->pixels(), 0);
  return ProbePixmap(*pixels);
}

// With base "wall" and ext "tga" this gives wall.tga, wall_NRM.tga, wall_PBR.tga and wall_EMI.tga.
std::array<std::string, 4> MaterialFiles(const std::string& base, const std::string& ext) {
  return {base + "." + ext, base + "_NRM." + ext, base + "_PBR." + ext, base + "_EMI." + ext};
}

bool FilePresent(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Only builds the list and touches no shader; ApplyUniforms carries it out in order. In scale the
// first two numbers are the texture scale and the last two the offset, so {2, 2, 0.5, 0} tiles
// twice and shifts by half.
std::vector<UniformStep> MaterialUniforms(const DemoValues& values, const std::array<float, 4>& scale, int metal,
                                          const MaterialSwitches& switches) {
  std::vector<UniformStep> steps;
  // With probing off, the metal argument is ignored and the material counts as metallic.
  const float metal_value = float(switches.probe ? metal : 1);
  steps.push_back({UniformStep::kFloat, "levelscale", values.level_scale});
  steps.push_back({UniformStep::kFloat, "gamma", 1.0f});
  steps.push_back({UniformStep::kInteger, "isMetal", metal_value});
  steps.push_back({UniformStep::kInteger, "setENV", metal_value});
  if (switches.parallax_strength)
    steps.push_back({UniformStep::kUseFloat, "POmulti", 0, 0, nullptr, switches.parallax_strength});
  else
    steps.push_back({UniformStep::kFloat, "POmulti", 1.0f});
  steps.push_back({UniformStep::kFloat2, "texscale", scale[0], scale[1]});
  steps.push_back({UniformStep::kFloat2, "texoffset", scale[2], scale[3]});
  for (int i = 0; i < 8; ++i)
    steps.push_back({UniformStep::kFloat, "lightradius[" + std::to_string(i) + "].Float",
                     values.light_radii[std::size_t(i)]});
  steps.push_back({UniformStep::kFloat, "A", 1.0f});
  steps.push_back({UniformStep::kFloat, "B", 10.0f});
  switch_step(steps, "flagPB", switches.pbr);
  switch_step(steps, "flagPM", switches.parallax);
  switch_step(steps, "flagEN", switches.environment);
  switch_step(steps, "flagEM", switches.emission);
  switch_step(steps, "flagTM", switches.tone_map);
  // Unlike the switches above, an unbound timer adds no step instead of a constant.
  if (switches.timer) steps.push_back({UniformStep::kUseInteger, "timer", 0, 0, switches.timer, nullptr});
  return steps;
}

void ApplyUniforms(const std::shared_ptr<TShader>& shader, const std::vector<UniformStep>& steps) {
  for (const UniformStep& s : steps) {
    switch (s.kind) {
      // Integer steps travel in the float field a and are cast back; the values used here, 0 and
      // 1, survive that exactly.
      case UniformStep::kInteger: SetInteger(shader, s.name, int(s.a)); break;
      case UniformStep::kFloat: SetFloat(shader, s.name, s.a); break;
      case UniformStep::kFloat2: SetFloat2(shader, s.name, s.a, s.b); break;
      case UniformStep::kUseInteger: UseInteger(shader, s.name, *s.int_var); break;
      case UniformStep::kUseFloat: UseFloat(shader, s.name, *s.float_var); break;
    }
  }
}

int SetupDemoMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                      const std::array<float, 4>& scale, const MaterialSwitches& switches) {
  const std::array<std::string, 4> files = MaterialFiles(base, values.texture_ext);
  std::array<bool, 4> present{};
  for (std::size_t i = 0; i < 4; ++i) {
    present[i] = FilePresent(files[i]);
    // A missing file leaves its presence uniform unwritten rather than setting it to 0.
    if (present[i]) SetInteger(shader, kPresence[i], 1);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    // A missing file gets a small created texture, so units 0 to 3 each have something bound.
    Tex tex = present[i] ? LoadTexture(files[i], 1) : CreateTexture(32, 32, 9, 1);
    ShaderTexture(shader, tex, kSamplers[i], int(i));
  }
  // Without a property file there is nothing to probe: the material counts as not metallic.
  int metal = 0;
  if (switches.probe && present[2]) metal = ProbeTexture(LoadTexture(files[2], 1));
  ShaderTexture(shader, CreateTexture(192, 32, 129, 1), "envMap", 4);
  if (!switches.probe || metal == 1) ShaderTexture(shader, values.environment_map, "envMap", 4);
  // Runs after the probe because isMetal and setENV depend on its result.
  ApplyUniforms(shader, MaterialUniforms(values, scale, metal, switches));
  return switches.probe ? metal : 1;
}

// A null pointer in bound falls back to a constant 1 for that switch, or to no step for the timer.
// Parallax strength and probe keep the MaterialSwitches defaults.
int SetupMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                  const std::array<float, 4>& scale, const FullSwitches& bound) {
  MaterialSwitches s;
  s.pbr = bound.pbr;
  s.parallax = bound.parallax;
  s.environment = bound.environment;
  s.emission = bound.emission;
  s.tone_map = bound.tone_map;
  s.timer = bound.timer;
  return SetupDemoMaterial(values, shader, base, scale, s);
}

// Binds only the parallax switch, its strength and the timer; a null strength becomes a constant
// 1.0.
int SetupParallaxMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                          const std::array<float, 4>& scale, int* parallax, float* strength, int* timer) {
  MaterialSwitches s;
  s.parallax = parallax;
  s.parallax_strength = strength;
  s.timer = timer;
  return SetupDemoMaterial(values, shader, base, scale, s);
}

int SetupMinimalMaterial(const DemoValues& values, const std::shared_ptr<TShader>& shader, const std::string& base,
                         const std::array<float, 4>& scale) {
  MaterialSwitches s;
  // Skips reading the property texture back, so the environment map is bound and 1 returned even
  // when no _PBR file exists.
  s.probe = false;
  return SetupDemoMaterial(values, shader, base, scale, s);
}
