// The broad phase of the collision step: each target's hit region bounded by a box in the
// mover's y-scaled sweep space, the boxes sorted into a hashed uniform grid, and the candidates of
// one sweep gathered from the cells its own box covers.
#include "engine/core/collision/broad_phase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/collision/collision_core.h"
#include "engine/core/collision/collision_maths.h"
#include "engine/core/collision/coltree.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/scene/entity.h"

using namespace colmath;

namespace broad_phase {

bool enabled = true;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Below this many targets the walk of them all costs less than any grid.
constexpr std::size_t kFewTargets = 12;
// A target spread over more cells than this is tested by every sweep instead.
constexpr long kMostCellsOfATarget = 64;
// Mover shapes (vertical scales) one rule keeps a grid for; further shapes test every target.
constexpr std::size_t kMostShapes = 4;
// The grid's cell numbers stay within this on every axis, so three of them pack into a key.
constexpr double kCellRange = double(1 << 20);
// The boxes grow by this much of the coordinates at hand (times the targets' distortion), far
// more than the rounding that the exact tests allow for at the edges of what they accept.
constexpr float kRounding = 1e-4f;

struct Box {
  float lo[3] = {kInf, kInf, kInf};
  float hi[3] = {-kInf, -kInf, -kInf};

  void grow(const Vector& p) {
    const float c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  }
  void widen(float by) {
    for (int a = 0; a < 3; ++a) {
      lo[a] -= by;
      hi[a] += by;
    }
  }
  bool finite() const {
    for (int a = 0; a < 3; ++a)
      if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return false;
    return true;
  }
  float magnitude() const {
    float m = 0;
    for (int a = 0; a < 3; ++a) m = std::max({m, std::fabs(lo[a]), std::fabs(hi[a])});
    return m;
  }
  static Box everywhere() {
    Box b;
    for (int a = 0; a < 3; ++a) {
      b.lo[a] = -kInf;
      b.hi[a] = kInf;
    }
    return b;
  }
};

bool overlap(const Box& a, const Box& b) {
  for (int k = 0; k < 3; ++k)
    if (!(a.lo[k] <= b.hi[k] && b.lo[k] <= a.hi[k])) return false;
  return true;
}

// A 3x3 matrix taking column vectors: m[row][col].
using M3 = double[3][3];

bool invert(const M3 a, M3 out) {
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
  const double inv[3][3] = {{c00, a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][1] * a[1][2] - a[0][2] * a[1][1]},
                            {c01, a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][2] * a[1][0] - a[0][0] * a[1][2]},
                            {c02, a[0][1] * a[2][0] - a[0][0] * a[2][1], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      out[i][j] = inv[i][j] / det;
      if (!std::isfinite(out[i][j])) return false;
    }
  return true;
}

double row_sum(const M3 m, int row) { return std::fabs(m[row][0]) + std::fabs(m[row][1]) + std::fabs(m[row][2]); }
double norm(const M3 m) { return std::max({row_sum(m, 0), row_sum(m, 1), row_sum(m, 2)}); }

// The matrix whose columns are the three rows of a transform: it takes a local point to the
// collision space as apply_point does.
void columns_of(const Vector& i, const Vector& j, const Vector& k, M3 out) {
  const Vector* r[3] = {&i, &j, &k};
  for (int c = 0; c < 3; ++c) {
    out[0][c] = r[c]->x;
    out[1][c] = r[c]->y;
    out[2][c] = r[c]->z;
  }
}

Vector times(const M3 m, float x, float y, float z) {
  return {float(m[0][0] * x + m[0][1] * y + m[0][2] * z), float(m[1][0] * x + m[1][1] * y + m[1][2] * z),
          float(m[2][0] * x + m[2][1] * y + m[2][2] * z)};
}

// The box of the eight corners of (lo, hi) taken through m and moved by pos.
Box corners_box(const M3 m, const Vector& pos, const float lo[3], const float hi[3]) {
  Box b;
  for (int c = 0; c < 8; ++c) {
    const Vector p = times(m, (c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]);
    b.grow(add(p, pos));
  }
  return b;
}

