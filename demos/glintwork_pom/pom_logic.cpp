// The parallax demo's window-free logic.
#include "demos/glintwork_pom/pom_logic.h"

#include <cmath>

#include "demos/glintwork/glintwork_logic.h"
#include "platform/random.h"

// Ticks count as degrees and become radians in double before the result narrows to float. 30 ticks
// give 1, 90 give 2 and 270 give -2, so the strength is negative for half of each swing.
float ParallaxStrength(int ticks) {
  return float(2.0 * std::sin(double(ticks) * 3.14159265358979323846 / 180.0));
}

// Relies on the switch being 0 or 1, which 1 - x swaps; a 2 would become -1.
int ToggleOnSpace(int parallax_switch, int hits) { return hits > 0 ? 1 - parallax_switch : parallax_switch; }

std::string OverlayFirstLine(int parallax_switch) {
  return std::string("Parallax Occlusion: ") + OnOffName(parallax_switch);
}

std::string OverlaySecondLine(int fps, int internal_fps, int average_fps) {
  return "FPS: " + std::to_string(fps) + " (internal: " + std::to_string(internal_fps) +
         ", average: " + std::to_string(average_fps) + ")";
}

std::array<std::string, 5> LimitLines(int vertex_uniforms, int fragment_uniforms, int vertex_attributes,
                                      const char* version, const char* glsl_version) {
  // Each label takes 21 characters before its last colon, so the values line up. The null tests
  // are needed because adding a null pointer to a std::string is undefined.
  return {"Max Vertex Uniforms..: " + std::to_string(vertex_uniforms),
          "Max Fragment Uniforms: " + std::to_string(fragment_uniforms),
          "Max Vertex Attributes: " + std::to_string(vertex_attributes),
          std::string("GL Version:..........: ") + (version ? version : ""),
          std::string("GLSL Version.........: ") + (glsl_version ? glsl_version : "")};
}

const std::array<std::array<int, 3>, 8> kLightColours = {{{255, 0, 0},
                                                          {255, 128, 0},
                                                          {255, 255, 0},
                                                          {0, 255, 0},
                                                          {0, 255, 255},
                                                          {0, 0, 255},
                                                          {255, 0, 255},
                                                          {255, 255, 255}}};

void PlaceOrbitLight(const Ent& entity, float level_scale) {
  PositionEntity(entity, 0, 0, 0, 0);
  // Each number is drawn in its own statement because C++ does not fix the order in which
  // arguments are evaluated; the same seed thus gives the same angles.
  const double r1 = platform::Rnd(0, 1);
  const double r2 = platform::Rnd(0, 1);
  const double r3 = platform::Rnd(0, 1);
  TurnEntity(entity, float(360 * r3), float(360 * r2), float(360 * r1), 0);
  const double r4 = platform::Rnd(0, 1);
  // Moves along the axis the turn has just set, so it must follow the turn. A draw of 0.25 with a
  // level scale of 40 gives a distance of 50.
  MoveEntity(entity, 0, 0, float((r4 + 1) * level_scale));
}
