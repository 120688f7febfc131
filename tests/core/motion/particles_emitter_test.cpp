// Particle emitters: emission rate and life, the velocity of a particle from speed, variance and
// the emitter's turn, the accelerations and curves per update, visibility, the callback, copies,
// and what freeing the emitter, its template or a particle leaves behind.
#include "engine/core/motion/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/render/sprite.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

namespace {

// Puts back the emitters' generator whatever a test set.
class EmitterTest : public ::testing::Test {
 protected:
  // Google Test builds a new fixture for each test, so saved_ is read before the test body can
  // change the source. TearDown also runs when an ASSERT has left the body early, so a script
  // never leaks into the next test.
  void TearDown() override { ParticleEmitter::random_source = saved_; }
  ParticleEmitter::RandomSource saved_ = ParticleEmitter::random_source;
};

// Scripted draws: the values given, in order, then 0.
std::vector<int> script;
// Index of the next value to hand out. Tests read it afterwards to learn how many scripted draws
// the emitter took.
std::size_t script_at = 0;
// Past the end it returns 0 and leaves script_at where it is, so script_at stops at script.size().
int scripted() { return script_at < script.size() ? script[script_at++] : 0; }
// Must be called before the update that emits, because the lives are drawn at emission. It
// replaces the generator for all emitters, which is why the tests that use it need the EmitterTest
// fixture.
void use_script(std::vector<int> values) {
  script = std::move(values);
  script_at = 0;
  ParticleEmitter::random_source = &scripted;
}

// An emitter of sprites that emits one particle on the first update and none after it: the
// particle's life is then read update by update.
struct OneParticle {
  // Declared before emitter because members are initialised in this order and the emitter's
  // initialiser takes tmpl.
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* emitter = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);

  // A rate of 2 gives interval 0, so the very first update emits. Delay and life range are 0, so
  // the particle is shown at once and lives exactly the life given.
  explicit OneParticle(int life) {
    emitter->EmitterRate(2);
    emitter->EmitterParticleLife(0, life, 0);
  }
  // The emitter goes first and takes any live particle with it. The template does not belong to
  // the emitter, so it needs its own free.
  ~OneParticle() {
    emitter->FreeEntity();
    tmpl->FreeEntity();
  }
  // Hiding stops further emission but not the stepping of particles already out. The first call
  // therefore emits and steps the particle, and later calls step it alone.
  void update() {
    emitter->Update();
    emitter->hide = 1;
  }
  // Null once the particle's life has run out, so tests check it before reading. The cast holds
  // because the template is a Sprite and particles are made from it.
  Sprite* sprite() const {
    return emitter->particles.empty() ? nullptr : static_cast<Sprite*>(emitter->particles.front().entity);
  }
};

// An emission comes once every interval + 1 updates: with rate 0.25 the interval is 4, four
// updates only count, and the fifth emits.
TEST_F(EmitterTest, RateGivesTheUpdatesThatEmit) {
  struct Case {
    float rate;  // 0 stands for the default
    std::vector<int> emitting;  // of updates 1 to 10
  };
  const Case cases[] = {
      {0, {2, 4, 6, 8, 10}},  // the default interval 1: every second update
      {0.25f, {5, 10}},        // interval 4
      {0.5f, {3, 6, 9}},       // interval 2
      {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // interval 0: every update, never more
      {-1, {}},
      {1e-12f, {}},  // an interval beyond an int
  };
  for (const Case& c : cases) {
    Sprite* tmpl = Sprite::CreateSprite(nullptr);
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
    if (c.rate != 0) e->EmitterRate(c.rate);
    // A life of 100 outlasts the ten updates, so the list never shrinks here and growth in its
    // size means an emission.
    e->EmitterParticleLife(0, 100, 0);
    std::vector<int> emitting;
    for (int u = 1; u <= 10; ++u) {
      const std::size_t before = e->particles.size();
      e->Update();
      if (e->particles.size() > before) emitting.push_back(u);
      EXPECT_LE(e->particles.size(), before + 1) << c.rate;
    }
    EXPECT_EQ(emitting, c.emitting) << "rate " << c.rate;
    e->FreeEntity();
    tmpl->FreeEntity();
  }
  // Rate 0 is tested apart from the table, where 0 means that EmitterRate is not called. No update
  // is run, so the kind of template does not matter.
  ParticleEmitter* zero = ParticleEmitter::CreateParticleEmitter(Pivot::CreatePivot(nullptr), nullptr);
  zero->EmitterRate(0);
  EXPECT_EQ(zero->rate_interval, INT_MAX);
  zero->FreeEntity();
}

// With the default settings a particle is made and freed within one Update, so neither list shows
// it. The emission can be seen only in frame_count, which runs 1, 0, 1, 0 as updates 2 and 4 emit.
TEST_F(EmitterTest, DefaultParticlesAreFreedInTheUpdateThatMadeThem) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  const std::size_t entities = Entity::entity_list.size();
  for (int u = 1; u <= 4; ++u) {
    e->Update();
    EXPECT_TRUE(e->particles.empty()) << u;
    EXPECT_EQ(Entity::entity_list.size(), entities) << u;
    EXPECT_EQ(e->frame_count, u % 2) << "emission resets the count on update " << u;
  }
  e->FreeEntity();
  tmpl->FreeEntity();
}

