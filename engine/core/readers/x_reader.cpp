// The core DirectX text reader: the file's templates read into a tree, then every mesh of every
// frame built into surfaces of one result mesh, split by material. Input it cannot take frees all
// the load made.
#include "engine/core/readers/x_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/files/file.h"
#include "engine/core/readers/byte_words.h"
#include "engine/core/readers/decimal_text.h"
#include "engine/core/readers/reader_threads.h"
#include "engine/core/readers/surface_append.h"
#include "engine/core/readers/x_format.h"

namespace {

using xfile::XNode;

// A count or index that the data does not hold.
class BadData : public std::runtime_error {
 public:
  BadData() : std::runtime_error("malformed DirectX data") {}
};

std::string without(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text)
    if (ch != c) out.push_back(ch);
  return out;
}

std::vector<std::string> split(std::string_view s, char ch) {
  std::vector<std::string> out;
  std::size_t from = 0, at;
  while ((at = s.find(ch, from)) != std::string_view::npos) {
    out.emplace_back(s.substr(from, at - from));
    from = at + 1;
  }
  out.emplace_back(s.substr(from));
  return out;
}

// The pieces of s between the separators, as views into s (which must outlive them), into out.
void split_views(std::string_view s, char ch, std::vector<std::string_view>& out) {
  out.clear();
  std::size_t from = 0, at;
  while ((at = s.find(ch, from)) != std::string_view::npos) {
    out.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  out.push_back(s.substr(from));
}

// Decimal text up to the first character that is not part of the number; nothing read gives 0.
long read_int(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (v < 1000000000L) v = v * 10 + (s[i] - '0');
  return negative ? -v : v;
}

// The same as read_int of the text with its spaces taken out, without making that copy.
long read_int_without_spaces(std::string_view s) {
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  skip();
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  for (skip(); i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, skip())
    if (v < 1000000000L) v = v * 10 + (s[i] - '0');
  return negative ? -v : v;
}

// A number as strtof reads it from the text (one leading space skipped): plain decimal text is
// read in place, with no library call when its digits are few, anything else (hexadecimal,
// names, blanks) through strtof on a copy.
float read_float(std::string_view s) {
  if (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  std::string_view number = s;
  if (!number.empty() && number.front() == '+' && number.size() > 1 && number[1] != '+' && number[1] != '-')
    number.remove_prefix(1);
  float fast = 0;
  const char* const last = number.data() + number.size();
  if (const char* end = decimal_text::PlainFloat(number.data(), last, fast); end && end == last) return fast;
  const bool plain = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
  });
  if (plain) {
    float v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // A value out of range or text that only starts a number goes the long way, as strtof reads it.
    if (ec == std::errc() && end == number.data() + number.size()) return v;
  }
  const std::string copy(s);
  return std::strtof(copy.c_str(), nullptr);
}

// A number by stream extraction: a token that is no number gives 0.
float extract_float(const std::string& s) {
  std::istringstream in(s);
  float v = 0;
  if (!(in >> v)) v = 0;
  return v;
}

// Row-vector transform: the 16 numbers in file order, row 3 the translation.
struct Transform {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  Transform Then(const Transform& outer) const {
    Transform r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * outer.m[k * 4 + col];
        r.m[row * 4 + col] = sum;
      }
    return r;
  }
  void Point(float& x, float& y, float& z) const {
    const double px = x, py = y, pz = z;
    x = float(m[0] * px + m[4] * py + m[8] * pz + m[12]);
    y = float(m[1] * px + m[5] * py + m[9] * pz + m[13]);
    z = float(m[2] * px + m[6] * py + m[10] * pz + m[14]);
  }
  // Directions go through the inverse transpose of the 3 x 3 part, so that a scaled or sheared
  // frame keeps its normals at right angles to its faces; the result is of unit length.
  void Normal(float& x, float& y, float& z) const {
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // Cofactors: the rows of the inverse transpose times the determinant.
    const double c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const double c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const double c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    const double det = a * c00 + b * c01 + c * c02;
    const double px = x, py = y, pz = z;
    double nx = c00 * px + c10 * py + c20 * pz;
    double ny = c01 * px + c11 * py + c21 * pz;
    double nz = c02 * px + c12 * py + c22 * pz;
    if (det < 0) {
      nx = -nx;
      ny = -ny;
      nz = -nz;
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0) || !std::isfinite(len)) return;
    x = float(nx / len);
    y = float(ny / len);
    z = float(nz / len);
  }
};

// The text after the count before the first ";", up to the next ";;" (or the end): the list, a view
// into the text read, which must outlive it. A list the file closes with one ";" ends at the ";" of
// its last entry instead.
struct CountedList {
  long count = 0;
  std::string_view list;
  std::size_t end = std::string::npos;   // where the closing ";;" (or ";") starts
  std::size_t next = std::string::npos;  // where what follows begins, past the close and a ","
  std::size_t items = 1;                // the list's ";"-separated items: one more than its ";"
  // For a long list, item starts about a quarter megabyte apart found on the way, where it may be
  // cut for reading on several threads: where each starts in the list, and its index.
  std::vector<std::size_t> cut_at, cut_item;
};

// The high bit of each of the eight bytes of w that is ";", and no other bit.
std::uint64_t semicolons(std::uint64_t w) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = w ^ (byte_words::kOnes * std::uint64_t(';'));
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The number of bytes of a mask that semicolons gave.
std::size_t marked_bytes(std::uint64_t m) { return std::size_t(((m >> 7) * byte_words::kOnes) >> 56); }

// Looks from i up to to for the first ";;" (whose second ";" may lie at to): returns where it
// starts, or npos. The ";" before it add to items; with cut_every, the item after the first ";"
// of a word every cut_every bytes or so is noted in cuts (where it starts from list_at, and its
// index counted from the items of this look). Eight bytes at a time while no two of them (nor the
// last and the byte after) make ";;".
struct Cuts {
  std::vector<std::size_t> at, item;
};
std::size_t find_list_end(std::string_view data, std::size_t i, std::size_t to, std::size_t list_at,
                          std::size_t cut_every, std::size_t& counted, Cuts& cuts) {
  // Counted here and stored once: a count in the caller's record beside those of other threads
  // would be written back on every word (the text's bytes may alias it).
  std::size_t items = counted;
  const std::size_t first = items;
  const auto done = [&](std::size_t at) {
    counted = items;
    return at;
  };
  std::size_t next_cut = cut_every != 0 ? i : std::string::npos;
  for (; i + 9 <= data.size() && i + 8 <= to; i += 8) {
    const std::uint64_t m = semicolons(byte_words::Eight(data.data() + i));
    if ((m & (m >> 8)) != 0 || (data[i + 7] == ';' && data[i + 8] == ';')) break;
    if constexpr (std::endian::native == std::endian::little) {
      // The item after the word's first ";", which closes no list.
      if (i >= next_cut && m != 0) {
        cuts.at.push_back(i + std::size_t(std::countr_zero(m)) / 8 + 1 - list_at);
        cuts.item.push_back(items - first);
        next_cut = i + cut_every;
      }
    }
    items += marked_bytes(m);
  }
  for (; i < to; ++i) {
    if (data[i] != ';') continue;
    if (i + 1 < data.size() && data[i + 1] == ';') return done(i);
    ++items;  // the last ";" of the text too, which closes nothing
  }
  return done(std::string::npos);
}

