// The mesh-loader chain: loaders asked newest first for a model, the two loaders of the engine
// (the object layer's readers and the core's), and the model-loading commands over them.
#pragma once

#include <memory>
#include <string>

namespace platform {
class Stream;
}

class TEntity;
class TMesh;

// One loader of the chain. Constructing a loader puts it at the head of the chain; destroying it
// takes it out again, so the chain never points at a loader that is gone.
class TMeshLoader {
 public:
  TMeshLoader* _succ = nullptr;  // the next loader asked, Null for the last

  TMeshLoader();
  TMeshLoader(const TMeshLoader&) = delete;
  TMeshLoader& operator=(const TMeshLoader&) = delete;
  virtual ~TMeshLoader();

  // 1 when extension (in any letter case) is one this loader reads.
  virtual int CanLoadMesh(const std::string& extension) = 0;
  // The model at the stream's position as one mesh, or Null.
  virtual std::shared_ptr<TMesh> LoadMesh(platform::Stream& stream, const std::string& url,
                                          const std::shared_ptr<TEntity>& parent, int flags) = 0;
  // The model with its hierarchy under parent; its root mesh, or Null.
  virtual std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& stream, const std::string& url,
                                              const std::shared_ptr<TEntity>& parent, int flags) = 0;

  // The loader asked first, Null while there is none.
  static TMeshLoader* Head();
};

// Reads with the object layer's own readers, chosen by the url's extension as written.
class TMeshLoaderObjects : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string& extension) override;
  std::shared_ptr<TMesh> LoadMesh(platform::Stream& stream, const std::string& url,
                                  const std::shared_ptr<TEntity>& parent, int flags) override;
  std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& stream, const std::string& url,
                                      const std::shared_ptr<TEntity>& parent, int flags) override;
};

// Hands the file name to the core, whose readers open the file themselves.
class TMeshLoaderTarnel : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string& extension) override;
  std::shared_ptr<TMesh> LoadMesh(platform::Stream& stream, const std::string& url,
                                  const std::shared_ptr<TEntity>& parent, int flags) override;
  std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& stream, const std::string& url,
                                      const std::shared_ptr<TEntity>& parent, int flags) override;
};

// The commands over the chain are declared with the others in engine/objects/tarnel.h.

// Builds the engine's chain once: the core's loader, then the object layer's, which is asked first.
void RegisterMeshLoaders();

