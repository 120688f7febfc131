// The program's particle emitter commands: creation and the emitter settings.
#include <utility>

#include "engine/objects/commands/commands_call.h"
#include "engine/objects/motion/particles.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/tarnel.h"

namespace {

// A setting reaches only an emitter that still exists: a freed one's address may be reused.
template <typename M, typename... Args>
int on_live(const EmitterH& emitter, M method, Args&&... args) {
  // The inner parentheses are required, since a call binds more tightly than the member pointer
  // operator. The method's own result is dropped.
  if (alive(emitter)) ((*emitter).*method)(std::forward<Args>(args)...);
  // The answer is 0 whether or not the setting was applied.
  return 0;
}

}  // namespace

EmitterH CreateParticleEmitter(const Ent& particle, const Ent& parent) {
  // Only a particle that is set but no longer exists is refused. A null one passes this test and
  // goes on to the creator; the null check must stay first, as exists is read through the handle.
  if (particle && !particle->exists) return nullptr;
  return commands::made_under(parent, &TParticleEmitter::CreateParticleEmitter, particle);
}
int EmitterVector(const EmitterH& emitter, float ax, float ay, float az, float bx, float by, float bz) {
  return on_live(emitter, &TParticleEmitter::EmitterVector, ax, ay, az, bx, by, bz);
}
int EmitterRate(const EmitterH& emitter, float rate) { return on_live(emitter, &TParticleEmitter::EmitterRate, rate); }
// The third value is forwarded as a range and is not turned into a maximum here.
int EmitterParticleLife(const EmitterH& emitter, int delay, int min, int range) {
  return on_live(emitter, &TParticleEmitter::EmitterParticleLife, delay, min, range);
}
int EmitterParticleFunction(const EmitterH& emitter, TParticleEmitter::ParticleFunction function) {
  return on_live(emitter, &TParticleEmitter::EmitterParticleFunction, function);
}
int EmitterParticleSpeed(const EmitterH& emitter, float speed, float variance) {
  return on_live(emitter, &TParticleEmitter::EmitterParticleSpeed, speed, variance);
}
int EmitterVariance(const EmitterH& emitter, float variance) {
  return on_live(emitter, &TParticleEmitter::EmitterVariance, variance);
}
int EmitterParticleAlpha(const EmitterH& emitter, float start, float end, float variance, int curve) {
  return on_live(emitter, &TParticleEmitter::EmitterParticleAlpha, start, end, variance, curve);
}
// The sizes are three x and y pairs in order, followed by the curve.
int EmitterParticleScale(const EmitterH& emitter, float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                         int curve) {
  return on_live(emitter, &TParticleEmitter::EmitterParticleScale, sx1, sy1, sx2, sy2, sx3, sy3, curve);
}
// Three red, green and blue triples in order. All nine are float, so exchanged channels compile
// unnoticed, and nothing is clamped here.
int EmitterParticleColor(const EmitterH& emitter, float r1, float g1, float b1, float r2, float g2, float b2, float r3,
                         float g3, float b3, int curve) {
  return on_live(emitter, &TParticleEmitter::EmitterParticleColor, r1, g1, b1, r2, g2, b2, r3, g3, b3, curve);
}
int EmitterParticleRotate(const EmitterH& emitter, float start, float end, float variance, int curve) {
  return on_live(emitter, &TParticleEmitter::EmitterParticleRotate, start, end, variance, curve);
}
