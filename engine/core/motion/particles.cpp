// Particle emitters: creation, settings, copying and freeing, and the per-update step that emits
// a particle and moves, fades, tints, scales and turns every live one.
#include "engine/core/motion/particles.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "engine/core/render/sprite.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

std::list<ParticleEmitter*> ParticleEmitter::emitter_list;
ParticleEmitter::RandomSource ParticleEmitter::random_source = &ParticleEmitter::DefaultRandom;

namespace {

unsigned long random_state = 1;

// Every entity that has been made an emitter's template and not freed since: the free of any
// other entity has no emitter to look through.
std::unordered_set<const Entity*>& templates() {
  static std::unordered_set<const Entity*> set;
  return set;
}

// The single-precision 1/32767 the direction draws are scaled by.
constexpr float kRandScale = 1.0f / 32767.0f;

// A curve value at e (1 at birth, falling towards 0): linear, or through the middle value.
float curve_value(float start, float end, float mid, float curve, float e) {
  const float f = 1 - e;
  if (curve > 0) return (mid * f + start * e) * e + (mid * e + end * f) * f;
  return start * e + end * f;
}

}  // namespace

int ParticleEmitter::DefaultRandom() {
  random_state = random_state * 1103515245ul + 12345ul;
  return static_cast<int>((random_state / 65536ul) % 32768ul);
}

void ParticleEmitter::SeedDefaultRandom(unsigned int seed) { random_state = seed; }

ParticleEmitter* ParticleEmitter::CreateParticleEmitter(Entity* particle, Entity* parent_ent) {
  auto* emitter = new ParticleEmitter;
  emitter->particle = particle;
  if (particle) templates().insert(particle);
  Register(emitter, parent_ent ? parent_ent : Global::root_ent, "Emitter");
  Enlist(emitter);
  return emitter;
}

void ParticleEmitter::EmitterVector(float ax, float ay, float az, float bx, float by, float bz) {
  accel_start[0] = ax * speed;
  accel_start[1] = ay * speed;
  accel_start[2] = az * speed;
  accel_end[0] = bx * speed2;
  accel_end[1] = by * speed2;
  accel_end[2] = bz * speed2;
}

void ParticleEmitter::EmitterRate(float rate) {
  // 1 / 0 and intervals beyond an int have no int value; such a rate means no emission at all.
  const double interval = rate > 0 ? 1.0 / static_cast<double>(rate) : INFINITY;
  rate_interval = interval < static_cast<double>(INT_MAX) ? static_cast<int>(interval) : INT_MAX;
}

void ParticleEmitter::EmitterVariance(float v) { variance = v; }

void ParticleEmitter::EmitterParticleLife(int delay, int min, int range) {
  life_delay = delay;
  life_min = min;
  // Wrapping is left to unsigned arithmetic: an extreme range gives some life, never undefined.
  life_max = static_cast<int>(static_cast<unsigned>(min) + static_cast<unsigned>(range));
}

void ParticleEmitter::EmitterParticleSpeed(float s, float s2) {
  speed = s;
  speed2 = s2;
}

void ParticleEmitter::EmitterParticleAlpha(float start, float end, float mid, int curve) {
  alpha_start = start;
  alpha_end = end;
  alpha_mid = mid;
  alpha_curve = static_cast<float>(curve);
}

void ParticleEmitter::EmitterParticleScale(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                                           int curve) {
  scale_start[0] = sx1;
  scale_start[1] = sy1;
  scale_end[0] = sx2;
  scale_end[1] = sy2;
  scale_mid[0] = sx3;
  scale_mid[1] = sy3;
  scale_curve = static_cast<float>(curve);
}

void ParticleEmitter::EmitterParticleColor(float r1, float g1, float b1, float r2, float g2, float b2, float r3,
                                           float g3, float b3, int curve) {
  const float start[3] = {r1, g1, b1}, end[3] = {r2, g2, b2}, mid[3] = {r3, g3, b3};
  std::copy(start, start + 3, color_start);
  std::copy(end, end + 3, color_end);
  std::copy(mid, mid + 3, color_mid);
  color_curve = static_cast<float>(curve);
}

void ParticleEmitter::EmitterParticleRotate(float start, float end, float mid, int curve) {
  rot_start = start;
  rot_end = end;
  rot_mid = mid;
  rot_curve = static_cast<float>(curve);
}

