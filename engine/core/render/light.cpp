// Light creation, copying, freeing and the per-pass load into a GL light.
#include "engine/core/render/light.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"

int Light::light_no = 0;
int Light::no_lights = 0;
int Light::max_lights = 8;
int Light::gl_light[kGLLights] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                  GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
std::vector<Light*> Light::light_list;

namespace {

constexpr float kColourFactor = 1.0f / 255.0f;

bool has_gl_light(int index) { return index >= 0 && index < Light::kGLLights; }

// The settings that belong to the kind of light rather than to its colour or place. GL keeps
// them per GL light, and a light's GL light changes when an earlier light is freed.
void load_kind_settings(GLenum gl, int type) {
  const float specular[4] = {1, 1, 1, 1};
  glLightfv(gl, GL_SPECULAR, specular);
  if (type > 1) glLightf(gl, GL_CONSTANT_ATTENUATION, 0);
  if (type == 3) glLightf(gl, GL_SPOT_EXPONENT, 10);
}

// GL refuses cut-offs other than 0 to 90 and 180 and would keep the previous light's.
float spot_cutoff(float half_angle) {
  if (half_angle == 180) return 180;
  return std::clamp(half_angle, 0.0f, 90.0f);
}

}  // namespace

Light* Light::CreateLight(int type, Entity* parent_ent) {
  if (no_lights >= max_lights) return nullptr;

  auto* light = new Light;
  if (type < 1) {
    light->cast_shadow = 0;
    type = -type;
  }
  light->light_type = static_cast<char>(type);

  if (has_gl_light(no_lights)) {
    gl_state::switch_light(gl_light[no_lights], true);
    load_kind_settings(gl_light[no_lights], type);
  }
  ++no_lights;

  light_list.push_back(light);
  Register(light, parent_ent, "Light");
  return light;
}

void Light::LightRange(float range) { Range = 1.0f / range; }

void Light::LightColor(float r, float g, float b) {
  red = r * kColourFactor;
  green = g * kColourFactor;
  blue = b * kColourFactor;
}

void Light::LightConeAngles(float inner, float outer) {
  inner_ang = inner * 0.5f;
  outer_ang = outer * 0.5f;
}

Entity* Light::CopyEntity(Entity* parent_ent) {
  if (no_lights >= max_lights) return nullptr;

  auto* copy = new Light;
  CopyEntityPart(copy, parent_ent);
  light_list.push_back(copy);
  ++no_lights;

  copy->cast_shadow = cast_shadow;
  copy->light_type = light_type;
  copy->Range = Range;
  copy->red = red;
  copy->green = green;
  copy->blue = blue;
  copy->inner_ang = inner_ang;
  copy->outer_ang = outer_ang;
  return copy;
}

void Light::FreeEntity() {
  Entity::FreeEntity();
  for (int i = 0; i < std::min(no_lights, kGLLights); ++i) gl_state::switch_light(gl_light[i], false);
  std::erase(light_list, this);
  no_lights = static_cast<int>(light_list.size());
  ReleaseEntityStorage();
  delete this;
}

void Light::Update() {
  // The GL light follows the light's place in the list, so lights made or freed between passes
  // never shift the others onto each other's GL lights.
  auto it = std::find(light_list.begin(), light_list.end(), this);
  if (it == light_list.end()) return;
  const int index = static_cast<int>(it - light_list.begin());
  light_no = index + 1;
  if (!has_gl_light(index)) return;
  const GLenum gl = gl_light[index];

  if (hide == 1) {
    gl_state::switch_light(static_cast<int>(gl), false);
    return;
  }
  gl_state::switch_light(static_cast<int>(gl), true);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(&mat.grid[0][0]);

  load_kind_settings(gl, light_type);
  const float directional[4] = {0, 0, 1, 0};
  const float positional[4] = {0, 0, 0, 1};
  glLightfv(gl, GL_POSITION, light_type > 1 ? positional : directional);
  const float diffuse[4] = {red, green, blue, 1};
  glLightfv(gl, GL_DIFFUSE, diffuse);
  if (light_type > 1) glLightf(gl, GL_LINEAR_ATTENUATION, Range);
  if (light_type == 3) {
    const float down[3] = {0, 0, -1};
    glLightfv(gl, GL_SPOT_DIRECTION, down);
    glLightf(gl, GL_SPOT_CUTOFF, spot_cutoff(outer_ang));
  } else {
    glLightf(gl, GL_SPOT_CUTOFF, 180);  // a spot's cone must not stay on the GL light it leaves
  }

  glPopMatrix();
}
