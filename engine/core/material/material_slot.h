// A place that names a shader material (a surface's or a terrain's): the material keeps the set of
// slots naming it and empties each one when it is freed, wherever the holder lives.
#pragma once

class Shader;

class MaterialSlot {
 public:
  MaterialSlot() = default;
  // Implicit both ways: a slot is set, read and compared as the pointer it holds.
  MaterialSlot(Shader* shader) { Set(shader); }
  MaterialSlot(const MaterialSlot& other) : MaterialSlot(other.shader_) {}
  MaterialSlot& operator=(const MaterialSlot& other) {
    Set(other.shader_);
    return *this;
  }
  MaterialSlot& operator=(Shader* shader) {
    Set(shader);
    return *this;
  }
  ~MaterialSlot() { Set(nullptr); }

  operator Shader*() const { return shader_; }
  Shader* operator->() const { return shader_; }

 private:
  friend class Shader;
  // Leaves the old material's set of holders and joins the new one's.
  void Set(Shader* shader);
  Shader* shader_ = nullptr;
};