// Where a list from list_at of more than wanted items ends when it is closed by one ";": at the ";"
// of its last item, unless a "," there parts it from further entries (a count below the entries
// written, whose list the ";;" closes); npos then.
std::size_t single_close(std::string_view data, std::size_t list_at, std::size_t wanted) {
  std::size_t at = list_at, seen = 0;
  for (; at < data.size(); ++at)
    if (data[at] == ';' && ++seen == wanted) break;
  if (at >= data.size() || (at + 1 < data.size() && data[at + 1] == ',')) return std::string::npos;
  return at;
}

// per: the items of an entry.
CountedList counted_list(std::string_view data, std::size_t per, std::size_t from = 0) {
  CountedList out;
  const std::size_t semi = data.find(';', from);
  // Without a ";" the text is the count and there are no entries.
  out.count = read_int(from < data.size() ? data.substr(from, semi == std::string::npos ? std::string::npos : semi - from)
                                          : std::string_view());
  if (out.count < 0) throw BadData();
  if (semi == std::string::npos) return out;
  // The first ";;" after the count's ";", counting the list's ";" on the way. A long text is looked
  // through in pieces on several threads after its first quarter megabyte (where short lists end),
  // each piece counting its own; the first piece holding a ";;" ends the list, and the pieces after
  // it that have not begun by the time it is found are not looked through.
  const std::size_t list_at = semi + 1;
  constexpr std::size_t kHead = std::size_t(1) << 18, kCutEvery = std::size_t(1) << 18;
  const std::size_t pieces = reader_threads::Pieces(data.size() - list_at);
  Cuts cuts;
  if (pieces <= 1) {
    out.end = find_list_end(data, list_at, data.size(), list_at, 0, out.items, cuts);
  } else {
    const std::size_t head = list_at + kHead;
    out.end = find_list_end(data, list_at, head, list_at, 0, out.items, cuts);
    if (out.end == std::string::npos) {
      struct Piece {
        std::size_t items = 0, end = std::string::npos;
        Cuts cuts;
      };
      std::vector<Piece> parts(pieces);
      const std::size_t step = (data.size() - head) / pieces;
      std::atomic<std::size_t> first_end{pieces};  // the lowest piece found to hold the end
      reader_threads::ParallelFor(pieces, [&](std::size_t k) {
        if (first_end.load(std::memory_order_relaxed) < k) return;
        const std::size_t at = head + step * k, to = k + 1 == pieces ? data.size() : at + step;
        parts[k].end = find_list_end(data, at, to, list_at, kCutEvery, parts[k].items, parts[k].cuts);
        if (parts[k].end == std::string::npos) return;
        std::size_t lowest = first_end.load(std::memory_order_relaxed);
        while (k < lowest && !first_end.compare_exchange_weak(lowest, k, std::memory_order_relaxed)) {
        }
      });
      for (const Piece& part : parts) {
        for (std::size_t c = 0; c < part.cuts.at.size(); ++c) {
          out.cut_at.push_back(part.cuts.at[c]);
          out.cut_item.push_back(out.items + part.cuts.item[c]);
        }
        out.items += part.items;
        if ((out.end = part.end) != std::string::npos) break;
      }
    }
  }
  // Found as ";;", the end of a list that the file closes with one ";" lies past its entries, in
  // what follows. A list the text ends in counts one item more, the empty one after its last ";".
  std::size_t close = 2;
  const std::size_t wanted = std::size_t(out.count) * per;
  if (wanted > 0 && out.items > wanted + (out.end == std::string::npos ? 1 : 0)) {
    if (const std::size_t at = single_close(data, list_at, wanted); at != std::string::npos) {
      out.end = at;
      out.items = wanted;
      close = 1;
      std::size_t keep = 0;
      while (keep < out.cut_at.size() && out.cut_at[keep] < at - list_at) ++keep;
      out.cut_at.resize(keep);
      out.cut_item.resize(keep);
    }
  }
  out.list = data.substr(list_at, out.end == std::string::npos ? std::string::npos : out.end - list_at);
  if (out.end != std::string::npos) {
    out.next = std::min(data.size(), out.end + close);
    if (out.next < data.size() && data[out.next] == ',') ++out.next;
  }
  return out;
}

// The ";"-separated items of a list, each with its "," removed, read in order without splitting the
// list up front. After a ";", a face list drops the commas that follow it (";," read as ";" until
// none is left).
class Items {
 public:
  Items(std::string_view list, bool faces = false) : list_(list), faces_(faces) {}
  // The items from at on, where at follows a ";" of the list (a face list's commas after it are
  // skipped as they would be after that ";").
  Items(std::string_view list, bool faces, std::size_t at) : list_(list), pos_(at), faces_(faces) {
    if (faces_ && at > 0)
      while (pos_ < list_.size() && list_[pos_] == ',') ++pos_;
  }

  // The next item, or an empty view past the last one. An item holding "," is copied without
  // them into storage the next call may reuse.
  std::string_view Next() {
    if (done_) return {};
    // Items are a few bytes long: one look at each finds the end and whether a comma came.
    std::size_t at = pos_;
    bool comma = false;
    for (; at < list_.size() && list_[at] != ';'; ++at) comma |= list_[at] == ',';
    if (at == list_.size()) done_ = true;
    std::string_view item = list_.substr(pos_, at - pos_);
    pos_ = at + 1;
    if (faces_) {
      while (pos_ < list_.size() && list_[pos_] == ',') ++pos_;
      return item;
    }
    if (!comma) return item;
    // Commas are mostly the separators before or after an entry.
    while (!item.empty() && item.front() == ',') item.remove_prefix(1);
    while (!item.empty() && item.back() == ',') item.remove_suffix(1);
    if (item.find(',') != std::string_view::npos) item = scratch_ = without(item, ',');
    return item;
  }

