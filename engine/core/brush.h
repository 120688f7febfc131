// Brush: the material record (colour, alpha, shine, blend, effects, eight texture slots).
#pragma once

#include <string>
#include <vector>

class Texture;

class Brush {
 public:
  static constexpr int kSlots = 8;

  int no_texs = 0;
  std::string name;
  float red = 1, green = 1, blue = 1, alpha = 1;
  float shine = 0;
  int blend = 0;
  int fx = 0;
  unsigned int cache_frame[kSlots] = {};
  Texture* tex[kSlots] = {};
  int gl_blend_src = 0, gl_blend_dst = 0;

  // Free-standing brushes made by the brush commands; embedded and surface brushes are never here.
  static std::vector<Brush*> brush_list;
};
