// Texture records: creation, the transform setters, the texture filters, the cache and freeing.
// Loading from files is in texture_load.cpp.
#include "engine/core/material/texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <unordered_map>

#include "engine/core/material/brush.h"
#include "engine/core/scene/freed_notice.h"

PlacedRegistry<Texture> Texture::tex_list(&Texture::cache_place);
PlacedRegistry<Texture> Texture::tex_list_all(&Texture::load_place);
int Texture::AnIsoSupport = 0;
float Texture::global_aniso = 0;
constinit std::vector<Texture::Filter> Texture::texture_filters;
int Texture::copy_in_progress = 0;

namespace {

// The records of one texture list by file name, one entry a list entry, so that a load or a free
// compares only the records of its own file. It follows the changes made through it; a list whose
// size it did not see change (a program's own edit of the list), or a record freed under a file
// renamed without notice, has it built again from the list at the next search.
class FileIndex {
 public:
  explicit FileIndex(PlacedRegistry<Texture>& list) : list_(list) {}

  void push(Texture* tex) {
    const bool in_step = synced();
    list_.push_back(tex);
    if (in_step) by_file_[tex->file].push_back(tex);
    follow(in_step);
  }
  void remove(Texture* tex) {
    const bool in_step = synced();
    list_.remove(tex);
    if (in_step) forget(tex, tex->file);
    follow(in_step);
  }
  void remove_last(Texture* tex) {
    const bool in_step = synced();
    const std::size_t before = list_.size();
    list_.drop_back_if(tex);
    if (in_step && list_.size() != before) {
      const std::size_t had = forget(tex, tex->file);
      for (std::size_t i = 1; i < had; ++i) by_file_[tex->file].push_back(tex);
    }
    follow(in_step);
  }
  void renamed(Texture* tex, const std::string& old_file) {
    if (!synced() || old_file == tex->file) return;
    const std::size_t had = forget(tex, old_file);
    for (std::size_t i = 0; i < had; ++i) by_file_[tex->file].push_back(tex);
  }
  // A record going away must leave no entry behind.
  void deleted(Texture* tex) {
    if (synced() && forget(tex, tex->file) == 0 && list_.holds(tex)) stale_ = true;
  }
  const std::vector<Texture*>& records(const std::string& file) {
    if (!synced()) rebuild();
    static const std::vector<Texture*> none;
    const auto it = by_file_.find(file);
    return it == by_file_.end() ? none : it->second;
  }

 private:
  bool synced() const { return !stale_ && seen_ == list_.size(); }
  void follow(bool in_step) {
    if (in_step) seen_ = list_.size();
  }
  std::size_t forget(Texture* tex, const std::string& file) {
    const auto it = by_file_.find(file);
    if (it == by_file_.end()) return 0;
    const std::size_t had = std::erase(it->second, tex);
    if (it->second.empty()) by_file_.erase(it);
    return had;
  }
  void rebuild() {
    by_file_.clear();
    for (Texture* tex : list_) by_file_[tex->file].push_back(tex);
    seen_ = list_.size();
    stale_ = false;
  }

  PlacedRegistry<Texture>& list_;
  std::unordered_map<std::string, std::vector<Texture*>> by_file_;
  std::size_t seen_ = 0;
  bool stale_ = false;
};

FileIndex& index_of(const PlacedRegistry<Texture>& list) {
  static FileIndex cache(Texture::tex_list), loads(Texture::tex_list_all);
  return &list == &Texture::tex_list ? cache : loads;
}

}  // namespace

void Texture::Enlist(PlacedRegistry<Texture>& list, Texture* tex) { index_of(list).push(tex); }
void Texture::Unlist(PlacedRegistry<Texture>& list, Texture* tex) { index_of(list).remove(tex); }
void Texture::UnlistLast(PlacedRegistry<Texture>& list, Texture* tex) { index_of(list).remove_last(tex); }

void Texture::FileChanged(const std::string& old_file) {
  index_of(tex_list).renamed(this, old_file);
  index_of(tex_list_all).renamed(this, old_file);
}

Texture* Texture::NewTexture() { return new Texture(); }

Texture* Texture::CreateTexture(int width, int height, int flags) {
  if (width > kMaxSide || height > kMaxSide) return nullptr;
  Texture* tex = new Texture();
  tex->flags = flags;
  tex->FilterFlags();
  tex->width = width;
  tex->height = height;
  glGenTextures(1, &tex->texture);
  return tex;
}