  // read_float(Next()): a plain number that its ";" (or the list's end) follows straight away is
  // read where it lies, past the commas before it (the separators between entries), which Next
  // would strip.
  float NextFloat() {
    std::size_t at = pos_;
    while (at < list_.size() && list_[at] == ',') ++at;
    if (!done_ && !faces_ && at < list_.size() && list_[at] != '+' && list_[at] != ' ') {
      const char* const last = list_.data() + list_.size();
      float v = 0;
      const char* const end = decimal_text::PlainFloat(list_.data() + at, last, v);
      if (end && (end == last || *end == ';')) {
        done_ = end == last;
        pos_ = std::size_t(end - list_.data()) + 1;
        return v;
      }
    }
    return read_float(Next());
  }

  // The next two items of a face list as the face they make: the corner count (which the indices
  // themselves give) and the ","-separated indices, each as read_int reads it and checked against
  // verts, the first four kept in idx; returns how many there are.
  std::size_t NextFace(long verts, int (&idx)[4]) {
    if (const std::size_t n = plain_face(verts, idx)) return n;
    Next();
    const std::string_view corners = Next();
    std::size_t n = 0;
    for (std::size_t from = 0;;) {
      std::size_t comma = from;
      while (comma < corners.size() && corners[comma] != ',') ++comma;
      const long v = read_int(corners.substr(from, comma - from));
      if (v < 0 || v >= verts) throw BadData();
      if (n < 4) idx[n] = int(v);
      ++n;
      if (comma == corners.size()) break;
      from = comma + 1;
    }
    return n;
  }

 private:
  // A face of digits, commas and ";" alone, read in one go; 0, with nothing taken, for any other.
  std::size_t plain_face(long verts, int (&idx)[4]) {
    if (done_ || !faces_) return 0;
    const std::size_t size = list_.size();
    std::size_t at = pos_;
    while (at < size && list_[at] != ';') ++at;  // the corner count
    if (at == size) return 0;
    ++at;
    while (at < size && list_[at] == ',') ++at;
    std::size_t n = 0;
    for (;;) {
      if (at == size || list_[at] < '0' || list_[at] > '9') return 0;
      long v = 0;
      for (; at < size && list_[at] >= '0' && list_[at] <= '9'; ++at)
        if (v < 1000000000L) v = v * 10 + (list_[at] - '0');
      if (at == size || (list_[at] != ',' && list_[at] != ';')) return 0;
      if (v >= verts) throw BadData();
      if (n < 4) idx[n] = int(v);
      ++n;
      if (list_[at++] == ';') break;
    }
    while (at < size && list_[at] == ',') ++at;
    pos_ = at;
    return n;
  }

  std::string_view list_;
  std::size_t pos_ = 0;
  bool faces_, done_ = false;
  std::string scratch_;
};

// A list of count entries of per items each holds that many; one with fewer is BadData.
void check_entries(const CountedList& l, int per) {
  if (std::size_t(l.count) * std::size_t(per) > l.items) throw BadData();
}

// A mesh's triangles and vertex lists: grown without zeroing first (GrowUnwritten), as every entry
// is written once it is read (or zeroed where the file gives none).
using Triangles = std::vector<std::array<int, 3>, vertex_array::Allocator<std::array<int, 3>>>;
using Floats = VertexArray;

// Long lists are read on several threads, each from an item start of its own up to the next
// one's, into the places a reading from the front gives them: the result, and the error found
// first in file order, are the same whatever the number of threads.
using reader_threads::ParallelFor;

// A list cut into pieces at item starts: piece k starts at from[k] (0, or just past a ";") with
// item first[k]; first.back() is the count of every item.
struct Pieces {
  std::vector<std::size_t> from, first;
};

// As many pieces as the list's length takes, of about equal length, at the cuts found for it.
Pieces cut_list(const CountedList& l) {
  Pieces p{{0}, {0}};
  const std::size_t pieces = reader_threads::Pieces(l.list.size());
  std::size_t c = 0;
  for (std::size_t k = 1; k < pieces; ++k) {
    const std::size_t target = l.list.size() / pieces * k;
    while (c < l.cut_at.size() && (l.cut_at[c] < target || l.cut_at[c] <= p.from.back())) ++c;
    if (c == l.cut_at.size()) break;
    p.from.push_back(l.cut_at[c]);
    p.first.push_back(l.cut_item[c]);
  }
  p.first.push_back(l.items);
  return p;
}

// work(from, to) over the rows below count, in as many pieces as a text of bytes is worked in.
template <class Work>
void in_pieces(std::size_t bytes, std::size_t count, const Work& work) {
  const std::size_t pieces = std::min(reader_threads::Pieces(bytes), std::max<std::size_t>(count, 1));
  ParallelFor(pieces, [&](std::size_t k) { work(count * k / pieces, count * (k + 1) / pieces); });
}

// The first count items of a list of items as numbers, into out.
void read_floats(const CountedList& l, std::size_t count, float* out) {
  const Pieces p = cut_list(l);
  ParallelFor(p.from.size(), [&](std::size_t k) {
    Items it(l.list, false, p.from[k]);
    for (std::size_t i = p.first[k], end = std::min(p.first[k + 1], count); i < end; ++i) out[i] = it.NextFloat();
  });
}

