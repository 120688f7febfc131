// TBrush: the handle over a core brush (colour, alpha, shininess, blend, effects, eight texture
// slots), the brush commands and the copies of entities' and surfaces' brushes.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/registry/handle_registry.h"

class Brush;
class TEntity;
class TSurface;
class TTexture;

class TBrush : public std::enable_shared_from_this<TBrush> {
 public:
  static constexpr int kSlots = 8;

  int* no_texs = nullptr;
  float *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;
  float* shine = nullptr;
  int* blend = nullptr;
  int* fx = nullptr;
  unsigned int* cache_frame = nullptr;  // the eight cached texture names
  std::array<std::shared_ptr<TTexture>, kSlots> tex;
  Brush* instance = nullptr;
  int exists = 0;
  // While the brush map's entry of this handle waits to be entered: where it waits.
  PendingTicket map_ticket;

  // The name's characters move when it changes, so it is read through the core on every use.
  const char* name() const;

  TBrush();
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;
  ~TBrush();

  static std::shared_ptr<TBrush> CreateObject(Brush* instance);
  static void FreeObject(Brush* instance);
  static std::shared_ptr<TBrush> GetObject(Brush* instance);
  static Brush* GetInstance(const std::shared_ptr<TBrush>& h);
  static std::shared_ptr<TBrush> LookupOrCreate(Brush* instance);
  // The same for the brush that an entity or a surface owns, which no registry holds.
  static std::shared_ptr<TBrush> LookupOrCreateOwned(Brush* instance);
  // The brush map's handle for a core brush known to be alive (Null for none), read from the
  // brush's layer slot without a search: empty while no handle was ever made over the brush, the
  // handle while the map holds one for it (entered or waiting), a mark once that entry has left.
  // The map holds it, so it lives as long as the entry.
  static TBrush* of_live(Brush* instance);
  // Takes this handle's entry out of the brush map, waiting or entered; the handle lets go of
  // its brush (exists drops to 0). Gives the map's reference to the handle (null when the map
  // held none), with which a caller that holds none of its own keeps the handle alive.
  std::shared_ptr<TBrush> leave_map();
  void InitFields();
  int DebugFields(int debug_subobjects, int debug_base_types);
  // Mirror operations over the brush registry's mirror: append the handle of the brush at the
  // cursor, or read the whole registry again. Any other list: nothing, or emptied.
  static void AddList_(HandleList<TBrush>& list);
  static void CopyList_(HandleList<TBrush>& list);
  // Frees the textures in the eight slots (not the brush).
  int FreeBrushTextures();

  std::string GetString(const char* field) const;
  int SetString(const char* field, const std::string& text);
  int BrushGLColor(float r, float g, float b, float a);
  int BrushGLBlendFunc(int src, int dest);
  std::shared_ptr<TTexture> GetBrushTexture(int index = 0);
  int FreeBrush();
  static std::shared_ptr<TBrush> CreateBrush(float r = 255, float g = 255, float b = 255);
  static std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags = 1, float u_scale = 1,
                                           float v_scale = 1);
  int BrushColor(float r, float g, float b);
  int BrushAlpha(float a);
  int BrushShininess(float s);
  int BrushTexture(const std::shared_ptr<TTexture>& texture, int frame = 0, int index = 0);
  int BrushBlend(int mode);
  int BrushFX(int flags);
  static std::shared_ptr<TBrush> GetEntityBrush(const std::shared_ptr<TEntity>& ent);
  static std::shared_ptr<TBrush> GetSurfaceBrush(const std::shared_ptr<TSurface>& surf);
  std::shared_ptr<TBrush> Copy();
  static int CompareBrushes(const std::shared_ptr<TBrush>& a, const std::shared_ptr<TBrush>& b);

 private:
  static std::shared_ptr<TBrush> make(Brush* instance, bool owned);
  // InitFields with the handle's own shared pointer at hand; only a registered brush reads it.
  void init_fields(const std::shared_ptr<TBrush>& self);
  bool owned_ = false;
};

// The members a brush handle binds, in field id order; every one a plain member of the core brush.
constexpr FieldBinding<TBrush, int> kBrushIntFields[] = {FIELD_BINDING(Brush, no_texs), FIELD_BINDING(Brush, blend),
                                                         FIELD_BINDING(Brush, fx)};
constexpr FieldBinding<TBrush, float> kBrushFloatFields[] = {FIELD_BINDING(Brush, red), FIELD_BINDING(Brush, green),
                                                             FIELD_BINDING(Brush, blue), FIELD_BINDING(Brush, alpha),
                                                             FIELD_BINDING(Brush, shine)};