void ParticleEmitter::EmitterParticleFunction(ParticleFunction function) { particle_function = function; }

Entity* ParticleEmitter::CopyEntity(Entity* parent_ent) {
  auto* copy = new ParticleEmitter;
  // The copy's world matrix follows from its copied local transform under the parent, so that it
  // emits from where it stands rather than from the parent's origin.
  CopyEntityPart(copy, parent_ent ? parent_ent : Global::root_ent);
  copy->particle = particle;
  if (particle) templates().insert(particle);
  copy->rate_interval = rate_interval;
  copy->life_delay = life_delay;
  copy->life_min = life_min;
  copy->life_max = life_max;
  copy->last_life = last_life;
  std::copy(accel_start, accel_start + 3, copy->accel_start);
  std::copy(accel_end, accel_end + 3, copy->accel_end);
  copy->variance = variance;
  copy->speed = speed;
  copy->speed2 = speed2;
  copy->alpha_start = alpha_start;
  copy->alpha_end = alpha_end;
  copy->alpha_mid = alpha_mid;
  copy->alpha_curve = alpha_curve;
  std::copy(color_start, color_start + 3, copy->color_start);
  std::copy(color_end, color_end + 3, copy->color_end);
  std::copy(color_mid, color_mid + 3, copy->color_mid);
  copy->color_curve = color_curve;
  std::copy(scale_start, scale_start + 2, copy->scale_start);
  std::copy(scale_end, scale_end + 2, copy->scale_end);
  std::copy(scale_mid, scale_mid + 2, copy->scale_mid);
  copy->scale_curve = scale_curve;
  copy->rot_start = rot_start;
  copy->rot_end = rot_end;
  copy->rot_mid = rot_mid;
  copy->rot_curve = rot_curve;
  copy->particle_function = particle_function;
  Enlist(copy);
  return copy;
}

namespace {

// The emitter whose particle is being stepped, and whether a callback freed it meanwhile: its
// update then stops at once, touching nothing of it.
const ParticleEmitter* stepping = nullptr;
bool stepping_freed = false;

// While UpdateAll runs, the entry of the emitter it updates next (the list's end once it is past
// the last): a free of that emitter moves it on, and an emitter made at the end is updated too.
bool updating = false;
std::list<ParticleEmitter*>::iterator update_next;

}  // namespace

void ParticleEmitter::Enlist(ParticleEmitter* emitter) {
  emitter->listed = emitter_list.insert(emitter_list.end(), emitter);
  if (updating && update_next == emitter_list.end()) update_next = emitter->listed;
}

void ParticleEmitter::UpdateAll() {
  updating = true;
  for (update_next = emitter_list.begin(); update_next != emitter_list.end();) (*update_next++)->Update();
  updating = false;
}

void ParticleEmitter::FreeEntity() {
  if (stepping == this) stepping_freed = true;
  if (listed != emitter_list.end()) {
    if (updating && update_next == listed) ++update_next;
    emitter_list.erase(listed);
    listed = emitter_list.end();
  }
  // The list is taken out first: each particle's free raises the notice, which must find nothing
  // of this emitter to change.
  std::list<Particle> live = std::move(particles);
  particles.clear();
  for (Particle& p : live)
    if (p.entity) {
      p.entity->particle_record = nullptr;
      p.entity->FreeEntity();
    }
  Entity::FreeEntity();
  ReleaseEntityStorage();
  delete this;
}

void ParticleEmitter::EntityFreed(Entity* ent) {
  // Marked rather than erased: the notice may come from inside a step walking the list.
  if (Particle* rec = ent->particle_record) {
    if (rec->entity == ent) rec->entity = nullptr;
    ent->particle_record = nullptr;
  }
  if (templates().erase(ent) == 0) return;
  for (ParticleEmitter* emitter : emitter_list)
    if (emitter->particle == ent) emitter->particle = nullptr;
}

