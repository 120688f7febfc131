// The text rules of the OBJ and MTL reader, locale-independent and bounded by the text they read.
#include "engine/objects/readers/obj_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cstring>
#include <system_error>

#include "engine/core/readers/byte_words.h"
#include "engine/core/readers/decimal_text.h"

namespace obj {

std::string_view next_line(std::span<const std::uint8_t> bytes, std::size_t& pos, std::string& scratch) {
  const std::size_t n = bytes.size();
  const char* const text = reinterpret_cast<const char*>(bytes.data());
  // Eight bytes at a time past those that cannot end a line or be a carriage return (all of code
  // 14 and up), then one at a time through the word that holds one.
  std::size_t end = pos;
  bool returns = false, found = false;
  while (!found && end < n) {
    while (end + 8 <= n && !byte_words::HasBelow(byte_words::Eight(text + end), 14)) end += 8;
    for (const std::size_t stop = std::min(n, end + 8); end < stop; ++end) {
      const char c = text[end];
      if (c == '\n' || c == 0) {
        found = true;
        break;
      }
      returns |= c == '\r';
    }
  }
  const std::string_view line(text + pos, end - pos);
  pos = end < n ? end + 1 : end;
  if (!returns) return line;
  scratch.clear();
  for (const char c : line)
    if (c != '\r') scratch.push_back(c);
  return scratch;
}

// Keywords are ASCII, so folding the Latin-1 capitals too could never make a further match.
bool key_is(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != keyword[i]) return false;
  }
  return true;
}

std::string_view from(std::string_view text, std::size_t n) { return n < text.size() ? text.substr(n) : std::string_view(); }

std::string_view trim(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= 32) --b;
  return text.substr(a, b - a);
}

std::string in_folder(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number too large or too small for a double: its exponent's sign tells which.
double out_of_range(std::string_view number, bool negative) {
  const std::size_t e = number.find_first_of("eE");
  const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
  if (tiny) return 0.0;
  return negative ? -double(FLT_MAX) : double(FLT_MAX);
}

// How many of the eight bytes of w, from the first in memory, are decimal digits before the first
// that is not; value is the number they spell (0 for none). Each byte's test leaves the bytes before
// it alone, so the first byte that is not a digit is always found, whatever follows it.
int leading_digits(std::uint64_t w, long long& value) {
  constexpr std::uint64_t kZeros = 0x3030303030303030u, kAboveNine = 0x4646464646464646u;
  const std::uint64_t less = w - kZeros;  // bytes below '0' and from 0xb0 up set their high bit
  const std::uint64_t more = w + kAboveNine;  // bytes from ':' to 0xb9 set theirs
  const std::uint64_t stops = (less | more) & byte_words::kHighs;
  const int n = stops == 0 ? 8 : std::countr_zero(stops) / 8;
  if (n == 0) return 0;
  // The digits moved to the word's end, so that zeros stand before them, and combined in pairs,
  // fours and eights, the first byte the most significant.
  std::uint64_t d = less << (8 * (8 - n));
  d = (d * 10 + (d >> 8)) & 0x00ff00ff00ff00ffu;
  d = (d * 100 + (d >> 16)) & 0x0000ffff0000ffffu;
  d = (d * 10000 + (d >> 32)) & 0xffffffffu;
  value = static_cast<long long>(d);
  return n;
}

}  // namespace

float to_float(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only digits and a point start a number: no "inf", "nan" or hexadecimal forms.
  if (i >= text.size() || !(is_digit(text[i]) || text[i] == '.')) return 0.0f;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  double value = 0.0;
  if (decimal_text::PlainDouble(first, last, value)) return float(negative ? -value : value);
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range)
    value = out_of_range(std::string_view(first, std::size_t(ptr - first)), negative);
  else if (ec != std::errc())
    return 0.0f;
  else if (negative)
    value = -value;
  if (value > double(FLT_MAX)) return FLT_MAX;
  if (value < -double(FLT_MAX)) return -FLT_MAX;
  return float(value);
}

// Calls each with every piece of the text cut at single spaces, empty pieces dropped, in order.
template <class Each>
void each_piece(std::string_view text, const Each& each) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < n && text[i] != ' ') ++i;
    each(text.substr(start, i - start));
  }
}

std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  each_piece(text, [&](std::string_view piece) { out.push_back(piece); });
  return out;
}

float piece_float(const std::vector<std::string_view>& p, std::size_t i) { return i < p.size() ? to_float(p[i]) : 0.0f; }

PieceFloats piece_floats(std::string_view text) {
  PieceFloats out;
  each_piece(text, [&](std::string_view piece) {
    const float value = to_float(piece);
    if (out.count < 3) out.first[out.count] = value;
    out.last[0] = out.last[1];
    out.last[1] = out.last[2];
    out.last[2] = value;
    ++out.count;
  });
  return out;
}

std::vector<TFaceData> parse_faces(std::string_view text) {
  std::vector<TFaceData> corners;
  parse_faces(text, corners);
  return corners;
}

// Each piece in one look at its bytes, a field at a time: its leading digits, then whatever else
// it holds up to the next "/" or space. A field read as "0" + field: the leading zero leaves no
// room for white space or a sign, so the value is the field's leading digits. Indices too large for
// an int stay at the largest one.
void parse_faces(std::string_view text, std::vector<TFaceData>& out) {
  out.clear();
  append_faces(text, out);
}

void append_faces(std::string_view text, std::vector<TFaceData>& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    // Each field goes straight to the corner's own place, so that nothing is gathered first.
    TFaceData& corner = out.emplace_back();
    for (int field = 0;;) {
      long long value = 0;
      // Up to eight digits in one look where the line holds eight more bytes; any further digits
      // one at a time.
      if (end - p >= 8) {
        const int n = leading_digits(byte_words::Eight(p), value);
        p += n;
      }
      for (; p < end && is_digit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) {
          value = INT_MAX;
          break;
        }
      }
      while (p < end && *p != ' ' && *p != '/') ++p;
      switch (field) {
        case 0:
          corner.vi = int(value);
          break;
        case 1:
          corner.ti = int(value);
          break;
        case 2:
          corner.ni = int(value);
          break;
        default:  // a fourth field or more
          break;
      }
      if (p == end || *p == ' ') break;
      ++p;  // past the "/"
      if (field < 3) ++field;
    }
  }
}

}  // namespace obj