// The triangles of a face list of a mesh of verts vertices, and face_tris: face k's triangles are
// tris[face_tris[k]] up to tris[face_tris[k + 1]]. Three indices give a triangle, four give two,
// others none; an index outside the vertices is BadData.
void read_faces(const CountedList& faces, long verts, Triangles& tris,
                std::vector<int>& face_tris) {
  const std::size_t count = std::size_t(faces.count);
  const Pieces p = cut_list(faces);
  // The first piece reads straight into the result; each further piece reads the faces whose
  // first item lies in it into triangles of its own, and the count of them after each face, which
  // are copied into place after, each piece on its own thread again.
  struct Part {
    Triangles tris;
    std::vector<int> ends;
  };
  std::vector<Part> parts(p.from.size());
  // Room for a triangle a face, as the pieces together take when every face is a triangle, so
  // that putting them together moves none of the first piece's.
  if (parts.size() > 1) tris.reserve(count);
  ParallelFor(p.from.size(), [&](std::size_t k) {
    // Filled as locals and moved into place once: the vectors' ends, written at every face, would
    // otherwise share cache lines with those of the pieces beside them.
    Triangles out;
    std::vector<int> ends;
    if (k == 0) {
      out.swap(tris);
      ends.swap(face_tris);
    }
    struct Keep {
      Triangles& out;
      std::vector<int>& ends;
      Triangles& to_out;
      std::vector<int>& to_ends;
      ~Keep() {
        to_out.swap(out);
        to_ends.swap(ends);
      }
    } keep{out, ends, k == 0 ? tris : parts[k].tris, k == 0 ? face_tris : parts[k].ends};
    Items it(faces.list, true, p.from[k]);
    std::size_t item = p.first[k];
    if (item % 2 != 0) {  // the corners of a face of the piece before
      it.Next();
      ++item;
    }
    const std::size_t end = std::min(p.first[k + 1], count * 2);
    const std::size_t n = (end - std::min(end, item) + 1) / 2;
    ends.reserve(ends.size() + n);
    out.reserve(out.size() + n);
    for (; item < end; item += 2) {
      int idx[4] = {};
      const std::size_t corners = it.NextFace(verts, idx);
      if (corners == 3) out.push_back({idx[0], idx[1], idx[2]});
      if (corners == 4) {
        out.push_back({idx[0], idx[1], idx[2]});
        out.push_back({idx[2], idx[3], idx[0]});
      }
      ends.push_back(int(out.size()));
    }
  });
  if (parts.size() == 1) return;
  std::vector<std::size_t> tri_at(parts.size()), end_at(parts.size());
  tri_at[1] = tris.size();
  end_at[1] = face_tris.size();
  for (std::size_t k = 2; k < parts.size(); ++k) {
    tri_at[k] = tri_at[k - 1] + parts[k - 1].tris.size();
    end_at[k] = end_at[k - 1] + parts[k - 1].ends.size();
  }
  GrowUnwritten(tris, tri_at.back() + parts.back().tris.size() - tris.size());
  face_tris.resize(end_at.back() + parts.back().ends.size());
  ParallelFor(parts.size() - 1, [&](std::size_t j) {
    const std::size_t k = j + 1;
    std::copy(parts[k].tris.begin(), parts[k].tris.end(), tris.begin() + long(tri_at[k]));
    const int base = int(tri_at[k]);
    for (std::size_t e = 0; e < parts[k].ends.size(); ++e) face_tris[end_at[k] + e] = base + parts[k].ends[e];
  });
}

// A mesh's vertices in file order (positions and normals turned by its frames) and its triangles.
struct XVertices {
  Floats xyz, nrm, uv;
  Triangles tris;
  bool has_normals = false;
};

// The normals of a normals block named corner by corner through its own faces, which pair with the
// mesh's faces in order: nrm holds the block's normals (count of them), normal_tris and
// normal_face_tris its faces' triangles as read_faces reads them. Each corner takes the normal its
// normal face names, where the face makes as many triangles as its mesh face (the same corners);
// other corners, and vertices no corner names, take the normal of the vertex's own index, zero past
// the normals. A vertex keeps the first normal its corners take; for each further one a copy of it
// is made after the vertices, with its position and coordinates, and the corners taking that normal
// go to the copy. Fills src.nrm and returns the vertices there are then.
std::size_t split_by_normals(XVertices& src, std::size_t verts, const std::vector<int>& face_tris, const Floats& nrm,
                             std::size_t count, const Triangles& normal_tris,
                             const std::vector<int>& normal_face_tris) {
  constexpr int kNone = -2;                                                 // a vertex no corner has named yet
  const auto own = [&](std::size_t v) { return v < count ? int(v) : -1; };  // -1: the zero normal
  std::vector<int> taken(verts, kNone);                                     // each vertex's normal
  std::unordered_map<std::uint64_t, int> copies;                            // (vertex, normal) to its copy
  std::vector<std::pair<int, int>> made;                                    // each copy's vertex and normal
  const std::size_t faces = std::min(face_tris.size(), normal_face_tris.size()) - 1;
  const auto corner = [&](int& v, int normal) {
    int& first = taken[std::size_t(v)];
    if (first == kNone) first = normal;
    if (first == normal) return;
    const std::uint64_t key = (std::uint64_t(std::uint32_t(v)) << 32) | std::uint32_t(normal);
    const auto [at, fresh] = copies.try_emplace(key, int(verts + made.size()));
    if (fresh) made.push_back({v, normal});
    v = at->second;
  };
  for (std::size_t f = 0; f + 1 < face_tris.size(); ++f) {
    const int from = face_tris[f], to = face_tris[f + 1];
    const bool paired = f < faces && normal_face_tris[f + 1] - normal_face_tris[f] == to - from;
    for (int t = from; t < to; ++t)
      for (std::size_t k = 0; k < 3; ++k) {
        int& v = src.tris[std::size_t(t)][k];
        corner(v, paired ? normal_tris[std::size_t(normal_face_tris[f] + (t - from))][k] : own(std::size_t(v)));
      }
  }
  const std::size_t total = verts + made.size();
  GrowUnwritten(src.xyz, made.size() * 3);
  GrowUnwritten(src.uv, made.size() * 2);
  GrowUnwritten(src.nrm, total * 3 - src.nrm.size());
  const auto put_normal = [&](std::size_t v, int normal) {
    for (std::size_t c = 0; c < 3; ++c) src.nrm[v * 3 + c] = normal < 0 ? 0.0f : nrm[std::size_t(normal) * 3 + c];
  };
  for (std::size_t v = 0; v < verts; ++v) put_normal(v, taken[v] == kNone ? own(v) : taken[v]);
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::size_t v = std::size_t(made[i].first), copy = verts + i;
    std::copy_n(&src.xyz[v * 3], 3, &src.xyz[copy * 3]);
    std::copy_n(&src.uv[v * 2], 2, &src.uv[copy * 2]);
    put_normal(copy, made[i].second);
  }
  return total;
}