// The update that emits also steps the particle, so its life reads 9 after update 1 and 0 after
// update 10. A particle at 0 is still listed; the next update finds it spent and frees it instead
// of moving it.
TEST_F(EmitterTest, ALifeOfTenMovesTenTimesAndGoesOnTheEleventh) {
  OneParticle one(10);
  one.emitter->PositionEntity(1, 2, 3, 0);
  one.emitter->EmitterParticleSpeed(0.5f, 0);
  // Counted after the emitter and its template exist, so the one extra entity in the loop is the
  // particle itself.
  const std::size_t entities = Entity::entity_list.size();
  for (int u = 1; u <= 10; ++u) {
    one.update();
    ASSERT_EQ(one.emitter->particles.size(), 1u) << u;
    const Particle& p = one.emitter->particles.front();
    EXPECT_EQ(p.life, 10 - u);
    // Straight ahead along the emitter's +z, half a unit per update.
    EXPECT_FLOAT_EQ(p.entity->px, 1);
    EXPECT_FLOAT_EQ(p.entity->py, 2);
    EXPECT_FLOAT_EQ(p.entity->pz, 3 + 0.5f * static_cast<float>(u));
    EXPECT_FLOAT_EQ(p.entity->mat.grid[3][2], -(3 + 0.5f * static_cast<float>(u))) << "stored z";
    EXPECT_EQ(Entity::entity_list.size(), entities + 1);
  }
  one.update();
  EXPECT_TRUE(one.emitter->particles.empty());
  EXPECT_EQ(Entity::entity_list.size(), entities);
}

// The velocity is fixed at emission from the turn the emitter has then, so the turn is set before
// the only emitting update, and each case needs a new OneParticle.
TEST_F(EmitterTest, VelocityFollowsTheEmittersTurn) {
  struct Case {
    float pitch, yaw;
    float vx, vy, vz;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 2},
      {0, 90, -2, 0, 0},  // yaw 90 turns +z to -x
      {0, 180, 0, 0, -2},
  };
  for (const Case& c : cases) {
    OneParticle one(5);
    one.emitter->EmitterParticleSpeed(2, 0);
    one.emitter->RotateEntity(c.pitch, c.yaw, 0, 0);
    one.update();
    const Particle& p = one.emitter->particles.front();
    EXPECT_NEAR(p.vx, c.vx, 1e-5) << c.yaw;
    EXPECT_NEAR(p.vy, c.vy, 1e-5) << c.yaw;
    EXPECT_NEAR(p.vz, c.vz, 1e-5) << c.yaw;
  }
  // Any turn: the emitter's own +z in the world, as the transform code gives it.
  OneParticle one(5);
  one.emitter->EmitterParticleSpeed(2, 0);
  one.emitter->RotateEntity(30, 40, 10, 0);
  one.update();
  // A null target means world space, so this takes the emitter's local (0, 0, 2) into the world.
  // Its length is the particle speed of 2, which lets the result be compared directly with the
  // velocity.
  Entity::TFormVector(0, 0, 2, one.emitter, nullptr);
  const Particle& p = one.emitter->particles.front();
  EXPECT_NEAR(p.vx, Entity::TFormedX(), 1e-5);
  EXPECT_NEAR(p.vy, Entity::TFormedY(), 1e-5);
  EXPECT_NEAR(p.vz, Entity::TFormedZ(), 1e-5);
}

