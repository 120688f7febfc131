// Particle emitter and batch handles: creation and copies of the emitter type, the settings and
// the callback reaching the core, particles seeded by the program's random seed, freeing through
// the handle, and batch handles mirroring their surfaces.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/motion/particles.h"
#include "engine/core/scene/entity.h"
#include "platform/random.h"
#include "tests/objects/objects_fixture.h"

namespace {

using R = HandleRegistry;

// Drives particle emitters and batches through the object commands and checks the outcome on the
// core objects behind the handles. Most tests make a template sprite, build an emitter from it,
// set its rate and life, and let UpdateWorld emit before reading the core particle list. Each test
// frees both emitter and template, because the fixture's teardown compares the core entity count
// with the one taken at the start.
class ParticleHandles : public objtest::ObjectsTest {};

// The cast is unchecked, so the handle must be non-null and still hold its emitter; the tests call
// this only before FreeEntity.
ParticleEmitter* core(const EmitterH& h) { return static_cast<ParticleEmitter*>(h->instance); }

TEST_F(ParticleHandles, EmittersAreMadeCopiedAndUpdatedAsEmitters) {
  auto tmpl = CreateSprite();
  auto e = CreateParticleEmitter(tmpl);
  ASSERT_TRUE(e);
  EXPECT_EQ(TEntity::GetObject(e->instance), e);
  EXPECT_EQ(e->Update(), 0);
  EXPECT_EQ(EntityClass(e), "Emitter");
  EXPECT_TRUE(objtest::MirrorsMatch());
  auto copy = e->CopyEntity();
  EXPECT_TRUE(std::dynamic_pointer_cast<TParticleEmitter>(copy));
  EXPECT_EQ(ParticleEmitter::emitter_list.size(), 2u);
  EXPECT_FALSE(CreateParticleEmitter(nullptr)) << "no template, no emitter";
  FreeEntity(copy);
  FreeEntity(e);
  FreeEntity(tmpl);
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
}

TEST_F(ParticleHandles, SettingsReachTheCoreEmitter) {
  auto tmpl = CreateSprite();
  auto e = CreateParticleEmitter(tmpl);
  ParticleEmitter* c = core(e);
  EmitterRate(e, 0.25f);
  // The core keeps updates per particle, the inverse of the rate: 1 / 0.25 = 4.
  EXPECT_EQ(c->rate_interval, 4);
  EmitterParticleLife(e, 1, 5, 3);
  EXPECT_EQ(c->life_delay, 1);
  // The last two life arguments are added, 5 + 3 = 8; the delay stays separate.
  EXPECT_EQ(c->life_max, 8);
  EmitterParticleSpeed(e, 2, 3);
  EmitterVector(e, 1, 0, 0, 0, 1, 0);
  // The two directions are scaled by the two speeds: x is 1 * 2 at the start, y is 1 * 3 at the
  // end.
  EXPECT_FLOAT_EQ(c->accel_start[0], 2);
  EXPECT_FLOAT_EQ(c->accel_end[1], 3);
  EmitterVariance(e, 0.5f);
  EXPECT_FLOAT_EQ(c->variance, 0.5f);
  EmitterParticleAlpha(e, 0.1f, 0.2f, 0.3f, 1);
  // Arguments run start, end, mid, so the third value is the middle one; scale and colour below
  // follow the same order.
  EXPECT_FLOAT_EQ(c->alpha_mid, 0.3f);
  EXPECT_FLOAT_EQ(c->alpha_curve, 1);
  EmitterParticleScale(e, 1, 2, 3, 4, 5, 6, 2);
  EXPECT_FLOAT_EQ(c->scale_mid[1], 6);
  EmitterParticleColor(e, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0);
  EXPECT_FLOAT_EQ(c->color_end[2], 6);
  EmitterParticleRotate(e, 5, 6, 7, 1);
  EXPECT_FLOAT_EQ(c->rot_end, 6);
  FreeEntity(e);
  EXPECT_EQ(e->exists, 0);
  EXPECT_EQ(EmitterRate(e, 2), 0) << "a freed emitter is left alone";
  FreeEntity(tmpl);
}

// A free function cannot capture state, so the callback records here; the test clears it first.
std::vector<Entity*> seen;
int see(Entity* particle, int) {
  seen.push_back(particle);
  return 0;
}

TEST_F(ParticleHandles, TheCallbackGetsEachParticlesCoreAddress) {
  seen.clear();
  auto tmpl = CreateSprite();
  auto e = CreateParticleEmitter(tmpl);
  EmitterRate(e, 2);
  EmitterParticleLife(e, 0, 10, 0);
  EmitterParticleFunction(e, &see);
  UpdateWorld();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.front(), core(e)->particles.front().entity);
  // Counted after the update, so the total already includes the particle that must go with its
  // emitter.
  const std::size_t entities = Entity::entity_list.size();
  FreeEntity(e);
  EXPECT_EQ(Entity::entity_list.size(), entities - 2) << "the emitter and its particle";
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(tmpl);
}

// Particles are core entities without handles, appended to the entity registry and the root's
// children by each update; the mirrors pass over them and the root waits for their handles.
TEST_F(ParticleHandles, AnUpdatesParticlesLeaveTheMirrorsOnTheRegistries) {
  auto tmpl = CreateSprite();
  auto e = CreateParticleEmitter(tmpl);
  EmitterRate(e, 1);
  EmitterParticleLife(e, 0, 10, 0);
  for (int frame = 0; frame < 3; ++frame) {
    UpdateWorld();
    // Checked after each update, since a later one adds further unwrapped entities to the lists.
    EXPECT_TRUE(objtest::MirrorsMatch()) << "frame " << frame;
  }
  // Without this the mirror checks could pass simply because nothing was emitted.
  EXPECT_FALSE(core(e)->particles.empty()) << "the emitter made particles";
  FreeEntity(e);
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeEntity(tmpl);
}

// The first particle's velocity from an emitter with variance, after the program's seed.
float first_velocity(int seed) {
  // Seeding comes before the emitter exists and updates, so every random draw behind the velocity
  // follows from the seed.
  platform::SeedRnd(seed);
  auto tmpl = CreateSprite();
  auto e = CreateParticleEmitter(tmpl);
  EmitterRate(e, 2);
  EmitterParticleLife(e, 0, 10, 0);
  EmitterVariance(e, 1);
  UpdateWorld();
  const float vx = core(e)->particles.front().vx;
  FreeEntity(e);
  FreeEntity(tmpl);
  return vx;
}

TEST_F(ParticleHandles, TheProgramsSeedRepeatsItsParticles) {
  const int saved = platform::RndSeed();
  const float a = first_velocity(11);
  EXPECT_FLOAT_EQ(first_velocity(11), a);
  EXPECT_NE(first_velocity(12), a);
  // No speed or vector was set, so only the variance of 1 shows: a spread one unit wide, centred
  // on 0.
  EXPECT_GE(a, -0.5f);
  EXPECT_LE(a, 0.5f);
  platform::SeedRnd(saved);
}

TEST_F(ParticleHandles, ABatchHandleMirrorsItsSurface) {
  // The batch is made directly in the core and wrapped afterwards, so its surface exists before
  // the handle does and must be picked up by CreateObject.
  ParticleBatch* b = ParticleBatch::GetParticleBatch(nullptr, 3, 0);
  auto h = TParticleBatch::CreateObject(b);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->surf_list.size(), 1u);
  EXPECT_FALSE(TParticleBatch::CreateObject(nullptr));
  FreeEntity(h);
  EXPECT_TRUE(ParticleBatch::batch_list.empty());
}

}  // namespace
