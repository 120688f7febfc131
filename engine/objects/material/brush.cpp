// TBrush: binding a core brush, the mirror of the brush registry and the brush commands.
#include "engine/objects/material/brush.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/brush.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/world/free_after_draw.h"

namespace {

using Registry = HandleRegistry;

// Only brushes of the core's brush registry are the program's to free; an entity's or a surface's
// brush belongs to its owner.
bool is_registered(Brush* brush) {
  return brush && Brush::brush_list.holds(brush);
}

void rebuild_brush_list();

// The brush mirror follows the core appending the new brush; any other state is read again.
void follow_new_brush(const std::shared_ptr<TBrush>& h) {
  if (!follow_append(Registry::brush_list, Registry::brush_list_id, kClassBrush, kBrushList_brush_list,
                     StaticListNextBrush, h->instance, h))
    rebuild_brush_list();
}

void rebuild_brush_list() {
  auto& list = Registry::brush_list;
  list.clear();
  Registry::brush_list_id = 0;
  const int n = StaticListSize(kClassBrush, kBrushList_brush_list);
  for (int i = 0; i < n; ++i)
    if (auto h = TBrush::GetObject(StaticListNextBrush(kClassBrush, kBrushList_brush_list, &Registry::brush_list_id)))
      list.push_back(h);
}

// The layer slot of a brush whose map entry has left.
char brush_slot_mark;


}  // namespace

// Every key of the brush map is a live brush's address.
void BrushMapHooks::left(const void* key) {
  static_cast<Brush*>(const_cast<void*>(key))->layer_slot.value = &brush_slot_mark;
}

TBrush::TBrush() { log_handle_new(" New TBrush"); }
TBrush::~TBrush() { log_handle_del(" Del TBrush"); }

const char* TBrush::name() const { return BrushFieldStringPtr(core_of(this), kBrush_name); }

std::shared_ptr<TBrush> TBrush::CreateObject(Brush* address) { return make(address, false); }

std::shared_ptr<TBrush> TBrush::make(Brush* address, bool owned) {
  if (!address) return nullptr;
  void*& slot = address->layer_slot.value;
  if (slot && slot != &brush_slot_mark) return static_cast<TBrush*>(slot)->shared_from_this();
  auto h = make_handle<TBrush>();
  if (!slot) {
    // Never wrapped: the map holds nothing for it, so its entry waits to be entered.
    h->map_ticket = Registry::brush_map.defer(address, h);
  } else {
    auto [entry, fresh] = Registry::brush_map.try_emplace(address);  // one search for the lookup and the entry
    if (!fresh && entry->second) return entry->second;
    entry->second = h;
  }
  slot = h.get();
  h->instance = address;
  h->owned_ = owned;
  h->init_fields(h);
  return h;
}

TBrush* TBrush::of_live(Brush* address) {
  // A map that holds nothing spares reading the brush.
  if (!address || Registry::brush_map.holds_none()) return nullptr;
  void* slot = address->layer_slot.value;
  return slot && slot != &brush_slot_mark ? static_cast<TBrush*>(slot) : nullptr;
}

std::shared_ptr<TBrush> TBrush::leave_map() {
  exists = 0;
  auto taken = take_handle(Registry::brush_map, instance, this, map_ticket);
  instance = nullptr;
  return taken;
}

void TBrush::FreeObject(Brush* address) { Registry::brush_map.erase(address); }
std::shared_ptr<TBrush> TBrush::GetObject(Brush* address) { return find_handle<TBrush>(Registry::brush_map, address); }
Brush* TBrush::GetInstance(const std::shared_ptr<TBrush>& h) { return core_of(h); }
std::shared_ptr<TBrush> TBrush::LookupOrCreate(Brush* address) { return CreateObject(address); }

std::shared_ptr<TBrush> TBrush::LookupOrCreateOwned(Brush* address) { return make(address, true); }

void TBrush::InitFields() {
  // A handle whose brush is gone has nothing to bind.
  if (instance) init_fields(owned_ ? nullptr : shared_from_this());
}

