// TTexture: binding a core texture, the two texture mirrors, freeing, and the forwarders to the core.
#include "engine/objects/material/texture.h"

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "engine/core/render/camera.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/world/free_after_draw.h"
#include "platform/pixmap.h"

namespace {

using Registry = HandleRegistry;

constexpr int kCacheList = kTextureList_tex_list;
constexpr int kLoadList = kTextureList_tex_list_all;

// Null for an id that names neither mirror. rebuild and follow_made use the result without a test,
// so they may be called only with kCacheList or kLoadList.
HandleList<TTexture>* mirror_of(int list) {
  return list == kCacheList ? &Registry::tex_list : list == kLoadList ? &Registry::tex_list_all : nullptr;
}
// Any id other than kCacheList gives the load list's cursor, so a caller must rule out foreign ids
// itself.
int* cursor_of(int list) { return list == kCacheList ? &Registry::tex_list_id : &Registry::tex_list_all_id; }
// The list is recognised by its address, not its contents: a copy of tex_list gives 0, which the
// callers take as "no core list behind it" and do nothing.
int registry_of(const HandleList<TTexture>& list) {
  return &list == &Registry::tex_list ? kCacheList : &list == &Registry::tex_list_all ? kLoadList : 0;
}

// Empties the mirror and reads the core list again from its start. The cursor counts core entries
// read, not handles stored: an entry without a handle is skipped, so with 5 core entries of which
// 1 has no handle the mirror ends with 4 while the cursor stands at 5.
void rebuild(int list) {
  HandleList<TTexture>& mirror = *mirror_of(list);
  int& cursor = *cursor_of(list);
  mirror.clear();
  cursor = 0;
  const int n = StaticListSize(kClassTexture, list);
  for (int i = 0; i < n; ++i)
    if (auto h = TTexture::GetObject(StaticListNextTexture(kClassTexture, list, &cursor))) mirror.push_back(h);
}

// Set while a handle is made over a record made just now, which stands in a core list only as its
// last entry if at all.
bool record_just_made = false;

// The mirror follows such a record at its end, and reads its list again only when it had missed
// other entries: a new texture costs the same however many are loaded.
void follow_made(int list, const std::shared_ptr<TTexture>& h) {
  int& cursor = *cursor_of(list);
  // A cursor level with the core list means nothing was added there, so the new record is not in
  // this list. With the cursor at 5 and a size of 6 there is one unread entry, which follow_append
  // tries to take as this handle; if it cannot, the whole list is read again.
  if (cursor == StaticListSize(kClassTexture, list)) return;
  if (!follow_append(*mirror_of(list), cursor, kClassTexture, list, StaticListNextTexture, h->instance, h))
    rebuild(list);
}

std::shared_ptr<TTexture> handle_of_made(Texture* address) {
  record_just_made = true;
  auto h = TTexture::CreateObject(address);
  // InitFields clears the flag too, but CreateObject returns before reaching it for a null address
  // or a record that already has a handle. Left set, the flag would make the next handle of an
  // older record skip its rebuild.
  record_just_made = false;
  return h;
}

}  // namespace

int TTexture::is_unique = 0;
int* TTexture::AnIsoSupport = nullptr;
float* TTexture::global_aniso = nullptr;
HandleList<TTextureFilter> TTextureFilter::filter_list;

TTexture::TTexture() { log_handle_new(" New TTexture"); }
TTexture::~TTexture() { log_handle_del(" Del TTexture"); }

const char* TTexture::file() const { return exists ? TextureFieldStringPtr(core_of(this), kTexture_file) : ""; }
const char* TTexture::file_abs() const { return exists ? TextureFieldStringPtr(core_of(this), kTexture_file_abs) : ""; }
unsigned int* TTexture::frames() const {
  // A cleared array may keep its storage, so its size, not its address, tells whether it has frames.
  return exists && !core_of(this)->frames.empty() ? TextureFieldUIntPtr(core_of(this), kTexture_frames) : nullptr;
}
unsigned int* TTexture::framebuffer() const {
  return exists ? TextureFieldUIntPtr(core_of(this), kTexture_framebuffer) : nullptr;
}
// A dead handle gives null here: frames() refuses it and DropFields has cleared texture.
unsigned int* TTexture::gltex() const {
  if (unsigned int* f = frames()) return f;
  return texture;
}

std::shared_ptr<TTexture> TTexture::CreateObject(Texture* address) {
  if (!address) return nullptr;
  if (auto h = GetObject(address)) return h;
  auto h = std::make_shared<TTexture>();
  // The map entry must come before InitFields: the rebuild in there finds handles through
  // GetObject, and would leave this one out of the mirrors if it were not registered yet.
  Registry::tex_map[address] = h;
  h->instance = address;
  h->InitFields();
  return h;
}

