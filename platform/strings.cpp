// Case conversion over UTF-8: code points are mapped with the C library's Unicode case tables (the
// C.UTF-8 locale, whatever the program's own locale is); bytes that are not valid UTF-8 pass unchanged.
#include "platform/strings.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace platform {

namespace {

locale_t utf8_locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

// Decodes one code point at text[i]; returns its length in bytes, 0 for a byte that starts no valid
// sequence.
int decode(std::string_view text, std::size_t i, char32_t* cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = b(i);
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  char32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    if ((b(i + k) >> 6) != 0x2) return 0;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms and surrogates are not valid UTF-8.
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

void encode(char32_t v, std::string* out) {
  if (v < 0x80) {
    out->push_back(static_cast<char>(v));
  } else if (v < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (v >> 6)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else if (v < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (v >> 12)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (v >> 18)));
    out->push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  }
}

char32_t map_case(char32_t v, bool upper) {
  if (v < 0x80) {
    if (upper && v >= 'a' && v <= 'z') return v - 32;
    if (!upper && v >= 'A' && v <= 'Z') return v + 32;
    return v;
  }
  locale_t loc = utf8_locale();
  if (loc == static_cast<locale_t>(0)) return v;
  wint_t mapped = upper ? towupper_l(static_cast<wint_t>(v), loc) : towlower_l(static_cast<wint_t>(v), loc);
  return static_cast<char32_t>(mapped);
}

std::string convert(std::string_view text, bool upper) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    int len = decode(text, i, &cp);
    if (len == 0) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    encode(map_case(cp, upper), &out);
    i += len;
  }
  return out;
}

}  // namespace

std::string Upper(std::string_view text) { return convert(text, true); }
std::string Lower(std::string_view text) { return convert(text, false); }

}  // namespace platform