// What a target is to the grid.
enum class Kind : unsigned char {
  kNever,   // hidden, or nothing of it can be hit by this rule's method
  kPlaced,  // its region's box is in the grid's cells
  kAlways,  // tested by every sweep (a terrain, or a region without a usable box)
};

// One target's region for one vertical scale of the mover, without the mover's radius, and what
// the sweep's box must be widened by on its account.
struct Region {
  Kind kind = Kind::kNever;
  Box box;
  double radius_factor = 1;  // the mover's radius counts this many times on each axis
  M3 distortion = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // a tree's: the sweep's box maps into this
  double condition = 1;
};

// The transform a target is tested with, as HitTest scales it.
Transform scaled_transform(const Entity* target, float y_scale) {
  Transform t = TargetTransform(target->dynamic == 1 ? target->old_mat : target->mat);
  if (y_scale != 1) {
    t.m.i.y *= y_scale;
    t.m.j.y *= y_scale;
    t.m.k.y *= y_scale;
    t.pos.y *= y_scale;
  }
  return t;
}

// Collisions test a moving target where the last render left it and never a hidden one; picks
// test each entity by its own pick mode where it stands now, and a hidden one is told apart at
// each pick (hiding it is no change the grid hears of).
enum class Use : unsigned char { kCollisions, kPicks };

Region region_of(Entity* target, int method, float y_scale, Use use) {
  Region r;
  if (use == Use::kPicks && target->pick_mode != method) return r;
  if (target->kinds & Entity::kTerrainKind) {
    // Its tree is rebuilt around every sweep that tests it: it is tested as the loop tests it.
    r.kind = Kind::kAlways;
    r.box = Box::everywhere();
    return r;
  }
  const Transform t = use == Use::kPicks ? TargetTransform(target->mat) : scaled_transform(target, y_scale);
  switch (method) {
    case 1: {
      const float reach = std::fabs(target->radius_x);
      r.box.grow(t.pos);
      r.box.widen(reach);
      break;
    }
    case 2: {
      auto* mesh = (target->kinds & Entity::kMeshKind) ? static_cast<Mesh*>(target) : nullptr;
      if (mesh && use == Use::kPicks) {
        // A repeat's tree is rebuilt by its source, whose edits are not this entity's: it is
        // tested by every pick.
        if (mesh->IsRepeat()) {
          r.kind = Kind::kAlways;
          r.box = Box::everywhere();
          return r;
        }
      }
      const float* rb = nullptr;
      float reach[6];
      if (mesh && use == Use::kPicks && mesh->Hidden() && (!mesh->col_tree || mesh->reset_col_tree == 1)) {
        // A hidden mesh's tree is built when a pick first tests it shown, from the triangles it
        // has then, as the pick's own test would: till then it stands where its vertices reach
        // (those not a number, which no triangle hits through, left out).
        mesh->GetBounds();
        const float b[6] = {mesh->min_x, mesh->min_y, mesh->min_z, mesh->max_x, mesh->max_y, mesh->max_z};
        std::copy(b, b + 6, reach);
        rb = reach;
      } else {
        if (mesh && use == Use::kPicks) mesh->TreeCheck();  // as the pick's own test would bring it up to date
        const ColTree* tree = mesh ? mesh->col_tree : nullptr;
        if (!tree || !tree->root) return r;
        rb = tree->root->box;
      }
      if (!(rb[0] <= rb[3] && rb[1] <= rb[4] && rb[2] <= rb[5])) return r;  // no triangle to meet
      M3 w, back;
      columns_of(t.m.i, t.m.j, t.m.k, w);
      if (!invert(w, back)) return r;  // the tree has no inside to map a sweep into: never hit
      r.box = corners_box(w, t.pos, rb, rb + 3);
      // The tree sorts by the sweep's box taken into its space and boxed there: in collision
      // space that box reaches |w| |w^-1| times as far as the sweep's.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double s = 0;
          for (int k = 0; k < 3; ++k) s += std::fabs(w[i][k]) * std::fabs(back[k][j]);
          r.distortion[i][j] = s;
        }
      r.condition = norm(w) * norm(back);
      float tree_size = 0;
      for (int k = 0; k < 6; ++k) tree_size = std::max(tree_size, std::fabs(rb[k]));
      r.box.widen(float(kRounding * norm(w) * tree_size));
      break;
    }
    case 3: {
      // The box test takes the sweep into the target's axes made unit length.
      M3 axes, back;
      const Vector i = normalised(t.m.i), j = normalised(t.m.j), k = normalised(t.m.k);
      const Vector* rows[3] = {&i, &j, &k};
      for (int a = 0; a < 3; ++a) {
        axes[a][0] = rows[a]->x;
        axes[a][1] = rows[a]->y;
        axes[a][2] = rows[a]->z;
      }
      if (!invert(axes, back)) {
        r.kind = Kind::kAlways;
        r.box = Box::everywhere();
        return r;
      }
      const float lo[3] = {target->box_x, target->box_y, target->box_z};
      const float hi[3] = {target->box_x + target->box_w, target->box_y + target->box_h, target->box_z + target->box_d};
      r.box = corners_box(back, t.pos, lo, hi);
      r.radius_factor = norm(back);
      r.condition = norm(axes) * norm(back);
      break;
    }
    default:
      return r;
  }
  const float size = std::max(r.box.magnitude(), std::max({std::fabs(t.pos.x), std::fabs(t.pos.y), std::fabs(t.pos.z)}));
  r.box.widen(float(kRounding * r.condition) * size);
  if (r.box.finite()) {
    r.kind = Kind::kPlaced;
  } else {
    r.kind = Kind::kAlways;
    r.box = Box::everywhere();
  }
  return r;
}

}  // namespace