// Removes only the map entry. A handle still held elsewhere keeps its bound pointers until
// DropFields clears them.
void TTexture::FreeObject(Texture* address) { Registry::tex_map.erase(address); }
std::shared_ptr<TTexture> TTexture::GetObject(Texture* address) {
  return find_handle<TTexture>(Registry::tex_map, address);
}
Texture* TTexture::GetInstance(const std::shared_ptr<TTexture>& h) { return core_of(h); }
std::shared_ptr<TTexture> TTexture::LookupOrCreate(Texture* address) { return CreateObject(address); }

void TTexture::InitGlobals() {
  AnIsoSupport = StaticIntPtr(kClassTexture, kTextureVar_AnIsoSupport);
  global_aniso = StaticFloatPtr(kClassTexture, kTextureVar_global_aniso);
}

void TTexture::InitFields() {
  // A handle whose object is gone has nothing to bind.
  if (!instance) return;
  // These members point into the core record, so a write through the handle changes the core's
  // value directly, and they dangle once the record is gone unless DropFields runs.
  texture = TextureFieldUIntPtr(instance, kTexture_texture);
  bind_each(*this, instance, kTextureIntFields, &TextureFieldIntPtr);
  bind_each(*this, instance, kTextureFloatFields, &TextureFieldFloatPtr);
  // Must be set before CountMipmaps, which answers 0 for a handle that does not exist.
  exists = 1;
  no_mipmaps[0] = CountMipmaps();
  if (record_just_made) {
    record_just_made = false;  // the handles this one's binding makes are of other records
    const auto self = shared_from_this();
    follow_made(kCacheList, self);
    follow_made(kLoadList, self);
    return;
  }
  // A record that was not made just now may stand anywhere in the core lists, so appending could
  // break the order; both mirrors are read afresh.
  rebuild(kCacheList);
  rebuild(kLoadList);
}

void TTexture::DropFields() {
  exists = 0;
  instance = nullptr;
  texture = nullptr;
  flags = blend = coords = nullptr;
  u_scale = v_scale = u_pos = v_pos = angle = nullptr;
  width = height = no_frames = cube_face = cube_mode = format = nullptr;
  pixmap = nullptr;
}

// Takes at most one entry, the next one the cursor has not read, and nothing when the mirror is
// level with the core list.
void TTexture::AddList_(HandleList<TTexture>& list) {
  const int id = registry_of(list);
  // For a foreign list the cache cursor only gives the reference something to bind to; the next
  // line returns before it is used.
  int& cursor = *cursor_of(id == 0 ? kCacheList : id);
  if (id == 0 || cursor >= StaticListSize(kClassTexture, id)) return;
  if (auto h = GetObject(StaticListNextTexture(kClassTexture, id, &cursor))) list.push_back(h);
}

void TTexture::CopyList_(HandleList<TTexture>& list) {
  if (const int id = registry_of(list)) rebuild(id);
}

std::shared_ptr<TTexture> TTexture::NewTexture() { return handle_of_made(NewTexture_()); }
std::shared_ptr<TTexture> TTexture::Create() { return NewTexture(); }
std::shared_ptr<TTexture> TTexture::CreateTexture(int w, int h, int f, int) {
  return handle_of_made(CreateTexture_(w, h, f));
}

int TTexture::TextureListAdd(HandleList<TTexture>& list) {
  const int id = registry_of(list);
  if (id == 0 || !exists) return 0;
  // The core list grows first, because AddList_ reads the new entry back from it. The result is 0
  // whether or not anything was added.
  StaticListAddTexture(id, core_of(this));
  AddList_(list);
  return 0;
}

// The core takes every entry of the texture out, so the mirror follows by a rebuild.
int TTexture::TextureListRemove(HandleList<TTexture>& list) {
  const int id = registry_of(list);
  if (id == 0 || !exists) return 0;
  StaticListRemoveTexture(id, core_of(this));
  rebuild(id);
  return 0;
}

// A record that no load listed is the program's, and goes; the core keeps a loaded record while a
// twin of it (same file, flags and blend) is still held by a load, and the handle then stays with it.
int TTexture::FreeTexture() {
  // During a draw the free is handed to free_after_draw with this same method, and nothing is
  // touched now.
  if (!exists || free_after_draw(this, &TTexture::FreeTexture)) return 0;
  // The free can drop the registry's hold on this handle, yet exists is read afterwards, so a
  // reference is kept until the method returns.
  auto keep = shared_from_this();
  const bool listed = list_contains(Registry::tex_list, this) || list_contains(Registry::tex_list_all, this) ||
                      TexInList_(core_of(this)) == core_of(this);
  // An unlisted record is entered in the cache list first, so that FreeTexture_ meets a listed
  // record in either case.
  if (!listed) StaticListAddTexture(kCacheList, core_of(this));
  FreeTexture_(core_of(this));
  // Still set only when the core kept the record for a twin; its list entries may have changed, so
  // both mirrors are read again.
  if (exists) {
    rebuild(kCacheList);
    rebuild(kLoadList);
  }
  return 0;
}

std::string TTexture::GetString(const char* field) const {
  if (!exists || !field) return "";
  // Compares addresses, not text: field must be the very pointer that file() or file_abs() returns
  // now. An equal string stored elsewhere gives the empty string.
  if (field == file() || field == file_abs()) return field;
  return "";
}