// The load works in the normalised text it was given, whose mesh lists it compacts in place.
// Appends the file vertices which to s (positions, normals when with_normals, first texture
// coordinates, white) and triangles of corners into which, written straight into the surface's
// arrays and leaving them as AddVertex, VertexNormal, VertexTexCoords and AddTriangle would. The
// caller keeps s within its vertex limit.
template <class Corners>
void append(Surface& s, const XVertices& src, const std::vector<int>& which, bool with_normals,
            const Corners& corners) {
  if (which.empty() && corners.empty()) return;
  const std::size_t first = std::size_t(std::max(s.no_verts, 0)), n = first + which.size();
  s.no_verts = int(n);
  while (std::size_t(s.vert_array_size) <= n) s.vert_array_size *= 2;
  const std::size_t cap = std::max(std::size_t(s.vert_array_size), n);
  // Each array is written once: the new rows straight in, then zeros up to the capacity, which is
  // what AddVertex leaves past the last vertex.
  VertexArray* const arrays[] = {&s.vert_coords, &s.vert_norm, &s.vert_col, &s.vert_tex_coords0, &s.vert_tex_coords1};
  const std::size_t comps[] = {3, 3, 4, 2, 2};
  for (std::size_t a = 0; a < 5; ++a) arrays[a]->reserve(cap * comps[a]);
  readers::VertexArrays(s, first, which.size()).Fill([&](std::size_t from, std::size_t rows, float* const out[5]) {
    float *xyz = out[0], *nrm = out[1], *col = out[2], *uv = out[3], *uv1 = out[4];
    for (std::size_t r = from; r < from + rows; ++r) {
      const std::size_t k = std::size_t(which[r]);
      *xyz++ = src.xyz[k * 3];
      *xyz++ = src.xyz[k * 3 + 1];
      *xyz++ = -src.xyz[k * 3 + 2];
      *nrm++ = with_normals ? src.nrm[k * 3] : 0.0f;
      *nrm++ = with_normals ? src.nrm[k * 3 + 1] : 0.0f;
      *nrm++ = with_normals ? -src.nrm[k * 3 + 2] : 0.0f;
      for (int c = 0; c < 4; ++c) *col++ = 1.0f;
      *uv++ = src.uv[k * 2];
      *uv++ = src.uv[k * 2 + 1];
      *uv1++ = 0.0f;
      *uv1++ = 0.0f;
    }
  });
  for (std::size_t a = 0; a < 5; ++a)
    if (arrays[a]->size() < cap * comps[a]) arrays[a]->resize(cap * comps[a], 0.0f);
  if (corners.empty()) return;
  readers::AppendTriangles(s, corners.size(), [&](std::size_t t, int k) { return corners[t][std::size_t(k)]; });
  s.reset_vbo |= Surface::kAll;
}

// The triangles of one surface of those no material took: from from up to to, their vertices
// lying from lo to hi.
struct SharedCut {
  std::size_t from, to;
  int lo, hi;
};

// Where each surface of the triangles that no material took begins: a triangle starts the next
// surface when its corners new to the surface (a corner named twice counted twice) would take it
// past its limit. Each surface goes to cut as soon as its last triangle is known.
template <class Cut>
void split_shared(const Triangles& tris, std::size_t verts, const std::vector<int>& material_of, const Cut& cut) {
  const bool painted = !material_of.empty();
  std::vector<int> taken_by(verts, -1);  // the surface that last took each vertex
  int surface = -1, lo = 0, hi = 0;      // the surface and the lowest and highest vertex it takes
  std::size_t first = 0, taken = 0;      // the surface's first triangle and its vertices
  for (std::size_t tri = 0; tri < tris.size(); ++tri) {
    if (painted && material_of[tri] >= 0) continue;
    const std::array<int, 3>& t = tris[tri];
    // Three corners more than the surface takes still fit: only near its limit are they counted.
    bool next = surface < 0;
    if (!next && taken + 3 > std::size_t(Surface::kMaxVertices)) {
      std::size_t fresh = 0;
      for (const int v : t) fresh += taken_by[std::size_t(v)] != surface ? 1 : 0;
      next = taken + fresh > std::size_t(Surface::kMaxVertices);
    }
    if (next) {
      if (surface >= 0) cut(SharedCut{first, tri, lo, hi});
      ++surface;
      first = tri;
      taken = 0;
      lo = std::numeric_limits<int>::max();
      hi = 0;
    }
    for (const int v : t)
      if (taken_by[std::size_t(v)] != surface) {
        taken_by[std::size_t(v)] = surface;
        ++taken;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  }
  if (surface >= 0) cut(SharedCut{first, tris.size(), lo, hi});
}

class XLoad {
 public:
  // on_threads: whether the surfaces of a mesh are filled on several threads.
  XLoad(Entity* parent, char* text, std::size_t size, bool on_threads)
      : result_(Mesh::CreateMesh(parent)), text_(text), text_size_(size), on_threads_(on_threads) {}
  ~XLoad();
  Mesh* Run(XNode* root);

 private:
  void read_materials(const std::vector<XNode*>& nodes, std::vector<Brush*>& brushes, std::vector<std::string>& names);
  void walk_frame(XNode* frame, const Transform& outer);
  std::string_view without_spaces(XNode* node);
  void build_mesh(XNode* mesh, const Transform& t);
  void assign_materials(XNode* mesh, XNode* list, const std::vector<int>& face_tris,
                        std::vector<int>& material_of, std::vector<const Brush*>& paints);
  // The work that fills a mesh's surfaces once they are all made, a surface a piece.
  using Fills = std::vector<std::function<void()>>;
  void add_shared_surface(const XVertices& src, const std::vector<int>& material_of, const SharedCut& cut,
                          Fills& fills);
  void remove_surface(Surface* s);
  static Transform read_transform(const XNode* node);

  Mesh* result_;
  char* text_;
  std::size_t text_size_;
  bool on_threads_;
  std::deque<std::string> owned_;  // data compacted out of place
  std::vector<Brush*> global_brushes_;
  std::vector<std::string> global_names_;
  std::vector<Brush*> made_brushes_;
  std::vector<Texture*> loaded_;
  bool succeeded_ = false;
};

// The file's brushes go on every way out, as the B3D reader's do: the surfaces hold copies of them.
XLoad::~XLoad() {
  for (auto it = made_brushes_.rbegin(); it != made_brushes_.rend(); ++it) (*it)->FreeBrush();
  if (succeeded_) return;
  result_->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

Mesh* XLoad::Run(XNode* root) {
  read_materials(xfile::FindXNodes(root, "material"), global_brushes_, global_names_);
  const std::vector<XNode*> frames = xfile::FindXNodes(root, "frame");
  if (frames.empty()) {
    // Without frames every mesh of the file is built, each with the next transform of the file.
    const std::vector<XNode*> transforms = xfile::FindXNodes(root, "frametransformmatrix");
    const std::vector<XNode*> meshes = xfile::FindXNodes(root, "mesh");
    Transform t;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      if (i < transforms.size()) t = read_transform(transforms[i]);
      build_mesh(meshes[i], t);
    }
  } else {
    for (const auto& child : root->children)
      if (child->type == "frame") walk_frame(child.get(), Transform());
  }
  succeeded_ = true;
  return result_;
}

// A frame builds the meshes directly in it, the i-th with its i-th transform (the last one for
// meshes beyond), each after the transforms of the frames it lies in; its own frames follow with
// its first transform added. A frame named world builds none of its own meshes, yet its transform
// places the frames below it as any frame's does: exporters name the root frame so.
void XLoad::walk_frame(XNode* frame, const Transform& outer) {
  std::vector<XNode*> transforms, meshes, frames;
  for (const auto& child : frame->children) {
    if (child->type == "frametransformmatrix") transforms.push_back(child.get());
    if (child->type == "mesh") meshes.push_back(child.get());
    if (child->type == "frame") frames.push_back(child.get());
  }
  std::string name = frame->name;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  const Transform own = transforms.empty() ? outer : read_transform(transforms[0]).Then(outer);
  if (name != "world") {
    Transform t = outer;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      if (i < transforms.size()) t = read_transform(transforms[i]).Then(outer);
      build_mesh(meshes[i], t);
    }
  }
  for (XNode* f : frames) walk_frame(f, own);
}

