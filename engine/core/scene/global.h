// Global: the core's world statics (display, ambient light, buffer objects, shadows, the root
// pivot, the camera in use and the GL state caches), and the collision rules.
#pragma once

#include <array>
#include <vector>

#include "engine/core/scene/entity_registry.h"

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
  // The entities of each collision type, in the order they took it.
  static std::array<EntityRegistry, kCollisionTypes> collision_lists;
  static int antialias;
  static int aa_passes;
  static int aa_pass;
  static float aa_jitter[16][2];
  static int cube_frames[6];
  static int cube_faces[6];
  static int cube_flip;

  // Sets the core's GL defaults and resets the world statics; needs a current GL context.
  static void GraphicsInit();
  static void AmbientLight(float r, float g, float b);
  static void Collisions(int src_type, int dest_type, int method, int response);
  static void ClearCollisions();
  static void AntiAlias(int n);
  static void TextureFrames(int a, int b, int c, int d, int e, int f);
  static void TextureFaces(int a, int b, int c, int d, int e, int f);
  static void CubemapFlip(int v);

  // Per-frame and on-demand world operations.
  static void UpdateWorld(float speed);
  static void UpdateEntityAnim(class Mesh* mesh);
  static void UpdateAnim(class Mesh* mesh);
  static void RenderWorld();
  static void ClearWorld(int entities, int brushes, int textures);
};

// The number at the start of a GL version string ("4.5 (Compatibility Profile) ..." gives 4.5);
// 0 for null or a string that starts with no number.
double gl_version_number(const char* version);

// The accumulation-buffer sub-pixel jitter table for a pass count (2, 3, 4, 5, 6, 8, 9, 12, 16),
// offsets in pixels between 0 and 1; null for any other count.
const float (*jitter_table(int passes))[2];

// Creates the root pivot; runs once, before the program body, and again harmlessly if called.
void core_startup();
