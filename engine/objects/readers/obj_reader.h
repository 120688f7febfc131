// The object layer's OBJ reader: a text model with its MTL material libraries, built through the
// handles as a root mesh with one child mesh per block of vertex lines and a surface per material.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/readers/obj_records.h"

namespace platform {
class Stream;
}

class TEntity;
class TMesh;

class TOBJ {
 public:
  // The folder part of the model url, set by every load; material libraries and textures are
  // named relative to it.
  static std::string MeshPath, MaterialPath, TexturePath;
  // The texture flags of every texture of the current load.
  static int override_texflags;
  static constexpr int MAXVERTS = 1024;

  // The model at url under parent (Null: top level); its root mesh, or Null with a message when the
  // url does not open.
  static std::shared_ptr<TMesh> LoadOBJ(const std::string& url, const std::shared_ptr<TEntity>& parent, int flags);
  // The model from the stream's position; flags -1 means the global texture flags. Null with a
  // message when the url names no file.
  static std::shared_ptr<TMesh> LoadOBJFromStream(platform::Stream& stream, const std::string& url,
                                                  const std::shared_ptr<TEntity>& parent, int flags);
  // The materials of one library, in order; none, with a message, when it does not open.
  static std::vector<std::shared_ptr<TObjMtl>> ParseMTLLib(const std::string& path);
};
