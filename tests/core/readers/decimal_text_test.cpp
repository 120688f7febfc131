// The readers' plain decimal numbers: the same bits as the standard conversion wherever they read
// a number, and no reading where the text needs the standard one.
#include "engine/core/readers/decimal_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace {

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}
std::uint64_t bits_of(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Where the fast read takes the text, it ends where the standard one ends, with the same bits;
// where it does not, value is untouched. Returns whether it took the text.
template <class T, class Read>
bool agrees(const std::string& text, Read read) {
  const char* first = text.data();
  const char* last = first + text.size();
  T fast = T(12345), standard = 0;
  const char* end = read(first, last, fast);
  if (!end) {
    EXPECT_EQ(fast, T(12345)) << '"' << text << '"';
    return false;
  }
  const auto [ptr, ec] = std::from_chars(first, last, standard);
  EXPECT_EQ(ec, std::errc()) << '"' << text << '"';
  EXPECT_EQ(end, ptr) << '"' << text << '"';
  EXPECT_EQ(bits_of(fast), bits_of(standard)) << '"' << text << '"';
  return true;
}

bool agrees_both(const std::string& text) {
  const bool f = agrees<float>(text, decimal_text::PlainFloat);
  const bool d = agrees<double>(text, decimal_text::PlainDouble);
  // The float read declines only the double's exact float midpoints.
  if (d && !f) {
    double v = 0;
    decimal_text::PlainDouble(text.data(), text.data() + text.size(), v);
    const float near = float(v), other = std::nextafter(near, double(near) < v ? INFINITY : -INFINITY);
    EXPECT_EQ(std::fabs(double(near) - v), std::fabs(double(other) - v)) << text;
  }
  return d;
}

TEST(DecimalText, ReadsPlainDecimalsAsTheStandardConversionDoes) {
  struct Case {
    const char* text;
    bool read;  // whether the fast read takes it
  };
  const Case cases[] = {
      {"0", true},
      {"-0", true},
      {"-0.000", true},
      {"5.", true},
      {".5", true},
      {"-.5", true},
      {"1.000000", true},
      {"0.1", true},
      {"0.3333333", true},
      {"123456.789", true},
      {"9007199254740992", true},           // 2^53: still exact
      {"9007199254740993", false},          // one more is not
      {"0.0000000000000000000001", true},   // 22 places
      {"0.00000000000000000000001", false}, // 23
      {"00000000000000000000000000012.5", true},
      {"12345678901234567890", false},      // 20 significant digits
      {"1.5x", true},
      {"1.5;", true},
      {"1.5.5", true},                      // the second point ends the number
      {"1.5e3", false},
      {"1.5E-3", false},
      {"1e", false},
      {"", false},
      {".", false},
      {"-", false},
      {"-.", false},
      {"+1", false},
      {"--1", false},
      {" 1", false},
      {"inf", false},
      {"nan", false},
      {"0x1p3", true},                      // "0", as the standard one reads it
      {"16777217", true},                   // 2^24 + 1: the float rounds to even
      {"16777219", true},
      {"0.100000001490116119384765625", false},
      {"3.4028235677973366e38", false},
  };
  for (const Case& c : cases) EXPECT_EQ(agrees_both(c.text), c.read) << '"' << c.text << '"';
}

// A double that is exactly halfway between two floats cannot say which way the text lies: the
// float read leaves those to the standard conversion.
TEST(DecimalText, FloatMidpointsGoToTheStandardConversion) {
  // 2^24 + 1 lies halfway between the floats 2^24 and 2^24 + 2.
  float v = 0;
  const std::string mid = "16777217.0";
  EXPECT_EQ(decimal_text::PlainFloat(mid.data(), mid.data() + mid.size(), v), nullptr);
  // Just above the midpoint the double is not the midpoint, and the read takes it.
  const std::string above = "16777217.5";
  ASSERT_NE(decimal_text::PlainFloat(above.data(), above.data() + above.size(), v), nullptr);
  EXPECT_EQ(v, 16777218.0f);
}

// Many random decimals of every length: where the fast read takes one, its bits are the standard
// conversion's.
TEST(DecimalText, RandomDecimalsAgreeWithTheStandardConversion) {
  std::mt19937_64 rng(39);
  int read = 0;
  for (int k = 0; k < 200000; ++k) {
    std::string s;
    if (rng() % 2) s += '-';
    const int whole = int(rng() % 17), places = int(rng() % 24);
    for (int i = 0; i < whole; ++i) s += char('0' + rng() % 10);
    if (rng() % 4) s += '.';
    for (int i = 0; i < places; ++i) s += char('0' + rng() % 10);
    if (k % 3 == 0) {
      char text[40];
      std::snprintf(text, sizeof text, "%.*f", int(rng() % 12), std::ldexp(double(rng() % 100000000), -int(rng() % 30)));
      s = text;
    }
    read += agrees_both(s) ? 1 : 0;
  }
  EXPECT_GT(read, 100000);
}

}  // namespace
