// The object layer's two 3DS readers: the static reader, which walks the chunks flat and gives
// each material group a mesh of its own, and the hierarchical reader, which follows the chunk tree,
// paints each object with one material and reads the keyframer's nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Stream;
}

class TEntity;
class TMesh;

class T3DS {
 public:
  // The model at the stream's position (the file's first byte) under parent; its "ROOT" mesh, or
  // Null with a message for a stream that is no 3DS file. flags are the textures' flags, -1 for
  // the settings' Texture_Flags. Input that contradicts itself raises
  // platform::StreamReadException; either way what the read made is freed.
  std::shared_ptr<TMesh> Load3DSFromStream(platform::Stream& stream, const std::string& url,
                                           const std::shared_ptr<TEntity>& parent, int flags);
  // The same from the file at url; Null with a message when it does not open.
  static std::shared_ptr<TMesh> Load3DS(const std::string& url, const std::shared_ptr<TEntity>& parent, int flags);
};

// The keys of one frame slot of a node's tracks.
class TAnimKey {
 public:
  std::vector<float> pos;   // x, y, z
  std::vector<float> rot;   // angle, x, y, z
  std::vector<float> size;  // x, y, z

  static std::shared_ptr<TAnimKey> Create(const std::vector<float>& pos, const std::vector<float>& rot,
                                          const std::vector<float>& size);
  // A key with empty arrays: nothing is combined.
  std::shared_ptr<TAnimKey> Interpolate(const TAnimKey& other, float time) const;
  // Position 0, rotation (1, 0, 0, 0), size 1.
  TAnimKey& Empty();
};

class T3DS2 {
 public:
  // One keyframer node as read: its names, parent number, pivot and keys by frame slot (Null where
  // no key went).
  struct Node {
    std::string name, instance;
    int parent = 0;
    float pivot[3] = {0, 0, 0};
    std::vector<std::shared_ptr<TAnimKey>> keys;
  };

  std::vector<Node> nodes;  // the keyframer's nodes in file order, after a load

  // As T3DS::Load3DSFromStream, building one mesh per object.
  std::shared_ptr<TMesh> LoadAnim3DSFromStream(platform::Stream& stream, const std::string& url,
                                               const std::shared_ptr<TEntity>& parent, int flags);
  static std::shared_ptr<TMesh> LoadAnim3DS(const std::string& url, const std::shared_ptr<TEntity>& parent,
                                            int flags);
  // The index-th object mesh of the last load (from 0), Null outside the list.
  std::shared_ptr<TEntity> GetObject(int index) const;

 private:
  std::vector<std::shared_ptr<TMesh>> objlist_;
};