Transform XLoad::read_transform(const XNode* node) {
  const std::vector<std::string> tokens = split(without(node->data, ' '), ',');
  if (tokens.size() < 16) throw BadData();
  Transform t;
  for (int i = 0; i < 16; ++i) t.m[i] = read_float(tokens[std::size_t(i)]);
  return t;
}

void XLoad::read_materials(const std::vector<XNode*>& nodes, std::vector<Brush*>& brushes,
                           std::vector<std::string>& names) {
  for (XNode* node : nodes) {
    names.push_back(node->name);
    const std::size_t end = node->data.find(";;");
    const std::vector<std::string> rgba = split(node->data.substr(0, end), ';');
    if (rgba.size() < 4) throw BadData();
    Brush* brush = Brush::CreateBrush(extract_float(rgba[0]) * 255, extract_float(rgba[1]) * 255,
                                      extract_float(rgba[2]) * 255);
    made_brushes_.push_back(brush);
    brush->BrushAlpha(extract_float(rgba[3]));
    const std::size_t quote = node->data.find('"');
    if (quote != std::string::npos) {
      const std::size_t close = node->data.find('"', quote + 1);
      const std::string file(
          node->data.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1));
      // An empty name, as exporters write for a material without a texture, names no file: looking
      // it up would only report the model's folder as missing.
      if (Texture* tex = file.empty() ? nullptr : Texture::LoadTexture(file, 0)) {
        loaded_.push_back(tex);
        brush->BrushTexture(tex, 0, 0);
      }
    }
    brushes.push_back(brush);
  }
}

// A node's data without its spaces, moved together where it lies in the load's text (or copied,
// for data from elsewhere). The node keeps the shorter view, so doing it twice changes nothing.
std::string_view XLoad::without_spaces(XNode* node) {
  const std::string_view d = node->data;
  const auto at = reinterpret_cast<std::uintptr_t>(d.data()), base = reinterpret_cast<std::uintptr_t>(text_);
  if (d.empty() || at < base || at + d.size() > base + text_size_) {
    owned_.push_back(without(d, ' '));
    return node->data = owned_.back();
  }
  char* const first = text_ + (at - base);
  return node->data = std::string_view(first, xfile::RemoveSpacesInPlace(first, d.size()));
}

