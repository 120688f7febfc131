// The object layer's B3D reader: a model read from a stream into core objects that each get their
// handle as they are made, with the model's folder current while its textures load.
#pragma once

#include <memory>
#include <string>

namespace platform {
class Stream;
}

class TEntity;
class TMesh;
class TSurface;

class TB3D {
 public:
  // The folder part of the url last read; it keeps its value after the call.
  static std::string filepath;

  // The model at the stream's position under parent (Null: top level); its root mesh, or Null for
  // a file that is no B3D model or that it cannot take. A file that ends inside a chunk raises
  // platform::StreamReadException. Either way what the read made is freed.
  static std::shared_ptr<TMesh> LoadAnimB3DFromStream(platform::Stream& stream, const std::string& url,
                                                      const std::shared_ptr<TEntity>& parent);
  // The same from the file at url; Null with a message when it does not open.
  static std::shared_ptr<TMesh> LoadAnimB3D(const std::string& url, const std::shared_ptr<TEntity>& parent);
  // Cuts a surface that has triangles down to the vertices they use. Returns 0.
  static int TrimVerts(const std::shared_ptr<TSurface>& surf);
};