// The targets' regions for one vertical scale of the movers, in a grid of cubic cells over the
// targets' extent: each cell's boxes lie side by side, in cell order (z fastest), with copies of
// the boxes, so that a sweep reads a row of cells in one run of memory. A target that moves later
// has the copies of its old box emptied and its new box chained from a hash of the cells.
class TargetGrid {
 public:
  // With prepare_trees, brings the tree of every visible mesh target up to date first, as the
  // walk of every target would when it tests one, whatever the method. The list is the rule's
  // targets, or the pickable entities as the picks last took them in (a null for one gone since).
  template <typename List>
  TargetGrid(const List& targets, int method, float y_scale, bool prepare_trees, Use use)
      : y_scale_(y_scale), method_(method), use_(use) {
    const std::size_t n = targets.size();
    boxes_.resize(n);
    kinds_.assign(n, Kind::kNever);
    stamps_.assign(n, 0);
    std::vector<float> extents;
    extents.reserve(n);
    Box all;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kCollidersAhead < n && targets[i + kCollidersAhead]) prefetch_collider(targets[i + kCollidersAhead]);
      Entity* target = targets[i];
      if (!target || (use == Use::kCollisions && target->Hidden())) continue;
      if (prepare_trees && (target->kinds & Entity::kMeshKind)) static_cast<Mesh*>(target)->TreeCheck();
      note(int(i), region_of(target, method, y_scale, use));
      if (kinds_[i] != Kind::kPlaced) continue;
      const Box& b = boxes_[i];
      extents.push_back(std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]}));
    }
    const std::size_t placed = extents.size();
    // Cells twice a target's usual size, a target taking one to eight of them, unless the
    // targets lie so far apart that the cells would outnumber them many times: then larger ones.
    // A target beyond the cells' range is left out of the extent (every sweep tests it). The
    // usual size is the median: a few targets of enormous or endless size would make the mean
    // theirs, and put every other target in the same cell (a hundred among 5,000 made an update
    // take 1 to 3.7 s instead of 9 to 47 ms).
    float usual = 0;
    if (placed) {
      const auto mid = extents.begin() + std::ptrdiff_t(placed / 2);
      std::nth_element(extents.begin(), mid, extents.end());
      usual = *mid;
    }
    cell_ = usual > 0 && std::isfinite(usual) ? 2 * usual : 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
      const Box& b = boxes_[i];
      long unused;
      bool in_range = kinds_[i] == Kind::kPlaced;
      for (int a = 0; a < 3 && in_range; ++a) in_range = cell_of(b.lo[a], unused) && cell_of(b.hi[a], unused);
      if (!in_range) continue;
      for (int a = 0; a < 3; ++a) {
        all.lo[a] = std::min(all.lo[a], b.lo[a]);
        all.hi[a] = std::max(all.hi[a], b.hi[a]);
      }
    }
    if (all.finite()) {
      const double budget = 8.0 * double(placed) + 64;
      for (;;) {
        double cells = 1;
        for (int a = 0; a < 3; ++a) cells *= std::floor(double(all.hi[a]) / cell_) - std::floor(double(all.lo[a]) / cell_) + 1;
        if (cells <= budget || !std::isfinite(cells)) break;
        cell_ *= 2;
      }
      for (int a = 0; a < 3; ++a) {
        if (!cell_of(all.lo[a], first_[a]) || !cell_of(all.hi[a], last_[a])) first_[a] = 0, last_[a] = -1;
        span_[a] = std::max(0L, last_[a] - first_[a] + 1);
      }
    }
    const std::size_t cells = std::size_t(span_[0]) * std::size_t(span_[1]) * std::size_t(span_[2]);
    struct Pending {
      std::size_t cell;
      int target;
    };
    std::vector<Pending> pending;
    pending.reserve(4 * placed);
    for (std::size_t i = 0; i < n; ++i)
      cover(int(i), [&](long x, long y, long z) {
        if (const std::size_t c = cell_index(x, y, z); c < cells)
          pending.push_back({c, int(i)});
        else if (always_.empty() || always_.back() != int(i))
          always_.push_back(int(i));  // the grid's extent could not be divided: tested by every sweep
      });
    starts_.assign(cells + 1, 0);
    for (const Pending& p : pending) ++starts_[p.cell + 1];
    for (std::size_t c = 0; c < cells; ++c) starts_[c + 1] += starts_[c];
    slots_.resize(pending.size());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (const Pending& p : pending) slots_[next[p.cell]++] = Slot{p.target, boxes_[std::size_t(p.target)]};
    std::size_t buckets = 64;
    while (buckets < placed) buckets *= 2;
    heads_.assign(buckets, -1);
  }

  float y_scale() const { return y_scale_; }
  // How many boxes of moved targets stand chained beside the cells.
  std::size_t moved_boxes() const { return entries_.size(); }

  // The target's region changed.
  void Replace(int i, Entity* target) {
    cover(i, [&](long x, long y, long z) {
      const std::size_t c = cell_index(x, y, z);
      if (c >= starts_.size() - 1) return;
      for (std::uint32_t at = starts_[c]; at < starts_[c + 1]; ++at)
        if (slots_[at].target == i) slots_[at].box = Box{};
    });
    note(i, target ? region_of(target, method_, y_scale_, use_) : Region{});
    cover(i, [&](long x, long y, long z) {
      const std::uint64_t key = key_of(x, y, z);
      int& head = heads_[bucket_of(key)];
      entries_.push_back(Entry{key, i, head});
      head = int(entries_.size() - 1);
    });
  }

  bool Candidates(const CollisionInfo& info, std::vector<int>& out) {
    const Line& line = info.line;
    const Vector o = origin(line), d = direction(line);
    const float radius = std::fabs(info.radius);
    Box q;
    if (method_ == 2) {
      // The tree's own sorting box: the sweep from its start to its end with the radius.
      Box sweep;
      sweep.grow(o);
      sweep.grow(add(o, d));
      sweep.widen(radius);
      const double half[3] = {0.5 * (double(sweep.hi[0]) - sweep.lo[0]), 0.5 * (double(sweep.hi[1]) - sweep.lo[1]),
                              0.5 * (double(sweep.hi[2]) - sweep.lo[2])};
      for (int a = 0; a < 3; ++a) {
        const double mid = 0.5 * (double(sweep.hi[a]) + sweep.lo[a]);
        const double reach = distortion_[a][0] * half[0] + distortion_[a][1] * half[1] + distortion_[a][2] * half[2];
        q.lo[a] = float(mid - reach);
        q.hi[a] = float(mid + reach);
      }
    } else {
      // A sphere or a box test accepts a hit a little behind the sweep's start: the box reaches
      // a whole sweep back.
      q.grow(sub(o, d));
      q.grow(add(o, d));
      q.widen(float(radius * radius_factor_));
    }
    q.widen(float(kRounding * condition_) * std::max(q.magnitude(), magnitude_));
    if (!q.finite()) return false;
    start_gathering();
    out.clear();
    long cells = 0;
    if (!gather(q, 64 + 2 * long(boxes_.size()), out, cells)) return false;  // the walk of them all is cheaper
    std::sort(out.begin(), out.end());
    return true;
  }

  // A pick's line may be long and slanted, its box holding much of the world: the line is cut
  // into pieces about a cell long, each piece's box gathering from its cells. A pick hits at a
  // point of its line (within the radius) between one line's length behind its start and its end
  // (a hit further behind needs a line closer to parallel to the surface than a thousandth of
  // the line's length in a unit), so the pieces cover that span, a stretch at a time: BeginPick
  // starts a pick, and each GatherPick adds the targets of the pieces from where the last ended
  // to the point at time `to`, unsorted, spending the pick's budget of cells; false when the
  // pick is to test every target instead.
  bool BeginPick(const CollisionInfo& info) {
    const Line& line = info.line;
    o_ = origin(line);
    d_ = direction(line);
    reach_ = float(std::fabs(info.radius) * radius_factor_);
    Box whole;
    whole.grow(sub(o_, d_));
    whole.grow(add(o_, d_));
    whole.widen(reach_);
    rounding_ = float(kRounding * condition_) * std::max(whole.magnitude(), magnitude_);
    whole.widen(rounding_);
    if (!whole.finite()) return false;
    const double longest = std::max({whole.hi[0] - whole.lo[0], whole.hi[1] - whole.lo[1], whole.hi[2] - whole.lo[2]});
    // Pieces of the span from -1 to 1: at most as many as leave each one a cell.
    pieces_ = std::max(1L, long(std::min(std::ceil(longest / double(cell_)), 4.0 * double(boxes_.size()) + 64)));
    next_piece_ = 0;
    budget_ = 64 + 2 * long(boxes_.size());
    start_gathering();
    return true;
  }

  bool GatherPick(float to, std::vector<int>& out) {
    for (; next_piece_ < pieces_; ++next_piece_) {
      const long p = next_piece_;
      const float t0 = -1 + 2 * float(p) / float(pieces_);
      if (t0 >= to && p > 0) break;
      const float t1 = p + 1 == pieces_ ? 1.0f : -1 + 2 * float(p + 1) / float(pieces_);
      Box q;
      q.grow(add(o_, mul(d_, t0)));
      q.grow(add(o_, mul(d_, t1)));
      q.widen(reach_ + rounding_);
      long cells = 0;
      if (!gather(q, budget_, out, cells)) return false;  // the walk of them all is cheaper
      budget_ -= cells;
    }
    return true;
  }

  // The time up to which the gathered pieces cover the line.
  float PickCovered() const { return next_piece_ >= pieces_ ? 1.0f : -1 + 2 * float(next_piece_) / float(pieces_); }

 private:
  void start_gathering() {
    if (++stamp_ == 0) {  // a wrapped stamp would match the marks of long ago
      std::fill(stamps_.begin(), stamps_.end(), 0);
      stamp_ = 1;
    }
  }

  // Adds to out the targets not yet taken whose boxes meet q, from the cells q covers (at most
  // budget of them, counted in cells); false when q has no cells or too many. A box clear of
  // every box in the cells (one far off, where a wild mover stands) meets only targets of those
  // tested by every sweep.
  bool gather(const Box& q, long budget, std::vector<int>& out, long& cells) {
    cells = 0;
    if (!overlap(q, fitted_)) {
      for (int i : always_) take(i, q, out);
      return true;
    }
    long lo[3], hi[3];
    cells = 1;
    for (int a = 0; a < 3; ++a) {
      if (!cell_of(q.lo[a], lo[a]) || !cell_of(q.hi[a], hi[a])) return false;
      cells *= hi[a] - lo[a] + 1;
      if (cells > budget) return false;
    }
    // The rows of the grid's own cells the box covers.
    long from[3], to[3];
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      from[a] = std::max(lo[a], first_[a]);
      to[a] = std::min(hi[a], last_[a]);
      inside = inside && from[a] <= to[a];
    }
    if (inside)
      for (long x = from[0]; x <= to[0]; ++x)
        for (long y = from[1]; y <= to[1]; ++y) {
          const std::uint32_t end = starts_[cell_index(x, y, to[2]) + 1];
          for (std::uint32_t at = starts_[cell_index(x, y, from[2])]; at < end; ++at)
            if (overlap(slots_[at].box, q)) take(slots_[at].target, q, out);
        }
    if (!entries_.empty())
      for (long x = lo[0]; x <= hi[0]; ++x)
        for (long y = lo[1]; y <= hi[1]; ++y)
          for (long z = lo[2]; z <= hi[2]; ++z) {
            const std::uint64_t key = key_of(x, y, z);
            for (int e = heads_[bucket_of(key)]; e >= 0; e = entries_[std::size_t(e)].next) {
              const Entry& entry = entries_[std::size_t(e)];
              if (entry.key == key) take(entry.target, q, out);
            }
          }
    for (int i : always_) take(i, q, out);
    return true;
  }

  struct Slot {
    int target;
    Box box;
  };
  struct Entry {
    std::uint64_t key;
    int target;
    int next;
  };

  void take(int i, const Box& q, std::vector<int>& out) {
    const std::size_t k = std::size_t(i);
    if (stamps_[k] == stamp_ || kinds_[k] == Kind::kNever || !overlap(boxes_[k], q)) return;
    stamps_[k] = stamp_;
    out.push_back(i);
  }

  bool cell_of(float v, long& cell) const {
    const double c = std::floor(double(v) / double(cell_));
    if (!(std::fabs(c) < kCellRange)) return false;
    cell = long(c);
    return true;
  }
  // The place of a cell of the grid's extent in cell order; past the end for any other cell.
  std::size_t cell_index(long x, long y, long z) const {
    const long c[3] = {x - first_[0], y - first_[1], z - first_[2]};
    for (int a = 0; a < 3; ++a)
      if (c[a] < 0 || c[a] >= span_[a]) return std::numeric_limits<std::size_t>::max();
    return (std::size_t(c[0]) * std::size_t(span_[1]) + std::size_t(c[1])) * std::size_t(span_[2]) + std::size_t(c[2]);
  }
  static std::uint64_t key_of(long x, long y, long z) {
    const auto part = [](long v) { return std::uint64_t(v + (1 << 20)) & 0x1FFFFF; };
    return (part(x) << 42) | (part(y) << 21) | part(z);
  }
  std::size_t bucket_of(std::uint64_t key) const {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & (heads_.size() - 1);
  }

  // Keeps the target's region and what the sweeps' boxes must be widened by for it.
  void note(int i, const Region& r) {
    const std::size_t k = std::size_t(i);
    boxes_[k] = r.box;
    kinds_[k] = r.kind;
    if (r.kind == Kind::kNever) return;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) distortion_[a][b] = std::max(distortion_[a][b], r.distortion[a][b]);
    radius_factor_ = std::max(radius_factor_, r.radius_factor);
    condition_ = std::max(condition_, r.condition);
  }

  // Hands each cell the target's box covers to use, or puts the target among those every sweep
  // tests when its box has no usable cells or too many.
  template <typename Use>
  void cover(int i, Use&& use) {
    const std::size_t k = std::size_t(i);
    if (kinds_[k] == Kind::kNever) return;
    const Box& box = boxes_[k];
    long lo[3], hi[3];
    long cells = 1;
    bool fits = kinds_[k] == Kind::kPlaced;
    for (int a = 0; a < 3 && fits; ++a) {
      fits = cell_of(box.lo[a], lo[a]) && cell_of(box.hi[a], hi[a]);
      if (fits) cells *= hi[a] - lo[a] + 1;
      fits = fits && cells <= kMostCellsOfATarget;
    }
    if (!fits) {
      const auto at = std::lower_bound(always_.begin(), always_.end(), i);
      if (at == always_.end() || *at != i) always_.insert(at, i);
      return;
    }
    magnitude_ = std::max(magnitude_, box.magnitude());
    for (int a = 0; a < 3; ++a) {
      fitted_.lo[a] = std::min(fitted_.lo[a], box.lo[a]);
      fitted_.hi[a] = std::max(fitted_.hi[a], box.hi[a]);
    }
    for (long x = lo[0]; x <= hi[0]; ++x)
      for (long y = lo[1]; y <= hi[1]; ++y)
        for (long z = lo[2]; z <= hi[2]; ++z) use(x, y, z);
  }

  float y_scale_;
  int method_;
  Use use_;
  float cell_ = 1;
  long first_[3] = {0, 0, 0}, last_[3] = {-1, -1, -1}, span_[3] = {0, 0, 0};  // the grid's cells
  std::vector<Box> boxes_;
  std::vector<Kind> kinds_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
  std::vector<std::uint32_t> starts_;  // cell c's boxes are slots_[starts_[c], starts_[c + 1])
  std::vector<Slot> slots_;
  std::vector<int> heads_;  // the boxes of targets moved since, chained from a hash of the cells
  std::vector<Entry> entries_;
  std::vector<int> always_;  // in list order
  M3 distortion_ = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double radius_factor_ = 1;
  double condition_ = 1;
  float magnitude_ = 0;
  Box fitted_;  // holds every box put in the cells
  // The pick under way: its line, its radius and rounding, its pieces and what is left to spend.
  Vector o_, d_;
  float reach_ = 0, rounding_ = 0;
  long pieces_ = 0, next_piece_ = 0, budget_ = 0;
};

