// Particles: emitters that spawn copies of a template entity every world update, and particle
// batches, meshes that draw many sprites as GL point sprites. Emission and drawing come with the
// particle code; until then no emitter or batch is made.
#pragma once

#include <vector>

#include "engine/core/scene/entity.h"
#include "engine/core/mesh/mesh.h"

class Texture;

class ParticleEmitter : public Entity {
 public:
  // Called for every live particle each update with its remaining life.
  using ParticleFunction = int (*)(Entity* particle, int life);

  // The emitters in creation order; the world update runs each one's Update.
  static std::vector<ParticleEmitter*> emitter_list;

  // An emitter of copies of particle under parent, in the entity and emitter registries.
  static ParticleEmitter* CreateParticleEmitter(Entity* particle, Entity* parent_ent);

  void EmitterVector(float ax, float ay, float az, float bx, float by, float bz);
  void EmitterRate(float rate);
  void EmitterVariance(float variance);
  void EmitterParticleLife(int delay, int min, int range);
  void EmitterParticleSpeed(float speed, float speed2);
  void EmitterParticleAlpha(float start, float end, float mid, int curve);
  void EmitterParticleScale(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, int curve);
  void EmitterParticleColor(float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3, float b3,
                            int curve);
  void EmitterParticleRotate(float start, float end, float mid, int curve);
  void EmitterParticleFunction(ParticleFunction function);

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
  void Update() override;

 protected:
  ParticleEmitter() = default;
};

// The batch's key and per-point changes live in inherited members: brush texture 0, blend and
// order are the key; brush red, green, blue and alpha hold the per-trail colour change plus 2;
// px, py, pz the displacement added to every point per update.
class ParticleBatch : public Mesh {
 public:
  int trail = 1;  // updates a point lives

  static std::vector<ParticleBatch*> batch_list;

  // The batch for this texture, blend mode and order, made when none exists yet.
  static ParticleBatch* GetParticleBatch(Texture* tex, int blend, int order);

  void FreeEntity() override;
  void Render() override;

 protected:
  ParticleBatch() = default;
};
