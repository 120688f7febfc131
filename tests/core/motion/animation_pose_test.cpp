// Skeletal posing: a pose at a key frame, between frames, around the wrap of a range, from the
// bones' own transforms; and skinning the vertices by the bones' matrices.
#include <gtest/gtest.h>

#include "engine/core/motion/animation.h"
#include "tests/core/motion/animation_test_util.h"

namespace {

using namespace animtest;

// Two bones, the second under the first, keyed at frames 0 and 10.
struct TwoBones {
  Mesh* mesh = mesh_of_points({{1, 0, 0}});
  Bone* upper = mesh->CreateBone(mesh);
  Bone* lower = mesh->CreateBone(upper);
  Quat q0 = turn(20, 0, 1, 0), q10 = turn(110, 0.6, 0, 0.8);
  Quat l0 = turn(0, 1, 0, 0), l10 = turn(-60, 1, 0, 0);
  TwoBones() {
    key_frames(upper, 10);
    key_frames(lower, 10);
    key_pos(upper, 0, 1, 2, 3);
    key_pos(upper, 10, 11, -2, 8);
    key_rot(upper, 0, q0);
    key_rot(upper, 10, q10);
    key_pos(lower, 0, 0, 1, 0);
    key_pos(lower, 10, 0, 3, -1);
    key_rot(lower, 0, l0);
    key_rot(lower, 10, l10);
  }
  ~TwoBones() { mesh->FreeEntity(); }
};

void expect_rotmat(const Bone* b, const Quat& q, const char* what) {
  const Mat3 r = rotation(q);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(b->rotmat.grid[i][j], r[i][j], 2e-4) << what << " " << i << j;
}

void expect_key(const Bone* b, const double p[3], const Quat& q, const char* what) {
  EXPECT_NEAR(b->kx, p[0], 1e-5) << what;
  EXPECT_NEAR(b->ky, p[1], 1e-5) << what;
  EXPECT_NEAR(b->kz, p[2], 1e-5) << what;
  // The quaternion is the same turn whichever sign it comes with.
  const double sign = (b->kqw * q[0] + b->kqx * q[1] + b->kqy * q[2] + b->kqz * q[3]) < 0 ? -1 : 1;
  EXPECT_NEAR(b->kqw, sign * q[0], 1e-5) << what;
  EXPECT_NEAR(b->kqx, sign * q[1], 1e-5) << what;
  EXPECT_NEAR(b->kqy, sign * q[2], 1e-5) << what;
  EXPECT_NEAR(b->kqz, sign * q[3], 1e-5) << what;
  // The entity position is in interface coordinates: z turned back.
  EXPECT_NEAR(b->px, p[0], 1e-5) << what;
  EXPECT_NEAR(b->py, p[1], 1e-5) << what;
  EXPECT_NEAR(b->pz, -p[2], 1e-5) << what;
  expect_rotmat(b, q, what);
}

TEST(AnimationPose, AtAKeyFrameTheBonesHoldTheKeys) {
  TwoBones m;
  Animation::AnimateMesh(m.mesh, 0, 0, 10);
  const double u0[3] = {1, 2, 3}, d0[3] = {0, 1, 0};
  expect_key(m.upper, u0, m.q0, "upper at 0");
  expect_key(m.lower, d0, m.l0, "lower at 0");
  EXPECT_EQ(m.mesh->anim_render, 1);
  Animation::AnimateMesh(m.mesh, 10, 0, 10);
  const double u10[3] = {11, -2, 8}, d10[3] = {0, 3, -1};
  expect_key(m.upper, u10, m.q10, "upper at 10");
  expect_key(m.lower, d10, m.l10, "lower at 10");

  // The lower bone's pose is its own local pose carried by the upper bone's.
  const Mat3 ru = rotation(m.q10), rl = rotation(m.l10);
  for (int j = 0; j < 3; ++j) {
    double t = u10[j];
    for (int k = 0; k < 3; ++k) t += d10[k] * ru[k][j];
    EXPECT_NEAR(m.lower->mat2.grid[3][j], t, 1e-4) << j;
    for (int i = 0; i < 3; ++i) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += rl[i][k] * ru[k][j];
      EXPECT_NEAR(m.lower->mat2.grid[i][j], v, 2e-4) << i << j;
    }
  }
  // The bones' inverse bind matrices are the identity, so the skinning matrix is the pose.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.lower->tform_mat.grid[i][j], m.lower->mat2.grid[i][j], 1e-6);
}