// The field is chosen by address, as in GetString. Setting the text may move the core's string, so
// a pointer obtained earlier must be fetched again before the next use.
int TTexture::SetString(const char* field, const std::string& text) {
  if (!exists || !field) return 0;
  if (field == file())
    TextureFieldStringSet(core_of(this), kTexture_file, text.c_str());
  else if (field == file_abs())
    TextureFieldStringSet(core_of(this), kTexture_file_abs, text.c_str());
  return 0;
}

// Only looks the handle up: a brush texture that has no handle yet gives Null rather than a new
// one.
std::shared_ptr<TTexture> TTexture::GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index) {
  return GetObject(GetBrushTexture_(core_of(brush), index));
}

int TTexture::AlphaDiscard(float value) {
  // Kept in the handle alone; no core call is made here.
  discard = value;
  return 0;
}

int TTexture::GlobalAnIsotropic(float level) {
  // Falls back to asking the core for the address, so the level can be set even before InitGlobals
  // has filled global_aniso.
  float* aniso = global_aniso ? global_aniso : StaticFloatPtr(kClassTexture, kTextureVar_global_aniso);
  if (aniso) *aniso = level;
  return 0;
}

// The answer may be this same handle, when the core finds the texture's own record; FreeTexture
// relies on that case to tell that it is listed.
std::shared_ptr<TTexture> TTexture::TexInList() { return exists ? GetObject(TexInList_(core_of(this))) : nullptr; }
int TTexture::FilterFlags() {
  if (exists) FilterFlags_(core_of(this));
  return 0;
}

// A dead handle's forwarders do nothing and give 0.
#define TEXTURE_FORWARD(call) \
  if (exists) call;           \
  return 0

int TTexture::CountMipmaps() { return exists ? CountMipmaps_(core_of(this)) : 0; }
int TTexture::BufferToTex(unsigned char* buffer, int frame) { TEXTURE_FORWARD(BufferToTex_(core_of(this), buffer, frame)); }
int TTexture::TexToBuffer(unsigned char* buffer, int frame) { TEXTURE_FORWARD(TexToBuffer_(core_of(this), buffer, frame)); }
int TTexture::BackBufferToTex(int frame, int unused, int copy_mode) {
  // The copy mode is narrowed to one byte, so values outside 0 to 255 wrap: 256 arrives as 0.
  TEXTURE_FORWARD(BackBufferToTex_(core_of(this), frame, unused, static_cast<unsigned char>(copy_mode)));
}
int TTexture::TextureFlags(int f) { TEXTURE_FORWARD(TextureFlags_(core_of(this), f)); }
int TTexture::TextureGLTexEnvi(int target, int pname, int value) {
  TEXTURE_FORWARD(TextureGLTexEnvi_(core_of(this), target, pname, value));
}
int TTexture::TextureGLTexEnvf(int target, int pname, float value) {
  TEXTURE_FORWARD(TextureGLTexEnvf_(core_of(this), target, pname, value));
}
int TTexture::TextureAnIsotropic(float level) { TEXTURE_FORWARD(TextureAnIsotropic_(core_of(this), level)); }
int TTexture::TextureMultitex(float factor) { TEXTURE_FORWARD(TextureMultitex_(core_of(this), factor)); }
int TTexture::TextureBlend(int mode) { TEXTURE_FORWARD(TextureBlend_(core_of(this), mode)); }
int TTexture::TextureCoords(int set) { TEXTURE_FORWARD(TextureCoords_(core_of(this), set)); }
int TTexture::ScaleTexture(float u, float v) { TEXTURE_FORWARD(ScaleTexture_(core_of(this), u, v)); }
int TTexture::PositionTexture(float u, float v) { TEXTURE_FORWARD(PositionTexture_(core_of(this), u, v)); }
int TTexture::RotateTexture(float a) { TEXTURE_FORWARD(RotateTexture_(core_of(this), a)); }
int TTexture::TextureWidth() { return exists ? TextureWidth_(core_of(this)) : 0; }
int TTexture::TextureHeight() { return exists ? TextureHeight_(core_of(this)) : 0; }
// The name is copied into a string of its own, so the result stays valid when the core's text
// changes.
std::string TTexture::TextureName() { return exists ? std::string(TextureName_(core_of(this))) : ""; }
int TTexture::ClearTextureFilters() {
  ClearTextureFilters_();
  return 0;
}
// Works on the core's filters, not on one texture, so there is no exists test, and
// TTextureFilter::filter_list is left as it is.
int TTexture::TextureFilter(const std::string& match_text, int f) {
  TextureFilter_(match_text.c_str(), f);
  return 0;
}
int TTexture::SetCubeFace(int face) { TEXTURE_FORWARD(SetCubeFace_(core_of(this), face)); }
int TTexture::SetCubeMode(int mode) { TEXTURE_FORWARD(SetCubeMode_(core_of(this), mode)); }

#undef TEXTURE_FORWARD
