// An entity's brush, order and names: scaling, recursion, texture slots and frames, painting.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/material/brush.h"
#include "engine/core/scene/entity.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"

namespace {

// A texture record with made-up GL names: frame i of a strip is named base + 1 + i.
std::unique_ptr<Texture> strip(unsigned int base, int frames) {
  auto t = std::make_unique<Texture>();
  t->texture = base;
  t->no_frames = frames;
  // A one-frame record leaves the frames vector empty, so the only GL name it offers is base
  // itself. With base 20 and two frames the vector holds 21 and 22.
  for (int i = 0; i < frames && frames > 1; ++i) t->frames.push_back(base + 1 + i);
  return t;
}

// The members initialise in declaration order, so each parent exists before the pivot created
// under it; reordering them would break this. Freeing the top frees the two below it as well.
struct Tree {
  Pivot* top = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(top);
  Pivot* grandchild = Pivot::CreatePivot(child);
  ~Tree() { top->FreeEntity(); }
};

// The last argument of these setters is the recursion flag. Checks on the grandchild show that a
// call goes down the whole tree and not just one level.
TEST(EntityAppearance, ColourIsScaledFrom255AndRecursesOnlyForOne) {
  Tree t;
  t.top->EntityColor(255, 128, 0, 0);
  EXPECT_FLOAT_EQ(t.top->brush.red, 1.0f);
  EXPECT_FLOAT_EQ(t.top->brush.green, 128 / 255.0f);
  EXPECT_EQ(t.top->brush.blue, 0);
  EXPECT_EQ(t.child->brush.red, 1);  // untouched default

  // 51 / 255 is 0.2 and 102 / 255 is 0.4.
  t.top->EntityColor(0, 51, 102, 1);
  EXPECT_FLOAT_EQ(t.grandchild->brush.green, 0.2f);
  EXPECT_FLOAT_EQ(t.grandchild->brush.blue, 0.4f);
  t.top->EntityColor(255, 255, 255, 2);  // any other value: this entity alone
  EXPECT_FLOAT_EQ(t.grandchild->brush.green, 0.2f);

  t.top->EntityAlpha(0.25f, 1);
  t.top->EntityShininess(0.75f, 1);
  t.top->EntityFX(17, 1);
  // The channel setters scale like EntityColor but leave the other two channels as they are. Red
  // and blue recurse, so the grandchild goes from red 0 to 0.2 and from blue 0.4 to 0; green is
  // set with flag 0 and is checked on the top alone.
  t.top->EntityRed(51, 1);
  t.top->EntityGreen(102, 0);
  t.top->EntityBlue(0, 1);
  EXPECT_EQ(t.grandchild->brush.alpha, 0.25f);  // alpha is not scaled
  EXPECT_EQ(t.grandchild->brush.shine, 0.75f);
  EXPECT_EQ(t.grandchild->brush.fx, 17);
  EXPECT_FLOAT_EQ(t.grandchild->brush.red, 0.2f);
  EXPECT_FLOAT_EQ(t.top->brush.green, 0.4f);
  EXPECT_EQ(t.grandchild->brush.blue, 0);
}

// Each surface carries a brush of its own, so EntityBlend has to write the value there as well as
// into the entity's brush.
TEST(EntityAppearance, BlendReachesTheSurfacesOfMeshes) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* a = m->CreateSurface();
  Surface* b = m->CreateSurface();
  Mesh* child = Mesh::CreateMesh(m);
  Surface* c = child->CreateSurface();
  m->EntityBlend(3, 1);
  EXPECT_EQ(m->brush.blend, 3);
  EXPECT_EQ(a->brush->blend, 3);
  EXPECT_EQ(b->brush->blend, 3);
  EXPECT_EQ(child->brush.blend, 3);
  EXPECT_EQ(c->brush->blend, 3);
  // Without recursion the mesh's own surfaces still follow, while the child mesh's surface keeps
  // the 3 from the first call.
  m->EntityBlend(2, 0);
  EXPECT_EQ(a->brush->blend, 2);
  EXPECT_EQ(c->brush->blend, 3);
  m->FreeEntity();
}

// All sprites draw through one static quad surface. If EntityBlend wrote to it as it does to a
// mesh's surfaces, blending one sprite would change the others too.
TEST(EntityAppearance, BlendOfOneSpriteLeavesTheSharedQuadAlone) {
  Sprite* a = Sprite::CreateSprite(nullptr);
  Sprite* b = Sprite::CreateSprite(nullptr);
  int shared = Sprite::quad_surface->brush->blend;
  a->EntityBlend(3, 0);
  EXPECT_EQ(a->brush.blend, 3);
  EXPECT_EQ(b->brush.blend, 0);
  EXPECT_EQ(Sprite::quad_surface->brush->blend, shared);
  a->FreeEntity();
  b->FreeEntity();
}

