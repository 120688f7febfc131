// Animation through the world update: the Animate modes and transitions frame by frame, vertex
// frames and baked frames.
#include <gtest/gtest.h>

#include "engine/core/motion/animation.h"
#include "engine/core/scene/global.h"
#include "tests/core/motion/animation_test_util.h"

namespace {

using namespace animtest;

// One bone whose x equals the frame, keyed at 0, 5 and 10.
struct Ramp {
  Mesh* mesh = mesh_of_points({{0, 0, 0}});
  Bone* bone = mesh->CreateBone(mesh);
  Ramp() {
    key_frames(bone, 10);
    for (int f : {0, 5, 10}) key_pos(bone, f, float(f), 0, 0);
    mesh->anim_seqs_last[0] = 10;
  }
  ~Ramp() { mesh->FreeEntity(); }
};

struct ModeCase {
  const char* what;
  int mode;
  float speed;
  std::vector<float> posed;  // the bone's x after each update
  std::vector<float> times;  // AnimTime after each update: the frame the next update poses
};

const ModeCase kModes[] = {
    {"loop", 1, 4, {0, 4, 8, 2, 6, 10, 4}, {4, 8, 2, 6, 10, 4, 8}},
    {"ping-pong", 2, 4, {0, 4, 8, 4, 0, 0, 4}, {4, 8, 4, 0, 0, 4, 8}},
    {"once", 3, 4, {0, 4, 8, 10, 10, 10}, {4, 8, 10, 10, 10, 10}},
    {"stopped", 0, 4, {0, 0, 0}, {0, 0, 0}},
    // A negative speed plays from the last frame back to the first.
    {"loop backwards", 1, -4, {10, 6, 2, 8, 4, 0, 6}, {6, 2, 8, 4, 0, 6, 2}},
    {"ping-pong backwards", 2, -4, {10, 6, 2, 6, 10, 10, 6}, {6, 2, 6, 10, 10, 6, 2}},
    {"once backwards", 3, -4, {10, 6, 2, 0, 0, 0}, {6, 2, 0, 0, 0, 0}},
};

TEST(AnimationWorld, AnimateModesFrameByFrame) {
  for (const ModeCase& c : kModes) {
    Ramp r;
    r.mesh->Animate(c.mode, c.speed, 0, 0);
    for (std::size_t i = 0; i < c.posed.size(); ++i) {
      Global::UpdateWorld(1);
      EXPECT_NEAR(r.bone->kx, c.posed[i], 1e-4) << c.what << " update " << i;
      EXPECT_NEAR(r.bone->EntityX(false), c.posed[i], 1e-4) << c.what << " update " << i;
      EXPECT_NEAR(r.mesh->AnimTime(), c.times[i], 1e-4) << c.what << " update " << i;
    }
    if (c.mode == 3) {
      EXPECT_EQ(r.mesh->anim_mode, 0) << c.what;  // played once: stopped
    }
  }
}

// A sequence of its own played backwards many times stays within its frames.
TEST(AnimationWorld, ANegativeSpeedKeepsWithinTheSequence) {
  for (int mode : {1, 2, 3}) {
    Ramp r;
    for (int f = 0; f <= 10; ++f) key_pos(r.bone, f, float(f), 0, 0);
    const int seq = r.mesh->ExtractAnimSeq(2, 8, 0);
    r.mesh->Animate(mode, -0.5f, seq, 0);
    for (int i = 0; i < 216; ++i) {
      Global::UpdateWorld(1);
      ASSERT_GE(r.mesh->AnimTime(), 0) << mode << " update " << i;
      ASSERT_LE(r.mesh->AnimTime(), 6) << mode << " update " << i;
      ASSERT_GE(r.bone->kx, 2) << mode << " update " << i;
      ASSERT_LE(r.bone->kx, 8) << mode << " update " << i;
    }
    if (mode == 3) {
      EXPECT_FLOAT_EQ(r.mesh->AnimTime(), 0);  // stopped on the sequence's first frame
      EXPECT_NEAR(r.bone->kx, 2, 1e-5);
    }
  }
}

TEST(AnimationWorld, TheWorldSpeedScalesTheStep) {
  Ramp r;
  r.mesh->Animate(1, 2, 0, 0);
  Global::UpdateWorld(0.5f);
  Global::UpdateWorld(0.5f);
  EXPECT_NEAR(r.bone->kx, 1, 1e-5);
  Global::anim_speed = 1;
}

TEST(AnimationWorld, ATransitionBlendsFromThePoseItStartedAt) {
  Ramp r;
  const int seq = r.mesh->ExtractAnimSeq(5, 10, 0);
  r.mesh->SetAnimTime(0, 0);  // posed at frame 0: x 0
  r.mesh->Animate(1, 1, seq, 4);
  // Steps of 1/3 towards frame 5 from x 0, then the sequence plays from its first frame.
  const float want[] = {5.0f / 3, 10.0f / 3, 5, 5, 6, 7};
  for (std::size_t i = 0; i < std::size(want); ++i) {
    Global::UpdateWorld(1);
    EXPECT_NEAR(r.bone->EntityX(false), want[i], 1e-4) << "update " << i;
    // The current key is the start of every step until the sequence poses again.
    if (i < 3) {
      EXPECT_FLOAT_EQ(r.bone->kx, 0) << "update " << i;
    }
  }
}

TEST(AnimationWorld, TransitionEndsAtTheKeysAndJumpsWhereThereAreNone) {
  Ramp r;
  Bone* still = r.mesh->CreateBone(r.mesh);  // no keys at all: its rest pose at once
  key_frames(still, 10);
  still->n_py = 4;
  still->ky = 9;
  Animation::AnimateMesh(r.mesh, 2, 0, 10);
  for (float t : {0.0f, 0.5f, 1.0f}) {
    Animation::AnimateMesh2(r.mesh, t, 5, 10);
    EXPECT_NEAR(r.bone->EntityX(false), 2 + 3 * t, 1e-5) << t;
    EXPECT_FLOAT_EQ(still->EntityY(false), 4) << t;
  }
}

// A surface of two vertices with three stored frames at the key times 0, 4 and 10.
struct Frames {
  Mesh* mesh = Mesh::CreateMesh(nullptr);
  Surface* surf = mesh->CreateSurface();
  Surface* posed = Surface::NewSurface();
  Frames() {
    surf->AddVertex(0, 0, 0);
    surf->AddVertex(0, 0, 0);
    surf->vert_coords = {0, 0, 0, 1, 1, 1, 10, 0, 0, 11, 2, 2, 40, 0, 0, 41, 8, 8};
    posed->no_verts = 2;
    posed->vert_coords.assign(6, 0);
    posed->vert_weight4 = {0, 4, 10};
    mesh->anim_surf_list.push_back(posed);
    mesh->anim = 2;
  }
  ~Frames() { mesh->FreeEntity(); }
};

struct FrameCase {
  float time;
  float x0, x1;  // the two vertices' x
};

const FrameCase kFrames[] = {
    {2, 5, 6},       // halfway from frame 0 to frame 1
    {4, 10, 11},     // at frame 1
    {7, 25, 26},     // halfway from frame 1 to frame 2
    {0, 0, 1},       // at the first key: the wrap pair (last, first) with u = 1
    {-5, -20, -19},  // before it: u = (-5 - 10) / (0 - 10) = 1.5 past the first frame
    {12, 40, 41},    // after the last key time the last frame holds
};

TEST(AnimationFrames, VertexFramesBlendByKeyTimes) {
  for (const FrameCase& c : kFrames) {
    Frames f;
    Animation::AnimateMesh(f.mesh, c.time, 0, 10);
    EXPECT_NEAR(f.posed->vert_coords[0], c.x0, 1e-4) << c.time;
    EXPECT_NEAR(f.posed->vert_coords[3], c.x1, 1e-4) << c.time;
    EXPECT_EQ(f.mesh->anim_render, 1);
  }
}

TEST(AnimationFrames, FramesTheSurfaceDoesNotHoldAreNotRead) {
  Frames f;
  f.surf->vert_coords.resize(12);  // frame 2 missing
  f.posed->vert_coords[0] = -7;
  Animation::AnimateMesh(f.mesh, 7, 0, 10);
  EXPECT_FLOAT_EQ(f.posed->vert_coords[0], -7);
  Animation::AnimateMesh(f.mesh, 2, 0, 10);
  EXPECT_FLOAT_EQ(f.posed->vert_coords[0], 5);
}

TEST(AnimationFrames, AVertexTransitionStepsByTheStepsLeft) {
  Frames f;
  f.mesh->anim_trans = 4;
  Animation::AnimateMesh2(f.mesh, 0, 3, 10);  // first key time at or past 3: frame 1
  EXPECT_FLOAT_EQ(f.posed->vert_coords[0], 2.5f);
  f.mesh->anim_trans = 0;  // no steps left: straight to the target
  Animation::AnimateMesh2(f.mesh, 0, 3, 10);
  EXPECT_FLOAT_EQ(f.posed->vert_coords[0], 10);
}

TEST(AnimationFrames, BakedFramesCanAllBeShownAgainAndFreeCleanly) {
  Frames f;
  f.mesh->anim_seqs_last[0] = 10;
  f.mesh->anim_mode = 1;
  Mesh* r = f.mesh->RepeatMesh(nullptr);
  ASSERT_EQ(r->anim, 64);
  ASSERT_EQ(r->anim_surf_list.size(), 11u);
  // Baked whole frames: frame g is the blend at time g.
  for (int g : {4, 0, 7, 4, 10, 0}) {
    Animation::AnimateMesh(r, float(g), 0, 10);
    const float want = g <= 4 ? 2.5f * float(g) : 10 + 5 * float(g - 4);
    EXPECT_NEAR(r->anim_surf_list[0]->vert_coords[0], want, 1e-4) << g;
  }
  Animation::AnimateMesh(r, 11, 0, 10);  // past the baked frames: nothing changes
  EXPECT_NEAR(r->anim_surf_list[0]->vert_coords[0], 0, 1e-4);
  Animation::AnimateMesh(f.mesh, 7, 0, 10);  // the source shows its own frame
  EXPECT_NEAR(f.mesh->anim_surf_list[0]->vert_coords[0], 25, 1e-4);
  EXPECT_NEAR(r->anim_surf_list[0]->vert_coords[0], 0, 1e-4);
  r->FreeEntity();
}

}  // namespace
