// Brush handles: colours through the bound fields, the brush mirror, freeing only what a command
// made, copies of entities' brushes, and names.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/material/brush.h"
#include "engine/core/flat/flat.h"
#include "tests/objects/objects_fixture.h"

namespace {

using R = HandleRegistry;

class BrushHandle : public objtest::ObjectsTest {};

TEST_F(BrushHandle, ColoursReadBackThroughTheBoundFields) {
  auto b = CreateBrush(255, 128, 0);
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(*b->red, 1.0f);
  EXPECT_NEAR(*b->green, 128 * 0.003921569f, 1e-6);
  EXPECT_FLOAT_EQ(*b->blue, 0.0f);
  BrushGLColor(b, 1, 0.5f, 0, 1);
  EXPECT_FLOAT_EQ(*b->green, 0.5f);
  BrushGLBlendFunc(b, 0x0302, 0x0303);
  EXPECT_EQ(*b->blend, 6);
  BrushAlpha(b, 0.25f);
  EXPECT_FLOAT_EQ(*b->alpha, 0.25f);
  *b->shine = 0.75f;
  auto copy = CopyBrush(b);
  EXPECT_FLOAT_EQ(*copy->shine, 0.75f) << "written through the handle, seen by the core's copy";
  EXPECT_EQ(TBrush::CompareBrushes(b, copy), 1);
  FreeBrush(b);
  FreeBrush(copy);
}

// Every bound member of a brush handle is the core field the accessor of its number gives, for
// brushes of each kind (the program's, an entity's own and a surface's) and a texture in a slot.
TEST_F(BrushHandle, BoundMembersAreTheAccessorsFields) {
  auto texture = TTexture::CreateTexture(4, 4);
  auto painted = CreateBrush();
  BrushTexture(painted, texture, 0, 3);
  auto cube = CreateCube();
  PaintEntity(cube, painted);
  const std::pair<const char*, std::shared_ptr<TBrush>> brushes[] = {
      {"made", CreateBrush(10, 20, 30)},
      {"painted", painted},
      {"a cube's own", cube->brush},
      {"a cube's surface's", cube->GetSurface(1)->brush},
  };
  const std::pair<int* TBrush::*, int> ints[] = {{&TBrush::no_texs, 1}, {&TBrush::blend, 8}, {&TBrush::fx, 9}};
  const std::pair<float* TBrush::*, int> floats[] = {
      {&TBrush::red, 3}, {&TBrush::green, 4}, {&TBrush::blue, 5}, {&TBrush::alpha, 6}, {&TBrush::shine, 7}};
  for (const auto& [what, b] : brushes) {
    ASSERT_TRUE(b && b->instance) << what;
    for (const auto& [member, id] : ints) EXPECT_EQ(b.get()->*member, BrushFieldIntPtr(b->instance, id)) << what << " " << id;
    for (const auto& [member, id] : floats)
      EXPECT_EQ(b.get()->*member, BrushFieldFloatPtr(b->instance, id)) << what << " " << id;
    EXPECT_EQ(b->cache_frame, BrushFieldUIntPtr(b->instance, 10)) << what;
    for (int i = 0; i < TBrush::kSlots; ++i)
      EXPECT_EQ(TTexture::GetInstance(b->tex[std::size_t(i)]), BrushFieldTexturePtr(b->instance, 11, i)) << what << " " << i;
  }
  EXPECT_EQ(cube->brush->tex[3], texture) << "the painting's texture shows in the entity's brush handle";
  FreeEntity(cube);
  FreeBrush(brushes[0].second);
  FreeBrush(painted);
  FreeTexture(texture);
}

TEST_F(BrushHandle, TheMirrorHoldsBothHandlesInRegistryOrderAndAFreeTakesOneOut) {
  auto first = CreateBrush();
  auto second = CreateBrush(1, 2, 3);
  ASSERT_EQ(R::brush_list.size(), 2u);
  EXPECT_EQ(R::brush_list[0], first);
  EXPECT_EQ(R::brush_list[1], second);
  EXPECT_EQ(R::brush_list_id, StaticListSize(kClassBrush, 12));
  Brush* address = first->instance;
  FreeBrush(first);
  EXPECT_EQ(first->exists, 0);
  EXPECT_EQ(TBrush::GetObject(address), nullptr);
  ASSERT_EQ(R::brush_list.size(), 1u);
  EXPECT_EQ(R::brush_list[0], second);
  EXPECT_EQ(R::brush_list_id, 1);
  FreeBrush(first);
  EXPECT_EQ(R::brush_list_id, 1) << "a second free does nothing";
  FreeBrush(second);
  EXPECT_TRUE(R::brush_list.empty());
}

// A brush the core holds twice leaves both entries with one free; the mirror and its cursor follow
// both, and the handles made after it still follow the registry.
TEST_F(BrushHandle, ABrushEnteredTwiceLeavesTheMirrorWholeWhenFreed) {
  auto first = CreateBrush();
  auto twice = CreateBrush(1, 2, 3);
  Brush::brush_list.push_back(twice->instance);
  TBrush::CopyList_(R::brush_list);
  EXPECT_EQ(R::brush_list, (HandleList<TBrush>{first, twice, twice}));
  auto third = CreateBrush(4, 5, 6);
  EXPECT_EQ(R::brush_list, (HandleList<TBrush>{first, twice, twice, third}));
  FreeBrush(twice);
  EXPECT_EQ(twice->exists, 0);
  EXPECT_EQ(R::brush_list, (HandleList<TBrush>{first, third}));
  EXPECT_EQ(R::brush_list_id, StaticListSize(kClassBrush, 12));
  EXPECT_TRUE(objtest::MirrorsMatch());
  auto fourth = CreateBrush();
  EXPECT_EQ(R::brush_list, (HandleList<TBrush>{first, third, fourth}));
  EXPECT_TRUE(objtest::MirrorsMatch());
  for (const auto& b : {first, third, fourth}) FreeBrush(b);
  EXPECT_TRUE(R::brush_list.empty());
}

// Brush handles freed by every road, many at once: through the handle, through the core by address
// (then through the handle, which does nothing more), and by ClearWorld (then through the handle);
// the mirror and its cursor stay exact after each.
TEST_F(BrushHandle, BrushesFreedByEveryRoadLeaveTheMirrorExact) {
  constexpr int kCount = 2000;
  std::vector<std::shared_ptr<TBrush>> made;
  for (int i = 0; i < kCount; ++i) made.push_back(CreateBrush(float(i % 256), 0, 0));
  ASSERT_EQ(R::brush_list.size(), size_t(kCount));
  for (int i = 0; i < kCount; i += 4) FreeBrush(made[size_t(i)]);
  for (int i = 1; i < kCount; i += 4) FreeBrush_(made[size_t(i)]->instance);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(made[size_t(i)]->exists, i % 4 >= 2 ? 1 : 0) << i;
  EXPECT_EQ(R::brush_list.size(), size_t(kCount / 2));
  EXPECT_EQ(R::brush_list_id, StaticListSize(kClassBrush, 12));
  EXPECT_TRUE(objtest::MirrorsMatch());
  for (int i = 0; i < kCount; i += 4) FreeBrush(made[size_t(i)]);  // freed before: nothing happens
  for (int i = 1; i < kCount; i += 4) FreeBrush(made[size_t(i)]);
  EXPECT_EQ(R::brush_list.size(), size_t(kCount / 2));
  EXPECT_TRUE(objtest::MirrorsMatch());
  ClearWorld(0, 1, 0);
  EXPECT_TRUE(R::brush_list.empty());
  EXPECT_EQ(R::brush_list_id, 0);
  for (const auto& b : made) {
    EXPECT_EQ(b->exists, 0);
    FreeBrush(b);
  }
  EXPECT_TRUE(objtest::MirrorsMatch());
  auto next = CreateBrush();
  EXPECT_EQ(R::brush_list, (HandleList<TBrush>{next}));
  FreeBrush(next);
  EXPECT_TRUE(R::brush_list.empty());
}

// AddList_ follows one core append; CopyList_ reads the registry again, skipping brushes that have
// no handle but counting them. Any other list gets nothing from AddList_ and is emptied by CopyList_.
TEST_F(BrushHandle, AddListAndCopyListFollowTheRegistry) {
  auto first = CreateBrush();
  Brush* bare = CreateBrush_(1, 1, 1);  // no handle
  EXPECT_EQ(R::brush_list.size(), 1u);
  EXPECT_EQ(R::brush_list_id, 1) << "the unwrapped brush is not counted yet";
  TBrush::AddList_(R::brush_list);
  EXPECT_EQ(R::brush_list_id, 2);
  EXPECT_EQ(R::brush_list.size(), 1u) << "a brush without a handle is counted, not listed";
  auto second = CreateBrush(2, 2, 2);
  R::brush_list.clear();
  TBrush::CopyList_(R::brush_list);
  EXPECT_EQ(R::brush_list, (HandleList<TBrush>{first, second}));
  EXPECT_EQ(R::brush_list_id, 3);
  EXPECT_TRUE(objtest::MirrorsMatch());

  HandleList<TBrush> mine{first};
  TBrush::AddList_(mine);
  EXPECT_EQ(mine, (HandleList<TBrush>{first}));
  EXPECT_EQ(R::brush_list_id, 3);
  TBrush::CopyList_(mine);
  EXPECT_TRUE(mine.empty());
  EXPECT_EQ(R::brush_list, (HandleList<TBrush>{first, second}));
  FreeBrush_(bare);
  FreeBrush(first);
  FreeBrush(second);
}

// FreeBrushTextures frees each texture in the slots, once even when two slots share it, and
// leaves the brush; with empty slots it does nothing.
TEST_F(BrushHandle, FreeBrushTexturesFreesTheTexturesNotTheBrush) {
  auto b = CreateBrush();
  EXPECT_EQ(b->FreeBrushTextures(), 0);
  EXPECT_EQ(b->exists, 1);
  auto t1 = TTexture::CreateTexture(4, 4);
  auto t2 = TTexture::CreateTexture(4, 4);
  ASSERT_TRUE(t1 && t2);
  BrushTexture(b, t1, 0, 0);
  BrushTexture(b, t2, 0, 3);
  BrushTexture(b, t1, 0, 5);
  b->FreeBrushTextures();
  EXPECT_EQ(t1->exists, 0);
  EXPECT_EQ(t2->exists, 0);
  EXPECT_EQ(TTexture::GetObject(t1->instance), nullptr);
  EXPECT_EQ(b->exists, 1);
  EXPECT_EQ(GetBrushTexture(b, 0), nullptr);
  EXPECT_EQ(GetBrushTexture(b, 3), nullptr);
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeBrush(b);
}

TEST_F(BrushHandle, AnEntitysOwnBrushIsNotFreedOnItsOwn) {
  auto p = CreatePivot();
  ASSERT_TRUE(p->brush);
  FreeBrush(p->brush);
  EXPECT_EQ(p->brush->exists, 1);
  EXPECT_EQ(TBrush::GetObject(p->brush->instance), p->brush);
  EntityColor(p, 0, 255, 0);
  EXPECT_FLOAT_EQ(*p->brush->green, 1.0f) << "the brush is still the entity's";
  auto copy = GetEntityBrush(p);
  auto again = GetEntityBrush(p);
  ASSERT_TRUE(copy && again);
  EXPECT_NE(copy, again);
  EXPECT_NE(copy->instance, p->brush->instance);
  EXPECT_FLOAT_EQ(*copy->green, 1.0f);
  auto own = p->brush;
  FreeEntity(p);
  EXPECT_EQ(own->exists, 0) << "the entity's brush went with it";
  FreeBrush(copy);
  FreeBrush(again);
}

TEST_F(BrushHandle, PaintingAnEntityShowsThroughItsBrushHandle) {
  auto p = CreatePivot();
  auto b = CreateBrush(0, 51, 255);
  BrushFX(b, 4);
  PaintEntity(p, b);
  EXPECT_NEAR(*p->brush->green, 0.2f, 1e-6);
  EXPECT_EQ(*p->brush->fx, 4);
  EXPECT_NE(p->brush->instance, b->instance) << "the entity keeps its own brush, painted like b";
  FreeBrush(b);
  FreeEntity(p);
}

// Painting rebinds the entity's brush handle: a texture the painting puts in a slot shows in the
// handle's slot, and a slot the next painting leaves empty is empty in the handle again.
TEST_F(BrushHandle, RepaintingAnEntityRebindsItsTextureSlots) {
  auto p = CreatePivot();
  auto t = TTexture::CreateTexture(4, 4);
  ASSERT_TRUE(t);
  auto textured = CreateBrush();
  BrushTexture(textured, t, 0, 2);
  PaintEntity(p, textured);
  EXPECT_EQ(p->brush->tex[2], t);
  EXPECT_EQ(p->brush->tex[0], nullptr);
  auto plain = CreateBrush();
  PaintEntity(p, plain);
  for (int i = 0; i < TBrush::kSlots; ++i) EXPECT_EQ(p->brush->tex[i], nullptr) << i;
  EXPECT_TRUE(objtest::MirrorsMatch());
  FreeBrush(textured);
  FreeBrush(plain);
  FreeEntity(p);
  t->FreeTexture();
}

TEST_F(BrushHandle, NamesAndOutOfRangeSlots) {
  auto b = CreateBrush();
  b->SetString(b->name(), "a brush name that is long enough to be stored elsewhere");
  EXPECT_EQ(b->GetString(b->name()), "a brush name that is long enough to be stored elsewhere");
  EXPECT_EQ(b->GetString("other"), "");
  for (int index : {-1, 8, 100}) {
    EXPECT_EQ(BrushTexture(b, nullptr, 0, index), 0);
    EXPECT_EQ(GetBrushTexture(b, index), nullptr);
  }
  FreeBrush(b);
}

}  // namespace
