// Brush commands: creation, loading, copying, freeing, the setters, slot texturing and comparison.
#include "engine/core/material/brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/material/texture.h"
#include "engine/core/scene/freed_notice.h"

PlacedRegistry<Brush> Brush::brush_list{&Brush::registry_place};
constinit LiveBrushLink* LiveBrushLink::first = nullptr;

// Newest first; a brush leaves in constant time, so surfaces and entities pay nothing that grows.
void LiveBrushLink::Join() {
  next = first;
  if (first) first->prev = this;
  first = this;
}

void LiveBrushLink::Leave() {
  if (prev)
    prev->next = next;
  else
    first = next;
  if (next) next->prev = prev;
}

namespace {

bool valid_slot(int index) { return index >= 0 && index < Brush::kSlots; }

// Equal as floats, where a value never differs from itself (a NaN matches a NaN).
bool same_float(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The brushes the creators made and FreeBrush has not freed, by address alone: a brush freed
// before is refused without reading it, before its registry place is looked at.
//
// A table of addresses, each searched from a home slot onwards. The home keeps an address's
// 64-byte line's place within its 4 KB page and scatters the pages, so that brushes made one after
// another (which the heap places side by side) sit side by side in the table as well, and making
// or freeing many in a row reads it in order instead of missing the cache once a brush. Two live
// brushes never share a line, so few addresses want the same slot.
class MadeBrushes {
 public:
  void insert(const Brush* b) {
    if ((count_ + 1) * kSpread > slots_.size()) grow();
    slots_[free_slot_for(address_of(b))] = address_of(b);
    ++count_;
  }
  bool contains(const Brush* b) const { return find(address_of(b)) != kNone; }
  void erase(const Brush* b) {
    std::size_t gap = find(address_of(b));
    if (gap == kNone) return;
    --count_;
    // Each later address of the run whose home does not lie after the gap moves back into it, so
    // that every search still meets its address before an empty slot.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = (gap + 1) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
      const std::size_t distance_to_i = (i - home(slots_[i])) & mask;
      const std::size_t distance_to_gap = (gap - home(slots_[i])) & mask;
      if (distance_to_gap < distance_to_i) {
        slots_[gap] = slots_[i];
        gap = i;
      }
    }
    slots_[gap] = kEmpty;
  }

 private:
  static constexpr std::uintptr_t kEmpty = 0;  // no brush lies at address 0
  static constexpr std::size_t kNone = ~std::size_t{0};
  static constexpr std::size_t kLinesPerPage = 64;
  // Slots a brush: few enough brushes share a page's group that runs stay short.
  static constexpr std::size_t kSpread = 4;

  static std::uintptr_t address_of(const Brush* b) { return reinterpret_cast<std::uintptr_t>(b); }
  std::size_t home(std::uintptr_t address) const {
    const std::uint64_t page = std::uint64_t(address >> 12);
    const std::size_t group = std::size_t((page * 0x9E3779B97F4A7C15ull) >> group_shift_);
    return group * kLinesPerPage + std::size_t((address >> 6) % kLinesPerPage);
  }
  std::size_t find(std::uintptr_t address) const {
    if (count_ == 0) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(address);; i = (i + 1) & mask) {
      if (slots_[i] == address) return i;
      if (slots_[i] == kEmpty) return kNone;
    }
  }
  std::size_t free_slot_for(std::uintptr_t address) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(address);
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<std::uintptr_t> old(slots_.empty() ? 16 * kLinesPerPage : 2 * slots_.size(), kEmpty);
    old.swap(slots_);
    // 2^group_bits groups of kLinesPerPage slots.
    int group_bits = 0;
    while ((kLinesPerPage << group_bits) < slots_.size()) ++group_bits;
    group_shift_ = 64 - group_bits;
    for (std::uintptr_t address : old)
      if (address != kEmpty) slots_[free_slot_for(address)] = address;
  }

  std::vector<std::uintptr_t> slots_;
  std::size_t count_ = 0;
  int group_shift_ = 64;
};

MadeBrushes& made_brushes() {
  static MadeBrushes made;
  return made;
}

