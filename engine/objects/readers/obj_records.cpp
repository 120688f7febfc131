// Filling the OBJ line records from their text, and the per-material vertex cache.
#include "engine/objects/readers/obj_records.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/readers/obj_text.h"

namespace {

// The pieces of a record's text, in storage kept from line to line.
const std::vector<std::string_view>& pieces_of(std::string_view text) {
  thread_local std::vector<std::string_view> p;
  obj::pieces(text, p);
  return p;
}

}  // namespace

void TObjVertex::GetValues(std::string_view text) {
  const std::vector<std::string_view>& p = pieces_of(text);
  x = obj::piece_float(p, 0);
  y = obj::piece_float(p, 1);
  z = obj::piece_float(p, 2);
  const std::size_t n = p.size();
  if (n >= 5) {
    r = std::fabs(obj::to_float(p[n - 3])) * 255;
    g = std::fabs(obj::to_float(p[n - 2])) * 255;
    b = std::fabs(obj::to_float(p[n - 1])) * 255;
  }
}

void TObjNormal::GetValues(std::string_view text) {
  const std::vector<std::string_view>& p = pieces_of(text);
  nx = obj::piece_float(p, 0);
  ny = obj::piece_float(p, 1);
  nz = obj::piece_float(p, 2);
}

void TObjTexCoord::GetValues(std::string_view text) {
  const std::vector<std::string_view>& p = pieces_of(text);
  u = obj::piece_float(p, 0);
  v = obj::piece_float(p, 1);
  if (!p.empty() && p.size() != 2) w = obj::to_float(p.back());
}

int TVertCache::CheckVert(int p, int t, int n) const {
  if (p >= size || p < lo_ || std::size_t(p - lo_) >= entries_.size()) return 0;
  const Entry& e = entries_[std::size_t(p - lo_)];
  if (e.real == 0) return 0;
  if ((t != 0 && t != e.tex) || (n != 0 && n != e.norm)) return -1;
  return e.real;
}

// The window grows by at least its own length, so positions met in any order cost amortised
// constant time.
void TVertCache::SetCache(int p, int real, int t, int n) {
  if (p < 0) return;
  if (p >= size) size = p + 1;
  if (entries_.empty()) {
    lo_ = p;
    entries_.resize(1);
  } else if (p < lo_) {
    const int len = int(entries_.size());
    const int new_lo = std::max(0, std::min(p, lo_ - len));
    entries_.insert(entries_.begin(), std::size_t(lo_ - new_lo), Entry{});
    lo_ = new_lo;
  } else if (std::size_t(p - lo_) >= entries_.size()) {
    entries_.resize(std::max(std::size_t(p - lo_) + 1, entries_.size() * 2));
  }
  entries_[std::size_t(p - lo_)] = Entry{real, t, n};
}