TEST(EntityAppearance, TextureSlotsAndFrames) {
  // The brushes are compared by texture pointer, so these records are declared first and outlive
  // each tree that refers to them.
  auto one = strip(10, 1), two = strip(20, 2), four = strip(40, 4);
  struct Case {
    const Texture* tex;
    int frame;
    unsigned int cached;
  };
  // Frames are clamped to 0 .. no_frames - 1: frame 9 of four becomes 3 and gives 40 + 1 + 3 = 44,
  // and -1 becomes 0 and gives 41. A single-frame texture ignores the frame and gives its base
  // name, 10.
  const Case cases[] = {
      {one.get(), 3, 10},  {two.get(), 1, 22},   {two.get(), 5, 22},
      {four.get(), 9, 44}, {four.get(), -1, 41}, {four.get(), 2, 43},
  };
  for (const Case& c : cases) {
    Tree t;
    t.top->EntityTexture(const_cast<Texture*>(c.tex), c.frame, 2, 1);
    EXPECT_EQ(t.top->brush.tex[2], c.tex);
    EXPECT_EQ(t.top->brush.cache_frame[2], c.cached) << c.tex->no_frames << " frames, frame " << c.frame;
    // no_texs is the highest slot used plus one, so slot 2 alone gives 3 even though slots 0 and 1
    // are empty.
    EXPECT_EQ(t.top->brush.no_texs, 3);
    EXPECT_EQ(t.grandchild->brush.cache_frame[2], c.cached) << "children get the clamped frame";
  }
  Tree t;
  t.top->EntityTexture(four.get(), 0, 5, 0);
  t.top->EntityTexture(four.get(), 0, 1, 0);
  EXPECT_EQ(t.top->brush.no_texs, 6);         // the count never drops
  t.top->EntityTexture(four.get(), 0, 8, 0);  // no slot 8
  t.top->EntityTexture(four.get(), 0, -1, 0);
  // A null texture is refused too: slot 0 stays empty and the count stays 6.
  t.top->EntityTexture(nullptr, 0, 0, 0);
  EXPECT_EQ(t.top->brush.no_texs, 6);
  EXPECT_EQ(t.top->brush.tex[0], nullptr);
}

TEST(EntityAppearance, PaintAndGetBrushCopyTheMembers) {
  Tree t;
  Brush* b = Brush::CreateBrush(255, 0, 0);
  b->name = "red";
  b->BrushAlpha(0.5f);
  b->BrushFX(4);
  t.child->PaintEntity(*b);
  EXPECT_EQ(t.child->brush.name, "red");
  EXPECT_EQ(t.child->brush.alpha, 0.5f);
  EXPECT_EQ(t.child->brush.fx, 4);
  EXPECT_EQ(t.grandchild->brush.fx, 0);  // this entity only
  b->FreeBrush();
  EXPECT_EQ(t.child->brush.fx, 4);  // the painted copy outlives the brush

  // Counted after the first brush was freed, so the difference of one comes from GetEntityBrush
  // alone.
  size_t brushes = Brush::brush_list.size();
  Brush* got = t.child->GetEntityBrush();
  EXPECT_EQ(Brush::brush_list.size(), brushes + 1);  // a new, registered brush
  EXPECT_EQ(Brush::CompareBrushes(got, &t.child->brush), 1);
  // The brush handed out belongs to the caller, who has to free it.
  got->FreeBrush();
}

TEST(EntityAppearance, OrderVisibilityAndNames) {
  Tree t;
  t.top->EntityOrder(5, 1);
  EXPECT_EQ(t.grandchild->order, 5);
  t.top->EntityOrder(-2, 0);
  EXPECT_EQ(t.top->order, -2);
  EXPECT_EQ(t.child->order, 5);
  t.child->HideEntity();
  // Only the child was hidden; the grandchild reports hidden because of an ancestor, not a flag of
  // its own.
  EXPECT_EQ(t.grandchild->Hidden(), 1);
  t.child->ShowEntity();
  EXPECT_EQ(t.grandchild->Hidden(), 0);
  t.top->NameEntity("hero");
  EXPECT_EQ(t.top->EntityName(), "hero");
  EXPECT_EQ(t.top->EntityClass(), "Pivot");
}

}  // namespace
