// The flat entity functions: arguments reach the core in their order with their flags, creators
// take the parent last, copies and frees dispatch to the most derived class, texts are copied,
// and the few functions with logic of their own do what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/render/sprite.h"
#include "engine/core/material/texture.h"

namespace {

// A parent turned and moved away from the origin, the entity under it, a child of the entity, and
// another pivot elsewhere: enough for the global flags and the pairs to make a difference.
struct Scene {
  // Members are initialised in the order they are declared, so parent must stay above ent and ent
  // above child; in another order CreatePivot would be handed a pointer that is not set yet.
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* ent = Pivot::CreatePivot(parent);
  Pivot* child = Pivot::CreatePivot(ent);
  Pivot* other = Pivot::CreatePivot(nullptr);
  // The trailing 0 sets local values. With parent turned, moved and scaled by 2, the local and
  // world values of ent differ, so a lost global flag changes the result.
  Scene() {
    parent->PositionEntity(10, -4, 3, 0);
    parent->RotateEntity(15, 90, -20, 0);
    parent->ScaleEntity(2, 2, 2, 0);
    ent->PositionEntity(1, 2, 3, 0);
    other->PositionEntity(-7, 5, 9, 0);
  }
  // What still hangs below parent or other is freed with it. A test must not free either of these
  // two itself, or they would be freed twice.
  ~Scene() {
    parent->FreeEntity();
    other->FreeEntity();
  }
};

// Compares two entities from different scenes by value. Floats that come out of calculations may
// differ by a few units in the last place; flags, radii and box sizes are stored as given and must
// match exactly. The text in what names the failing case.
void expect_same_state(const Entity* a, const Entity* b, const std::string& what) {
  const float got[] = {a->px, a->py, a->pz, a->sx, a->sy, a->sz, a->rx, a->ry, a->rz, a->qw, a->qx, a->qy, a->qz};
  const float want[] = {b->px, b->py, b->pz, b->sx, b->sy, b->sz, b->rx, b->ry, b->rz, b->qw, b->qx, b->qy, b->qz};
  // 13 is the length of both arrays and has to grow with them. A failing index reads as 0-2
  // position, 3-5 scale, 6-8 rotation and 9-12 quaternion.
  for (int i = 0; i < 13; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " value " << i;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_FLOAT_EQ(a->mat.grid[i][j], b->mat.grid[i][j]) << what << " mat " << i << j;
      EXPECT_FLOAT_EQ(a->rotmat.grid[i][j], b->rotmat.grid[i][j]) << what << " rotmat " << i << j;
    }
  // The twins have different parent objects, so the pointers can't be compared, only whether there
  // is a parent at all.
  EXPECT_EQ(a->parent == nullptr, b->parent == nullptr) << what;
  EXPECT_EQ(a->collision_type, b->collision_type) << what;
  EXPECT_EQ(a->dynamic, b->dynamic) << what;
  EXPECT_EQ(a->pick_mode, b->pick_mode) << what;
  EXPECT_EQ(a->obscurer, b->obscurer) << what;
  EXPECT_EQ(a->radius_x, b->radius_x) << what;
  EXPECT_EQ(a->radius_y, b->radius_y) << what;
  const float box_a[] = {a->box_x, a->box_y, a->box_z, a->box_w, a->box_h, a->box_d};
  const float box_b[] = {b->box_x, b->box_y, b->box_z, b->box_w, b->box_h, b->box_d};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(box_a[i], box_b[i]) << what << " box " << i;
}

// One call through the flat name and the same call on the core method, each on its own twin scene.
struct Forward {
  const char* what;
  std::function<void(Scene&)> flat;
  std::function<void(Scene&)> core;
};

// The arguments are picked so that a swap leaves a different state: PositionEntity gets 1, 2, 3
// and EntityBox 1 to 6. Rows that differ only in the last flag check that the flag itself gets
// through. To cover another function, add a row with the same arguments in both lambdas.
const Forward kForwards[] = {
    {"PositionEntity global", [](Scene& s) { PositionEntity_(s.ent, 1, 2, 3, 1); },
     [](Scene& s) { s.ent->PositionEntity(1, 2, 3, 1); }},
    {"PositionEntity local", [](Scene& s) { PositionEntity_(s.ent, 1, 2, 3, 0); },
     [](Scene& s) { s.ent->PositionEntity(1, 2, 3, 0); }},
    {"RotateEntity global", [](Scene& s) { RotateEntity_(s.ent, 10, 20, 30, 1); },
     [](Scene& s) { s.ent->RotateEntity(10, 20, 30, 1); }},
    {"RotateEntity local", [](Scene& s) { RotateEntity_(s.ent, 10, 20, 30, 0); },
     [](Scene& s) { s.ent->RotateEntity(10, 20, 30, 0); }},
    {"ScaleEntity global", [](Scene& s) { ScaleEntity_(s.ent, 2, 3, 4, 1); },
     [](Scene& s) { s.ent->ScaleEntity(2, 3, 4, 1); }},
    {"TurnEntity global", [](Scene& s) { TurnEntity_(s.ent, 5, 15, 25, 1); },
     [](Scene& s) { s.ent->TurnEntity(5, 15, 25, 1); }},
    {"TurnEntity local", [](Scene& s) { TurnEntity_(s.ent, 5, 15, 25, 0); },
     [](Scene& s) { s.ent->TurnEntity(5, 15, 25, 0); }},
    {"TranslateEntity global", [](Scene& s) { TranslateEntity_(s.ent, 1, 2, 3, 1); },
     [](Scene& s) { s.ent->TranslateEntity(1, 2, 3, 1); }},
    {"MoveEntity", [](Scene& s) { MoveEntity_(s.ent, 1, 2, 3); }, [](Scene& s) { s.ent->MoveEntity(1, 2, 3); }},
    {"PointEntity", [](Scene& s) { PointEntity_(s.ent, s.other, 12); },
     [](Scene& s) { s.ent->PointEntity(s.other, 12); }},
    {"AlignToVector", [](Scene& s) { AlignToVector_(s.ent, 1, 2, 3, 2, 0.5f); },
     [](Scene& s) { s.ent->AlignToVector(1, 2, 3, 2, 0.5f); }},
    {"EntityParent keeping", [](Scene& s) { EntityParent_(s.ent, s.other, 1); },
     [](Scene& s) { s.ent->EntityParent(s.other, 1); }},
    {"EntityParent to the root", [](Scene& s) { EntityParent_(s.ent, nullptr, 0); },
     [](Scene& s) { s.ent->EntityParent(nullptr, 0); }},
    {"MQ_Turn global", [](Scene& s) { MQ_Turn_(s.ent, 30, 0, 1, 1, 1); },
     [](Scene& s) { s.ent->MQ_Turn(30, 0, 1, 1, 1); }},
    {"EntityType recursive", [](Scene& s) { EntityType_(s.ent, -3, 1); }, [](Scene& s) { s.ent->EntityType(-3, 1); }},
    {"EntityRadius", [](Scene& s) { EntityRadius_(s.ent, 2, 5); }, [](Scene& s) { s.ent->EntityRadius(2, 5); }},
    {"EntityBox", [](Scene& s) { EntityBox_(s.ent, 1, 2, 3, 4, 5, 6); },
     [](Scene& s) { s.ent->EntityBox(1, 2, 3, 4, 5, 6); }},
    {"EntityPickMode obscuring", [](Scene& s) { EntityPickMode_(s.ent, 2, 1); },
     [](Scene& s) { s.ent->EntityPickMode(2, 1); }},
};

TEST(FlatEntity, EachCallReachesItsCoreMethodWithTheArgumentsInOrder) {
  for (const Forward& f : kForwards) {
    // Two new scenes for every row, so no row starts from what an earlier one left behind. The
    // child is compared as well, because moving ent changes the child's matrix and a recursive
    // call such as EntityType with flag 1 goes below ent.
    Scene flat_scene, core_scene;
    f.flat(flat_scene);
    f.core(core_scene);
    expect_same_state(flat_scene.ent, core_scene.ent, f.what);
    expect_same_state(flat_scene.child, core_scene.child, std::string(f.what) + " (child)");
  }
}

TEST(FlatEntity, TheGlobalFlagIsTrueOnlyAsOne) {
  // The core takes the global flag as exactly 1; the byte carries 0, 1 and 2 unchanged.
  struct Case {
    unsigned char flag;
    bool global;
  };
  for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    Scene s;
    PositionEntity_(s.ent, 4, 5, 6, c.flag);
    // The position is read back in the frame it should have been set in. If flag 2 were turned
    // into true on the way, 4, 5, 6 would be set as world coordinates, and the local values read
    // here would come out different because of the parent's transform.
    const float x = c.global ? EntityX_(s.ent, 1) : EntityX_(s.ent, 0);
    const float y = c.global ? EntityY_(s.ent, 1) : EntityY_(s.ent, 0);
    const float z = c.global ? EntityZ_(s.ent, 1) : EntityZ_(s.ent, 0);
    EXPECT_NEAR(x, 4, 1e-4) << int(c.flag);
    EXPECT_NEAR(y, 5, 1e-4) << int(c.flag);
    EXPECT_NEAR(z, 6, 1e-4) << int(c.flag);
  }
}

