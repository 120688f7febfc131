// Tests of the brush commands: creation and loading, slot texturing, comparison, copying and freeing.
#include "engine/core/material/brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/scene/global.h"
#include "tests/support/gl_context.h"

namespace {

// Checks brushes from two sides: what their fields hold after a command, and whether the shared
// registry Brush::brush_list has them. Registry checks count entries by address without reading
// the brush, so they also work for one already freed. Texture slots are filled with made-up
// records, which keeps GL out of all but the last test, where a real image is loaded. The registry
// outlives each test, so tests take out what they put in and mostly compare against a size or
// snapshot taken at the start.
int registry_count(const Brush* b) {
  return static_cast<int>(std::count(Brush::brush_list.begin(), Brush::brush_list.end(), b));
}

// A stand-in texture with made-up GL names; no GL call touches it.
std::unique_ptr<Texture> fake_texture(unsigned int name, int no_frames = 1) {
  auto t = std::make_unique<Texture>();
  t->texture = name;
  t->no_frames = no_frames;
  if (no_frames > 1) {
    // A strip's frame names start 100 above the given name, and the texture takes the first of
    // them: fake_texture(20, 2) has frames 120 and 121 and texture 120. A single-frame texture
    // keeps its own name and an empty frames list.
    for (int i = 0; i < no_frames; ++i) t->frames.push_back(name + 100 + i);
    t->texture = t->frames[0];
  }
  return t;
}

// Leaves the slot count out on purpose: a brush from a failed load is plain white yet counts one
// slot.
void expect_plain_white(const Brush* b) {
  EXPECT_EQ(b->name, "");
  EXPECT_EQ(b->red, 1.0f);
  EXPECT_EQ(b->green, 1.0f);
  EXPECT_EQ(b->blue, 1.0f);
  EXPECT_EQ(b->alpha, 1.0f);
  EXPECT_EQ(b->shine, 0.0f);
  EXPECT_EQ(b->blend, 0);
  EXPECT_EQ(b->fx, 0);
}

TEST(Brush, CreateBrushScalesColourAndRegisters) {
  struct Case {
    float r, g, b;
    float er, eg, eb;
  };
  // Each channel is divided by 255, so 51 gives 0.2, 510 gives 2 and -255 gives -1.
  const Case cases[] = {
      {255, 128, 0, 1.0f, 128 / 255.0f, 0.0f},
      {0, 0, 0, 0, 0, 0},
      {51, 102, 204, 0.2f, 0.4f, 0.8f},
      {510, -255, 25.5f, 2.0f, -1.0f, 0.1f},  // no clamping
  };
  for (const Case& c : cases) {
    const std::size_t before = Brush::brush_list.size();
    Brush* b = Brush::CreateBrush(c.r, c.g, c.b);
    EXPECT_FLOAT_EQ(b->red, c.er) << c.r;
    EXPECT_FLOAT_EQ(b->green, c.eg) << c.g;
    EXPECT_FLOAT_EQ(b->blue, c.eb) << c.b;
    EXPECT_EQ(b->no_texs, 0);
    EXPECT_EQ(b->name, "");
    EXPECT_EQ(b->alpha, 1.0f);
    EXPECT_EQ(b->shine, 0.0f);
    EXPECT_EQ(b->blend, 0);
    EXPECT_EQ(b->fx, 0);
    for (int i = 0; i < Brush::kSlots; ++i) {
      EXPECT_EQ(b->cache_frame[i], 0u);
      EXPECT_EQ(b->tex[i], nullptr);
    }
    // Must stop the test on failure, because back() on an empty list is undefined.
    ASSERT_EQ(Brush::brush_list.size(), before + 1);
    EXPECT_EQ(Brush::brush_list.back(), b);
    b->FreeBrush();
  }
}

TEST(Brush, SettersStoreTheirValues) {
  Brush* b = Brush::CreateBrush(0, 0, 0);
  b->BrushColor(255, 0, 127.5f);
  EXPECT_FLOAT_EQ(b->red, 1.0f);
  EXPECT_FLOAT_EQ(b->green, 0.0f);
  EXPECT_FLOAT_EQ(b->blue, 0.5f);
  b->BrushAlpha(0.25f);
  b->BrushShininess(0.75f);
  b->BrushBlend(99);  // no range check
  b->BrushFX(1 | 16);
  EXPECT_EQ(b->alpha, 0.25f);
  EXPECT_EQ(b->shine, 0.75f);
  EXPECT_EQ(b->blend, 99);
  EXPECT_EQ(b->fx, 17);
  b->FreeBrush();
}

TEST(Brush, BrushTextureOnlyRaisesTheSlotCount) {
  auto t = fake_texture(7);
  Brush b;
  struct Step {
    int index;
    int no_texs;
  };
  // The count is the highest slot ever filled plus one. Slot 5 makes it 6, slots 2 and 0 leave it
  // there, slot 7 makes it 8 and slot 6 changes nothing. The steps share one brush, so their order
  // matters.
  const Step steps[] = {{5, 6}, {2, 6}, {0, 6}, {7, 8}, {6, 8}};
  for (const Step& s : steps) {
    b.BrushTexture(t.get(), 0, s.index);
    EXPECT_EQ(b.no_texs, s.no_texs) << "slot " << s.index;
    EXPECT_EQ(b.tex[s.index], t.get());
    EXPECT_EQ(b.cache_frame[s.index], 7u);
  }
}

TEST(Brush, BrushTextureIgnoresSlotsOutsideTheEight) {
  auto t = fake_texture(7);
  Brush b;
  // -1 and 8 are the nearest misses on either side; the smallest int would catch index arithmetic
  // that overflows before the range check.
  for (int index : {-1, 8, 9, 1000, std::numeric_limits<int>::min()}) {
    b.BrushTexture(t.get(), 0, index);
    EXPECT_EQ(b.no_texs, 0) << index;
    EXPECT_EQ(b.GetBrushTexture(index), nullptr) << index;
  }
  // Looks at the whole array, since a wrapped or clamped index would show up as a write to some
  // valid slot.
  for (int i = 0; i < Brush::kSlots; ++i) EXPECT_EQ(b.tex[i], nullptr);
}

TEST(Brush, BrushTextureCachesTheFrameOfEveryStrip) {
  auto one = fake_texture(10, 1);
  auto two = fake_texture(20, 2);
  auto three = fake_texture(30, 3);
  auto four = fake_texture(40, 4);
  struct Case {
    const Texture* tex;
    int frame;
    unsigned int cached;
  };
  // Frames past the end clamp to the last and negative ones to the first: the strip of three has
  // names 130 to 132, so frame 3 caches 132, and frame -1 of the strip of four caches 140. A
  // single-frame texture caches its own name whatever the frame.
  const Case cases[] = {
      {one.get(), 0, 10},    {one.get(), 5, 10},    {two.get(), 1, 121},  // a two-frame strip shows frame 1
      {two.get(), -1, 120},  {three.get(), 2, 132}, {three.get(), 3, 132}, {four.get(), 9, 143},
      {four.get(), -1, 140}, {four.get(), 0, 140},  {four.get(), 1, 141},  {four.get(), 3, 143},
  };
  for (const Case& c : cases) {
    Brush b;
    b.BrushTexture(const_cast<Texture*>(c.tex), c.frame, 3);
    EXPECT_EQ(b.cache_frame[3], c.cached) << c.tex->no_frames << " frames, frame " << c.frame;
    const unsigned int own = c.tex->texture;
    const int used = Brush::ClampFrame(c.tex, c.frame);
    // ClampFrame gives an index, which is of use only when there are frames; a single-frame
    // texture has an empty list, and indexing it would read out of bounds.
    EXPECT_EQ(c.tex->frames.empty() ? own : c.tex->frames[used], c.cached) << "ClampFrame agrees";
  }
}

TEST(Brush, BrushTextureWithNullEmptiesTheSlot) {
  auto t = fake_texture(7);
  Brush b;
  b.BrushTexture(t.get(), 0, 4);
  b.BrushTexture(nullptr, 0, 4);
  EXPECT_EQ(b.tex[4], nullptr);
  EXPECT_EQ(b.cache_frame[4], 0u);
  // Emptying a slot does not lower the count, so code that walks slots up to no_texs must expect
  // null among them.
  EXPECT_EQ(b.no_texs, 5);
}

TEST(Brush, GetBrushTextureReadsTheSlot) {
  auto t = fake_texture(7);
  Brush b;
  b.BrushTexture(t.get(), 0, 2);
  EXPECT_EQ(b.GetBrushTexture(2), t.get());
  // Slot 1 lies below the count of 3 but was never filled, so it reads as null just like an index
  // out of range.
  EXPECT_EQ(b.GetBrushTexture(1), nullptr);
  EXPECT_EQ(b.GetBrushTexture(8), nullptr);
  EXPECT_EQ(b.GetBrushTexture(-1), nullptr);
}

TEST(Brush, CompareBrushes) {
  auto t1 = fake_texture(5);
  auto t1_twin = fake_texture(5);  // another record with the same GL name, blend and coords
  auto t2 = fake_texture(6);
  auto t1_blend = fake_texture(5);
  t1_blend->blend = 3;
  auto t1_coords = fake_texture(5);
  t1_coords->coords = 1;
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct Case {
    const char* what;
    // The lambdas capture nothing, which lets them convert to plain function pointers; the
    // textures they need come in as arguments.
    void (*change)(Brush& b, Texture* t1, Texture* other);
    Texture* other;
    int expected;
  };
  // Name, cached frame and GL blend factors do not count in the comparison. Textures are matched
  // by GL name, blend and coords rather than by address, so a twin record is equal while a change
  // in any of the three is not.
  const Case cases[] = {
      {"identical", [](Brush&, Texture*, Texture*) {}, nullptr, 1},
      {"name", [](Brush& b, Texture*, Texture*) { b.name = "other"; }, nullptr, 1},
      {"cached frame", [](Brush& b, Texture*, Texture*) { b.cache_frame[0] = 99; }, nullptr, 1},
      {"blend factors", [](Brush& b, Texture*, Texture*) { b.gl_blend_src = b.gl_blend_dst = 1; }, nullptr, 1},
      {"no_texs", [](Brush& b, Texture*, Texture*) { b.no_texs = 3; }, nullptr, 0},
      {"red", [](Brush& b, Texture*, Texture*) { b.red = 0.5f; }, nullptr, 0},
      {"green", [](Brush& b, Texture*, Texture*) { b.green = 0.5f; }, nullptr, 0},
      {"blue", [](Brush& b, Texture*, Texture*) { b.blue = 0.5f; }, nullptr, 0},
      {"alpha", [](Brush& b, Texture*, Texture*) { b.alpha = 0.5f; }, nullptr, 0},
      {"shine", [](Brush& b, Texture*, Texture*) { b.shine = 0.5f; }, nullptr, 0},
      {"blend", [](Brush& b, Texture*, Texture*) { b.blend = 3; }, nullptr, 0},
      {"fx", [](Brush& b, Texture*, Texture*) { b.fx = 1; }, nullptr, 0},
      {"twin texture", [](Brush& b, Texture*, Texture* o) { b.tex[0] = o; }, t1_twin.get(), 1},
      {"other GL name", [](Brush& b, Texture*, Texture* o) { b.tex[0] = o; }, t2.get(), 0},
      {"texture blend", [](Brush& b, Texture*, Texture* o) { b.tex[0] = o; }, t1_blend.get(), 0},
      {"texture coords", [](Brush& b, Texture*, Texture* o) { b.tex[0] = o; }, t1_coords.get(), 0},
      {"slot emptied", [](Brush& b, Texture*, Texture*) { b.tex[0] = nullptr; }, nullptr, 0},
      {"slot filled", [](Brush& b, Texture* t, Texture*) { b.tex[1] = t; }, nullptr, 0},
  };
  for (const Case& c : cases) {
    Brush a;
    a.BrushTexture(t1.get(), 0, 0);
    Brush b;
    b.BrushTexture(t1.get(), 0, 0);
    c.change(b, t1.get(), c.other);
    EXPECT_EQ(Brush::CompareBrushes(&a, &b), c.expected) << c.what;
    // Asked both ways round, because a slot filled on one side only could be missed if just the
    // first brush's slots were looked at.
    EXPECT_EQ(Brush::CompareBrushes(&b, &a), c.expected) << c.what << ", reversed";
  }

  Brush a;
  EXPECT_EQ(Brush::CompareBrushes(nullptr, nullptr), 1);
  EXPECT_EQ(Brush::CompareBrushes(&a, nullptr), 0);
  EXPECT_EQ(Brush::CompareBrushes(nullptr, &a), 0);
  // NaN is unequal to itself under ==, so a plain field comparison would call this brush different
  // from itself.
  a.alpha = nan;
  EXPECT_EQ(Brush::CompareBrushes(&a, &a), 1) << "a brush equals itself";
  Brush b;
  b.alpha = nan;
  // Two separate brushes with NaN alpha are equal too, so a shortcut for identical addresses is
  // not enough.
  EXPECT_EQ(Brush::CompareBrushes(&a, &b), 1);
  b.alpha = 1;
  // NaN against 1 must still differ. A test for "neither less nor greater" would pass the two
  // checks above and fail here.
  EXPECT_EQ(Brush::CompareBrushes(&a, &b), 0);
}

TEST(Brush, CopyTakesEverythingButTheBlendFactors) {
  auto t = fake_texture(9, 4);
  Brush* src = Brush::CreateBrush(255, 0, 0);
  src->name = "metal";
  src->BrushAlpha(0.5f);
  src->BrushShininess(0.25f);
  src->BrushFX(3);
  // The strip's frames are named 109 to 112, so frame 2 caches 111, and slot 6 raises the count to
  // 7.
  src->BrushTexture(t.get(), 2, 6);
  src->gl_blend_src = 1;  // GL_ONE
  src->gl_blend_dst = 1;
  src->BrushBlend(6);

  Brush* copy = src->Copy();
  ASSERT_NE(copy, src);
  EXPECT_EQ(Brush::brush_list.back(), copy);
  EXPECT_EQ(copy->no_texs, 7);
  EXPECT_EQ(copy->name, "metal");
  EXPECT_EQ(copy->red, src->red);
  EXPECT_EQ(copy->alpha, 0.5f);
  EXPECT_EQ(copy->shine, 0.25f);
  EXPECT_EQ(copy->blend, 6);
  EXPECT_EQ(copy->fx, 3);
  EXPECT_EQ(copy->tex[6], t.get());
  EXPECT_EQ(copy->cache_frame[6], t->frames[2]);
  // A copy starts with the default factors, not the GL_ONE pair of its source, and still compares
  // equal because the comparison ignores them.
  EXPECT_EQ(copy->gl_blend_src, Brush::kDefaultBlendSrc);
  EXPECT_EQ(copy->gl_blend_dst, Brush::kDefaultBlendDst);
  EXPECT_EQ(Brush::CompareBrushes(src, copy), 1);

  // Painting copies the same members into a brush that already exists.
  Brush painted;
  // Set to a marker value first, to show that CopyMembers leaves the target's own factors alone
  // instead of copying or resetting them.
  painted.gl_blend_src = 0;
  painted.CopyMembers(*src);
  EXPECT_EQ(painted.name, "metal");
  EXPECT_EQ(painted.cache_frame[6], t->frames[2]);
  EXPECT_EQ(painted.gl_blend_src, 0);
  copy->FreeBrush();
  src->FreeBrush();
}

TEST(Brush, FreeBrushRemovesEveryRegistryEntry) {
  Brush* keep = Brush::CreateBrush(1, 2, 3);
  Brush* b = Brush::CreateBrush(0, 0, 0);
  // Lists the same brush twice; one FreeBrush must take out both entries, or the second would
  // point at freed memory. The size taken below includes both, hence the drop of 2.
  Brush::brush_list.push_back(b);
  auto t = fake_texture(3);
  b->BrushTexture(t.get(), 0, 0);
  const std::size_t before = Brush::brush_list.size();
  ASSERT_EQ(registry_count(b), 2);

  b->FreeBrush();
  EXPECT_EQ(Brush::brush_list.size(), before - 2);
  EXPECT_EQ(registry_count(b), 0);
  EXPECT_EQ(registry_count(keep), 1);
  // A brush only borrows its textures, so whoever made them must free them separately.
  EXPECT_EQ(t->texture, 3u) << "textures are untouched";
  keep->FreeBrush();
  EXPECT_EQ(registry_count(keep), 0);
}

// Frees in any order leave the others in the order they were made, and a copy of a listed brush
// (by the copy command or by value) starts with a place of its own, so freeing the original
// leaves the copy listed and freeing the copy finds it.
TEST(Brush, FreesKeepTheRegistryOrderAndCopiesHaveTheirOwnPlace) {
  // Snapshot of whatever is already listed, so the expected order holds even when the registry is
  // not empty at the start.
  const std::vector<Brush*> before = {Brush::brush_list.begin(), Brush::brush_list.end()};
  std::vector<Brush*> made;
  for (int i = 0; i < 6; ++i) made.push_back(Brush::CreateBrush(i, 0, 0));
  Brush* copy = made[2]->Copy();
  // Copying by value registers nothing, and this brush lives on the stack, so its count must stay
  // 0.
  Brush by_value = *made[3];
  EXPECT_EQ(registry_count(&by_value), 0);
  // Takes one from the middle, then the first, then the last made. Brushes 1, 3 and 4 remain in
  // that order, followed by the copy, which outlives its freed original.
  for (int i : {2, 0, 5}) made[i]->FreeBrush();
  std::vector<Brush*> expected = before;
  for (int i : {1, 3, 4}) expected.push_back(made[i]);
  expected.push_back(copy);
  EXPECT_EQ(std::vector<Brush*>(Brush::brush_list.begin(), Brush::brush_list.end()), expected);
  // Indexing is checked apart from iteration: the removed entries must leave no gaps in either.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Brush::brush_list[i], expected[i]) << i;
  copy->FreeBrush();
  EXPECT_EQ(registry_count(copy), 0);
  Brush* last = Brush::CreateBrush(9, 9, 9);
  EXPECT_EQ(Brush::brush_list.back(), last);
  for (Brush* b : {made[1], made[3], made[4], last}) b->FreeBrush();
  EXPECT_EQ(std::vector<Brush*>(Brush::brush_list.begin(), Brush::brush_list.end()), before);
}

TEST(Brush, FreeBrushLeavesBrushesOutsideTheRegistry) {
  // An embedded brush belongs to its owner; deleting it would free memory the brush does not own.
  struct Owner {
    Brush brush;
  };
  auto owner = std::make_unique<Owner>();
  owner->brush.BrushBlend(3);
  const std::size_t before = Brush::brush_list.size();
  owner->brush.FreeBrush();
  // Reading the field after the call also matters: had the brush been deleted, this would touch
  // freed memory.
  EXPECT_EQ(owner->brush.blend, 3);
  EXPECT_EQ(Brush::brush_list.size(), before);
}

// A brush that sits in the registry without a creator having made it belongs to whoever put it
// there: freeing it takes nothing out and deletes nothing.
TEST(Brush, FreeBrushRefusesAListedBrushNoCreatorMade) {
  struct Owner {
    Brush brush;
  };
  auto owner = std::make_unique<Owner>();
  Brush::brush_list.push_back(&owner->brush);
  owner->brush.FreeBrush();
  EXPECT_EQ(registry_count(&owner->brush), 1);
  // The refused brush is still listed, so the test takes it out itself before the owner goes out
  // of scope and leaves a dangling pointer behind.
  Brush::brush_list.remove(&owner->brush);
}

// Thousands of brushes made and freed in several orders: each free takes its brush out and leaves
// the others in the order they were made, and a brush freed before is refused by its address
// alone, whatever else has been freed meanwhile.
TEST(Brush, ManyBrushesFreedInAnyOrderAreEachFreedOnce) {
  const std::vector<Brush*> before = {Brush::brush_list.begin(), Brush::brush_list.end()};
  struct Order {
    const char* name;
    bool (*first)(int i);  // which brushes go in the first pass; the rest go newest first
  };
  // The first pass frees 1667 scattered brushes, then a solid run of 2500, then nothing, in which
  // case the whole list goes newest first.
  const Order orders[] = {
      {"every third", [](int i) { return i % 3 == 0; }},
      {"the first half", [](int i) { return i < 2500; }},
      {"none", [](int) { return false; }},
  };
  constexpr int kCount = 5000;
  for (const Order& order : orders) {
    std::vector<Brush*> made;
    for (int i = 0; i < kCount; ++i) made.push_back(Brush::CreateBrush(float(i % 256), 0, 0));
    std::vector<Brush*> freed, live;
    for (int i = 0; i < kCount; ++i) (order.first(i) ? freed : live).push_back(made[i]);
    for (Brush* b : freed) b->FreeBrush();
    std::vector<Brush*> expected = before;
    expected.insert(expected.end(), live.begin(), live.end());
    ASSERT_EQ(std::vector<Brush*>(Brush::brush_list.begin(), Brush::brush_list.end()), expected) << order.name;
    // Freed already: refused without a change.
    for (Brush* b : freed) b->FreeBrush();
    // The repeated frees must come before any new brush is made: the allocator could hand out an
    // old address again, and the stale pointer would then name a live brush.
    ASSERT_EQ(Brush::brush_list.size(), expected.size()) << order.name;
    for (auto it = live.rbegin(); it != live.rend(); ++it) (*it)->FreeBrush();
    // Every pointer is stale by now, whichever pass freed it, and the list must still come back to
    // the snapshot.
    for (Brush* b : made) b->FreeBrush();
    EXPECT_EQ(std::vector<Brush*>(Brush::brush_list.begin(), Brush::brush_list.end()), before) << order.name;
  }
}

// Brushes that ClearWorld freed are refused by a later FreeBrush.
TEST(Brush, BrushesClearWorldFreedAreRefusedLater) {
  // The clear below empties the whole registry, so a brush left by another test would be freed
  // under its holder.
  ASSERT_TRUE(Brush::brush_list.empty());
  std::vector<Brush*> made;
  for (int i = 0; i < 3000; ++i) made.push_back(Brush::CreateBrush(0, 0, float(i % 256)));
  Global::ClearWorld(0, 1, 0);
  ASSERT_TRUE(Brush::brush_list.empty());
  for (Brush* b : made) b->FreeBrush();
  EXPECT_TRUE(Brush::brush_list.empty());
  // The new brush may get the address of one freed above; the record of freed brushes must not
  // make the registry refuse or miss it.
  Brush* next = Brush::CreateBrush(1, 1, 1);
  EXPECT_EQ(registry_count(next), 1);
  next->FreeBrush();
  EXPECT_EQ(registry_count(next), 0);
}

TEST(Brush, LoadBrushOfAFileThatCannotBeLoaded) {
  const std::size_t before = Brush::brush_list.size();
  // A failed load still gives a registered brush, never null, so the caller has one to free.
  Brush* b = Brush::LoadBrush("no/such/file.png", 9, 2, 3);
  ASSERT_NE(b, nullptr);
  expect_plain_white(b);
  // Slot 0 counts as used although it is empty, the same result as giving BrushTexture a null
  // texture.
  EXPECT_EQ(b->no_texs, 1);
  EXPECT_EQ(b->tex[0], nullptr);
  EXPECT_EQ(b->cache_frame[0], 0u);
  ASSERT_EQ(Brush::brush_list.size(), before + 1);
  EXPECT_EQ(Brush::brush_list.back(), b);
  b->FreeBrush();
}

using BrushLoad = gltest::GLTest;

TEST_F(BrushLoad, LoadBrushStoresTheScalesAsGiven) {
  // A 2 x 2 uncompressed 32-bit image.
  const auto path = std::filesystem::temp_directory_path() / "tarnel_brush_test.tga";
  {
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    // The stream sits in a block of its own, so it is closed and its bytes are on disk before
    // LoadBrush opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < 4; ++i) out.write("\x40\x80\xc0\xff", 4);
  }
  Brush* b = Brush::LoadBrush(path.string(), 0, 2, 4);
  // Removed before the check that can skip the test, so no path leaves the file behind.
  std::filesystem::remove(path);
  Texture* t = b->tex[0];
  if (!t) {
    b->FreeBrush();
    GTEST_SKIP() << "Texture::LoadTexture loads no files yet";
  }
  EXPECT_EQ(b->no_texs, 1);
  EXPECT_EQ(b->cache_frame[0], t->texture);
  EXPECT_EQ(t->u_scale, 2.0f);  // ScaleTexture(2, 4) would store 0.5 and 0.25
  EXPECT_EQ(t->v_scale, 4.0f);
  // Freeing the brush does not free its texture, which is why the pointer was taken from the slot
  // earlier and is freed on its own.
  b->FreeBrush();
  t->FreeTexture();
}

}  // namespace
