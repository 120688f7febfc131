// Entity placement under moved, rotated and scaled parents, against world positions and directions
// computed here independently: Rodrigues turns in GL space, with the interface's z mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/scene/entity.h"
#include "engine/core/scene/pivot.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 unit(V3 a) { return a * (1 / length(a)); }
V3 mirror(V3 a) { return {a.x, a.y, -a.z}; }

// Right-handed turn of v by deg degrees about the unit axis a (GL space).
V3 rodrigues(V3 v, V3 a, double deg) {
  double t = deg * kPi / 180, c = std::cos(t), s = std::sin(t);
  V3 k{a.y * v.z - a.z * v.y, a.z * v.x - a.x * v.z, a.x * v.y - a.y * v.x};
  return v * c + k * s + a * (dot(a, v) * (1 - c));
}

struct Angles {
  double pitch, yaw, roll;
};

// An orientation of pitch, yaw and roll turns an interface direction: roll first, then pitch,
// then yaw, each a right-handed turn in GL space.
V3 turn(Angles a, V3 v) {
  V3 g = mirror(v);
  g = rodrigues(g, {0, 0, 1}, a.roll);
  g = rodrigues(g, {1, 0, 0}, a.pitch);
  g = rodrigues(g, {0, 1, 0}, a.yaw);
  return mirror(g);
}

// A top-level frame: scaled, then turned, then moved, all in interface coordinates.
struct Frame {
  V3 pos;
  Angles angles;
  V3 scale;
};
V3 frame_dir(const Frame& f, V3 d) { return turn(f.angles, {d.x * f.scale.x, d.y * f.scale.y, d.z * f.scale.z}); }
V3 frame_point(const Frame& f, V3 p) { return frame_dir(f, p) + f.pos; }

Pivot* make_frame(const Frame& f) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->RotateEntity(float(f.angles.pitch), float(f.angles.yaw), float(f.angles.roll), 0);
  p->ScaleEntity(float(f.scale.x), float(f.scale.y), float(f.scale.z), 0);
  p->PositionEntity(float(f.pos.x), float(f.pos.y), float(f.pos.z), 0);
  return p;
}

V3 world_pos(const Entity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }

V3 world_axis(const Entity* e, V3 local) {
  Entity::TFormVector(float(local.x), float(local.y), float(local.z), e, nullptr);
  return {Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()};
}

void expect_near(V3 got, V3 want, double eps, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
}

void expect_parallel(V3 got, V3 want, const std::string& what) { expect_near(unit(got), unit(want), 1e-4, what); }

const V3 kForward{0, 0, 1}, kUp{0, 1, 0}, kRight{1, 0, 0};

// Moved, turned and uniformly scaled (two of them); and moved, turned and scaled unevenly. World
// angles are only defined under uniform scale: an uneven parent scale shears its children.
const Frame kParent{{10, -3, 5}, {20, 50, -30}, {2, 2, 2}};
const Frame kSmall{{-2, 1, -7}, {-70, -10, 100}, {0.5, 0.5, 0.5}};
const Frame kUneven{{-4, 6, 1}, {-35, 120, 15}, {2, 0.5, 3}};

class Placement : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Entity* e : made_) e->FreeEntity();
  }
  Pivot* parent(const Frame& f) {
    Pivot* p = make_frame(f);
    made_.push_back(p);
    return p;
  }
  std::vector<Entity*> made_;
};

