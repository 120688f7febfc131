// TexSlot: one of a brush's eight texture slots, which enters itself in the list of slots its
// texture keeps, so that freeing a texture visits only the slots that hold it.
#pragma once

#include <cstdint>

class Brush;
class Texture;

// Reads as the texture pointer it holds. Setting, copying or destroying a slot keeps the texture's
// list in step in constant time; only a brush's tex array holds slots, each knowing its index there.
class TexSlot {
 public:
  TexSlot& operator=(const TexSlot& other) {
    set(other.texture_);
    return *this;
  }
  TexSlot& operator=(Texture* texture) {
    set(texture);
    return *this;
  }
  ~TexSlot() { set(nullptr); }

  operator Texture*() const { return texture_; }
  Texture* operator->() const { return texture_; }
  Texture& operator*() const { return *texture_; }
  int index() const { return index_; }

 private:
  friend class Brush;
  friend class Texture;
  constexpr explicit TexSlot(int index) : index_(static_cast<std::uint8_t>(index)) {}
  // A brush's copy sits at the same index of its own array.
  TexSlot(const TexSlot& other) : index_(other.index_) { set(other.texture_); }

  void set(Texture* texture);

  Texture* texture_ = nullptr;
  // Where this slot stands in its texture's list of holders.
  std::uint32_t place_ = 0;
  std::uint8_t index_;
};