TEST_F(EmitterTest, LifeAndDirectionDrawsComeInTheirOrder) {
  // life 10 + 7 mod 5; then x from 0, y from 32767 and speed from 16384 with variance 2.
  use_script({7, 0, 32767, 16384});
  OneParticle one(10);
  one.emitter->EmitterParticleLife(0, 10, 5);
  one.emitter->EmitterParticleSpeed(1, 0);
  one.emitter->EmitterVariance(2);
  one.update();
  // last_life keeps the life as drawn, 10 + 7 mod 5 = 12, while the particle's own count has
  // already dropped by the step made in the same update.
  EXPECT_EQ(one.emitter->last_life, 12);
  const Particle& p = one.emitter->particles.front();
  EXPECT_EQ(p.life, 11) << "moved once";
  EXPECT_NEAR(p.vx, -1, 1e-5);  // 0 x 2/32767 - 1
  EXPECT_NEAR(p.vy, 1, 1e-4);   // 32767 x 2/32767 - 1
  EXPECT_NEAR(p.vz, 1, 1e-4);   // (1 - 1) + 16384 x 2/32767
  EXPECT_EQ(script_at, 4u) << "four draws, no more";
}

// Without variance the direction draws are skipped altogether. Only the 3 is used, giving life 10
// + 3 mod 5 = 13, and the speed comes out as exactly 1.
TEST_F(EmitterTest, NoVarianceDrawsOnlyTheLife) {
  use_script({3, 30000, 30000, 30000});
  OneParticle one(10);
  one.emitter->EmitterParticleLife(0, 10, 5);
  one.emitter->EmitterParticleSpeed(1, 0);
  one.update();
  EXPECT_EQ(script_at, 1u);
  EXPECT_EQ(one.emitter->last_life, 13);
  EXPECT_FLOAT_EQ(one.emitter->particles.front().vz, 1);
}

// A variance of 1 spreads each component by half a unit either way: x and y around 0, z around the
// speed of 2. The life is 300 plus a draw mod 20, so 319 is the longest.
TEST_F(EmitterTest, VarianceStaysWithinItsBoundsWithTheOwnGenerator) {
  ParticleEmitter::SeedDefaultRandom(99);
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 300, 20);
  e->EmitterParticleSpeed(2, 0);
  e->EmitterVariance(1);
  // Each starts beyond the far bound of 0.5, so the first particle replaces both and the starting
  // values cannot satisfy the spread checks below.
  float min_x = 1, max_x = -1;
  for (int u = 0; u < 200; ++u) {
    e->Update();
    // New particles are appended, and none dies within 200 updates at a life of at least 300, so
    // the back is the one just emitted.
    const Particle& p = e->particles.back();
    EXPECT_GE(p.first_life, 300);
    EXPECT_LT(p.first_life, 320);
    EXPECT_GE(p.vx, -0.5f);
    EXPECT_LE(p.vx, 0.5f);
    EXPECT_GE(p.vy, -0.5f);
    EXPECT_LE(p.vy, 0.5f);
    EXPECT_GE(p.vz, 1.5f);
    EXPECT_LE(p.vz, 2.5f);
    min_x = std::min(min_x, p.vx);
    max_x = std::max(max_x, p.vx);
  }
  EXPECT_LT(min_x, -0.4f) << "the spread is used";
  EXPECT_GT(max_x, 0.4f);
  e->FreeEntity();
  tmpl->FreeEntity();

  // Seeding again must restart the sequence from its beginning, wherever the 200 updates above
  // left the generator.
  ParticleEmitter::SeedDefaultRandom(5);
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) first.push_back(ParticleEmitter::DefaultRandom());
  ParticleEmitter::SeedDefaultRandom(5);
  for (int i = 0; i < 100; ++i) {
    const int v = ParticleEmitter::DefaultRandom();
    EXPECT_EQ(v, first[static_cast<std::size_t>(i)]) << "same seed, same draws";
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32767);
  }
}

