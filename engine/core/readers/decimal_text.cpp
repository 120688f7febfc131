// The exact case: the significant digits fit 53 bits and the point stands at most 22 places from
// the end, so both the digits and the power of ten are doubles without rounding and one division
// gives the correctly rounded quotient.
#include "engine/core/readers/decimal_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace decimal_text {

namespace {

constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxPlaces = 22;
constexpr std::uint64_t kMaxExact = std::uint64_t(1) << 53;

// The value as a double with its sign; nullptr when the text is not a plain decimal in range.
// The leading zeros (and the zeros after the point before the first other digit) add nothing,
// so they are passed over before the digits are gathered.
const char* scan(const char* p, const char* last, double& value) {
  const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
  bool negative = false;
  if (p < last && *p == '-') {
    negative = true;
    ++p;
  }
  const char* const start = p;
  while (p < last && *p == '0') ++p;
  std::uint64_t digits = 0;
  const char* sig = p;
  // More than 19 digits may wrap around: they are refused below whatever the value.
  for (; p < last && digit(*p); ++p) digits = digits * 10 + std::uint64_t(*p - '0');
  std::ptrdiff_t significant = p - sig, places = 0;
  bool point = false;
  if (p < last && *p == '.') {
    point = true;
    const char* const fraction = ++p;
    if (digits == 0)
      while (p < last && *p == '0') ++p;
    sig = p;
    for (; p < last && digit(*p); ++p) digits = digits * 10 + std::uint64_t(*p - '0');
    significant += p - sig;
    places = p - fraction;
  }
  const std::ptrdiff_t seen = p - start - (point ? 1 : 0);
  if (seen == 0 || significant > 19 || places > kMaxPlaces || digits > kMaxExact) return nullptr;
  if (p < last && (*p == 'e' || *p == 'E')) return nullptr;
  const double v = places == 0 ? double(digits) : double(digits) / kPowers[places];
  value = negative ? -v : v;
  return p;
}

}  // namespace

const char* PlainDouble(const char* first, const char* last, double& value) { return scan(first, last, value); }

// The float is the double rounded again, which is the float nearest the text unless the double
// fell exactly on a midpoint between two floats: then the text may lie to either side of it.
// Every nonzero value here lies between 1e-22 and 2^53, in the floats' normal range, where a
// midpoint has a one and then 28 zeros in the low 29 bits of the double's fraction.
const char* PlainFloat(const char* first, const char* last, float& value) {
  double d = 0;
  const char* end = scan(first, last, d);
  if (!end) return nullptr;
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  constexpr std::uint64_t low = (std::uint64_t(1) << 29) - 1, half = std::uint64_t(1) << 28;
  if (d != 0 && (bits & low) == half) return nullptr;
  value = float(d);
  return end;
}

}  // namespace decimal_text