RuleTargets::RuleTargets(const EntityRegistry& targets, int method, std::size_t movers)
    : targets_(targets), method_(method), movers_(movers) {}

RuleTargets::~RuleTargets() = default;

TargetGrid* RuleTargets::grid_for(float y_scale) {
  for (const auto& g : grids_)
    if (g->y_scale() == y_scale) return g.get();
  if (grids_.size() >= kMostShapes) return nullptr;
  grids_.push_back(std::make_unique<TargetGrid>(targets_, method_, y_scale, grids_.empty(), Use::kCollisions));
  return grids_.back().get();
}

bool RuleTargets::Candidates(const CollisionInfo& info, std::vector<int>& out) {
  if (!enabled || targets_.size() < kFewTargets || movers_ < 2) return false;
  TargetGrid* grid = grid_for(info.y_scale);
  return grid && grid->Candidates(info, out);
}

void RuleTargets::Moved(Entity* mover) {
  if (grids_.empty()) return;
  std::vector<Entity*> pending{mover};
  while (!pending.empty()) {
    Entity* e = pending.back();
    pending.pop_back();
    for (Entity* child : e->child_list) pending.push_back(child);
    // A moving target is tested where the last render left it, which no move changes.
    if (e->dynamic == 1 || !targets_.holds(e) || e->Hidden()) continue;
    if (place_of_.empty())
      for (std::size_t i = 0; i < targets_.size(); ++i) place_of_.emplace(targets_[i], int(i));
    const auto at = place_of_.find(e);
    if (at == place_of_.end()) continue;
    for (const auto& g : grids_) g->Replace(at->second, e);
  }
}