void Texture::ScaleTexture(float u, float v) {
  u_scale = 1.0f / u;
  v_scale = 1.0f / v;
}

void Texture::PositionTexture(float u, float v) {
  u_pos = -u;
  v_pos = -v;
}

void Texture::TextureFilter(const std::string& match_text, int flags) {
  texture_filters.push_back({match_text, flags});
}

void Texture::ClearTextureFilters() { texture_filters.clear(); }

void Texture::FilterFlags() {
  for (const Filter& f : texture_filters) {
    if (file.find(f.text) != std::string::npos) flags |= f.flags;
  }
}

bool Texture::SameCacheKey(const Texture& a, const Texture& b) {
  return a.file == b.file && a.flags == b.flags && a.blend == b.blend && a.is3D == b.is3D;
}

// Every record of the file is looked at, as they share a file but not always the rest of the key;
// the places tell which comes first. A record listed twice has a place for its last entry only, so
// then the cache is walked in order.
Texture* Texture::TexInList(const Texture* skip) {
  Texture* first = nullptr;
  for (Texture* t : index_of(tex_list).records(file)) {
    if (t->cache_place.strayed) {
      for (Texture* listed : tex_list)
        if (listed != skip && SameCacheKey(*listed, *this)) return listed;
      return nullptr;
    }
    if (t != skip && SameCacheKey(*t, *this) && (!first || t->cache_place.index < first->cache_place.index)) first = t;
  }
  return first;
}

// A texture that another loaded record of the same file, flags and blend still matches is kept
// listed, as loads of that file may still be handed it. Freeing a texture that no load holds any
// more releases it, so freeing the first cache entry until the cache is empty always ends.
// Only records that are themselves in the cache are deleted: whoever made an unlisted one owns it.
void Texture::FreeTexture() {
  const bool held_by_a_load = tex_list_all.holds(this);
  Unlist(tex_list_all, this);
  if (held_by_a_load) {
    for (const Texture* t : index_of(tex_list_all).records(file)) {
      if (SameCacheKey(*t, *this)) return;
    }
  }
  if (!tex_list.holds(this)) return;

  freed_notice::texture_freed(this);
  DeleteGLNames();
  Unlist(tex_list, this);
  // The sampler slots of shader materials hear of it through the notice; the brush slots go with
  // the record, whichever brushes they lie in.
  delete this;
}

Texture::~Texture() {
  index_of(tex_list).deleted(this);
  index_of(tex_list_all).deleted(this);
  ReleaseHolders();
}

void Texture::ReleaseHolders() {
  for (TexSlot* slot : holders_) {
    Brush::HolderOf(*slot).cache_frame[slot->index()] = 0;
    slot->texture_ = nullptr;
  }
  holders_.clear();
}

// Each slot knows its place in its texture's list, and the last entry fills the gap it leaves.
void TexSlot::set(Texture* texture) {
  if (texture == texture_) return;
  if (texture_) {
    std::vector<TexSlot*>& holders = texture_->holders_;
    TexSlot* last = holders.back();
    holders[place_] = last;
    last->place_ = place_;
    holders.pop_back();
  }
  texture_ = texture;
  if (texture) {
    place_ = static_cast<std::uint32_t>(texture->holders_.size());
    texture->holders_.push_back(this);
  }
}

// Every frame of a strip has its own name (the first is texture); the framebuffer array holds a
// framebuffer and, when a camera was rendered into the texture, a renderbuffer after it.
void Texture::DeleteGLNames() {
  std::vector<GLuint> names;
  if (texture != 0) names.push_back(texture);
  for (GLuint f : frames) {
    if (f != 0 && std::find(names.begin(), names.end(), f) == names.end()) names.push_back(f);
  }
  if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
  texture = 0;
  frames.clear();

  if (!framebuffer.empty() && framebuffer[0] != 0 && glDeleteFramebuffers) glDeleteFramebuffers(1, &framebuffer[0]);
  if (framebuffer.size() > 1 && framebuffer[1] != 0 && glDeleteRenderbuffers) glDeleteRenderbuffers(1, &framebuffer[1]);
  framebuffer.clear();
}
