// Brush: the material record (colour, alpha, shine, blend, effects, eight texture slots), the list
// of every brush alive, the brush commands, and the member-wise copy and comparison entities use.
#pragma once

#include <string>
#include <vector>

#include "engine/core/scene/entity_registry.h"
#include "engine/core/scene/kept_blocks.h"
#include "engine/core/material/texture_slot.h"

class Texture;

// The link of every Brush object alive, however it was made: free-standing, an entity's own, a
// surface's, or a copy on the stack, so that what a load or a free leaves behind can be counted.
// A copy joins as a brush of its own; assigning one brush to another leaves both where they are.
class LiveBrushLink {
 protected:
  LiveBrushLink() { Join(); }
  LiveBrushLink(const LiveBrushLink&) { Join(); }
  LiveBrushLink& operator=(const LiveBrushLink&) { return *this; }
  ~LiveBrushLink() { Leave(); }

 private:
  friend class Brush;
  void Join();
  void Leave();
  static LiveBrushLink* first;
  LiveBrushLink* prev = nullptr;
  LiveBrushLink* next = nullptr;
};

// A word kept for whatever layer is built over the core: it starts empty, a copy of a brush starts
// with an empty one, and assigning one brush to another leaves each brush's word as it was.
struct BrushLayerSlot {
  void* value = nullptr;
  BrushLayerSlot() = default;
  BrushLayerSlot(const BrushLayerSlot&) {}
  BrushLayerSlot& operator=(const BrushLayerSlot&) { return *this; }
};

class Brush : private LiveBrushLink {
 public:
  static constexpr int kSlots = 8;
  // Colours given 0-255 are stored times this.
  static constexpr float kColourScale = 0.003921569f;
  // Blend factors of a brush never given any: GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, the pair of the
  // alpha blend modes, so that a copied blend-6 brush draws as plain alpha blending.
  static constexpr int kDefaultBlendSrc = 0x0302;
  static constexpr int kDefaultBlendDst = 0x0303;

  // Brushes are made and freed in crowds: their memory is kept for the next ones (kept_blocks.h).
  static void* operator new(std::size_t size) { return kept_blocks::take(size); }
  static void operator delete(void* p, std::size_t size) { kept_blocks::give(p, size); }

  // What a draw reads comes first, right after the link: the counts, colours, shine, blend and
  // effects (32 bytes), then the slots' cached frames and textures. An entity's brush starts 16
  // bytes short of a line boundary, so a draw with one texture reads two lines of it, and the
  // blending decision the first alone.
  int no_texs = 0;
  float red = 1, green = 1, blue = 1, alpha = 1;
  float shine = 0;
  int blend = 0;
  int fx = 0;
  unsigned int cache_frame[kSlots] = {};
  TexSlot tex[kSlots] = {TexSlot(0), TexSlot(1), TexSlot(2), TexSlot(3),
                        TexSlot(4), TexSlot(5), TexSlot(6), TexSlot(7)};
  int gl_blend_src = kDefaultBlendSrc, gl_blend_dst = kDefaultBlendDst;
  std::string name;

  // Free-standing brushes made by the brush commands; embedded and surface brushes are never here.
  // Each brush keeps its place there, so freeing one costs no search.
  static PlacedRegistry<Brush> brush_list;
  RegistryPlace registry_place;

  // Calls visit on every Brush object alive; visit must not make or destroy brushes.
  template <typename Visit>
  static void ForEachLiveBrush(Visit visit) {
    for (LiveBrushLink* link = LiveBrushLink::first; link; link = link->next) visit(*static_cast<Brush*>(link));
  }

  // The brush whose tex array holds the slot.
  static Brush& HolderOf(TexSlot& slot);

  // Creators; each result is appended to brush_list.
  static Brush* CreateBrush(float red, float green, float blue);
  static Brush* LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);
  Brush* Copy() const;
  // Frees a brush of brush_list (every entry of it goes); any other brush belongs to its owner and
  // is left alone. The textures are untouched.
  void FreeBrush();

  void BrushColor(float r, float g, float b);
  void BrushAlpha(float a) { alpha = a; }
  void BrushShininess(float s) { shine = s; }
  void BrushBlend(int mode) { blend = mode; }
  void BrushFX(int flags) { fx = flags; }
  // Slots outside 0-7 are ignored; a null texture empties the slot.
  void BrushTexture(Texture* texture, int frame, int index);
  Texture* GetBrushTexture(int index) const;
  // The frame whose GL name BrushTexture caches for a frame argument: clamped into a strip of two
  // or more frames; 0 (the texture's own name) for fewer frames or a null texture.
  static int ClampFrame(const Texture* texture, int frame);

  // 1 when a and b draw alike (name, cached frames and GL factors aside), else 0.
  static int CompareBrushes(const Brush* a, const Brush* b);

  // The member-wise copy of painting: everything but the GL blend factors.
  void CopyMembers(const Brush& from);

  // Kept by the layer over the core for its own bookkeeping of this brush; the core never reads it.
  BrushLayerSlot layer_slot;
};