namespace {

// Below this many pickable entities a pick tests them all: so few cost less to test than a grid.
constexpr std::size_t kFewPickables = 32;

}  // namespace

PickTargets& picks() {
  // Never destroyed: an entity freed by another static's destructor at exit still tells it.
  static PickTargets* const targets = new PickTargets;
  return *targets;
}

void PickTargetChanged(const Entity* e) { picks().Changed(e); }

bool PickTargets::owns(const Entity* e) const {
  const std::uint32_t slot = e->pick_slot.n;
  return slot != 0 && slot <= entries_.size() && entries_[slot - 1] == e;
}

void PickTargets::build(const EntityRegistry& pickables) {
  for (Entity* e : entries_)
    if (e) e->pick_slot.n = 0;
  entries_.assign(pickables.begin(), pickables.end());
  // Only the modes in use get a grid: a build reads every pickable once for each grid, and the
  // three grids of a world of 64,000 spheres took 1.4 times as long to build as the one it uses.
  bool used[3] = {};
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entity* e = entries_[i];
    e->pick_slot.n = std::uint32_t(i + 1);
    if (e->pick_mode >= 1 && e->pick_mode <= 3) used[e->pick_mode - 1] = true;
  }
  gridded_ = live_ = n;
  pending_mark_.assign(n, 0);
  pending_.clear();
  grids_.clear();
  for (int mode = 1; mode <= 3; ++mode)
    grids_.push_back(used[mode - 1] ? std::make_unique<TargetGrid>(entries_, mode, 1.0f, false, Use::kPicks) : nullptr);
  built_ = true;
}

