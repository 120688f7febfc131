// Kept blocks: every block is aligned and whole, blocks alive at once never share a byte (on one
// thread or several), a freed block is the next one of its size, and the objects that take their
// memory there (entities, surfaces, brushes, small vertex arrays) keep their alignment.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/kept_blocks.h"
#include "engine/core/scene/pivot.h"

namespace {

bool aligned(const void* p, std::size_t align) { return reinterpret_cast<std::uintptr_t>(p) % align == 0; }

struct Taken {
  unsigned char* block;
  std::size_t bytes;
  std::size_t align;
  unsigned char mark;
};

bool still_marked(const Taken& t) {
  for (std::size_t i = 0; i < t.bytes; ++i)
    if (t.block[i] != t.mark) return false;
  return true;
}

// Takes blocks of every size in the table, marks each whole, and checks them all before giving
// them back: a block cut over another one, or too short, shows as a changed mark.
void take_mark_check(unsigned char seed, int rounds, bool* whole) {
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {1, kept_blocks::kAlign},     {16, kept_blocks::kAlign},   {17, kept_blocks::kAlign},
      {472, kept_blocks::kAlign},   {1000, kept_blocks::kWideAlign}, {1456, kept_blocks::kWideAlign},
      {2048, kept_blocks::kAlign},  {2049, kept_blocks::kAlign}, {5000, kept_blocks::kWideAlign}};
  std::vector<Taken> taken;
  for (int r = 0; r < rounds; ++r) {
    for (auto [bytes, align] : sizes) {
      auto* block = static_cast<unsigned char*>(kept_blocks::take(bytes, align));
      const auto mark = static_cast<unsigned char>(seed + taken.size());
      std::memset(block, mark, bytes);
      taken.push_back({block, bytes, align, mark});
    }
  }
  *whole = true;
  for (const Taken& t : taken) {
    *whole = *whole && aligned(t.block, t.align) && still_marked(t);
    kept_blocks::give(t.block, t.bytes, t.align);
  }
}

TEST(KeptBlocks, BlocksAreAlignedWholeAndApart) {
  bool whole = false;
  take_mark_check(1, 200, &whole);
  EXPECT_TRUE(whole);
  // Again over the blocks just given back.
  take_mark_check(7, 200, &whole);
  EXPECT_TRUE(whole);
}

TEST(KeptBlocks, ThreadsTakeAndGiveApart) {
  bool whole[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(take_mark_check, static_cast<unsigned char>(t * 50), 300, &whole[t]);
  for (std::thread& t : threads) t.join();
  for (bool w : whole) EXPECT_TRUE(w);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(KeptBlocks, AFreedBlockIsTheNextOfItsSize) {
  void* first = kept_blocks::take(300);
  void* other = kept_blocks::take(900);
  kept_blocks::give(first, 300);
  // Sizes within one step of the alignment share their blocks.
  EXPECT_EQ(kept_blocks::take(290), first);
  kept_blocks::give(first, 290);
  kept_blocks::give(other, 900);
}

TEST(KeptBlocks, AFreedPivotsMemoryMakesTheNext) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Entity* gone = a;
  a->FreeEntity();
  Pivot* b = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(static_cast<Entity*>(b), gone);
  b->FreeEntity();
}
#endif

TEST(KeptBlocks, ObjectsKeepTheirAlignment) {
  Pivot* pivot = Pivot::CreatePivot(nullptr);
  Mesh* cube = Mesh::CreateCube(nullptr);
  Brush* brush = Brush::CreateBrush(255, 255, 255);
  EXPECT_TRUE(aligned(pivot, Entity::kLine));
  EXPECT_TRUE(aligned(cube, Entity::kLine));
  EXPECT_TRUE(aligned(brush, alignof(Brush)));
  const Surface* s = cube->surf_list.at(0);
  EXPECT_TRUE(aligned(s, alignof(Surface)));
  EXPECT_TRUE(aligned(s->vert_coords.data(), kept_blocks::kAlign));
  brush->FreeBrush();
  cube->FreeEntity();
  pivot->FreeEntity();
}

}  // namespace
