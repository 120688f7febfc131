// The world operations: one update step (particles, actions, animation, physics, collisions),
// the render loop over the cameras with accumulation anti-aliasing, and clearing the world.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/motion/action.h"
#include "engine/core/motion/animation.h"
#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_context.h"
#include "engine/core/collision/collision.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/motion/particles.h"
#include "engine/core/motion/physics.h"
#include "engine/core/collision/pick.h"
#include "engine/core/render/postfx.h"
#include "engine/core/material/shader.h"
#include "engine/core/render/shadow.h"
#include "engine/core/material/texture.h"

namespace {

// The cameras a frame draws: the registry sorted by descending order (stable), taken once, so that
// a camera made during the frame (by a material's callback) is drawn from the next one.
std::vector<Camera*> cameras_of_frame() {
  Camera::cam_list.stable_sort([](const Camera* a, const Camera* b) { return a->order > b->order; });
  return Camera::cam_list;
}

// Each camera made the camera in use, the visible ones drawn.
void render_cameras(const std::vector<Camera*>& cameras) {
  for (Camera* cam : cameras) {
    Global::camera_in_use = cam;
    if (!cam->Hidden()) cam->Render();
  }
}

// The shadow pass of every visible camera, each made the camera in use.
void render_shadows(const std::vector<Camera*>& cameras) {
  if (cameras.empty() || Global::Shadows_enabled != 1) return;
  for (Camera* cam : cameras) {
    Global::camera_in_use = cam;
    if (!cam->Hidden()) ShadowObject::Update(cam);
  }
}

// By index: a post effect's callback may add an effect, which then renders too.
void render_post_effects() {
  for (std::size_t i = 0; i < PostFX::postfx_list.size(); ++i) PostFX::postfx_list[i]->Render();
}

// t advanced in loop mode and wrapped back into first..last in either direction.
float loop_frame(float t, float first, float last) {
  float n = last - first;
  if (n <= 0 || !std::isfinite(t)) return first;
  if (t > last || t < first) {
    float d = std::fmod(t - first, n);
    if (d < 0) d += n;
    return first + d;
  }
  return t;
}

// ClearWorld frees every listed entity with its descendants. Each free takes itself out of the
// pickable and collision lists by a scan, so those entries go here in one pass first,
// keeping only entities that will outlive the clear; otherwise clearing n of them costs n^2.
bool freed_by_clear(const Entity* e) {
  for (; e; e = e->parent)
    if (Entity::entity_list.holds(e)) return true;
  return false;
}

void drop_entries_of_listed_trees() {
  auto drop_freed = [](EntityRegistry& list) {
    std::vector<Entity*> freed;
    for (Entity* e : list)
      if (freed_by_clear(e)) freed.push_back(e);
    for (Entity* e : freed) list.remove(e);
  };
  drop_freed(Entity::animate_list);
  drop_freed(Pick::pick_list);
  Camera::render_list.erase_if([](const Mesh* m) { return freed_by_clear(m); });
  for (auto& list : Global::collision_lists) drop_freed(list);
}

}  // namespace

void Global::UpdateWorld(float speed) {
  // From a callback inside a draw (or inside this update, a particle's) the update would end
  // particles and pose meshes that the caller is still walking: it is refused.
  if (draw_hold::under_way()) return;
  // A particle's callback may free what the update walks: such frees wait until it is over.
  const draw_hold::Scope updating;
  anim_speed = speed;
  ParticleEmitter::UpdateAll();
  Action::Update();
  for (size_t i = 0; i < Entity::animate_list.size(); ++i) {
    auto* mesh = dynamic_cast<Mesh*>(Entity::animate_list[i]);
    if (mesh && mesh->anim != 0 && mesh->anim_update == 1) UpdateAnim(mesh);
  }
  Constraint::Update();
  RigidBody::Update();
  UpdateCollisions();
}

void Global::UpdateEntityAnim(Mesh* mesh) {
  if (mesh && mesh->anim != 0 && mesh->anim_update == 1) UpdateAnim(mesh);
}

