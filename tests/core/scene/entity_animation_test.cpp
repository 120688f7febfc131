// Animation sequences: starting, frame setting and wrapping, cutting and adding sequences,
// vertex key frames and bone keys recorded by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/motion/bone.h"
#include "engine/core/scene/entity.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"

namespace {

TEST(EntityAnimation, AnimateJoinsTheListOnce) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->anim_seqs_first[0] = 3;
  p->Animate(1, 0.5f, 0, 0);
  p->Animate(2, 1.0f, 0, 4);
  EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), p), 1);
  EXPECT_EQ(p->anim_mode, 2);
  EXPECT_EQ(p->anim_speed, 1.0f);
  EXPECT_EQ(p->anim_trans, 4);
  EXPECT_EQ(p->anim_time, 0);  // a transition starts from 0
  p->Animate(1, 1, 0, 0);
  EXPECT_EQ(p->anim_time, 3);  // else the sequence's first frame
  EXPECT_EQ(p->anim_update, 1);
  p->Animate(1, 1, 5, 0);  // no sequence 5: nothing
  EXPECT_EQ(p->anim_seq, 0);
  p->FreeEntity();
  EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), p), 0);
}

TEST(EntityAnimation, SetAnimTimeWrapsIntoTheSequence) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->anim_seqs_last[0] = 40;
  EXPECT_EQ(p->ExtractAnimSeq(10, 20, 0), 1);
  struct Case {
    float time, want;
  };
  const Case cases[] = {{12, 12}, {2, 12}, {10, 20}, {0, 10}, {-3, 17}, {25, 15}};
  for (const Case& c : cases) {
    p->SetAnimTime(c.time, 1);
    EXPECT_NEAR(p->anim_time, c.want, 1e-3) << c.time;
    EXPECT_GE(p->anim_time, 10);
    EXPECT_LE(p->anim_time, 20);
  }
  for (float far : {1e9f, -1e12f, std::numeric_limits<float>::infinity()}) {
    p->SetAnimTime(far, 1);  // ends, inside the sequence
    EXPECT_GE(p->anim_time, 10) << far;
    EXPECT_LE(p->anim_time, 20) << far;
  }
  EXPECT_EQ(p->anim_mode, -1);
  EXPECT_EQ(p->anim_seq, 1);
  EXPECT_EQ(p->anim_update, 0);
  EXPECT_EQ(p->AnimLength(), 10);
  EXPECT_EQ(p->AnimTime(), p->anim_time - 10);
  p->anim_mode = 0;  // stopped (as a sequence played once ends): the frame it stopped on
  EXPECT_EQ(p->AnimTime(), p->anim_time - 10);
  p->FreeEntity();
}

TEST(EntityAnimation, ExtractAnimSeqShiftsRelativeSequences) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->anim_seqs_last[0] = 100;
  EXPECT_EQ(p->ExtractAnimSeq(30, 60, 0), 1);
  EXPECT_EQ(p->ExtractAnimSeq(0, 9, 1), 2);
  EXPECT_EQ(p->anim_seqs_first[2], 30);
  EXPECT_EQ(p->anim_seqs_last[2], 39);
  EXPECT_EQ(p->ExtractAnimSeq(0, 9, 7), 0);  // no sequence 7
  EXPECT_EQ(p->no_seqs, 2);
  p->FreeEntity();
}

Mesh* triangle_mesh() {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  s->AddVertex(0, 0, 1);
  s->AddVertex(1, 0, 1);
  s->AddVertex(0, 1, 1);
  s->AddTriangle(0, 1, 2);
  return m;
}

TEST(EntityAnimation, AddAnimSeqMakesAMeshVertexAnimated) {
  Mesh* m = triangle_mesh();
  Surface* s = m->GetSurface(1);
  EXPECT_EQ(m->AddAnimSeq(10), 0);
  EXPECT_EQ(m->anim, 2);
  EXPECT_EQ(m->anim_render, 1);
  EXPECT_EQ(m->anim_seqs_last[0], 10);
  ASSERT_EQ(m->anim_surf_list.size(), 1u);
  Surface* frames = m->anim_surf_list[0];
  EXPECT_EQ(frames->no_verts, 3);
  EXPECT_EQ(frames->vert_weight4, (std::vector<float>{0, 10}));
  ASSERT_EQ(s->vert_coords.size(), 18u);  // two identical key blocks
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s->vert_coords[i], s->vert_coords[9 + i]);
  EXPECT_EQ(s->VertexZ(0), 1);  // the first block still reads back unmirrored

  EXPECT_EQ(m->AddAnimSeq(5), 1);  // an animated mesh gets a further sequence
  EXPECT_EQ(m->anim_seqs_first[1], 10);
  EXPECT_EQ(m->anim_seqs_last[1], 15);
  EXPECT_EQ(m->anim_seqs_last[0], 15);
  EXPECT_EQ(frames->vert_weight4.back(), 15);

  Pivot* p = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(p->AddAnimSeq(10), 0);  // not a mesh: nothing
  EXPECT_EQ(p->anim, 0);
  p->FreeEntity();
  m->FreeEntity();
}