bool PickTargets::missing_grid(const Entity* e) const {
  return e && e->pick_mode >= 1 && e->pick_mode <= 3 && !grids_[std::size_t(e->pick_mode - 1)];
}

void PickTargets::Changed(const Entity* e) {
  if (!owns(e)) return;
  const std::size_t k = e->pick_slot.n - 1;
  if (k >= gridded_ || pending_mark_[k]) return;
  pending_mark_[k] = 1;
  pending_.push_back(std::uint32_t(k));
}

void PickTargets::Listed(Entity* e) {
  // Before the first pick through the grids there is nothing to keep up to date.
  if (!built_ || owns(e)) return;
  entries_.push_back(e);
  e->pick_slot.n = std::uint32_t(entries_.size());
  ++live_;
}

void PickTargets::Unlisted(Entity* e) {
  if (!owns(e)) return;
  const std::size_t k = e->pick_slot.n - 1;
  entries_[k] = nullptr;
  e->pick_slot.n = 0;
  --live_;
  if (k < gridded_ && !pending_mark_[k]) {
    pending_mark_[k] = 1;
    pending_.push_back(std::uint32_t(k));
  }
}

bool PickTargets::Begin(const EntityRegistry& pickables, const CollisionInfo& info) {
  if (!enabled || pickables.size() < kFewPickables) return false;
  // The grids are built again when the list changed in a way they did not hear of, or when what
  // changed since they were built is as much as building them costs: each change costs its share
  // of one build at most.
  std::size_t chained = 0;
  for (const auto& g : grids_)
    if (g) chained = std::max(chained, g->moved_boxes());
  const std::size_t since = entries_.size() - gridded_ + pending_.size() + chained / 4;
  bool rebuild = !built_ || live_ != pickables.size() || since > gridded_ / 2 + kFewPickables;
  for (std::size_t i = 0; i < pending_.size() && !rebuild; ++i) rebuild = missing_grid(entries_[pending_[i]]);
  if (rebuild) build(pickables);
  for (std::uint32_t k : pending_) {
    pending_mark_[k] = 0;
    for (const auto& g : grids_)
      if (g) g->Replace(int(k), entries_[k]);
  }
  pending_.clear();
  for (const auto& g : grids_)
    if (g && !g->BeginPick(info)) return false;
  gathered_.clear();
  return true;
}

bool PickTargets::Gather(float to, std::vector<Entity*>& out) {
  for (const auto& g : grids_)
    if (g && !g->GatherPick(to, gathered_)) return false;
  // The grids' candidates in slot order, which is list order, then those listed since.
  std::sort(gathered_.begin(), gathered_.end());
  out.clear();
  for (int k : gathered_) out.push_back(entries_[std::size_t(k)]);
  for (std::size_t k = gridded_; k < entries_.size(); ++k)
    if (entries_[k]) out.push_back(entries_[k]);
  return true;
}

float PickTargets::Covered() const {
  float covered = 1;
  for (const auto& g : grids_)
    if (g) covered = std::min(covered, g->PickCovered());
  return covered;
}

void prefetch_collider(const Entity* e) {
  __builtin_prefetch(&e->hide);
  __builtin_prefetch(&e->parent);
  __builtin_prefetch(&e->mat);
  __builtin_prefetch(&e->radius_x);
  __builtin_prefetch(&e->old_x);
  __builtin_prefetch(&e->kinds);
}

}  // namespace broad_phase