void Global::UpdateAnim(Mesh* mesh) {
  if (!mesh->HasSeq(mesh->anim_seq)) return;
  const int f = mesh->anim_seqs_first[mesh->anim_seq];
  const int l = mesh->anim_seqs_last[mesh->anim_seq];

  if (mesh->anim_trans > 0) {
    const int start = static_cast<int>(mesh->AnimStartFrame());
    int t = --mesh->anim_trans;
    if (t == 1) {
      mesh->anim_time = 1.0f;
      Animation::AnimateMesh2(mesh, 1.0f, start, l);
      mesh->anim_time = float(start);
      return;
    }
    if (t > 1) {
      mesh->anim_time += (1 - mesh->anim_time) / t;
      Animation::AnimateMesh2(mesh, mesh->anim_time, start, l);
      return;
    }
    // A one-step transition ends here too: the sequence starts from its start frame, not from 0.
    mesh->anim_time = float(start);
  }

  if (mesh->anim_mode == 4) {
    Animation::AnimateMesh3(mesh);
    return;
  }
  Animation::AnimateMesh(mesh, mesh->anim_time, f, l);

  const float s = mesh->anim_speed * anim_speed;
  // A negative step runs the sequence backwards: its first frame is then the end it runs to.
  auto past_end = [f, l](float t, float step) { return step > 0 ? t > float(l) : step < 0 && t < float(f); };
  switch (mesh->anim_mode) {
    case 0:
      mesh->anim_update = 0;
      break;
    case 1:
      mesh->anim_time = loop_frame(mesh->anim_time + s, float(f), float(l));
      break;
    case 2:
      if (mesh->anim_dir == 1) {
        float t = mesh->anim_time + s;
        if (past_end(t, s))
          mesh->anim_dir = -1;
        else {
          mesh->anim_time = t;
          break;
        }
      }
      if (mesh->anim_dir == -1) {
        float t = mesh->anim_time - s;
        if (past_end(t, -s))
          mesh->anim_dir = 1;
        else
          mesh->anim_time = t;
      }
      break;
    case 3: {
      float t = mesh->anim_time + s;
      if (past_end(t, s)) {
        mesh->anim_time = static_cast<float>(s > 0 ? l : f);
        mesh->anim_mode = 0;
      } else {
        mesh->anim_time = t;
      }
      break;
    }
    default:
      break;
  }
}

void Global::RenderWorld() {
  // Without a context there is nothing to draw into.
  if (!GLContextReady()) return;
  // A draw from inside a draw would rebuild the render list and the camera in use under it.
  if (draw_hold::under_way()) return;
  const draw_hold::Scope drawing;
  // Frees asked for during the frame wait for its end (the hold above), so the cameras taken here
  // live through it.
  const std::vector<Camera*> cameras = cameras_of_frame();
  if (antialias != 0) {
    glClear(GL_ACCUM_BUFFER_BIT);
    for (int pass = 0; pass < aa_passes; ++pass) {
      aa_pass = pass;
      render_cameras(cameras);
      render_shadows(cameras);
      glAccum(GL_ACCUM, 1.0f / static_cast<float>(aa_passes));
    }
    aa_pass = 0;
    glAccum(GL_RETURN, 1.0f);
    glFlush();
  } else {
    render_cameras(cameras);
    render_shadows(cameras);
  }
  render_post_effects();
}

void Global::ClearWorld(int entities, int brushes, int textures) {
  if (entities) {
    // Shadow objects hold their casters and own volume meshes, effects hold their cameras: both go
    // before the entities they point at.
    ShadowObject::FreeAll();
    PostFX::DropAll();
    FreeCollisionPivots();
    drop_entries_of_listed_trees();
    while (!Entity::entity_list.empty()) {
      Entity* first = Entity::entity_list.front();
      first->FreeEntity();
      Entity::entity_list.drop_front_if(first);  // by address: a free that kept it must not loop
    }
    Entity::animate_list.clear();
    Camera::cam_list.clear();
    camera_in_use = nullptr;
    ClearCollisions();
    Pick::pick_list.clear();
    while (!Constraint::constraint_list.empty()) Constraint::FreeConstraint(Constraint::constraint_list.front());
    while (!RigidBody::rigid_body_list.empty()) RigidBody::FreeRigidBody(RigidBody::rigid_body_list.front());
    for (Action* action : Action::action_list) action->act = 0;
  }
  if (brushes) {
    while (!Brush::brush_list.empty()) {
      Brush* first = Brush::brush_list.front();
      first->FreeBrush();
      Brush::brush_list.drop_front_if(first);  // by address: a free that kept it must not loop
    }
    while (!Shader::shader_list.empty()) {
      Shader* first = Shader::shader_list.front();
      first->FreeShader();
      std::erase(Shader::shader_list, first);
    }
  }
  if (textures) {
    // A texture that another loaded record still matches stays on its first free and goes on the
    // second; past that it is taken out of the cache by address, so the loop always ends.
    while (!Texture::tex_list.empty()) {
      Texture* first = Texture::tex_list.front();
      first->FreeTexture();
      if (!Texture::tex_list.empty() && Texture::tex_list.front() == first) first->FreeTexture();
      if (!Texture::tex_list.empty() && Texture::tex_list.front() == first) Texture::Unlist(Texture::tex_list, first);
    }
  }
}