TEST_F(EmitterTest, AccelerationsBlendFromStartToEndOverTheLife) {
  OneParticle one(4);
  // The speeds are set before the vectors because EmitterVector multiplies by the speeds in force
  // when it is called.
  one.emitter->EmitterParticleSpeed(1, 2);
  one.emitter->EmitterVector(0, 1, 0, 0, 0, 1);  // start (0, 1, 0) x 1, end (0, 0, 1) x 2
  // Velocity starts at (0, 0, 1); e = 1, 0.75, 0.5, 0.25.
  const float expected[4][3] = {{0, 1, 1}, {0, 2.75f, 2.5f}, {0, 5, 5}, {0, 7.5f, 9}};
  // Each update adds start x e + end x (1 - e) to the velocity, then moves by the new velocity. On
  // update 2, e is 0.75, so (0, 0.75, 0.5) turns velocity (0, 1, 1) into (0, 1.75, 1.5), and
  // position (0, 1, 1) becomes (0, 2.75, 2.5).
  for (const auto& pos : expected) {
    one.update();
    ASSERT_NE(one.sprite(), nullptr);
    EXPECT_FLOAT_EQ(one.sprite()->px, pos[0]);
    EXPECT_FLOAT_EQ(one.sprite()->py, pos[1]);
    EXPECT_FLOAT_EQ(one.sprite()->pz, pos[2]);
  }
  one.update();
  EXPECT_EQ(one.sprite(), nullptr);
}

// The first call meets the default speeds, which the expected values show to be 0.005 at the start
// and 0 at the end. The second call repeats the same vectors after new speeds: start (1, 2, 3) x 2
// and end (4, 5, 6) x 3.
TEST_F(EmitterTest, VectorsTakeTheSpeedsCurrentAtTheCall) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterVector(1, 2, 3, 4, 5, 6);
  const float start[3] = {0.005f, 0.01f, 0.015f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(e->accel_start[k], start[k]);
    EXPECT_FLOAT_EQ(e->accel_end[k], 0);
  }
  e->EmitterParticleSpeed(2, 3);
  e->EmitterVector(1, 2, 3, 4, 5, 6);
  const float start2[3] = {2, 4, 6}, end2[3] = {12, 15, 18};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(e->accel_start[k], start2[k]);
    EXPECT_FLOAT_EQ(e->accel_end[k], end2[k]);
  }
  e->FreeEntity();
  tmpl->FreeEntity();
}