TEST(AnimationPose, BetweenKeysPositionsAreLinearAndRotationsSlerped) {
  TwoBones m;
  for (float f : {2.5f, 5.0f, 7.25f, 9.9f}) {
    Animation::AnimateMesh(m.mesh, f, 0, 10);
    const double t = f / 10.0;
    const double p[3] = {1 + 10 * t, 2 - 4 * t, 3 + 5 * t}, d[3] = {0, 1 + 2 * t, -t};
    expect_key(m.upper, p, slerp(m.q0, m.q10, t), "upper");
    expect_key(m.lower, d, slerp(m.l0, m.l10, t), "lower");
  }
}

// Keys of one bone in a range, and where its x lands at a time.
struct RangeCase {
  const char* what;
  std::vector<std::pair<int, float>> keys;  // frame, x
  int first, last;
  float time, x;
};

const RangeCase kRanges[] = {
    // After the last key the pair wraps to the first: halfway from key 10 back to key 0.
    {"wraps forward", {{0, 0}, {10, 10}}, 0, 20, 15, 5},
    // Before the first key the pair runs from the last, over the range's end: 10 of 15 frames.
    {"wraps back", {{10, 10}, {15, 40}}, 0, 20, 5, 40 - 30.0f * 10 / 15},
    {"one key holds", {{4, 7}}, 0, 20, 12, 7},
    {"one key holds before it", {{4, 7}}, 0, 20, 1, 7},
    {"no key: rest", {}, 0, 20, 3, -2},
    {"below first: first", {{2, 2}, {6, 6}}, 2, 6, -3, 2},
    {"above last: last", {{2, 2}, {6, 6}}, 2, 6, 30, 6},
    {"keys outside the range are not seen", {{0, 100}, {5, 5}, {9, 9}, {12, 100}}, 5, 9, 7, 7},
    // A range longer than the bone's keys reads only the keys there are.
    {"range past the keys", {{0, 0}, {10, 10}}, 0, 500, 5, 5},
};

TEST(AnimationPose, KeySearchAroundTheRange) {
  for (const RangeCase& c : kRanges) {
    Mesh* mesh = mesh_of_points({{0, 0, 0}});
    Bone* b = mesh->CreateBone(mesh);
    b->n_px = -2;
    key_frames(b, 20);
    for (auto [f, x] : c.keys) key_pos(b, f, x, 0, 0);
    Animation::AnimateMesh(mesh, c.time, c.first, c.last);
    EXPECT_NEAR(b->kx, c.x, 1e-4) << c.what;
    mesh->FreeEntity();
  }
}

TEST(AnimationPose, WithoutRotationKeysTheRestRotationHolds) {
  // The rest quaternion is kept as the file gives it; posed, it must give the bind matrix the
  // readers build from it, (-w, x, y, -z) in the mirrored frame.
  Mesh* mesh = mesh_of_points({{0, 0, 0}});
  Bone* b = mesh->CreateBone(mesh);
  key_frames(b, 4);
  const Quat q = turn(70, 0.0, 0.6, 0.8);
  b->n_qw = float(q[0]);
  b->n_qx = float(q[1]);
  b->n_qy = float(q[2]);
  b->n_qz = float(q[3]);
  Animation::AnimateMesh(mesh, 2, 0, 4);
  expect_rotmat(b, {-q[0], q[1], q[2], -q[3]}, "rest");
  mesh->FreeEntity();
}

TEST(AnimationPose, FromTheBonesOwnTransforms) {
  Mesh* mesh = mesh_of_points({{0, 0, 0}});
  Bone* b = mesh->CreateBone(mesh);
  b->px = 1;
  b->py = 2;
  b->pz = 3;
  Animation::AnimateMesh3(mesh);
  EXPECT_FLOAT_EQ(b->kqw, -1);
  EXPECT_FLOAT_EQ(b->kqx, 0);
  EXPECT_FLOAT_EQ(b->kqy, 0);
  EXPECT_FLOAT_EQ(b->kqz, 0);
  EXPECT_FLOAT_EQ(b->kx, 1);
  EXPECT_FLOAT_EQ(b->ky, 2);
  EXPECT_FLOAT_EQ(b->kz, -3);
  EXPECT_FLOAT_EQ(b->mat2.grid[3][2], -3);
  EXPECT_EQ(mesh->anim_render, 1);

  // A turned bone gives back its turn: the key rebuilds the same rotation matrix.
  const Quat q = turn(50, 0.6, 0, 0.8);
  QuatToMat(float(q[0]), float(q[1]), float(q[2]), float(q[3]), b->rotmat);
  Animation::AnimateMesh3(mesh);
  const double sign = (b->kqw * q[0] + b->kqx * q[1] + b->kqy * q[2] + b->kqz * q[3]) < 0 ? -1 : 1;
  EXPECT_NEAR(b->kqw, sign * q[0], 1e-5);
  EXPECT_NEAR(b->kqx, sign * q[1], 1e-5);
  EXPECT_NEAR(b->kqy, sign * q[2], 1e-5);
  EXPECT_NEAR(b->kqz, sign * q[3], 1e-5);
  mesh->FreeEntity();
}

