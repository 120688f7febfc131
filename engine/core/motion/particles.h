// Particles: emitters that spawn copies of a template entity every world update and move, fade,
// tint, scale and turn them over their lives, and particle batches, meshes that draw many sprites
// as GL point sprites in one call.
#pragma once

#include <list>
#include <vector>

#include "engine/core/scene/entity.h"
#include "engine/core/mesh/mesh.h"

class Texture;

// One live particle of an emitter.
struct Particle {
  Entity* entity = nullptr;  // owned by the emitter; null once something else freed it
  int life = 0;              // remaining updates
  int first_life = 0;        // the life drawn at emission, for showing it after the delay
  float vx = 0, vy = 0, vz = 0;  // velocity per update, interface z
  float accel_start[3] = {0, 0, 0};
  float accel_end[3] = {0, 0, 0};
};

class ParticleEmitter : public Entity {
 public:
  // Called for every live particle each update with its remaining life.
  using ParticleFunction = int (*)(Entity* particle, int life);
  // A draw of the emitters' random numbers: 0 to 32767.
  using RandomSource = int (*)();

  // Members in accessor order.
  int frame_count = 0;
  std::list<Particle> particles;  // oldest first
  Entity* particle = nullptr;     // the template; not owned, null once freed
  int rate_interval = 1;
  int life_delay = 0;
  int life_min = 0;
  int life_max = 0;
  int last_life = 0;
  float accel_start[3] = {0, 0, 0};
  float accel_end[3] = {0, 0, 0};
  float variance = 0;
  float speed = 0.005f;
  float speed2 = 0;
  float alpha_start = 0, alpha_end = 0, alpha_mid = 0;
  float alpha_curve = 0;
  float color_start[3] = {255, 255, 255}, color_end[3] = {255, 255, 255}, color_mid[3] = {255, 255, 255};
  float color_curve = 0;
  float scale_start[2] = {1, 1}, scale_end[2] = {1, 1}, scale_mid[2] = {1, 1};
  float scale_curve = 0;
  float rot_start = 0, rot_end = 0, rot_mid = 0;
  float rot_curve = 0;
  ParticleFunction particle_function = nullptr;
  // Outside the accessor numbering: the emitter's entry in emitter_list (its end while unlisted).
  std::list<ParticleEmitter*>::iterator listed = emitter_list.end();

  // The emitters in creation order; the world update runs each one's Update. A list, so that an
  // emitter's free takes it out through its own entry.
  static std::list<ParticleEmitter*> emitter_list;
  // Where life and direction draws come from; tests and the object layer may replace it.
  static RandomSource random_source;
  // The core's own generator (the classic runtime-library one, values 0 to 32767) and its seed.
  static int DefaultRandom();
  static void SeedDefaultRandom(unsigned int seed);
  // Runs every listed emitter's Update once, in list order. An emitter freed meanwhile (by itself
  // or another's callback) leaves the walk without making the next one miss its step; one made
  // meanwhile is updated in the same walk.
  static void UpdateAll();

  // An emitter of copies of particle under parent_ent (null: the root pivot), in the entity and
  // emitter registries, class "Emitter".
  static ParticleEmitter* CreateParticleEmitter(Entity* particle, Entity* parent_ent);

  void EmitterVector(float ax, float ay, float az, float bx, float by, float bz);
  // A rate of 0 or less, or one so small that its interval does not fit an int, never emits.
  void EmitterRate(float rate);
  void EmitterVariance(float v);
  void EmitterParticleLife(int delay, int min, int range);
  void EmitterParticleSpeed(float s, float s2);
  void EmitterParticleAlpha(float start, float end, float mid, int curve);
  void EmitterParticleScale(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, int curve);
  void EmitterParticleColor(float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3, float b3,
                            int curve);
  void EmitterParticleRotate(float start, float end, float mid, int curve);
  void EmitterParticleFunction(ParticleFunction function);

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  void Update() override;

  // The freed-object notice's subscriber: a freed template stops the emission of its emitters, a
  // particle freed by any other road leaves its emitter's list.
  static void EntityFreed(Entity* ent);

 protected:
  ParticleEmitter() = default;

 private:
  // Lists the emitter last in emitter_list.
  static void Enlist(ParticleEmitter* emitter);
  void Emit();
  // One particle's step; false when the particle is gone (its record is then to be removed).
  bool Step(Particle& p);
};

// The batch's key and per-point changes live in inherited members: brush texture 0, blend and
// order are the key; brush red, green, blue and alpha hold the per-trail colour change plus 2;
// px, py, pz the displacement added to every point per update.
class ParticleBatch : public Mesh {
 public:
  int trail = 1;  // updates a point lives; below 1 counts as 1

  static std::vector<ParticleBatch*> batch_list;

  // The batch for this texture, blend mode and order, made when none exists yet; never null.
  static ParticleBatch* GetParticleBatch(Texture* tex, int blend, int order);

  void FreeEntity() override;
  // Draws the points, then moves, tints and ages them.
  void Render() override;
  // The trail motion and ageing that follow the draw; needs no GL.
  void AgePoints();

 protected:
  ParticleBatch() { kinds |= kParticleBatchKind; }
};