// Curves over a life of 4: e is 1, 0.75, 0.5 and 0.25 on updates 1 to 4.
TEST_F(EmitterTest, CurvesGiveTheirValuesUpdateByUpdate) {
  // One curve to check: set configures the emitter before it emits, read takes the affected value
  // from the particle's sprite, and values holds what it must be after updates 1 to 4.
  struct Case {
    const char* what;
    std::function<void(ParticleEmitter*)> set;
    std::function<float(const Sprite*)> read;
    float values[4];
  };
  auto alpha = [](const Sprite* s) { return s->brush.alpha; };
  // With f = 1 - e, a linear curve is start x e + end x f: alpha from 0.2 to 1 gives 0.2 x 0.75 +
  // 1 x 0.25 = 0.4 on update 2. Colours run from 0 to 255 in the call and 0 to 1 in the brush.
  // Turns add up, each step being the curve's value: 40 to 0 steps by 40, 30, 20, 10 and so reads
  // 40, 70, 90, 100. A zero x scale leaves y at 1 as well.
  const Case cases[] = {
      {"alpha linear", [](ParticleEmitter* e) { e->EmitterParticleAlpha(0.2f, 1, 0, 0); }, alpha,
       {0.2f, 0.4f, 0.6f, 0.8f}},
      // 2 e f through a middle of 1; the first value is 0, which leaves the template's 0.3.
      {"alpha quadratic", [](ParticleEmitter* e) { e->EmitterParticleAlpha(0, 0, 1, 1); }, alpha,
       {0.3f, 0.375f, 0.5f, 0.375f}},
      {"alpha above 1", [](ParticleEmitter* e) { e->EmitterParticleAlpha(3, 3, 0, 0); }, alpha, {1, 1, 1, 1}},
      {"red", [](ParticleEmitter* e) { e->EmitterParticleColor(255, 0, 0, 0, 0, 255, 0, 0, 0, 0); },
       [](const Sprite* s) { return s->brush.red; }, {1, 0.75f, 0.5f, 0.25f}},
      {"blue", [](ParticleEmitter* e) { e->EmitterParticleColor(255, 0, 0, 0, 0, 255, 0, 0, 0, 0); },
       [](const Sprite* s) { return s->brush.blue; }, {0, 0.25f, 0.5f, 0.75f}},
      // Through a middle of 255 from 0 to 0: 2 e f x 255.
      {"green quadratic", [](ParticleEmitter* e) { e->EmitterParticleColor(0, 0, 0, 0, 0, 0, 0, 255, 0, 1); },
       [](const Sprite* s) { return s->brush.green; }, {0, 0.375f, 0.5f, 0.375f}},
      {"scale x", [](ParticleEmitter* e) { e->EmitterParticleScale(1, 2, 3, 4, 0, 0, 0); },
       [](const Sprite* s) { return s->scale_x; }, {1, 1.5f, 2, 2.5f}},
      {"scale y", [](ParticleEmitter* e) { e->EmitterParticleScale(1, 2, 3, 4, 0, 0, 0); },
       [](const Sprite* s) { return s->scale_y; }, {2, 2.5f, 3, 3.5f}},
      {"scale with a zero", [](ParticleEmitter* e) { e->EmitterParticleScale(0, 2, 0, 4, 0, 0, 0); },
       [](const Sprite* s) { return s->scale_y; }, {1, 1, 1, 1}},
      {"turn", [](ParticleEmitter* e) { e->EmitterParticleRotate(10, 10, 0, 0); },
       [](const Sprite* s) { return s->angle; }, {10, 20, 30, 40}},
      {"turn past 360", [](ParticleEmitter* e) { e->EmitterParticleRotate(200, 200, 0, 0); },
       [](const Sprite* s) { return s->angle; }, {200, 40, 240, 80}},
      {"turn backwards keeps the sign", [](ParticleEmitter* e) { e->EmitterParticleRotate(-100, -100, 0, 0); },
       [](const Sprite* s) { return s->angle; }, {-100, -200, -300, -40}},
      {"turn from 40 to 0", [](ParticleEmitter* e) { e->EmitterParticleRotate(40, 0, 0, 0); },
       [](const Sprite* s) { return s->angle; }, {40, 70, 90, 100}},
  };
  for (const Case& c : cases) {
    OneParticle one(4);
    // Set before the first update, so the particle is made with it. It tells an alpha the curve
    // wrote apart from one it left alone.
    one.tmpl->EntityAlpha(0.3f, 0);
    c.set(one.emitter);
    // Four updates use up the life of 4; a fifth would free the sprite that read needs.
    for (int u = 0; u < 4; ++u) {
      one.update();
      ASSERT_NE(one.sprite(), nullptr) << c.what;
      EXPECT_NEAR(c.read(one.sprite()), c.values[u], 1e-5) << c.what << " update " << u + 1;
    }
  }
}