void XLoad::build_mesh(XNode* mesh, const Transform& t) {
  // The data comes from normalised text, which holds no tabs: the spaces are all there is to drop.
  const std::string_view data = without_spaces(mesh);
  XVertices src;

  const CountedList verts = counted_list(data, 3);
  check_entries(verts, 3);
  std::size_t n = std::size_t(verts.count);
  GrowUnwritten(src.xyz, n * 3);
  read_floats(verts, n * 3, src.xyz.data());
  in_pieces(verts.list.size(), n, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from * 3; i < to * 3; i += 3) t.Point(src.xyz[i], src.xyz[i + 1], src.xyz[i + 2]);
  });

  // Faces: "n;i0,i1,...;" entries. Face k's triangles are src.tris[face_tris[k]] up to
  // src.tris[face_tris[k + 1]].
  std::vector<int> face_tris{0};
  if (verts.end != std::string::npos) {
    const CountedList faces = counted_list(data, 2, verts.next);
    if (std::size_t(faces.count) * 2 > faces.items) throw BadData();
    read_faces(faces, verts.count, src.tris, face_tris);
  }

  // Each triangle's material (-1: it stays in the mesh's own surfaces; none at all without a
  // material list) and the materials' brushes.
  const std::vector<XNode*> lists = xfile::FindXNodes(mesh, "meshmateriallist");
  std::vector<int> material_of(lists.empty() ? 0 : src.tris.size(), -1);
  std::vector<const Brush*> paints;
  std::vector<std::vector<std::size_t>> of_material;  // the triangles of each material, in order
  std::vector<SharedCut> cuts;
  if (!lists.empty()) assign_materials(mesh, lists[0], face_tris, material_of, paints);
  of_material.resize(paints.size());

  // The normals, and the faces of their own that name a normal for each corner.
  const std::vector<XNode*> normals = xfile::FindXNodes(mesh, "meshnormals");
  src.has_normals = !normals.empty();
  CountedList normal_list, normal_faces;
  if (src.has_normals) {
    const std::string_view normal_data = without_spaces(normals[0]);
    normal_list = counted_list(normal_data, 3);
    check_entries(normal_list, 3);
    if (normal_list.next != std::string::npos) {
      normal_faces = counted_list(normal_data, 2, normal_list.next);
      if (std::size_t(normal_faces.count) * 2 > normal_faces.items) throw BadData();
    }
  }
  const bool by_corner = normal_faces.count > 0;
  Floats block_normals;  // the block's normals, when its faces hand them out
  Triangles normal_tris;
  std::vector<int> normal_face_tris{0};

  // With more vertices than one surface holds, the split of the triangles no material takes needs
  // only the triangles and their materials: it is worked out beside the reading of the normals
  // and coordinates, unless the normals' faces split vertices first. Those faces are read there
  // instead, in a file long enough to be read on threads.
  const bool shared = n > std::size_t(Surface::kMaxVertices), faces_beside = by_corner && on_threads_;
  const auto read_normal_faces = [&] { read_faces(normal_faces, normal_list.count, normal_tris, normal_face_tris); };
  ParallelFor((shared && !by_corner) || faces_beside ? 2 : 1, [&](std::size_t k) {
    if (k == 1) {
      if (by_corner)
        read_normal_faces();
      else
        split_shared(src.tris, n, material_of, [&](const SharedCut& cut) { cuts.push_back(cut); });
      return;
    }
    GrowUnwritten(src.nrm, n * 3);
    if (src.has_normals) {
      const CountedList& l = normal_list;
      const std::size_t given = by_corner ? std::size_t(l.count) : std::min(std::size_t(l.count), n);
      float* const out = by_corner ? GrowUnwritten(block_normals, given * 3) : src.nrm.data();
      read_floats(l, given * 3, out);
      if (!by_corner) std::fill(src.nrm.begin() + long(given * 3), src.nrm.end(), 0.0f);
      in_pieces(l.list.size(), given, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from * 3; i < to * 3; i += 3) t.Normal(out[i], out[i + 1], out[i + 2]);
      });
    } else {
      std::fill(src.nrm.begin(), src.nrm.end(), 0.0f);
    }

    GrowUnwritten(src.uv, n * 2);
    const std::vector<XNode*> coords = xfile::FindXNodes(mesh, "meshtexturecoords");
    if (!coords.empty()) {
      const CountedList l = counted_list(without_spaces(coords[0]), 2);
      check_entries(l, 2);
      const std::size_t given = std::min(std::size_t(l.count), n);
      read_floats(l, given * 2, src.uv.data());
      std::fill(src.uv.begin() + long(given * 2), src.uv.end(), 0.0f);
    } else {
      std::fill(src.uv.begin(), src.uv.end(), 0.0f);
    }
  });
  if (by_corner) {
    if (!faces_beside) read_normal_faces();
    n = split_by_normals(src, n, face_tris, block_normals, std::size_t(normal_list.count), normal_tris,
                         normal_face_tris);
    if (n > std::size_t(Surface::kMaxVertices))
      split_shared(src.tris, n, material_of, [&](const SharedCut& cut) { cuts.push_back(cut); });
  }

  // The mesh's own surface: every vertex in file order when they fit one surface, else further
  // surfaces as full ones need, each with the vertices its triangles use.
  std::vector<Surface*> own;
  if (n <= std::size_t(Surface::kMaxVertices)) {
    Surface* s = result_->CreateSurface(nullptr);
    own.push_back(s);
    std::vector<int> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = int(i);
    append(*s, src, all, src.has_normals, src.tris);
    if (!src.has_normals) {
      // The normals of the whole mesh, which the material surfaces take too.
      s->UpdateNormals();
      for (std::size_t i = 0; i < n; ++i) {
        src.nrm[i * 3] = s->VertexNX(int(i));
        src.nrm[i * 3 + 1] = s->VertexNY(int(i));
        src.nrm[i * 3 + 2] = s->VertexNZ(int(i));
      }
    }
  }

  // Each material's triangles, three vertices of their own each, in further surfaces of the
  // same brush when one is full: the surfaces are made here in order, and filled together at the
  // end.
  Fills fills;
  for (std::size_t tri = 0; tri < material_of.size(); ++tri)
    if (material_of[tri] >= 0) of_material[std::size_t(material_of[tri])].push_back(tri);
  constexpr std::size_t kTrisEach = std::size_t(Surface::kMaxVertices) / 3;
  bool any_moved = false;
  for (std::size_t i = 0; i < paints.size(); ++i) {
    const std::vector<std::size_t>& mine = of_material[i];
    any_moved |= !mine.empty();
    for (std::size_t from = 0; from == 0 || from < mine.size(); from += kTrisEach) {
      Surface* p = result_->CreateSurface(paints[i]);
      // Without normals in the file and no own surface, each surface works out its own.
      const bool normals = own.empty() && !src.has_normals;
      fills.push_back([p, &src, &mine, from, to = std::min(mine.size(), from + kTrisEach), normals] {
        std::vector<int> which;
        std::vector<std::array<int, 3>> corners;
        which.reserve((to - from) * 3);
        corners.reserve(to - from);
        for (std::size_t k = from; k < to; ++k) {
          const int v = int(which.size());
          for (const int c : src.tris[mine[k]]) which.push_back(c);
          corners.push_back({v, v + 1, v + 2});
        }
        append(*p, src, which, true, corners);
        if (normals) p->UpdateNormals();
      });
    }
  }

  if (own.empty()) {
    for (const SharedCut& cut : cuts) add_shared_surface(src, material_of, cut, fills);
  } else if (any_moved) {
    // The moved triangles leave the own surface in one rebuild; it goes when none is left.
    Surface* s = own[0];
    s->ClearSurface(0, 1);
    for (std::size_t tri = 0; tri < src.tris.size(); ++tri)
      if (material_of[tri] < 0) s->AddTriangle(src.tris[tri][0], src.tris[tri][1], src.tris[tri][2]);
    if (s->no_tris == 0) remove_surface(s);
  }
  if (on_threads_) {
    ParallelFor(fills.size(), [&](std::size_t k) { fills[k](); });
  } else {
    for (const std::function<void()>& fill : fills) fill();
  }
}

// A surface of the triangles that no material took, its fill added to fills, its vertices numbered
// in the order its triangles first use them.
void XLoad::add_shared_surface(const XVertices& src, const std::vector<int>& material_of, const SharedCut& cut,
                               Fills& fills) {
  Surface* s = result_->CreateSurface(nullptr);
  fills.push_back([s, &src, &material_of, cut] {
    std::vector<int> local(std::size_t(cut.hi - cut.lo) + 1, -1);  // each vertex's number in s, from file vertex lo
    std::vector<int> used;                                        // the file vertices of s
    std::vector<std::array<int, 3>> corners;
    for (std::size_t tri = cut.from; tri < cut.to; ++tri) {
      if (!material_of.empty() && material_of[tri] >= 0) continue;
      std::array<int, 3>& v = corners.emplace_back();
      for (int c = 0; c < 3; ++c) {
        const int f = src.tris[tri][std::size_t(c)];
        int& slot = local[std::size_t(f - cut.lo)];
        if (slot < 0) {
          slot = int(used.size());
          used.push_back(f);
        }
        v[std::size_t(c)] = slot;
      }
    }
    append(*s, src, used, src.has_normals, corners);
    if (!src.has_normals) s->UpdateNormals();
  });
}

void XLoad::remove_surface(Surface* s) {
  auto& surfs = result_->surf_list;
  for (std::size_t k = 0; k < surfs.size();) {
    if (surfs[k] == s) {
      surfs.erase(surfs.begin() + long(k));
      --result_->no_surfs;
    } else {
      ++k;
    }
  }
  delete s;
}

