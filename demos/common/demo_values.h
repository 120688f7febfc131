// The program-wide values the demo helpers read and fill: view size, rates, the world unit, the
// shader objects every material shares, the environment map and the lights.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/objects/tarnel.h"

struct DemoValues {
  int view_width = 1920;
  int view_height = 1080;
  int rate = 60;
  float level_scale = 128.0f;
  std::string shader_base = "pbr";
  std::string texture_ext = "tga";
  std::shared_ptr<TShaderObject> vertex_object;
  std::shared_ptr<TShaderObject> fragment_object;
  std::shared_ptr<TTexture> environment_map;
  std::array<std::shared_ptr<TLight>, 8> lights{};
  std::array<float, 8> light_radii{};
};
