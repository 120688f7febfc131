// The world statics and the core's start-up.
#include "engine/core/scene/global.h"

#include "engine/core/scene/pivot.h"

int Global::width = 640;
int Global::height = 480;
int Global::Mode = 0;
int Global::depth = 0;
int Global::rate = 0;
float Global::ambient_red = 0.5f, Global::ambient_green = 0.5f, Global::ambient_blue = 0.5f;
Shader* Global::ambient_shader = nullptr;
int Global::vbo_enabled = 1;
int Global::vbo_min_tris = 0;
int Global::Shadows_enabled = 0;
float Global::anim_speed = 1.0f;
int Global::fog_enabled = 0;
Pivot* Global::root_ent = nullptr;
Camera* Global::camera_in_use = nullptr;
int Global::alpha_enable = -1, Global::blend_mode = -1, Global::fx1 = -1, Global::fx2 = -1;

std::vector<CollisionPair*> Global::collision_pairs;
std::vector<Entity*> Global::collision_lists[Global::kCollisionTypes];
int Global::antialias = 0;
int Global::aa_passes = 0;
int Global::aa_pass = 0;
float Global::aa_jitter[16][2] = {};
int Global::cube_frames[6] = {};
int Global::cube_faces[6] = {};
int Global::cube_flip = 1;

// The registries are constant-initialised empty vectors, so they exist before any dynamic
// initialiser runs; the root pivot is the one thing start-up has to build.
void core_startup() {
  if (!Global::root_ent) Global::root_ent = Pivot::NewRoot();
}

namespace {
const bool started = (core_startup(), true);
}
