// A listener on the freed-object notice for tests: while one is alive, every object the notice
// raises is recorded by kind, in the order raised.
#pragma once

#include <vector>

#include "engine/core/scene/freed_notice.h"

namespace freed_record {

template <typename T>
std::vector<T*>& heard() {
  static std::vector<T*> list;
  return list;
}

inline bool& listening() {
  static bool on = false;
  return on;
}

template <typename T>
void record(T* obj) {
  if (listening()) heard<T>().push_back(obj);
}

// The notice has no way to unsubscribe, so the recorders subscribe once and record only while a
// Listener lives.
class Listener {
 public:
  Listener() {
    static const bool subscribed = [] {
      freed_notice::on_entity_freed(&record<Entity>);
      freed_notice::on_surface_freed(&record<Surface>);
      freed_notice::on_brush_freed(&record<Brush>);
      freed_notice::on_texture_freed(&record<Texture>);
      freed_notice::on_shader_freed(&record<Shader>);
      freed_notice::on_shader_object_freed(&record<ShaderObject>);
      freed_notice::on_shadow_freed(&record<ShadowObject>);
      freed_notice::on_postfx_freed(&record<PostFX>);
      return true;
    }();
    (void)subscribed;
    Clear();
    listening() = true;
  }
  ~Listener() {
    listening() = false;
    Clear();
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  static void Clear() {
    heard<Entity>().clear();
    heard<Surface>().clear();
    heard<Brush>().clear();
    heard<Texture>().clear();
    heard<Shader>().clear();
    heard<ShaderObject>().clear();
    heard<ShadowObject>().clear();
    heard<PostFX>().clear();
  }
};

}  // namespace freed_record
