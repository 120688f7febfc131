// The world statics and the core's start-up.
#include "engine/core/scene/global.h"

#include <utility>

#include "engine/core/collision/collision.h"
#include "engine/core/collision/pick.h"
#include "engine/core/material/shader.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/physics.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/postfx.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/stencil.h"
#include "engine/core/scene/freed_notice.h"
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
namespace {

template <std::size_t... I>
std::array<EntityRegistry, sizeof...(I)> collision_registries(std::index_sequence<I...>) {
  return {{(void(I), EntityRegistry{&Entity::collision_place})...}};
}

}  // namespace

std::array<EntityRegistry, Global::kCollisionTypes> Global::collision_lists =
    collision_registries(std::make_index_sequence<Global::kCollisionTypes>{});
int Global::antialias = 0;
int Global::aa_passes = 0;
int Global::aa_pass = 0;
float Global::aa_jitter[16][2] = {};
int Global::cube_frames[6] = {};
int Global::cube_faces[6] = {};
int Global::cube_flip = 1;

namespace {

// The core's own cross-references, each told of the frees it cares about. Subscribing again
// changes nothing, so start-up may run twice.
void subscribe_to_frees() {
  freed_notice::on_entity_freed(&Pick::EntityFreed);
  freed_notice::on_entity_freed(&Shader::ReleaseEntity);
  freed_notice::on_entity_freed(&ShadowObject::EntityFreed);
  freed_notice::on_entity_freed(&Stencil::EntityFreed);
  freed_notice::on_entity_freed(&PostFX::EntityFreed);
  freed_notice::on_entity_freed(&Camera::EntityFreed);
  freed_notice::on_entity_freed(&ParticleEmitter::EntityFreed);
  freed_notice::on_surface_freed(&Pick::SurfaceFreed);
  freed_notice::on_surface_freed(&Shader::ReleaseSurface);
  freed_notice::on_texture_freed(&Shader::ReleaseTexture);
  freed_notice::on_texture_freed(&PostFX::TextureFreed);
  freed_notice::on_shader_freed(&PostFX::ShaderFreed);
  freed_notice::on_entity_freed(&Action::EntityFreed);
  freed_notice::on_entity_freed(&Constraint::EntityFreed);
  freed_notice::on_entity_freed(&RigidBody::EntityFreed);
  freed_notice::on_entity_freed(&CollisionEntityFreed);
  freed_notice::on_surface_freed(&CollisionSurfaceFreed);
}

}  // namespace

// The registries are constant-initialised empty vectors and the notice's lists are built on first
// use, so both exist before any dynamic initialiser runs; start-up builds the root pivot and
// subscribes the core to the notice.
void core_startup() {
  subscribe_to_frees();
  if (!Global::root_ent) Global::root_ent = Pivot::NewRoot();
}

namespace {
const bool started = (core_startup(), true);
}