TEST(FlatEntity, PairQueriesKeepTheirOrder) {
  Scene s;
  EXPECT_FLOAT_EQ(DeltaYaw_(s.ent, s.other), s.ent->DeltaYaw(s.other));
  EXPECT_FLOAT_EQ(DeltaYaw_(s.other, s.ent), s.other->DeltaYaw(s.ent));
  // Guards the two checks above: if both directions gave the same angle, a swapped pair would go
  // unnoticed.
  EXPECT_NE(DeltaYaw_(s.ent, s.other), DeltaYaw_(s.other, s.ent));
  EXPECT_FLOAT_EQ(DeltaPitch_(s.ent, s.other), s.ent->DeltaPitch(s.other));
  EXPECT_FLOAT_EQ(EntityDistanceSquared_(s.ent, s.other), s.ent->EntityDistanceSquared(s.other));

  // TFormPoint_ takes the point first, then the source and the destination (null: the world).
  s.other->RotateEntity(0, 0, 0, 0);
  // With its turn removed, other only shifts by (-7, 5, 9), so its point (1, 0, 0) is (1 - 7, 5,
  // 9) = (-6, 5, 9) in the world. The result is held in shared state and must be read before the
  // next TForm call replaces it.
  TFormPoint_(1, 0, 0, s.other, nullptr);
  EXPECT_NEAR(TFormedX_(), -6, 1e-5);
  EXPECT_NEAR(TFormedY_(), 5, 1e-5);
  EXPECT_NEAR(TFormedZ_(), 9, 1e-5);
  // The same point the other way round: a null source means that world coordinates go in and those
  // of other come out, which gives back (1, 0, 0).
  TFormPoint_(-6, 5, 9, nullptr, s.other);
  EXPECT_NEAR(TFormedX_(), 1, 1e-5);
  EXPECT_NEAR(TFormedY_(), 0, 1e-5);
  EXPECT_NEAR(TFormedZ_(), 0, 1e-5);
  TFormVector_(1, 0, 0, s.other, nullptr);
  EXPECT_NEAR(TFormedX_(), 1, 1e-5);  // a vector ignores the translation
}