// A particle stays hidden for its first delay steps. With delay 2 it shows from update 3, and with
// delay 5 a life of 4 ends before it ever shows.
TEST_F(EmitterTest, ParticlesShowAfterTheirDelay) {
  struct Case {
    int delay;
    int hidden[4];
  };
  const Case cases[] = {{0, {0, 0, 0, 0}}, {2, {1, 1, 0, 0}}, {5, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    OneParticle one(4);
    one.emitter->EmitterParticleLife(c.delay, 4, 0);
    for (int u = 0; u < 4; ++u) {
      one.update();
      EXPECT_EQ(one.sprite()->hide, c.hidden[u]) << "delay " << c.delay << " update " << u + 1;
    }
  }
  // With a life range every particle still shows its delay after its own emission.
  use_script({0, 3, 1});
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(1, 10, 5);  // lives 10, 13, 11
  for (int u = 0; u < 3; ++u) e->Update();
  ASSERT_EQ(e->particles.size(), 3u);
  // After three updates the particles have had three, two and one steps. Delay 1 hides only the
  // first step, so just the newest is still hidden, although their lives differ.
  for (const Particle& p : e->particles) EXPECT_EQ(p.entity->hide, &p == &e->particles.back() ? 1 : 0);
  e->FreeEntity();
  tmpl->FreeEntity();
}

// What the callback saw. The position is copied as a number because the entity moves on after the
// call.
struct Call {
  Entity* ent;
  int life;
  float pz;
};
// Global because the emitter takes a plain function pointer, which cannot carry state. Each test
// that records clears it first, since it outlives the test.
std::vector<Call> calls;
int record_call(Entity* ent, int life) {
  calls.push_back({ent, life, ent->pz});
  return 0;
}
// Frees the entity from inside the emitter's own step, so the emitter must not move or touch it
// once the callback returns.
int free_at_two(Entity* ent, int life) {
  if (life == 2) ent->FreeEntity();
  return 0;
}

// A life of 3 gives three calls, with lives 3, 2, 1 at z 0, 1, 2. The fourth update finds the life
// at 0 and frees the particle without calling back.
TEST_F(EmitterTest, TheCallbackSeesEveryLiveParticleBeforeItMoves) {
  calls.clear();
  OneParticle one(3);
  one.emitter->EmitterParticleSpeed(1, 0);
  one.emitter->EmitterParticleFunction(&record_call);
  for (int u = 0; u < 4; ++u) one.update();
  ASSERT_EQ(calls.size(), 3u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].life, 3 - static_cast<int>(i));
    EXPECT_FLOAT_EQ(calls[i].pz, static_cast<float>(i)) << "position before this update's move";
  }
  EXPECT_EQ(calls[0].ent, calls[2].ent);
}

// With a life of 1, every update from the second on frees the previous particle and steps a new
// one right behind it in the list. If a removal skipped the next entry, the new particle would
// miss its call and the count would fall behind u.
TEST_F(EmitterTest, RemovingAParticleSkipsNone) {
  calls.clear();
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 1, 0);
  e->EmitterParticleFunction(&record_call);
  for (int u = 1; u <= 5; ++u) {
    e->Update();
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(u)) << "the newest is stepped after the freed one";
    EXPECT_EQ(e->particles.size(), 1u);
  }
  e->FreeEntity();
  tmpl->FreeEntity();
}

// The callback sees lives 4, 3, 2, so the free comes in the third update. Both the emitter's
// record and the entity must be gone when that update returns.
TEST_F(EmitterTest, ACallbackMayFreeItsParticle) {
  OneParticle one(4);
  one.emitter->EmitterParticleFunction(&free_at_two);
  const std::size_t entities = Entity::entity_list.size();
  one.update();
  one.update();
  EXPECT_EQ(Entity::entity_list.size(), entities + 1);
  one.update();  // life 2: freed by the callback
  EXPECT_TRUE(one.emitter->particles.empty());
  EXPECT_EQ(Entity::entity_list.size(), entities);
}

TEST_F(EmitterTest, FreeingTheEmitterFreesItsParticles) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  // Counted with the template but before the emitter, so the 6 more below are the emitter and its
  // five particles.
  const std::size_t entities = Entity::entity_list.size();
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 50, 0);
  for (int u = 0; u < 5; ++u) e->Update();
  EXPECT_EQ(Entity::entity_list.size(), entities + 6);
  e->FreeEntity();
  EXPECT_EQ(Entity::entity_list.size(), entities) << "the emitter and its five particles";
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
  EXPECT_TRUE(Entity::entity_list.holds(tmpl)) << "the template is the program's";
  tmpl->FreeEntity();
}