// Reads the material list: the brush of each material (inline materials, else the file's named
// ones) and the material of each face's triangles.
void XLoad::assign_materials(XNode* mesh, XNode* list, const std::vector<int>& face_tris,
                             std::vector<int>& material_of, std::vector<const Brush*>& paints) {
  const std::string_view data = list->data;
  const std::size_t first = data.find(';');
  if (first == std::string::npos) throw BadData();
  const long materials = read_int(without(data.substr(0, first), ' '));
  const std::size_t second = data.find(';', first + 1);
  if (second == std::string::npos) throw BadData();
  const long face_count = read_int(without(data.substr(first + 1, second - first - 1), ' '));
  // Each material takes some text of the list, so a count beyond it is no count of this file.
  if (materials < 0 || face_count < 0 || std::size_t(materials) > data.size()) throw BadData();
  std::vector<std::string_view> indices;
  split_views(data.substr(second + 1), ',', indices);
  if (std::size_t(face_count) > indices.size()) throw BadData();
  // The indices end at the ";" after the last of them, as the format has it; many exporters write
  // ";;" there, and some a "," after. The references follow.
  std::size_t refs_at = second + 1;
  if (face_count > 0) {
    const std::size_t end = data.find(';', refs_at);
    refs_at = end == std::string::npos ? data.size() : end + 1;
  }
  for (const char mark : {';', ','}) {
    while (refs_at < data.size() && data[refs_at] == ' ') ++refs_at;
    if (refs_at < data.size() && data[refs_at] == mark) ++refs_at;
  }
  std::vector<std::string> refs;
  if (refs_at < data.size()) refs = split(without(data.substr(refs_at), '{'), '}');

  std::vector<Brush*> inline_brushes;
  std::vector<std::string> inline_names;
  read_materials(xfile::FindXNodes(mesh, "material"), inline_brushes, inline_names);

  paints.assign(std::size_t(materials), nullptr);
  for (long i = 0; i < materials; ++i) {
    if (!inline_brushes.empty()) {
      if (std::size_t(i) < inline_brushes.size()) paints[std::size_t(i)] = inline_brushes[std::size_t(i)];
    } else if (std::size_t(i) < refs.size()) {
      for (std::size_t b = 0; b < global_brushes_.size(); ++b)
        if (global_names_[b] == refs[std::size_t(i)]) paints[std::size_t(i)] = global_brushes_[b];
    }
  }
  // Each face's material number is read once.
  for (long j = 0; j < face_count && std::size_t(j) + 1 < face_tris.size(); ++j) {
    const long material = read_int_without_spaces(indices[std::size_t(j)]);
    if (material < 0 || material >= materials) continue;
    for (int tri = face_tris[std::size_t(j)]; tri < face_tris[std::size_t(j) + 1]; ++tri)
      material_of[std::size_t(tri)] = int(material);
  }
}

}  // namespace

namespace {

// The whole of the open file f (opened from path) into buffer: a long one in pieces on the load's
// threads, each read through a stream of its own (f's for the first). False when any piece cannot
// be read whole.
bool read_all(File* f, std::string path, std::unique_ptr<std::uint8_t[]>& buffer,
              std::size_t& size) {
  const int bytes = File::FileSize(f);
  const std::size_t total = std::size_t(std::max(bytes, 0));
  const std::size_t pieces = bytes < 0 ? 1 : reader_threads::Pieces(total);
  if (pieces <= 1) return File::ReadAll(f, buffer, size);
  size = 0;
  buffer.reset(new std::uint8_t[total + 1]);
  std::replace(path.begin(), path.end(), '\\', '/');  // as the file was opened
  std::vector<char> whole(pieces, 0);
  reader_threads::ParallelFor(pieces, [&](std::size_t k) {
    const std::size_t from = total * k / pieces, to = total * (k + 1) / pieces;
    std::FILE* const s = k == 0 ? f->stream : std::fopen(path.c_str(), "rb");
    if (!s) return;
    if (std::fseek(s, long(from), SEEK_SET) == 0 && std::fread(buffer.get() + from, 1, to - from, s) == to - from)
      whole[k] = 1;
    if (k != 0) std::fclose(s);
  });
  if (std::find(whole.begin(), whole.end(), 0) != whole.end()) return false;
  size = total;
  return true;
}

}  // namespace

std::string XHeaderProblem(std::string_view head) {
  // The header's four words; missing bytes read as zeros.
  const auto word = [&](std::size_t at) {
    std::string w(4, '\0');
    for (std::size_t i = 0; i < 4 && at + i < head.size(); ++i) w[i] = head[at + i];
    return w;
  };
  const auto shown = [](std::string w) {
    for (char& c : w)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return "\"" + w + "\"";
  };
  if (word(0) != "xof ") return "not a DirectX file (no \"xof \" at its start)";
  // 0303 adds templates to 0302 but keeps its text grammar, and is what exporters write now.
  if (word(4) != "0302" && word(4) != "0303")
    return "DirectX version " + shown(word(4)) + ", where only versions 0302 and 0303 are read";
  if (word(8) != "txt ") return "DirectX format " + shown(word(8)) + ", where only text (\"txt \") is read";
  return "";
}

Mesh* LoadXMesh(const std::string& file, Entity* parent_ent) {
  File* f = File::ReadResourceFile(file);
  if (!f) return nullptr;
  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t size = 0;
  const bool read = read_all(f, file, buffer, size);
  File::CloseFile(f);
  const std::string_view bytes(reinterpret_cast<const char*>(buffer.get()), read ? size : 0);
  if (!XHeaderProblem(bytes.substr(0, 16)).empty()) return Mesh::CreateCube(nullptr);

  // Blanks, control and high bytes and comment lines before the first template are skipped; a
  // comment's line end takes a second line-end byte straight after it along.
  std::size_t pos = std::min<std::size_t>(16, bytes.size());
  char* text = nullptr;
  std::size_t text_size = 0;
  xfile::TextStops stops;
  while (pos < bytes.size()) {
    const auto byte = static_cast<signed char>(bytes[pos]);
    if (byte <= 32) {
      ++pos;
    } else if (byte == '/' || byte == '#') {
      while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n') ++pos;
      if (pos < bytes.size()) ++pos;
      if (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;
    } else {
      // The text is normalised where it was read: the tree and the load work in that buffer.
      // Comments go first, wherever they stand, before their line ends are taken out with the
      // other control bytes.
      text = reinterpret_cast<char*>(buffer.get()) + pos;
      text_size = xfile::NormaliseInPlace(text, xfile::RemoveCommentsInPlace(text, bytes.size() - pos), stops);
      break;
    }
  }

  XLoad load(parent_ent, text, text_size, reader_threads::For(size) > 1);
  const std::unique_ptr<XNode> root = xfile::ParseXNodes(std::string_view(text, text_size), stops, true);
  try {
    return load.Run(root.get());
  } catch (const BadData&) {
    return nullptr;
  }
}