TEST(FlatEntity, OnlyEntityColorRecurses) {
  // Declared outside the loop so that both outlive each Scene: after EntityTexture the brush of
  // ent holds a pointer to tex until the scene is freed.
  Texture tex;
  Brush paint;
  paint.red = 0.25f;
  // The predicate changed is used twice: it must hold for the entity that was called on, and for
  // its child exactly when reaches_child is true.
  struct Case {
    const char* what;
    std::function<void(Entity*)> call;
    std::function<bool(const Entity*)> changed;
    bool reaches_child;
  };
  // A predicate must look for a value that a new entity does not have, or the rows with false
  // would fail on the untouched child. EntityColor is checked through green, which becomes exactly
  // 0, so the rounding of 51 / 255 plays no part.
  const Case cases[] = {
      {"EntityColor recursive", [](Entity* e) { EntityColor_(e, 51, 0, 0, 1); },
       [](const Entity* e) { return e->brush.green == 0; }, true},
      {"EntityColor alone", [](Entity* e) { EntityColor_(e, 51, 0, 0, 0); },
       [](const Entity* e) { return e->brush.green == 0; }, false},
      {"EntityAlpha", [](Entity* e) { EntityAlpha_(e, 0.5f); }, [](const Entity* e) { return e->brush.alpha == 0.5f; },
       false},
      {"EntityShininess", [](Entity* e) { EntityShininess_(e, 0.5f); },
       [](const Entity* e) { return e->brush.shine == 0.5f; }, false},
      {"EntityBlend", [](Entity* e) { EntityBlend_(e, 3); }, [](const Entity* e) { return e->brush.blend == 3; },
       false},
      {"EntityFX", [](Entity* e) { EntityFX_(e, 17); }, [](const Entity* e) { return e->brush.fx == 17; }, false},
      {"EntityOrder", [](Entity* e) { EntityOrder_(e, 4); }, [](const Entity* e) { return e->order == 4; }, false},
      {"EntityTexture", [&](Entity* e) { EntityTexture_(e, &tex, 0, 2); },
       [&](const Entity* e) { return e->brush.tex[2] == &tex; }, false},
      {"PaintEntity", [&](Entity* e) { PaintEntity_(e, &paint); },
       [](const Entity* e) { return e->brush.red == 0.25f; }, false},
  };
  for (const Case& c : cases) {
    Scene s;
    c.call(s.ent);
    EXPECT_TRUE(c.changed(s.ent)) << c.what;
    EXPECT_EQ(c.changed(s.child), c.reaches_child) << c.what;
  }
}