void TBrush::init_fields(const std::shared_ptr<TBrush>& self) {
  bind_fields<kBrushIntFields, &BrushFieldIntPtr>(*this, instance);
  bind_fields<kBrushFloatFields, &BrushFieldFloatPtr>(*this, instance);
  cache_frame = BrushFieldUIntPtr(instance, kBrush_cache_frame);
  // An empty slot has no texture handle to look up.
  static_assert(kSlots == Brush::kSlots);
  for (int i = 0; i < kSlots; ++i)
    if (Texture* texture = instance->tex[i])
      tex[i] = TTexture::LookupOrCreate(texture);
    else if (tex[i])
      tex[i] = nullptr;
  // An entity's or a surface's own brush is never in the registry, so its mirror is not touched.
  if (!owned_) follow_new_brush(self);
  exists = 1;
}

void TBrush::AddList_(HandleList<TBrush>& list) {
  if (&list != &Registry::brush_list || StaticListSize(kClassBrush, kBrushList_brush_list) == 0) return;
  if (auto h = GetObject(StaticListNextBrush(kClassBrush, kBrushList_brush_list, &Registry::brush_list_id)))
    list.push_back(h);
}

void TBrush::CopyList_(HandleList<TBrush>& list) {
  if (&list == &Registry::brush_list)
    rebuild_brush_list();
  else
    list.clear();
}

int TBrush::FreeBrushTextures() {
  // Each texture's free clears the slots that hold it, so the slots are read first.
  const auto slots = tex;
  for (const auto& t : slots)
    if (t) t->FreeTexture();
  return 0;
}

std::string TBrush::GetString(const char* field) const {
  if (!field || field != name()) return "";
  return name();
}

int TBrush::SetString(const char* field, const std::string& text) {
  if (field && field == name()) BrushFieldStringSet(core_of(this), kBrush_name, text.c_str());
  return 0;
}

int TBrush::BrushGLColor(float r, float g, float b, float a) {
  BrushGLColor_(core_of(this), r, g, b, a);
  return 0;
}

int TBrush::BrushGLBlendFunc(int src, int dest) {
  BrushGLBlendFunc_(core_of(this), src, dest);
  return 0;
}

std::shared_ptr<TTexture> TBrush::GetBrushTexture(int index) {
  return TTexture::GetObject(GetBrushTexture_(core_of(this), index));
}

int TBrush::FreeBrush() {
  if (exists && free_after_draw(this, &TBrush::FreeBrush)) return 0;
  if (!exists || !is_registered(core_of(this))) return 0;
  // The core's freed-object notice takes the handle off, kept alive by the brush map's reference
  // while it goes; nothing here reads it after.
  FreeBrush_(core_of(this));
  return 0;
}

std::shared_ptr<TBrush> TBrush::CreateBrush(float r, float g, float b) { return CreateObject(CreateBrush_(r, g, b)); }

std::shared_ptr<TBrush> TBrush::LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  return CreateObject(LoadBrush_(file.c_str(), flags, u_scale, v_scale));
}

int TBrush::BrushColor(float r, float g, float b) {
  BrushColor_(core_of(this), r, g, b);
  return 0;
}
int TBrush::BrushAlpha(float a) {
  BrushAlpha_(core_of(this), a);
  return 0;
}
int TBrush::BrushShininess(float s) {
  BrushShininess_(core_of(this), s);
  return 0;
}

int TBrush::BrushTexture(const std::shared_ptr<TTexture>& texture, int frame, int index) {
  if (index < 0 || index >= kSlots) return 0;
  BrushTexture_(core_of(this), TTexture::GetInstance(texture), frame, index);
  tex[index] = texture;
  return 0;
}

int TBrush::BrushBlend(int mode) {
  BrushBlend_(core_of(this), mode);
  return 0;
}
int TBrush::BrushFX(int flags) {
  BrushFX_(core_of(this), flags);
  return 0;
}

std::shared_ptr<TBrush> TBrush::GetEntityBrush(const std::shared_ptr<TEntity>& ent) {
  return CreateObject(GetEntityBrush_(TEntity::GetInstance(ent)));
}

std::shared_ptr<TBrush> TBrush::GetSurfaceBrush(const std::shared_ptr<TSurface>& surf) {
  return CreateObject(GetSurfaceBrush_(TSurface::GetInstance(surf)));
}

std::shared_ptr<TBrush> TBrush::Copy() { return CreateObject(CopyBrush_(core_of(this))); }

int TBrush::CompareBrushes(const std::shared_ptr<TBrush>& a, const std::shared_ptr<TBrush>& b) {
  return CompareBrushes_(GetInstance(a), GetInstance(b));
}