void ParticleEmitter::Emit() {
  frame_count = 0;
  Entity* p = particle->CopyEntity(nullptr);
  if (!p) return;
  p->hide = 1;

  int life = life_min;
  if (life_max != life_min) {
    const long long range = static_cast<long long>(life_max) - life_min;
    life = static_cast<int>(life_min + random_source() % range);
  }
  last_life = life;

  const Matrix& m = mat;
  p->px = m.grid[3][0];
  p->py = m.grid[3][1];
  p->pz = -m.grid[3][2];

  float x = 0, y = 0, s = speed;
  if (static_cast<double>(variance) > 1e-9) {
    const int r1 = random_source(), r2 = random_source(), r3 = random_source();
    x = static_cast<float>(static_cast<float>(r1) * (variance * kRandScale) - variance * 0.5);
    y = static_cast<float>(static_cast<float>(r2) * (variance * kRandScale) - variance * 0.5);
    s = static_cast<float>((speed - variance * 0.5) + static_cast<float>(r3) * variance * kRandScale);
  }

  const auto& g = m.grid;
  const float w = g[0][3] + g[1][3] + g[2][3] + g[3][3];
  Particle rec;
  rec.entity = p;
  rec.life = life;
  rec.first_life = life;
  rec.vx = (x * g[0][0] + y * g[1][0] - s * g[2][0]) / w;
  rec.vy = (x * g[0][1] + y * g[1][1] - s * g[2][1]) / w;
  rec.vz = -(x * g[0][2] + y * g[1][2] - s * g[2][2]) / w;
  std::copy(accel_start, accel_start + 3, rec.accel_start);
  std::copy(accel_end, accel_end + 3, rec.accel_end);
  particles.push_back(rec);
  p->particle_record = &particles.back();
}

bool ParticleEmitter::Step(Particle& rec) {
  Entity* p = rec.entity;
  // A life range that leaves life_max at or below 0 has no fraction of life; such particles stay
  // at their start values.
  const float e = life_max > 0 ? static_cast<float>(rec.life) / static_cast<float>(life_max) : 1.0f;
  const float f = 1 - e;

  if (rec.life == rec.first_life - life_delay) p->hide = 0;

  const float a = curve_value(alpha_start, alpha_end, alpha_mid, alpha_curve, e);
  if (a > 1)
    p->EntityAlpha(1, 0);
  else if (a > 0)
    p->EntityAlpha(a, 0);

  auto* sprite = dynamic_cast<Sprite*>(p);
  if (sprite) {
    const float sx = curve_value(scale_start[0], scale_end[0], scale_mid[0], scale_curve, e);
    const float sy = curve_value(scale_start[1], scale_end[1], scale_mid[1], scale_curve, e);
    if (sx > 0 && sy > 0) sprite->ScaleSprite(sx, sy);
  }

  float rgb[3];
  for (int k = 0; k < 3; ++k) rgb[k] = curve_value(color_start[k], color_end[k], color_mid[k], color_curve, e);
  p->EntityColor(rgb[0], rgb[1], rgb[2], 0);

  if (sprite) {
    const float q = curve_value(rot_start, rot_end, rot_mid, rot_curve, e);
    const long double angle = std::fmod(static_cast<long double>(sprite->angle) + q, 360.0L);
    if (!std::isnan(angle)) sprite->RotateSprite(static_cast<float>(angle));
  }

  if (particle_function) {
    particle_function(p, rec.life);
    if (stepping_freed) return false;  // the callback freed the emitter, and rec with it
    if (!rec.entity) return false;     // the callback freed it
  }

  rec.vx += rec.accel_start[0] * e + rec.accel_end[0] * f;
  rec.vy += rec.accel_start[1] * e + rec.accel_end[1] * f;
  rec.vz += rec.accel_start[2] * e + rec.accel_end[2] * f;
  p->px += rec.vx;
  p->py += rec.vy;
  p->pz += rec.vz;
  p->mat.grid[3][0] = p->px;
  p->mat.grid[3][1] = p->py;
  p->mat.grid[3][2] = -p->pz;
  p->MarkPlaced();

  rec.life -= 1;
  return true;
}

void ParticleEmitter::Update() {
  if (frame_count < INT_MAX) frame_count += 1;
  if (hide == 0 && frame_count > rate_interval && particle) Emit();

  for (auto it = particles.begin(); it != particles.end();) {
    if (!it->entity) {
      it = particles.erase(it);
      continue;
    }
    if (it->life < 1) {
      Entity* p = it->entity;
      p->particle_record = nullptr;
      it = particles.erase(it);
      p->FreeEntity();
      continue;
    }
    stepping = this;
    const bool stepped = Step(*it);
    stepping = nullptr;
    if (stepping_freed) {
      stepping_freed = false;
      return;
    }
    if (!stepped) {
      it = particles.erase(it);
      continue;
    }
    ++it;
  }
}