TEST(FlatEntity, CreatorsTakeTheParentLast) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  // A braced list is evaluated from left to right, so the children are attached in the order of
  // the list. The checks below use fixed places in it: 4 is the solid cylinder, 5 the hollow cone
  // and 8 the light. An entry added before these moves them.
  std::vector<Entity*> made = {CreatePivot_(parent),     CreateMesh_(parent),           CreateCube_(parent),
                               CreateSphere_(8, parent), CreateCylinder_(8, 1, parent), CreateCone_(8, 0, parent),
                               CreatePlane_(4, parent),  CreateCamera_(parent),         CreateLight_(2, parent),
                               CreateSprite_(parent)};
  for (size_t i = 0; i < made.size(); ++i) {
    ASSERT_NE(made[i], nullptr) << i;
    EXPECT_EQ(GetParent_(made[i]), parent) << i;
  }
  EXPECT_EQ(CountChildren_(parent), static_cast<int>(made.size()));
  // GetChild_ counts from 1, so child 2 is made[1].
  EXPECT_EQ(GetChild_(parent, 2), made[1]);
  // The solid flag: a solid cylinder has its caps on a second surface, a hollow cone has no base.
  EXPECT_EQ(CountSurfaces_(static_cast<Mesh*>(made[4])), 2);
  EXPECT_EQ(CountSurfaces_(static_cast<Mesh*>(made[5])), 1);
  // A type of 2 here shows that the light type went in first and the parent last.
  EXPECT_EQ(dynamic_cast<Light*>(made[8])->light_type, 2);
  FreeEntity_(parent);
}

