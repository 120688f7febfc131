// Global: the core's world statics (display, ambient light, buffer objects, shadows, the root
// pivot, the camera in use and the GL state caches), and the collision rules.
#pragma once

#include <vector>

class Camera;
class Entity;
class Pivot;
class Shader;

struct CollisionPair {
  int src_type = 0;
  int des_type = 0;
  int col_method = 0;
  int response = 0;
};

class Global {
 public:
  static constexpr int kCollisionTypes = 100;

  static int width;
  static int height;
  static int Mode;
  static int depth;
  static int rate;
  static float ambient_red, ambient_green, ambient_blue;
  static Shader* ambient_shader;
  static int vbo_enabled;
  static int vbo_min_tris;
  static int Shadows_enabled;
  static float anim_speed;
  static int fog_enabled;
  static Pivot* root_ent;
  static Camera* camera_in_use;
  static int alpha_enable, blend_mode, fx1, fx2;

  static std::vector<CollisionPair*> collision_pairs;
  static std::vector<Entity*> collision_lists[kCollisionTypes];
  static int antialias;
  static int aa_passes;
  static int aa_pass;
  static float aa_jitter[16][2];
  static int cube_frames[6];
  static int cube_faces[6];
  static int cube_flip;
};

// Creates the root pivot; runs once, before the program body, and again harmlessly if called.
void core_startup();