TEST_F(Placement, SignConventionsAtTheTop) {
  struct Case {
    Angles rotate;
    V3 after_move;
    float pitch, yaw;
  };
  const Case cases[] = {
      {{0, 90, 0}, {-1, 0, 0}, 0, 90},
      {{90, 0, 0}, {0, 1, 0}, 90, 0},
      {{0, -90, 0}, {1, 0, 0}, 0, -90},
      {{0, 0, 0}, {0, 0, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->RotateEntity(float(c.rotate.pitch), float(c.rotate.yaw), float(c.rotate.roll), 0);
    p->MoveEntity(0, 0, 1);
    expect_near(world_pos(p), c.after_move, 1e-5, "move after rotate");
    expect_near(world_pos(p), turn(c.rotate, kForward), 1e-5, "independent turn");
    EXPECT_NEAR(p->EntityPitch(0), c.pitch, 1e-4);
    EXPECT_NEAR(p->EntityYaw(0), c.yaw, 1e-4);
    EXPECT_NEAR(p->EntityZ(1), p->pz, 1e-6);  // the stored -pz read back through the mirror
    p->FreeEntity();
  }
}

TEST_F(Placement, PositionLocalAndGlobal) {
  for (const Frame& f : {kParent, kUneven}) {
    Pivot* c = Pivot::CreatePivot(parent(f));
    c->PositionEntity(1, 2, 3, 0);
    expect_near(world_pos(c), frame_point(f, {1, 2, 3}), 1e-4, "local");
    EXPECT_EQ(c->EntityX(0), 1);
    EXPECT_EQ(c->EntityZ(0), 3);

    c->PositionEntity(7, -8, 9, 1);
    expect_near(world_pos(c), {7, -8, 9}, 1e-4, "global 1 is a world position");

    c->PositionEntity(1, 2, 3, 2);  // only exactly 1 means world
    expect_near(world_pos(c), frame_point(f, {1, 2, 3}), 1e-4, "global 2 is local");
  }
}

TEST_F(Placement, MoveAlongOwnAxesUnscaled) {
  for (const Frame& f : {kParent, kUneven}) {
    Pivot* c = Pivot::CreatePivot(parent(f));
    const Angles a{10, 70, 25};
    c->RotateEntity(float(a.pitch), float(a.yaw), float(a.roll), 0);
    c->ScaleEntity(5, 5, 5, 0);  // the entity's own scale does not stretch the move
    c->PositionEntity(1, 1, 1, 0);
    c->MoveEntity(0, 0, 2);
    V3 local = V3{1, 1, 1} + turn(a, kForward) * 2;
    expect_near(world_pos(c), frame_point(f, local), 1e-4, "move forward");
  }
}

TEST_F(Placement, TranslateAlongParentAxesOrTheWorld) {
  for (const Frame& f : {kParent, kUneven}) {
    Pivot* c = Pivot::CreatePivot(parent(f));
    c->RotateEntity(0, 45, 0, 0);
    c->TranslateEntity(1, 2, 3, 0);
    expect_near(world_pos(c), frame_point(f, {1, 2, 3}), 1e-4, "parent axes");
    V3 before = world_pos(c);
    c->TranslateEntity(1, 2, 3, 1);
    expect_near(world_pos(c), before + V3{1, 2, 3}, 1e-4, "world axes");
  }
}

TEST_F(Placement, TurnLocalAboutOwnAxesGlobalAboutTheParents) {
  Pivot* c = Pivot::CreatePivot(parent(kParent));
  c->RotateEntity(0, 90, 0, 0);
  c->TurnEntity(30, 0, 0, 0);
  // Local: the pitch turn happens in the entity's own frame, before its yaw.
  V3 local_forward = turn({0, 90, 0}, turn({30, 0, 0}, kForward));
  expect_parallel(world_axis(c, kForward), frame_dir(kParent, local_forward), "local turn");

  c->RotateEntity(0, 90, 0, 0);
  c->TurnEntity(30, 0, 0, 1);
  // Global: the pitch turn happens about the parent's x axis, after the yaw.
  V3 global_forward = turn({30, 0, 0}, turn({0, 90, 0}, kForward));
  expect_parallel(world_axis(c, kForward), frame_dir(kParent, global_forward), "global turn");

  Matrix before = c->rotmat;
  c->TurnEntity(0, 0, 0, 1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c->rotmat.grid[i][j], before.grid[i][j]);
}

TEST_F(Placement, GlobalRotateGivesWorldAnglesAndKeepsThePosition) {
  const Angles cases[] = {{0, 90, 0}, {30, -40, 10}, {-60, 200, 45}};
  for (const Frame& f : {kParent, kSmall}) {
    for (const Angles& a : cases) {
      Pivot* c = Pivot::CreatePivot(parent(f));
      c->PositionEntity(1, 2, 3, 0);
      V3 before = world_pos(c);
      c->RotateEntity(float(a.pitch), float(a.yaw), float(a.roll), 1);
      expect_near(world_pos(c), before, 1e-4, "position kept");
      expect_parallel(world_axis(c, kForward), turn(a, kForward), "world forward");
      expect_parallel(world_axis(c, kUp), turn(a, kUp), "world up");
      expect_parallel(world_axis(c, kRight), turn(a, kRight), "world right");
      if (std::fabs(a.pitch) < 89) {
        EXPECT_NEAR(std::remainder(c->EntityYaw(1) - a.yaw, 360), 0, 1e-3);
        EXPECT_NEAR(c->EntityPitch(1), a.pitch, 1e-3);
        EXPECT_NEAR(c->EntityRoll(1), a.roll, 1e-3);
      }
    }
  }
}

// World angles are those of the rotation chain (scale plays no part in them), so a global
// rotation or point gives back the angles asked whatever the ancestors' scales, uneven ones too.
struct Lineage {
  const char* what;
  Frame top;
  Angles middle_turn;  // a second level between the top and the child; none when all 0
  V3 middle_scale;
};
const Lineage kLineages[] = {
    {"yaw 30, scale (1, 1, 3)", {{0, 0, 0}, {0, 30, 0}, {1, 1, 3}}, {0, 0, 0}, {1, 1, 1}},
    {"turned, scale (2, 0.5, 3)", kUneven, {0, 0, 0}, {1, 1, 1}},
    {"pitched, scale (4, 1, 0.25)", {{1, 2, 3}, {50, 0, 0}, {4, 1, 0.25}}, {0, 0, 0}, {1, 1, 1}},
    {"mirrored x", {{0, 0, 0}, {10, -80, 20}, {-1, 2, 1}}, {0, 0, 0}, {1, 1, 1}},
    {"two uneven levels", kUneven, {25, -40, 60}, {3, 1, 0.5}},
    {"uniform, for reference", kParent, {0, 0, 0}, {1, 1, 1}},
};

TEST_F(Placement, GlobalRotateAndPointGiveTheWorldAnglesAskedUnderUnevenScales) {
  const Angles asked[] = {{0, 45, 0}, {30, -40, 10}, {-60, 160, 45}, {80, 10, -120}};
  const V3 targets[] = {{5, 0, 5}, {-3, 4, 1}, {0, -6, -2}, {10, 1, -10}};
  for (const Lineage& l : kLineages) {
    SCOPED_TRACE(l.what);
    Entity* above = parent(l.top);
    if (l.middle_turn.pitch != 0 || l.middle_turn.yaw != 0 || l.middle_turn.roll != 0) {
      Pivot* m = Pivot::CreatePivot(above);
      m->RotateEntity(float(l.middle_turn.pitch), float(l.middle_turn.yaw), float(l.middle_turn.roll), 0);
      m->ScaleEntity(float(l.middle_scale.x), float(l.middle_scale.y), float(l.middle_scale.z), 0);
      m->PositionEntity(-1, 2, 0.5f, 0);
      above = m;
    }
    Pivot* c = Pivot::CreatePivot(above);
    c->PositionEntity(1, -2, 3, 0);
    for (const Angles& a : asked) {
      const V3 before = world_pos(c);
      c->RotateEntity(float(a.pitch), float(a.yaw), float(a.roll), 1);
      expect_near(world_pos(c), before, 1e-4, "position kept");
      EXPECT_NEAR(std::remainder(c->EntityYaw(1) - a.yaw, 360), 0, 1e-3) << a.pitch << " " << a.yaw << " " << a.roll;
      EXPECT_NEAR(c->EntityPitch(1), a.pitch, 1e-3) << a.pitch << " " << a.yaw << " " << a.roll;
      EXPECT_NEAR(std::remainder(c->EntityRoll(1) - a.roll, 360), 0, 1e-3) << a.pitch << " " << a.yaw << " " << a.roll;
    }
    for (const V3& t : targets) {
      Pivot* target = Pivot::CreatePivot(nullptr);
      made_.push_back(target);
      target->PositionEntity(float(t.x), float(t.y), float(t.z), 0);
      c->PointEntity(target, 20);
      const V3 d = t - world_pos(c);
      const double yaw = std::atan2(-d.x, d.z) * 180 / kPi;
      const double pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 180 / kPi;
      EXPECT_NEAR(std::remainder(c->EntityYaw(1) - yaw, 360), 0, 1e-3) << "target " << t.x << " " << t.y << " " << t.z;
      EXPECT_NEAR(c->EntityPitch(1), pitch, 1e-3) << "target " << t.x << " " << t.y << " " << t.z;
      EXPECT_NEAR(c->EntityRoll(1), 20, 1e-3);
      EXPECT_NEAR(std::remainder(c->DeltaYaw(target), 360), 0, 1e-3);
      EXPECT_NEAR(c->DeltaPitch(target), 0, 1e-3);
    }
  }
}

TEST_F(Placement, ScaleLocalAndGlobal) {
  Pivot* c = Pivot::CreatePivot(parent(kUneven));
  c->ScaleEntity(3, 3, 3, 0);
  EXPECT_FLOAT_EQ(c->EntityScaleX(0), 3);
  EXPECT_FLOAT_EQ(c->EntityScaleY(1), 1.5f);  // times the parent's 0.5
  c->ScaleEntity(6, 6, 6, 1);
  EXPECT_NEAR(c->EntityScaleX(1), 6, 1e-5);
  EXPECT_NEAR(c->EntityScaleY(1), 6, 1e-5);
  EXPECT_NEAR(c->EntityScaleZ(1), 6, 1e-5);
  EXPECT_NEAR(length(world_axis(c, kUp)), 6, 1e-4);  // the world matrix agrees

  Pivot* flat = parent({{0, 0, 0}, {0, 0, 0}, {0, 1, 1}});
  Pivot* d = Pivot::CreatePivot(flat);
  d->ScaleEntity(4, 4, 4, 1);
  EXPECT_EQ(d->sx, 4);  // an axis whose ancestors scale by 0 is left undivided
  EXPECT_EQ(d->sy, 4);
}

TEST_F(Placement, PointTurnsTheForwardAxisAtTheTarget) {
  struct Case {
    V3 from, target;
    float roll;
  };
  const Case cases[] = {{{1, 2, 3}, {-5, 4, 9}, 0}, {{0, 0, 0}, {0, -3, 1}, 30}, {{2, 0, 2}, {2, 5, 2.5}, 0}};
  for (const Frame& f : {kParent, kSmall}) {
    for (const Case& k : cases) {
      Pivot* c = Pivot::CreatePivot(parent(f));
      c->PositionEntity(float(k.from.x), float(k.from.y), float(k.from.z), 1);
      Pivot* target = Pivot::CreatePivot(nullptr);
      made_.push_back(target);
      target->PositionEntity(float(k.target.x), float(k.target.y), float(k.target.z), 0);
      c->PointEntity(target, k.roll);
      expect_near(world_pos(c), k.from, 1e-4, "position kept");
      expect_parallel(world_axis(c, kForward), k.target - k.from, "forward at target");
      EXPECT_NEAR(c->EntityRoll(1), k.roll, 1e-3);
    }
  }
  Pivot* top = Pivot::CreatePivot(nullptr);
  Pivot* target = Pivot::CreatePivot(nullptr);
  target->PositionEntity(-1, 0, 0, 0);
  top->PointEntity(target, 0);
  EXPECT_NEAR(top->EntityYaw(0), 90, 1e-4);
  top->RotateEntity(0, 0, 0, 0);
  EXPECT_NEAR(top->DeltaYaw(target), 90, 1e-4);
  top->FreeEntity();
  target->FreeEntity();
}

TEST_F(Placement, AlignTurnsTheChosenAxisUnderARotatedParent) {
  struct Case {
    int axis;
    V3 local_axis, target;
  };
  const Case cases[] = {{3, kForward, {1, 1, 0}}, {2, kUp, {0, -1, 1}}, {1, kRight, {-2, 0.5, 3}}};
  for (const Case& k : cases) {
    Pivot* c = Pivot::CreatePivot(parent(kParent));
    c->RotateEntity(15, 25, 35, 0);
    c->AlignToVector(float(k.target.x), float(k.target.y), float(k.target.z), k.axis, 1);
    expect_parallel(world_axis(c, k.local_axis), k.target, "aligned axis " + std::to_string(k.axis));

    // Half rate: half the angle about the same axis, and repeated calls converge.
    c->RotateEntity(15, 25, 35, 0);
    double start = std::acos(dot(unit(world_axis(c, k.local_axis)), unit(k.target)));
    c->AlignToVector(float(k.target.x), float(k.target.y), float(k.target.z), k.axis, 0.5f);
    double half = std::acos(dot(unit(world_axis(c, k.local_axis)), unit(k.target)));
    EXPECT_NEAR(half, start / 2, 1e-3);
    for (int i = 0; i < 30; ++i)
      c->AlignToVector(float(k.target.x), float(k.target.y), float(k.target.z), k.axis, 0.5f);
    // The partial turn leaves the axis of a turn below about 0.1 degree unnormalised, so
    // repeated halving settles within that of the target.
    double left = std::acos(std::min(1.0, dot(unit(world_axis(c, k.local_axis)), unit(k.target)))) * 180 / kPi;
    EXPECT_LT(left, 0.2) << "converged";
  }
}

// The turn reads the chosen axis in world terms first, and leaves that (unit, before the turn)
// where TFormNormal leaves its result; a call refused for its axis or vector leaves them alone.
TEST_F(Placement, AlignLeavesTheWorldAxisItTurnedFromInTheTformedResults) {
  const struct {
    int axis;
    V3 local_axis, target;
    float rate;
  } cases[] = {{3, kForward, {1, 1, 0}, 1}, {2, kUp, {0, -1, 1}, 0.5f}, {1, kRight, {-2, 0.5, 3}, 1}};
  for (const Frame& f : {kParent, kUneven}) {
    for (const auto& k : cases) {
      Pivot* c = Pivot::CreatePivot(parent(f));
      c->RotateEntity(15, 25, 35, 0);
      c->ScaleEntity(2, 3, 0.5f, 0);
      const V3 want = unit(world_axis(c, k.local_axis));
      Entity::TFormPoint(7, 8, 9, nullptr, nullptr);  // something else in the results
      c->AlignToVector(float(k.target.x), float(k.target.y), float(k.target.z), k.axis, k.rate);
      expect_near({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, want, 1e-4,
                  "axis " + std::to_string(k.axis));
      c->FreeEntity();
    }
  }
  Pivot* c = Pivot::CreatePivot(parent(kParent));
  for (const auto& refused : {std::array<float, 4>{0, 0, 0, 3}, std::array<float, 4>{1, 0, 0, 4}}) {
    Entity::TFormPoint(7, 8, 9, nullptr, nullptr);
    c->AlignToVector(refused[0], refused[1], refused[2], int(refused[3]), 1);
    expect_near({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, {7, 8, 9}, 0, "refused");
  }
}

V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

V3 tformed_normal(V3 n, const Entity* src, const Entity* dest) {
  Entity::TFormNormal(float(n.x), float(n.y), float(n.z), src, dest);
  return {Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()};
}

V3 tformed_vector(V3 v, const Entity* src, const Entity* dest) {
  Entity::TFormVector(float(v.x), float(v.y), float(v.z), src, dest);
  return {Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()};
}

// A normal carried between spaces stays at right angles to the surface it came with (two tangents
// carried as vectors), of unit length, on the side it faced.
TEST_F(Placement, NormalsStayAtRightAnglesToTheirSurfacesUnderUnevenScales) {
  const Frame kMirrored{{1, 2, 3}, {10, -40, 5}, {-1, 2, 0.5}};
  const Frame kYawed{{0, 0, 0}, {0, 30, 0}, {2, 1, 1}};
  const V3 normals[] = {{1, 1, 0}, {0, 0, 1}, {-2, 0.5, 3}, {0.3, -1, 0.2}};
  const struct {
    const char* name;
    const Frame* src;
    const Frame* dest;
  } cases[] = {{"from uneven", &kUneven, nullptr}, {"into uneven", nullptr, &kUneven},
               {"between two", &kUneven, &kParent}, {"from mirrored", &kMirrored, nullptr},
               {"into mirrored", nullptr, &kMirrored}, {"from even", &kParent, nullptr},
               {"from yawed", &kYawed, &kSmall}};
  for (const auto& k : cases) {
    const Entity* src = k.src ? parent(*k.src) : nullptr;
    const Entity* dest = k.dest ? parent(*k.dest) : nullptr;
    for (const V3& n : normals) {
      const std::string what = std::string(k.name) + " normal " + std::to_string(n.x) + "," + std::to_string(n.y);
      const V3 t1 = cross(n, {0.6, 0.8, 0}), t2 = cross(n, t1);
      const V3 got = tformed_normal(n, src, dest);
      EXPECT_NEAR(length(got), 1, 1e-5) << what;
      EXPECT_NEAR(dot(got, unit(tformed_vector(t1, src, dest))), 0, 1e-5) << what;
      EXPECT_NEAR(dot(got, unit(tformed_vector(t2, src, dest))), 0, 1e-5) << what;
      EXPECT_GT(dot(got, tformed_vector(n, src, dest)), 0) << what;
    }
  }
  // Scale 2 along x and a yaw of 30: (1, 1, 0) leans towards y, not x.
  expect_near(tformed_normal({1, 1, 0}, parent(kYawed), nullptr), {0.3873, 0.8944, 0.2236}, 1e-4, "yawed");
  // Under an even scale a normal is the vector made unit length.
  expect_near(tformed_normal({-2, 0.5, 3}, parent(kParent), nullptr),
              unit(frame_dir(kParent, {-2, 0.5, 3})), 1e-5, "even");
}

TEST_F(Placement, AlignIgnoresZeroVectorsBadAxesAndZeroScale) {
  Pivot* c = Pivot::CreatePivot(parent(kParent));
  c->RotateEntity(15, 25, 35, 0);
  Matrix before = c->rotmat;
  c->AlignToVector(0, 0, 0, 3, 1);
  c->AlignToVector(1, 0, 0, 0, 1);
  c->AlignToVector(1, 0, 0, 4, 1);
  c->ScaleEntity(0, 0, 0, 0);
  c->AlignToVector(1, 0, 0, 3, 1);  // no axis to turn: nothing, and no NaN
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c->rotmat.grid[i][j], before.grid[i][j]);
}

// Under any parent scale the turn stays a pure rotation: rows of unit length at right angles, no
// NaN, TFormPoint round trips. A parent with a zero axis flattens its children, so no turn of
// the child can be told from the world; the child is then left as it was.
TEST_F(Placement, AlignUnderScaledParentsKeepsRotmatARotation) {
  struct Case {
    Frame parent;
    bool reachable;
  };
  const Case parents[] = {
      {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, true},
      {{{0, 0, 0}, {0, 0, 0}, {2, 1, 1}}, true},
      {{{0, 0, 0}, {0, 0, 0}, {0, 1, 1}}, false},
      {{{0, 0, 0}, {0, 0, 0}, {-1, 1, 1}}, true},
      {{{3, -1, 2}, {30, -60, 20}, {2, 1, 1}}, true},
      {kUneven, true},
  };
  const struct {
    int axis;
    V3 local_axis, target;
  } aligns[] = {{3, kForward, {1, 1, 0}}, {2, kUp, {0, -1, 1}}, {1, kRight, {-2, 0.5, 3}}};
  for (const Case& pc : parents) {
    for (const auto& k : aligns) {
      std::string what = "parent scale " + std::to_string(pc.parent.scale.x) + " axis " + std::to_string(k.axis);
      Pivot* c = Pivot::CreatePivot(parent(pc.parent));
      c->RotateEntity(15, 25, 35, 0);
      c->PositionEntity(1, 2, 3, 0);
      Matrix before = c->rotmat;
      c->AlignToVector(float(k.target.x), float(k.target.y), float(k.target.z), k.axis, 1);
      const auto& r = c->rotmat.grid;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) ASSERT_TRUE(std::isfinite(r[i][j])) << what;
        for (int j = i; j < 3; ++j) {
          double d = double(r[i][0]) * r[j][0] + double(r[i][1]) * r[j][1] + double(r[i][2]) * r[j][2];
          EXPECT_NEAR(d, i == j ? 1 : 0, 1e-4) << what << " rows " << i << "," << j;
        }
      }
      if (!pc.reachable) {
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) EXPECT_EQ(r[i][j], before.grid[i][j]) << what;
        c->FreeEntity();
        continue;
      }
      expect_parallel(world_axis(c, k.local_axis), k.target, what + " aligned");
      const V3 p{0.5, -2, 4};
      Entity::TFormPoint(float(p.x), float(p.y), float(p.z), c, nullptr);
      V3 w{Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()};
      Entity::TFormPoint(float(w.x), float(w.y), float(w.z), nullptr, c);
      expect_near({Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}, p, 1e-4, what + " round trip");
      c->FreeEntity();
    }
  }
}