TEST(FlatEntity, CopiesAndFreesRunTheMostDerivedOperation) {
  Pivot* target = Pivot::CreatePivot(nullptr);
  Mesh* cube = Mesh::CreateCube(nullptr);
  // Not kept in a variable: it is there to give the cube a subtree to copy, and it is freed with
  // the cube.
  Pivot::CreatePivot(cube);
  Camera* cam = Camera::CreateCamera(nullptr);
  cam->CameraZoom(3);
  Light* light = Light::CreateLight(3, nullptr);

  // The copy comes back as a plain Entity pointer, so the casts in this test are what show that
  // the class of the original was kept.
  Entity* mesh_copy = CopyEntity_(cube, target);
  ASSERT_NE(dynamic_cast<Mesh*>(mesh_copy), nullptr);
  EXPECT_EQ(GetParent_(mesh_copy), target);
  EXPECT_EQ(CountSurfaces_(static_cast<Mesh*>(mesh_copy)), 1);
  EXPECT_EQ(CountChildren_(mesh_copy), 1);  // the subtree comes along

  auto* cam_copy = dynamic_cast<Camera*>(CopyEntity_(cam, target));
  ASSERT_NE(cam_copy, nullptr);
  // zoom belongs to the camera and not to Entity, so a copy made by the base class alone would
  // lose it.
  EXPECT_EQ(cam_copy->zoom, 3);
  EXPECT_EQ(GetParent_(cam_copy), target);

  auto* light_copy = dynamic_cast<Light*>(CopyEntity_(light, nullptr));
  ASSERT_NE(light_copy, nullptr);
  EXPECT_EQ(light_copy->light_type, 3);

  // Each free removes the object from its own registry too, which only its own FreeEntity knows.
  FreeEntity_(cam_copy);
  // Only the address is compared; cam_copy has been freed and must not be dereferenced from here
  // on.
  EXPECT_EQ(std::count(Camera::cam_list.begin(), Camera::cam_list.end(), cam_copy), 0);
  FreeEntity_(light_copy);
  // Just the original light is left. The count also relies on no other test leaving a light in the
  // list.
  EXPECT_EQ(Light::light_list.size(), 1u);
  // The original goes before its copy, so the shared surfaces have to outlast the cube and be
  // released with the last mesh that uses them.
  FreeEntity_(cube);
  FreeEntity_(target);  // with the mesh copy, whose surfaces it shared
  FreeEntity_(cam);
  FreeEntity_(light);
  EXPECT_EQ(Light::no_lights, 0);
}

TEST(FlatEntity, TextsAreCopiedAndReadBackFromTheEntity) {
  Scene s;
  char buffer[16];
  std::strcpy(buffer, "arm");
  NameEntity_(s.child, buffer);
  // The caller's buffer is overwritten after the call. Had the entity kept the pointer and not the
  // text, its name would now read "leg".
  std::strcpy(buffer, "leg");
  EXPECT_STREQ(EntityName_(s.child), "arm");
  // Being the string's own storage, the returned pointer is good only until the name changes or
  // the entity is freed; a caller that needs the text for longer must copy it.
  EXPECT_EQ(EntityName_(s.child), s.child->name.c_str());  // the entity's own characters
  // child is a grandchild of parent, so the search has to go deeper than the direct children.
  EXPECT_EQ(FindChild_(s.parent, "arm"), s.child);
  EXPECT_EQ(FindChild_(s.parent, buffer), nullptr);

  Mesh* m = Mesh::CreateMesh(nullptr);
  EXPECT_STREQ(EntityClass_(m), "Mesh");
  m->FreeEntity();

  // A null text changes nothing and finds nothing.
  NameEntity_(s.child, nullptr);
  EXPECT_EQ(s.child->name, "arm");
  EXPECT_EQ(FindChild_(s.parent, nullptr), nullptr);
  EXPECT_EQ(LoadAnimSeq_(s.child, nullptr), 0);
}

TEST(FlatEntity, DirectMembers) {
  Scene s;
  MeshCullRadius_(s.ent, 2.5f);
  EXPECT_EQ(s.ent->cull_radius, -2.5f);  // negated: a radius given by hand

  struct AnimCase {
    int mode, trans, expected;
  };
  // Either field being non-zero counts as animating, and the answer is a plain 0 or 1: mode 3 with
  // transition 2 gives 1, not 3.
  for (AnimCase c : {AnimCase{0, 0, 0}, AnimCase{1, 0, 1}, AnimCase{0, 5, 1}, AnimCase{3, 2, 1}}) {
    s.ent->anim_mode = c.mode;
    s.ent->anim_trans = c.trans;
    EXPECT_EQ(Animating_(s.ent), c.expected) << c.mode << " " << c.trans;
  }
  s.ent->anim_seq = 7;
  EXPECT_EQ(AnimSeq_(s.ent), 7);

  // This is the entity's live matrix and not a copy, so a write through the pointer changes the
  // entity. Floats lie row by row: index 13 is row 13 / 4 = 3, column 13 % 4 = 1, part of the
  // translation.
  float* m = EntityMatrix_(s.ent);
  EXPECT_EQ(m, &s.ent->mat.grid[0][0]);
  EXPECT_EQ(m[13], s.ent->mat.grid[3][1]);
}

