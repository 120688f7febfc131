#include "engine/core/mesh/vertex_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>


namespace {

// Every way a surface's array grows besides GrowUnwritten still zero-fills, over memory that held
// other values before: the engine relies on it wherever an array is sized before it is written
// (an animated surface's positions, a second coordinate set, capacity past the last vertex).
TEST(VertexArray, GrowingOtherwiseStillZeroFillsOverOldValues) {
  struct Case {
    const char* how;
    void (*grow)(VertexArray&, std::size_t);
  };
  const Case cases[] = {
      {"resize", [](VertexArray& a, std::size_t n) { a.resize(n); }},
      {"resize with zero", [](VertexArray& a, std::size_t n) { a.resize(n, 0.0f); }},
      {"assign", [](VertexArray& a, std::size_t n) { a.assign(n, 0.0f); }},
      {"insert", [](VertexArray& a, std::size_t n) { a.insert(a.end(), n, 0.0f); }},
  };
  for (const Case& c : cases) {
    VertexArray a(4096, 7.0f);
    a.clear();  // the same memory, still holding sevens
    c.grow(a, 4096);
    ASSERT_EQ(a.size(), 4096u) << c.how;
    std::size_t nonzero = 0;
    for (float v : a) nonzero += v != 0.0f;
    EXPECT_EQ(nonzero, 0u) << c.how;
  }
}

TEST(VertexArray, GrowUnwrittenKeepsWhatWasThereThroughAMoveAndPointsAtTheNewRoom) {
  VertexArray a = {1, 2, 3};
  a.shrink_to_fit();
  float* room = GrowUnwritten(a, 100000);  // past the capacity: the array moves
  ASSERT_EQ(a.size(), 100003u);
  EXPECT_EQ(room, a.data() + 3);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(a[2], 3.0f);
  for (std::size_t i = 0; i < 100000; ++i) room[i] = float(i);
  EXPECT_EQ(a.back(), 99999.0f);
  // Within the capacity the array stays where it is.
  a.reserve(a.size() + 10);
  const float* at = a.data();
  GrowUnwritten(a, 10);
  EXPECT_EQ(a.data(), at);
  EXPECT_EQ(a.size(), 100013u);
  EXPECT_EQ(GrowUnwritten(a, 0), a.data() + a.size());
}

TEST(VertexArray, EqualsAnyVectorOfTheSameValues) {
  const VertexArray a = {1, 2, 3};
  EXPECT_EQ(a, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ((std::vector<float>{1, 2, 3}), a);
  EXPECT_NE(a, (std::vector<float>{1, 2}));
  EXPECT_NE(a, (std::vector<float>{1, 2, 4}));
  EXPECT_EQ(a, (VertexArray{1, 2, 3}));
}

// Elements of other types grow unwritten the same way (the text reader's triangle lists).
TEST(VertexArray, OtherElementTypesGrowUnwrittenToo) {
  std::vector<std::array<int, 3>, vertex_array::Allocator<std::array<int, 3>>> tris = {{1, 2, 3}};
  std::array<int, 3>* room = GrowUnwritten(tris, 2);
  room[0] = {4, 5, 6};
  room[1] = {7, 8, 9};
  ASSERT_EQ(tris.size(), 3u);
  EXPECT_EQ(tris[0], (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(tris[2], (std::array<int, 3>{7, 8, 9}));
  tris.resize(5);
  EXPECT_EQ(tris[4], (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
