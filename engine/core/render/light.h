// Light: the entity that drives one fixed-function GL light (directional, point or spot), and the
// registry and counters that hand out the eight GL lights.
#pragma once

#include <vector>

#include "engine/core/scene/entity.h"

class Light : public Entity {
 public:
  // GL offers GL_LIGHT0 to GL_LIGHT7; light indexes from here on get no GL light.
  static constexpr int kGLLights = 8;

  // Members in accessor order.
  char cast_shadow = 1;
  char light_type = 0;   // 1 directional, 2 point, 3 spot
  float Range = 0.001f;  // the reciprocal of the range given
  float red = 1, green = 1, blue = 1;
  float inner_ang = 0, outer_ang = 45;  // half the cone angles given, degrees

  static int light_no;    // lights handed a GL light so far in this pass
  static int no_lights;   // always the length of light_list
  static int max_lights;  // creation refuses beyond this
  static int gl_light[kGLLights];
  static std::vector<Light*> light_list;

  // A new light of the type (below 1: the negated type, casting no shadow) under parent (null
  // means the root); null when max_lights lights exist.
  static Light* CreateLight(int type, Entity* parent_ent);

  void LightRange(float range);
  void LightColor(float r, float g, float b);  // 0-255
  void LightConeAngles(float inner, float outer);

  // Null when max_lights lights exist, as creation would be.
  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  // Loads this light into the GL light of its place in light_list.
  void Update() override;

 private:
  Light() = default;
};
