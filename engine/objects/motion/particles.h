// TParticleEmitter and TParticleBatch: the entity handle over a core particle emitter with its
// settings, and the mesh handle over a core particle batch.
#pragma once

#include <memory>

#include "engine/objects/scene/entity.h"
#include "engine/objects/mesh/mesh.h"

class ParticleBatch;
class ParticleEmitter;

class TParticleEmitter : public TEntity {
 public:
  // Called for every live particle each update with its core address and remaining life.
  using ParticleFunction = int (*)(Entity* particle, int life);

  ParticleEmitter* emitter() const;

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent_ent = nullptr) override;
  // The core emitter steps in the world update; the handle has nothing to do.
  int Update() override { return 0; }
  void InitFields() override;
  static std::shared_ptr<TParticleEmitter> CreateObject(ParticleEmitter* instance);
  static std::shared_ptr<TParticleEmitter> CreateParticleEmitter(const std::shared_ptr<TEntity>& particle,
                                                                 const std::shared_ptr<TEntity>& parent_ent = nullptr);
  int EmitterVector(float ax, float ay, float az, float bx, float by, float bz);
  int EmitterRate(float rate);
  int EmitterParticleLife(int delay, int min, int range);
  int EmitterParticleFunction(ParticleFunction function);
  int EmitterParticleSpeed(float speed, float speed2);
  int EmitterVariance(float variance);
  int EmitterParticleAlpha(float start, float end, float mid, int curve);
  int EmitterParticleScale(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, int curve);
  int EmitterParticleColor(float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3, float b3,
                           int curve);
  int EmitterParticleRotate(float start, float end, float mid, int curve);
};

class TParticleBatch : public TMesh {
 public:
  void InitFields() override;
  static std::shared_ptr<TParticleBatch> CreateObject(ParticleBatch* instance);
};

// The emitters' random draws come from the platform's seedable generator, so that a program's
// seed repeats its particles too.
void use_platform_random_for_particles();
