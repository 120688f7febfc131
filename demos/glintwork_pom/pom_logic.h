// The parallax demo's logic that needs no window: the animated parallax strength, the Space switch,
// the overlay's two lines, the GL limit lines, the light colours and where each light is placed.
#pragma once

#include <array>
#include <string>

#include "engine/objects/tarnel.h"

// 2 x sin(ticks degrees): one full swing every 360 ticks of the 60 Hz timer.
float ParallaxStrength(int ticks);
// The switch after a pass that saw `hits` presses of Space: one toggle however many.
int ToggleOnSpace(int parallax_switch, int hits);

std::string OverlayFirstLine(int parallax_switch);
std::string OverlaySecondLine(int fps, int internal_fps, int average_fps);

// The five lines printed at start; a string the driver does not give (null) prints as empty.
std::array<std::string, 5> LimitLines(int vertex_uniforms, int fragment_uniforms, int vertex_attributes,
                                      const char* version, const char* glsl_version);

// Red, orange, yellow, green, cyan, blue, magenta, white, 0-255, in light order.
extern const std::array<std::array<int, 3>, 8> kLightColours;

// Turns the entity (a light under the turning pivot) in a random direction and moves it out to
// between level_scale and 2 x level_scale, drawing four numbers from the program's generator.
void PlaceOrbitLight(const Ent& entity, float level_scale);