TEST(FlatEntity, MatricesCrossAsSixteenFloats) {
  Scene s;
  float world[16];
  // Unlike EntityMatrix_, this fills an array owned by the caller, which must have room for 16
  // floats.
  MQ_GetMatrix_(s.ent, world);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(world[i], s.ent->mat.grid[i / 4][i % 4]) << i;

  float inverse[16];
  MQ_GetInvMatrix_(s.ent, inverse);
  // world x inverse is the identity
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      // Row i of world times column j of inverse, both stored row by row. The sum is 1 on the
      // diagonal and 0 elsewhere, within the rounding of the inversion.
      for (int k = 0; k < 4; ++k) sum += world[i * 4 + k] * inverse[k * 4 + j];
      EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-4) << i << j;
    }

  float x = 0, y = 0, z = 0;
  MQ_GetScaleXYZ_(s.ent, &x, &y, &z);
  EXPECT_NEAR(x, 2, 1e-5);  // the parent's scale

  Pivot* p = Pivot::CreatePivot(nullptr);
  // Round trip: p has no parent, so setting the world matrix of ent on it must put it at the same
  // place in the world.
  MQ_SetMatrix_(p, world);
  EXPECT_NEAR(p->EntityX(1), s.ent->EntityX(1), 1e-4);
  EXPECT_NEAR(p->EntityZ(1), s.ent->EntityZ(1), 1e-4);
  p->FreeEntity();
}

TEST(FlatEntity, GetChildFromAllCountsDepthFirstThroughTheCounter) {
  Scene s;
  // Created after ent, so it follows ent in the parent's list of children. The walk visits ent as
  // 1, child as 2 and second as 3.
  Pivot* second = Pivot::CreatePivot(s.parent);
  int counter = 0;
  EXPECT_EQ(GetChildFromAll_(s.parent, 2, &counter, nullptr), s.child);  // ent, then ent's child
  // The count lives in the caller's variable, so it is set back to 0 before a new search.
  counter = 0;
  EXPECT_EQ(GetChildFromAll_(s.parent, 3, &counter, nullptr), second);
  EXPECT_EQ(CountAllChildren_(s.parent, 0), 3);
  EXPECT_EQ(GetChildFromAll_(s.parent, 1, nullptr, nullptr), nullptr);  // no counter: nothing
}

// The in-view value of an entity is the frustum's near distance plus its radius; any positive
// value means in view, including one below 1.
TEST(FlatEntity, EntityInViewIsNonZeroForEveryPositiveValue) {
  Camera* cam = Camera::CreateCamera(nullptr);
  Pivot* p = Pivot::CreatePivot(nullptr);
  // With a zero normal the position of p drops out of the plane equation, and each plane reports
  // just its constant. At 10 they all count as well inside, which leaves plane 5, changed in the
  // loop below, to decide the result.
  for (auto& plane : cam->frustum) {
    plane[0] = plane[1] = plane[2] = 0;
    plane[3] = 10;
  }
  struct Case {
    float near_distance;
    int expected;
  };
  // The distance becomes an int: 2.7 is cut to 2, but 0.5 would be cut to 0 and read as out of
  // view, so it is raised to 1. Zero and negative distances give 0.
  for (Case c : {Case{0.5f, 1}, Case{2.7f, 2}, Case{0, 0}, Case{-1, 0}}) {
    cam->frustum[5][3] = c.near_distance;
    EXPECT_EQ(EntityInView_(p, cam), c.expected) << c.near_distance;
  }
  cam->FreeEntity();
  p->FreeEntity();
}

}  // namespace
