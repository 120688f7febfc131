// Filling the OBJ line records from their text, and the per-material vertex cache.
#include "engine/objects/readers/obj_records.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/readers/obj_text.h"

// Each record reads its line's pieces in one pass, without keeping them.
void TObjVertex::GetValues(std::string_view text) {
  const obj::PieceFloats p = obj::piece_floats(text);
  x = p.first[0];
  y = p.first[1];
  z = p.first[2];
  if (p.count >= 5) {
    r = std::fabs(p.last[0]) * 255;
    g = std::fabs(p.last[1]) * 255;
    b = std::fabs(p.last[2]) * 255;
  }
}

void TObjNormal::GetValues(std::string_view text) {
  const obj::PieceFloats p = obj::piece_floats(text);
  nx = p.first[0];
  ny = p.first[1];
  nz = p.first[2];
}

void TObjTexCoord::GetValues(std::string_view text) {
  const obj::PieceFloats p = obj::piece_floats(text);
  u = p.first[0];
  v = p.first[1];
  if (p.count != 0 && p.count != 2) w = p.last[2];
}

// The window grows by at least its own length, so positions met in any order cost amortised
// constant time.
void TVertCache::set_outside(int p, const Entry& entry) {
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
  entries_[std::size_t(p - lo_)] = entry;
}
