// The emitter and batch registries and their lifetime; emitting and drawing come with the
// particle code.
#include "engine/core/motion/particles.h"

#include <algorithm>

std::vector<ParticleEmitter*> ParticleEmitter::emitter_list;
std::vector<ParticleBatch*> ParticleBatch::batch_list;

ParticleEmitter* ParticleEmitter::CreateParticleEmitter(Entity*, Entity*) { return nullptr; }

void ParticleEmitter::EmitterVector(float, float, float, float, float, float) {}
void ParticleEmitter::EmitterRate(float) {}
void ParticleEmitter::EmitterVariance(float) {}
void ParticleEmitter::EmitterParticleLife(int, int, int) {}
void ParticleEmitter::EmitterParticleSpeed(float, float) {}
void ParticleEmitter::EmitterParticleAlpha(float, float, float, int) {}
void ParticleEmitter::EmitterParticleScale(float, float, float, float, float, float, int) {}
void ParticleEmitter::EmitterParticleColor(float, float, float, float, float, float, float, float, float, int) {}
void ParticleEmitter::EmitterParticleRotate(float, float, float, int) {}
void ParticleEmitter::EmitterParticleFunction(ParticleFunction) {}

Entity* ParticleEmitter::CopyEntity(Entity*) { return nullptr; }

void ParticleEmitter::FreeEntity() {
  std::erase(emitter_list, this);
  Entity::FreeEntity();
  ReleaseEntityStorage();
  delete this;
}

void ParticleEmitter::Update() {}

ParticleBatch* ParticleBatch::GetParticleBatch(Texture*, int, int) { return nullptr; }

void ParticleBatch::FreeEntity() {
  // A freed batch must not be found again by the next lookup.
  std::erase(batch_list, this);
  Mesh::FreeEntity();
}

void ParticleBatch::Render() {}
