// Eight bytes of text looked at as one word, so that the text readers pass over long runs of
// ordinary bytes without a test per byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace byte_words {

constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

// The eight bytes from p, in memory order.
inline std::uint64_t Eight(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Whether any of the eight bytes of w is b.
inline bool HasByte(std::uint64_t w, unsigned char b) {
  const std::uint64_t x = w ^ (kOnes * b);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// Whether any of the eight bytes of w is below n (n at most 128).
inline bool HasBelow(std::uint64_t w, unsigned char n) { return ((w - kOnes * n) & ~w & kHighs) != 0; }

}  // namespace byte_words