TEST_F(EmitterTest, AFreedTemplateOrParticleLeavesNothingDangling) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 50, 0);
  e->Update();
  e->Update();
  ASSERT_EQ(e->particles.size(), 2u);
  // After two updates the lives are 48 and 49. The older particle is freed here, so the 48 read
  // after the third update belongs to the younger one.
  e->particles.front().entity->FreeEntity();  // by another road than the emitter's
  tmpl->FreeEntity();
  EXPECT_EQ(e->particle, nullptr);
  // The emitter is still visible and due to emit, but with its template gone it makes nothing and
  // only steps what it has.
  e->Update();
  EXPECT_EQ(e->particles.size(), 1u) << "nothing new, the freed one gone, the other still moving";
  EXPECT_EQ(e->particles.front().life, 48);
  e->FreeEntity();
}

// Half the particles reach the end of their lives in one update, some others were freed by
// another road just before it: the survivors keep their order, entities, lives and places.
TEST_F(EmitterTest, ManyParticlesGoingInOneUpdateLeaveTheOthersAsTheyWere) {
  constexpr int kCount = 40;
  constexpr int kLastUpdate = kCount + 1;
  // Particle i is emitted by update i + 1; the even ones all end on the last update.
  std::vector<int> lives;
  // An even particle i gets life 40 - i and has been stepped 40 - i times after update 40, so all
  // the even ones stand at 0 together and go on update 41. The odd ones have 500 or more and stay.
  for (int i = 0; i < kCount; ++i) lives.push_back(i % 2 == 0 ? kLastUpdate - (i + 1) : 500 + i);
  use_script(lives);
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  // The life is the scripted value mod 1000, and since the script stays below 1000 it is used
  // unchanged. No variance is set, so each emission takes one draw and value i goes to particle i.
  e->EmitterParticleLife(0, 0, 1000);
  e->EmitterParticleSpeed(1, 0);
  for (int u = 1; u <= kCount; ++u) e->Update();
  ASSERT_EQ(e->particles.size(), static_cast<std::size_t>(kCount));

  struct Seen {
    Entity* ent;
    int life;
    float pz;
  };
  std::vector<Seen> survivors;
  std::vector<Entity*> freed_elsewhere;
  int i = 0;
  for (const Particle& p : e->particles) {
    // The list is in emission order, so i is the particle's number. The odd multiples of 3, seven
    // of them from 3 to 39, are freed by hand; the other thirteen odd ones must survive.
    if (i % 2 == 1 && i % 3 == 0)
      freed_elsewhere.push_back(p.entity);
    else if (i % 2 == 1)
      survivors.push_back({p.entity, p.life, p.entity->pz});
    ++i;
  }
  // Done after the walk above rather than in it, so the records are not changed while they are
  // being read.
  for (Entity* ent : freed_elsewhere) ent->FreeEntity();
  for (const Particle& p : e->particles)
    EXPECT_FALSE(std::find(freed_elsewhere.begin(), freed_elsewhere.end(), p.entity) != freed_elsewhere.end())
        << "a particle freed elsewhere is marked in its record";

  // Taken after the seven are freed, so the drop checked below comes from the update alone: the 20
  // even particles.
  const std::size_t entities = Entity::entity_list.size();
  e->HideEntity();  // no new particle in the last update
  e->Update();
  ASSERT_EQ(e->particles.size(), survivors.size());
  EXPECT_EQ(Entity::entity_list.size(), entities - kCount / 2) << "every even particle went";
  std::size_t k = 0;
  for (const Particle& p : e->particles) {
    // Comparing by position as well as by value shows that the list was closed up without changing
    // its order. Each survivor has made exactly one more step, with life down by 1 and z up by the
    // speed of 1.
    const Seen& s = survivors[k++];
    EXPECT_EQ(p.entity, s.ent) << k;
    EXPECT_EQ(p.life, s.life - 1) << k;
    EXPECT_FLOAT_EQ(p.entity->pz, s.pz + 1) << k;
    EXPECT_TRUE(Entity::entity_list.holds(p.entity)) << k;
  }
  // A survivor freed later still leaves its record, and the emitter frees the rest.
  e->particles.back().entity->FreeEntity();
  // The record of a particle freed elsewhere is dropped by the next update, leaving 12 of the 13.
  e->Update();
  EXPECT_EQ(e->particles.size(), survivors.size() - 1);
  e->FreeEntity();
  // Subtracts the 20 even particles, the 13 survivors (one freed by hand just above, 12 with the
  // emitter) and the emitter itself.
  EXPECT_EQ(Entity::entity_list.size(), entities - kCount / 2 - survivors.size() - 1)
      << "the emitter and its particles; the template stays";
  tmpl->FreeEntity();
}

