// Texture records: creation, the transform setters, the texture filters, the cache and freeing.
// Loading from files is in texture_load.cpp.
#include "engine/core/material/texture.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/material/brush.h"
#include "engine/core/scene/freed_notice.h"

constinit std::vector<Texture*> Texture::tex_list;
constinit std::vector<Texture*> Texture::tex_list_all;
int Texture::AnIsoSupport = 0;
float Texture::global_aniso = 0;
constinit std::vector<Texture::Filter> Texture::texture_filters;
int Texture::copy_in_progress = 0;

namespace {

bool listed(const std::vector<Texture*>& list, const Texture* tex) {
  return std::find(list.begin(), list.end(), tex) != list.end();
}

void unlist(std::vector<Texture*>& list, const Texture* tex) { std::erase(list, tex); }

}  // namespace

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

Texture* Texture::TexInList() {
  for (Texture* t : tex_list) {
    if (SameCacheKey(*t, *this)) return t;
  }
  return nullptr;
}

// A texture that another loaded record of the same file, flags and blend still matches is kept
// listed, as loads of that file may still be handed it. Freeing a texture that no load holds any
// more releases it, so freeing the first cache entry until the cache is empty always ends.
// Only records that are themselves in the cache are deleted: whoever made an unlisted one owns it.
void Texture::FreeTexture() {
  const bool held_by_a_load = listed(tex_list_all, this);
  unlist(tex_list_all, this);
  if (held_by_a_load) {
    for (const Texture* t : tex_list_all) {
      if (SameCacheKey(*t, *this)) return;
    }
  }
  if (!listed(tex_list, this)) return;

  freed_notice::texture_freed(this);
  DeleteGLNames();
  unlist(tex_list, this);
  // The sampler slots of shader materials hear of it through the notice; the brush slots go with
  // the record, whichever brushes they lie in.
  delete this;
}

Texture::~Texture() { ReleaseHolders(); }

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