TEST_F(Placement, WorldAnglesFollowTwoRotatedAncestors) {
  Pivot* a = parent({{0, 0, 0}, {0, 30, 0}, {1, 1, 1}});
  Pivot* b = Pivot::CreatePivot(a);
  b->RotateEntity(0, 20, 0, 0);
  Pivot* c = Pivot::CreatePivot(b);
  c->RotateEntity(0, 10, 0, 0);
  EXPECT_NEAR(c->EntityYaw(0), 10, 1e-4);
  EXPECT_NEAR(c->EntityYaw(1), 60, 1e-4);
  b->RotateEntity(25, 0, 0, 0);
  c->RotateEntity(10, 0, 0, 0);
  a->RotateEntity(0, 0, 0, 0);
  EXPECT_NEAR(c->EntityPitch(1), 35, 1e-4);
}

TEST_F(Placement, DistancesAndDeltas) {
  Pivot* a = parent({{1, 2, 3}, {0, 0, 0}, {1, 1, 1}});
  Pivot* b = parent({{4, 6, 3}, {0, 0, 0}, {1, 1, 1}});
  EXPECT_NEAR(a->EntityDistance(b), 5, 1e-5);
  EXPECT_NEAR(a->EntityDistanceSquared(b), 25, 1e-4);

  Pivot* c = parent({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
  Pivot* up = parent({{0, 1, 1}, {0, 0, 0}, {1, 1, 1}});
  // Turning by the deltas points the entity at the other one.
  c->TurnEntity(c->DeltaPitch(up), c->DeltaYaw(up), 0, 0);
  expect_parallel(world_axis(c, kForward), {0, 1, 1}, "turned by the deltas");
}

}  // namespace
