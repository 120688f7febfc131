// The records of one OBJ load: the lines of vertices, normals and texture coordinates, the
// materials of the libraries, and each material's vertex cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBrush;
class TMesh;
class TSurface;
class TTexture;

struct TObjVertex {
  float x = 0, y = 0, z = 0, w = 0;
  float r = 0, g = 0, b = 0;  // 0-255
  void GetValues(std::string_view text);
};

struct TObjNormal {
  float nx = 0, ny = 0, nz = 0;
  void GetValues(std::string_view text);
};

struct TObjTexCoord {
  float u = 0, v = 0, w = 0;
  void GetValues(std::string_view text);
};

// Which surface vertex was last made for each OBJ position index, and with which texture and
// normal indices. Only the positions from the lowest to the highest one cached are stored, so a
// material used by one part of a large file holds entries for that part only.
class TVertCache {
 public:
  explicit TVertCache(int n = 1) : size(n) {}

  int size;

  // 0: no vertex yet for p; -1: one made with another texture or normal index, or for faces of
  // another smoothing (smooth: the caller's key, the same for corners that may share a vertex);
  // else 1 + its index.
  int CheckVert(int p, int t, int n, int smooth = 0) const {
    // Only positions below size are ever set, so those past it find an empty entry or none.
    const std::size_t i = static_cast<unsigned>(p - lo_);
    if (i >= entries_.size()) return 0;
    const Entry& e = entries_[i];
    if (e.real == 0) return 0;
    if ((t != 0 && t != e.tex) || (n != 0 && n != e.norm) || smooth != e.smooth) return -1;
    return e.real;
  }
  // marks: what the caller keeps with the vertex (Marks).
  void SetCache(int p, int real, int t, int n, std::uint8_t marks = 0, int smooth = 0) {
    if (p >= lo_ && std::size_t(p - lo_) < entries_.size()) {
      if (p >= size) size = p + 1;
      entries_[std::size_t(p - lo_)] = Entry{real, t, n, smooth, marks};
    } else {
      set_outside(p, Entry{real, t, n, smooth, marks});
    }
  }
  // The marks of p's vertex, for a p whose CheckVert found one (above 0).
  std::uint8_t& Marks(int p) { return entries_[static_cast<unsigned>(p - lo_)].marks; }

 private:
  struct Entry {
    int real = 0, tex = 0, norm = 0, smooth = 0;
    std::uint8_t marks = 0;
  };
  // SetCache for a position outside the window, which grows to hold it.
  void set_outside(int p, const Entry& entry);

  int lo_ = 0;
  std::vector<Entry> entries_;  // positions lo_ and up
};

struct TObjMtl {
  std::string name;
  std::shared_ptr<TBrush> brush;
  std::shared_ptr<TTexture> texture;
  std::shared_ptr<TSurface> meshSurface;  // where this material's faces go once it is used
  std::shared_ptr<TMesh> surface_mesh;    // the mesh that holds meshSurface
  TVertCache cache;
};