TEST(EntityAnimation, SetAnimKeyInsertsAVertexBlockInFrameOrder) {
  Mesh* m = triangle_mesh();
  Surface* s = m->GetSurface(1);
  m->AddAnimSeq(10);
  m->PositionEntity(1, 2, 3, 0);
  m->ScaleEntity(2, 2, 2, 0);
  m->SetAnimKey(5, 1, 0, 1);
  Surface* frames = m->anim_surf_list[0];
  EXPECT_EQ(frames->vert_weight4, (std::vector<float>{0, 5, 10}));
  ASSERT_EQ(s->vert_coords.size(), 27u);
  // Block 1: the base vertex moved by the position, then scaled (stored z: -1 - 3, times 2).
  EXPECT_FLOAT_EQ(s->vert_coords[9], (0 + 1) * 2.0f);
  EXPECT_FLOAT_EQ(s->vert_coords[10], (0 + 2) * 2.0f);
  EXPECT_FLOAT_EQ(s->vert_coords[11], (-1 - 3) * 2.0f);
  EXPECT_FLOAT_EQ(s->vert_coords[12], (1 + 1) * 2.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s->vert_coords[18 + i], s->vert_coords[i]);  // frame 10 moved up

  m->SetAnimKey(-1, 1, 1, 1);  // frames before the first do not exist
  EXPECT_EQ(frames->vert_weight4.size(), 3u);
  m->FreeEntity();
}

TEST(EntityAnimation, SetAnimKeyRecordsBoneKeysWithinTheirFrames) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  m->anim = 1;
  Bone* b = Bone::NewBone();
  b->AddParent(m);
  m->bones.push_back(b);
  b->keys = new AnimationKeys;
  m->AddAnimSeq(4);  // bone keys grow to the new last frame
  ASSERT_EQ(b->keys->flags.size(), 5u);
  EXPECT_EQ(b->keys->frames, 4);

  b->PositionEntity(1, 2, 3, 0);
  b->RotateEntity(0, 90, 0, 0);
  m->SetAnimKey(2, 1, 1, 0);
  EXPECT_EQ(b->keys->flags[2], 5);
  EXPECT_EQ(b->keys->px[2], 1);
  EXPECT_EQ(b->keys->pz[2], -3);
  float x, y, z, w;
  b->rotmat.ToQuat(x, y, z, w);
  EXPECT_EQ(b->keys->qw[2], -w);  // stored with w negated
  EXPECT_EQ(b->keys->qy[2], y);
  m->SetAnimKey(9, 1, 1, 1);  // beyond the key vectors: nothing
  EXPECT_EQ(b->keys->flags.size(), 5u);
  m->FreeEntity();
}

// A length below 0 or past what one sequence may hold is refused on every kind of mesh, bone
// animated, vertex animated or not yet animated: nothing changes and the result is 0.
TEST(EntityAnimation, AddAnimSeqRefusesNegativeAndOversizedLengths) {
  const int lengths[] = {-1, -1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                         (1 << 30) + 7, 65537};
  for (int kind : {0, 1, 2}) {
    for (int length : lengths) {
      SCOPED_TRACE("anim " + std::to_string(kind) + ", length " + std::to_string(length));
      Mesh* m = triangle_mesh();
      Bone* b = nullptr;
      if (kind == 1) {
        m->anim = 1;
        b = Bone::NewBone();
        b->AddParent(m);
        m->bones.push_back(b);
        b->keys = new AnimationKeys;
        ASSERT_EQ(m->AddAnimSeq(4), 1);
      } else if (kind == 2) {
        ASSERT_EQ(m->AddAnimSeq(4), 0);
      }
      const int seqs = m->no_seqs, last = m->anim_seqs_last[0];
      const std::size_t coords = m->GetSurface(1)->vert_coords.size();
      EXPECT_EQ(m->AddAnimSeq(length), 0);
      EXPECT_EQ(m->anim, kind);
      EXPECT_EQ(m->no_seqs, seqs);
      EXPECT_EQ(m->anim_seqs_last[0], last);
      EXPECT_EQ(m->anim_seqs_first.size(), std::size_t(seqs) + 1);
      EXPECT_EQ(m->GetSurface(1)->vert_coords.size(), coords);
      if (b) {
        EXPECT_EQ(b->keys->frames, 4);
        EXPECT_EQ(b->keys->flags.size(), 5u);
      }
      if (kind == 2) {
        EXPECT_EQ(m->anim_surf_list[0]->vert_weight4, (std::vector<float>{0, 4}));
      }
      // Lengths within the bounds still add a sequence, 0 frames long included.
      EXPECT_EQ(m->AddAnimSeq(0), kind == 0 ? 0 : seqs + 1);
      EXPECT_EQ(m->AddAnimSeq(65536), kind == 0 ? 1 : seqs + 2);
      if (b) {
        EXPECT_EQ(b->keys->flags.size(), std::size_t(m->anim_seqs_last[0]) + 1);
      }
      m->FreeEntity();
    }
  }
}

TEST(EntityAnimation, LoadAnimSeqOfAnUnreadableFileChangesNothing) {
  Mesh* m = triangle_mesh();
  m->anim = 1;
  EXPECT_EQ(m->LoadAnimSeq("no such file.b3d"), 0);
  EXPECT_EQ(m->no_seqs, 0);
  m->FreeEntity();
}

}  // namespace