TEST_F(EmitterTest, ClearingTheWorldTakesEmittersAndParticles) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 50, 0);
  // The copy joins the world update and emits particles of its own, so the clear has two emitters
  // to take down.
  e->CopyEntity(nullptr);
  for (int u = 0; u < 3; ++u) Global::UpdateWorld(1);
  // Particles are in the entity list as well as in their emitter's records, so the clear must cope
  // with an emitter and its particles in one pass. The template goes too, which is why nothing is
  // freed by hand afterwards.
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
  EXPECT_TRUE(Entity::entity_list.empty());
}

TEST_F(EmitterTest, CreationAndCopies) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  EXPECT_EQ(e->parent, Global::root_ent) << "a null parent is the root pivot";
  EXPECT_EQ(e->class_name, "Emitter");
  EXPECT_TRUE(Entity::entity_list.holds(e));

  Pivot* a = Pivot::CreatePivot(nullptr);
  a->PositionEntity(5, 0, 0, 0);
  Pivot* b = Pivot::CreatePivot(nullptr);
  b->PositionEntity(0, 10, 0, 0);
  e->EntityParent(a, 0);
  // Set after the parent, so (0, 0, 2) is relative to a. The copy keeps this local offset under b,
  // which puts it at (0, 10, 2) in the world.
  e->PositionEntity(0, 0, 2, 0);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 20, 0);
  e->EmitterParticleSpeed(0, 0);
  // Gives the source a live particle and a drawn life before the copy. The copy must take the
  // settings and last_life but start with no particles and a zero frame count.
  e->Update();
  auto* copy = dynamic_cast<ParticleEmitter*>(e->CopyEntity(b));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, b);
  EXPECT_TRUE(copy->particles.empty());
  EXPECT_EQ(copy->frame_count, 0);
  // The template is shared with the source, not copied, so it is freed once at the end.
  EXPECT_EQ(copy->particle, tmpl);
  EXPECT_EQ(copy->life_min, 20);
  EXPECT_EQ(copy->rate_interval, 0);
  EXPECT_EQ(copy->last_life, 20);
  ASSERT_EQ(ParticleEmitter::emitter_list.size(), 2u);
  EXPECT_EQ(ParticleEmitter::emitter_list.back(), copy);

  copy->Update();
  // The particle speed is 0, so the step in the emitting update leaves the particle at the point
  // of emission.
  ASSERT_EQ(copy->particles.size(), 1u);
  const Entity* p = copy->particles.front().entity;
  EXPECT_FLOAT_EQ(p->px, 0) << "emitted where the copy stands, not at its parent";
  EXPECT_FLOAT_EQ(p->py, 10);
  EXPECT_FLOAT_EQ(p->pz, 2);
  ParticleEmitter* copy_of_root = static_cast<ParticleEmitter*>(e->CopyEntity(nullptr));
  EXPECT_EQ(copy_of_root->parent, Global::root_ent);

  a->FreeEntity();  // with e and its particle
  b->FreeEntity();
  copy_of_root->FreeEntity();
  tmpl->FreeEntity();
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
}

// One direct update emits and moves the particle to z 1, then two world updates bring it to 3. A
// size still at 1 shows that the hidden emitter made no new ones, although its rate would emit on
// every update.
TEST_F(EmitterTest, AHiddenEmitterKeepsMovingItsParticles) {
  Sprite* tmpl = Sprite::CreateSprite(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(0, 10, 0);
  e->EmitterParticleSpeed(1, 0);
  e->Update();
  e->HideEntity();
  Global::UpdateWorld(1);
  Global::UpdateWorld(1);
  ASSERT_EQ(e->particles.size(), 1u);
  EXPECT_FLOAT_EQ(e->particles.front().entity->pz, 3) << "three moves, through the world update too";
  e->FreeEntity();
  tmpl->FreeEntity();
}

}  // namespace