Brush* register_brush(Brush* b) {
  made_brushes().insert(b);
  Brush::brush_list.push_back(b);
  return b;
}

}  // namespace

Brush& Brush::HolderOf(TexSlot& slot) {
  // Every brush lays its members out alike, so one brush tells where the array sits in all.
  static const std::ptrdiff_t array_offset = [] {
    const auto probe = std::make_unique<const Brush>();
    return reinterpret_cast<const char*>(probe->tex) - reinterpret_cast<const char*>(probe.get());
  }();
  TexSlot* first = &slot - slot.index();
  return *reinterpret_cast<Brush*>(reinterpret_cast<char*>(first) - array_offset);
}

Brush* Brush::CreateBrush(float red, float green, float blue) {
  Brush* b = new Brush();
  b->BrushColor(red, green, blue);
  return register_brush(b);
}

// A file that cannot be loaded still gives the brush its one slot, left empty.
Brush* Brush::LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  Brush* b = new Brush();
  Texture* t = Texture::LoadTexture(file, flags);
  b->tex[0] = t;
  b->no_texs = 1;
  if (t) {
    b->cache_frame[0] = t->texture;
    // The scales are stored as given, unlike ScaleTexture, which stores their reciprocals.
    t->u_scale = u_scale;
    t->v_scale = v_scale;
  }
  return register_brush(b);
}

Brush* Brush::Copy() const {
  Brush* b = new Brush();
  b->CopyMembers(*this);
  return register_brush(b);
}

void Brush::FreeBrush() {
  if (!made_brushes().contains(this) || !brush_list.holds(this)) return;
  freed_notice::brush_freed(this);
  brush_list.remove(this);
  made_brushes().erase(this);
  delete this;
}

void Brush::BrushColor(float r, float g, float b) {
  red = r * kColourScale;
  green = g * kColourScale;
  blue = b * kColourScale;
}

// Every strip of two or more frames caches the frame asked for (a frame strip of two must be able to
// show its second frame); a frame outside the strip is clamped to its first or last frame.
int Brush::ClampFrame(const Texture* texture, int frame) {
  if (!texture || texture->no_frames < 2) return 0;
  const int count = std::min(texture->no_frames, static_cast<int>(texture->frames.size()));
  if (count <= 0) return 0;
  return std::clamp(frame, 0, count - 1);
}

void Brush::BrushTexture(Texture* texture, int frame, int index) {
  if (!valid_slot(index)) return;
  tex[index] = texture;
  cache_frame[index] = texture ? texture->texture : 0;
  if (no_texs <= index) no_texs = index + 1;
  if (texture && texture->no_frames >= 2 && !texture->frames.empty())
    cache_frame[index] = texture->frames[ClampFrame(texture, frame)];
}

Texture* Brush::GetBrushTexture(int index) const {
  return valid_slot(index) ? static_cast<Texture*>(tex[index]) : nullptr;
}

int Brush::CompareBrushes(const Brush* a, const Brush* b) {
  if (!a || !b) return (!a && !b) ? 1 : 0;
  if (a->no_texs != b->no_texs) return 0;
  if (!same_float(a->red, b->red) || !same_float(a->green, b->green) || !same_float(a->blue, b->blue) ||
      !same_float(a->alpha, b->alpha) || !same_float(a->shine, b->shine))
    return 0;
  if (a->blend != b->blend || a->fx != b->fx) return 0;
  for (int i = 0; i < kSlots; ++i) {
    const Texture* ta = a->tex[i];
    const Texture* tb = b->tex[i];
    if (!ta || !tb) {
      if (ta || tb) return 0;
      continue;
    }
    if (ta->texture != tb->texture || ta->blend != tb->blend || ta->coords != tb->coords) return 0;
  }
  return 1;
}

void Brush::CopyMembers(const Brush& from) {
  no_texs = from.no_texs;
  name = from.name;
  red = from.red;
  green = from.green;
  blue = from.blue;
  alpha = from.alpha;
  shine = from.shine;
  blend = from.blend;
  fx = from.fx;
  std::copy(std::begin(from.cache_frame), std::end(from.cache_frame), cache_frame);
  std::copy(std::begin(from.tex), std::end(from.tex), tex);
}