TEST(AnimationSkin, VerticesAreTheWeightedSumOfTheBoneMatrices) {
  Mesh* mesh = mesh_of_points({{1, 1, 1}, {2, 0, -1}, {3, 4, 5}, {1, 2, 3}, {-1, 0, 2}});
  Bone* b1 = mesh->CreateBone(mesh);
  Bone* b2 = mesh->CreateBone(mesh);
  // Set by hand: bone 1 moves by (1, 2, 3); bone 2 doubles and moves by (0, 0, -4).
  b1->tform_mat.LoadIdentity();
  b1->tform_mat.SetTranslate(1, 2, 3);
  b2->tform_mat.LoadIdentity();
  for (int i = 0; i < 3; ++i) b2->tform_mat.grid[i][i] = 2;
  b2->tform_mat.grid[3][2] = -4;
  weight(mesh, 0, 1, 0.25f, 2, 0.75f);  // 0.25 (2, 3, 4) + 0.75 (2, 2, -2)
  weight(mesh, 1, 2, 1);                // (4, 0, -6)
  weight(mesh, 2, 0, 1, 1, 1);          // first bone 0: the vertex keeps its place
  weight(mesh, 3, 2, 0.5f, 0, 0);       // weights are not normalised: 0.5 (2, 4, 2)
  mesh->SkinMesh(1, 4, 1, 1, 0, 0, 2, 1, 0, 0);  // the chain stops at the first 0: bone 1 alone
  Animation::VertexDeform(mesh);
  const float want[5][3] = {{2, 2.25f, -0.5f}, {4, 0, -6}, {3, 4, 5}, {1, 2, 1}, {0, 2, 5}};
  for (int v = 0; v < 5; ++v)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(posed(mesh, v, c), want[v][c], 1e-5) << v << "," << c;
  mesh->FreeEntity();
}

TEST(AnimationSkin, BoneNumbersPastTheBonesMoveNothing) {
  Mesh* mesh = mesh_of_points({{1, 1, 1}, {2, 2, 2}});
  Bone* b1 = mesh->CreateBone(mesh);
  b1->tform_mat.SetTranslate(1, 0, 0);
  weight(mesh, 0, 7, 1);
  weight(mesh, 1, 1, 1, 9, 1);  // bone 1, then a number past the bones: bone 1 alone
  Animation::VertexDeform(mesh);
  EXPECT_FLOAT_EQ(posed(mesh, 0, 0), 1);
  EXPECT_FLOAT_EQ(posed(mesh, 1, 0), 3);
  mesh->FreeEntity();
}

TEST(AnimationSkin, APosedBoneCarriesItsVertices) {
  // Bone 2 sits at (0, 1, 0) under bone 1; its bind pose is undone by its inverse matrix, so a
  // vertex it holds moves only by the pose's change: bone 1 turned 90 degrees about z.
  Mesh* mesh = mesh_of_points({{1, 1, 0}});
  Bone* b1 = mesh->CreateBone(mesh);
  Bone* b2 = mesh->CreateBone(b1);
  b2->inv_mat.SetTranslate(0, -1, 0);
  key_frames(b1, 1);
  key_frames(b2, 1);
  key_rot(b1, 0, turn(0, 0, 0, 1));
  key_rot(b1, 1, turn(90, 0, 0, 1));
  key_pos(b2, 1, 0, 1, 0);
  key_pos(b2, 0, 0, 1, 0);
  weight(mesh, 0, 2, 1);
  Animation::AnimateMesh(mesh, 0, 0, 1);
  EXPECT_NEAR(posed(mesh, 0, 0), 1, 1e-5);
  EXPECT_NEAR(posed(mesh, 0, 1), 1, 1e-5);
  Animation::AnimateMesh(mesh, 1, 0, 1);
  // p x R with R rows (0, -1, 0), (1, 0, 0), (0, 0, 1): (1, 1, 0) -> (1, -1, 0).
  EXPECT_NEAR(posed(mesh, 0, 0), 1, 1e-5);
  EXPECT_NEAR(posed(mesh, 0, 1), -1, 1e-5);
  EXPECT_NEAR(posed(mesh, 0, 2), 0, 1e-5);
  mesh->FreeEntity();
}

}  // namespace
