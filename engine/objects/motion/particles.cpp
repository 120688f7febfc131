// TParticleEmitter and TParticleBatch: creation, copies and the forwards of the emitter settings.
#include "engine/objects/motion/particles.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/motion/particles.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/mesh/mesh.h"
#include "platform/random.h"

namespace {


// Matches the plain function pointer that the core's emitters draw through: no arguments, with the
// bounds 0 and 32767 fixed here.
int platform_draw() { return platform::Rand(0, 32767); }

}  // namespace

// The source is a static member, so one call switches every emitter, those already made included.
// Draws made before the call do not come from the platform's generator.
void use_platform_random_for_particles() { ParticleEmitter::random_source = &platform_draw; }

// The cast is unchecked and relies on CreateObject, which accepts only a ParticleEmitter address
// for this handle type. A null core address stays null through it.
ParticleEmitter* TParticleEmitter::emitter() const { return static_cast<ParticleEmitter*>(core_of(this)); }

std::shared_ptr<TParticleEmitter> TParticleEmitter::CreateObject(ParticleEmitter* address) {
  return create_entity_handle<TParticleEmitter>(address);
}

// Only the entity fields are bound; an emitter's own settings are reached through the setters
// below, not through bound members.
void TParticleEmitter::InitFields() { TEntity::InitFields(); }

std::shared_ptr<TParticleEmitter> TParticleEmitter::CreateParticleEmitter(const std::shared_ptr<TEntity>& particle,
                                                                          const std::shared_ptr<TEntity>& parent_ent) {
  return CreateObject(CreateParticleEmitter_(core_of(particle), core_of(parent_ent)));
}

// Gives null when this handle has no core object left. Otherwise the core makes the whole copy
// first, and only then are the new emitter and its copied descendants given handles.
std::shared_ptr<TEntity> TParticleEmitter::CopyEntity(const std::shared_ptr<TEntity>& parent_ent) {
  if (!core_of(this)) return nullptr;
  // CopyEntity_ hands back a general entity, so the checked cast yields null if it is not an
  // emitter.
  auto copy = CreateObject(dynamic_cast<ParticleEmitter*>(CopyEntity_(core_of(this), core_of(parent_ent))));
  wrap_copied_descendants(copy);
  TPick::FollowAppends_();
  return copy;
}

// Like the setters after it, this passes its values on unchanged and returns 0, so the result
// tells the caller nothing.
int TParticleEmitter::EmitterVector(float ax, float ay, float az, float bx, float by, float bz) {
  EmitterVector_(emitter(), ax, ay, az, bx, by, bz);
  return 0;
}
int TParticleEmitter::EmitterRate(float rate) {
  EmitterRate_(emitter(), rate);
  return 0;
}
int TParticleEmitter::EmitterParticleLife(int delay, int min, int range) {
  EmitterParticleLife_(emitter(), delay, min, range);
  return 0;
}
int TParticleEmitter::EmitterParticleFunction(ParticleFunction function) {
  EmitterParticleFunction_(emitter(), function);
  return 0;
}
int TParticleEmitter::EmitterParticleSpeed(float speed, float speed2) {
  EmitterParticleSpeed_(emitter(), speed, speed2);
  return 0;
}
int TParticleEmitter::EmitterVariance(float variance) {
  EmitterVariance_(emitter(), variance);
  return 0;
}
// The middle value comes after the end value: 1, 0, 0.5 means start 1, end 0 and mid 0.5.
// EmitterParticleRotate takes the same order.
int TParticleEmitter::EmitterParticleAlpha(float start, float end, float mid, int curve) {
  EmitterParticleAlpha_(emitter(), start, end, mid, curve);
  return 0;
}
int TParticleEmitter::EmitterParticleScale(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                                           int curve) {
  EmitterParticleScale_(emitter(), sx1, sy1, sx2, sy2, sx3, sy3, curve);
  return 0;
}
int TParticleEmitter::EmitterParticleColor(float r1, float g1, float b1, float r2, float g2, float b2, float r3,
                                           float g3, float b3, int curve) {
  EmitterParticleColor_(emitter(), r1, g1, b1, r2, g2, b2, r3, g3, b3, curve);
  return 0;
}
int TParticleEmitter::EmitterParticleRotate(float start, float end, float mid, int curve) {
  EmitterParticleRotate_(emitter(), start, end, mid, curve);
  return 0;
}

void TParticleBatch::InitFields() { TMesh::InitFields(); }

std::shared_ptr<TParticleBatch> TParticleBatch::CreateObject(ParticleBatch* address) {
  return create_entity_handle<TParticleBatch>(address);
}
